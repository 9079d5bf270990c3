#include "base/ProgressReporter.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/Workbook.h"
#include "export/stream/Stream.h"
#include "export/xlsx/WorksheetPartBuilder.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "export/xlsx/XlsxWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Writes the workbook, has it read back, and returns the worksheet part.
std::string worksheetOf(Workbook& workbook,
                        const std::vector<std::pair<std::string, ExpectedValue>>& values = {}) {
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    const CheckResult check = checkPackage(archive, values);
    // Not an ASSERT: those return without a value, which does not compile in a function returning
    // a string.
    EXPECT_EQ(check.exitCode, 0) << check.output;
    return packageParts(archive).at("xl/worksheets/sheet1.xml");
}

// Each test gets a fresh fixture, so shared string indexes start at 0 again. The members must stay
// in this order: the workbook is built with the environment, and the reference is taken from the
// workbook.
class WorksheetPartTest : public ::testing::Test {
  protected:
    PinnedEnvironment environment;
    Workbook workbook{environment};
    Sheet& sheet = workbook.sheet(0);

    void text(int column, int row, const std::u16string& value) {
        sheet.cell(column, row).setString(workbook.strings().add(value));
    }
};

} // namespace

// Goes through SheetBuilder and commit instead of the fixture. Nothing is put into the sheet, yet
// A1 is written, as a cell with style 0 and neither type nor value, which reads back as none.
TEST(WorksheetPartBuilderTest, ASheetHoldingOnlyTheBlankCellA1) {
    PinnedEnvironment environment;
    MemoryStream output;
    XlsxWorkbookWriter writer(output);
    SheetBuilder builder(writer, environment);
    builder.commit();
    const CheckResult check = checkPackage(output.bytes(), {{"A1", ExpectedValue::none()}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(
        packageParts(output.bytes()).at("xl/worksheets/sheet1.xml"),
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<worksheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
        R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetPr><outlinePr summaryBelow="true" summaryRight="true" /></sheetPr>)"
        R"(<dimension ref="A1" /><sheetViews><sheetView workbookViewId="0" tabSelected="true" )"
        R"(showZeros="true" showFormulas="false" showGridLines="true" showRowColHeaders="true">)"
        R"(<selection sqref="A1" activeCell="A1" /></sheetView></sheetViews>)"
        R"(<sheetFormatPr defaultColWidth="12.140625" customHeight="true" defaultRowHeight="15" />)"
        R"(<sheetData><row r="1"><c r="A1" s="0" /></row></sheetData>)"
        R"(<pageSetup orientation="default" cellComments="none" /></worksheet>)");
}

// Rows 0, 2 and 5 become r 1, 3 and 6. The dimension joins two sources: the last column with a
// cell is C and the last row is 6, though that row has no cells.
TEST_F(WorksheetPartTest, OnlyExistingRowsAreWrittenAndAnEmptyRowIsAnEmptyElement) {
    text(0, 0, u"x");
    text(2, 2, u"y");
    // 40 pixels come out as ht 30, at three quarters of a point to the pixel.
    sheet.row(5).setSize(40);
    sheet.row(2).setVisible(false);
    const std::string xml = worksheetOf(workbook);
    EXPECT_EQ(element(xml, "dimension"), R"(<dimension ref="A1:C6" />)");
    EXPECT_EQ(element(xml, "sheetData"),
              R"(<sheetData><row r="1"><c r="A1" s="0" t="s"><v>0</v></c></row>)"
              R"(<row r="3" hidden="true"><c r="C3" s="0" t="s"><v>1</v></c></row>)"
              R"(<row r="6" customHeight="true" ht="30" /></sheetData>)");
}

TEST_F(WorksheetPartTest, ColumnsOfEqualLookShareOneColAndMissingOnesAreSkipped) {
    // The expected widths are the pixel size divided by 7 and cut down to 256ths: 100 / 7 =
    // 14.2857, of which 3657 / 256 = 14.28515625 remains.
    for (int c = 0; c < 3; ++c)
        sheet.column(c).setSize(100);
    // A different size ends the run of three, so D gets its own col. E is not touched at all, and
    // the XML passes from max 4 to min 6.
    sheet.column(3).setSize(50);
    sheet.column(5).setFittedSize(64);
    sheet.column(6).setVisible(false);
    sheet.column(7).setSize(21);
    sheet.column(8).setSize(21);
    text(0, 0, u"a");
    const std::string xml = worksheetOf(workbook);
    EXPECT_EQ(
        element(xml, "cols"),
        R"(<cols><col max="3" min="1" style="0" width="14.28515625" customWidth="true" />)"
        R"(<col max="4" min="4" style="0" width="7.140625" customWidth="true" />)"
        R"(<col max="6" min="6" style="0" width="9.140625" customWidth="true" bestFit="true" />)"
        R"(<col max="7" min="7" style="0" width="12.140625" hidden="true" />)"
        R"(<col max="9" min="8" style="0" width="3" customWidth="true" /></cols>)");
    // Columns do not widen the used area; cells do.
    EXPECT_EQ(element(xml, "dimension"), R"(<dimension ref="A1" />)");
}

TEST_F(WorksheetPartTest, AClosingColCarriesTheWorkbookDefaultLookToTheLastColumn) {
    // Once the default style object has a look of its own, undescribed
    // columns must be given it explicitly.
    CellStyle look = *workbook.defaultCellStyle();
    look.alignHorz = HorizontalAlignment::ssahLeft;
    // From here on the default look differs from xf 0, so the expected style index of cols, rows
    // and cells becomes 1.
    workbook.cellStyles().setDefaultContent(look);
    text(1, 0, u"a");
    std::string xml = worksheetOf(workbook);
    // Cells reach to B, column number 2, so the closing col starts at 3. It takes the default
    // width and has no customWidth.
    EXPECT_EQ(element(xml, "cols"),
              R"(<cols><col max="16384" min="3" style="1" width="12.140625" /></cols>)");
    EXPECT_EQ(element(xml, "row"),
              R"(<row r="1" customFormat="true" s="1"><c r="B1" s="1" t="s"><v>0</v></c></row>)");

    // A last column at the sheet's end leaves no room for it.
    sheet.column(16383).setSize(30);
    // The same workbook is written a second time. Column 16384 is now described, so a closing col
    // would have to start at 16385, past the limit.
    xml = worksheetOf(workbook);
    EXPECT_EQ(element(xml, "cols"), R"(<cols><col max="16384" min="16384" style="1" )"
                                    R"(width="4.28515625" customWidth="true" /></cols>)");
}

TEST_F(WorksheetPartTest, CellsOfEveryKind) {
    sheet.cell(0, 0).setInteger(3);
    sheet.cell(1, 0).setFloat(-2.5);
    // The next four values straddle the switch to exponent form. 15 digits are written out, while
    // 1e15 needs 16 and turns into 1E15; 0.0001 stays plain and 0.000012 turns into 1.2E-5.
    sheet.cell(2, 0).setFloat(123456789012345);
    sheet.cell(3, 0).setFloat(1e15);
    sheet.cell(4, 0).setFloat(0.0001);
    sheet.cell(5, 0).setFloat(0.000012);
    sheet.cell(0, 1).setBoolean(true);
    sheet.cell(1, 1).setBoolean(false);
    // Currency is given in ten-thousandths: 125000 reads back as 12.5.
    sheet.cell(2, 1).setCurrency(125000);
    // A date is written as a plain number of days with the time of day as the fraction; .354225 of
    // a day is about 08:30:05.
    sheet.cell(3, 1).setDateTime(45762.354225);
    sheet.cell(4, 1).setError(CellErrorCode::DivisionByZero);
    // A number cell cannot hold NaN or infinity, so these two are expected as the error #NUM! with
    // type e.
    sheet.cell(5, 1).setFloat(std::numeric_limits<double>::quiet_NaN());
    sheet.cell(6, 1).setFloat(std::numeric_limits<double>::infinity());
    // The leading equals sign is left out of the f element, and the reader's text has it again. No
    // cached result is written.
    sheet.cell(7, 1).setFormula(u"=SUM(A1:B1)");
    sheet.cell(8, 1).setBlank();
    const std::string xml = worksheetOf(workbook, {{"A1", ExpectedValue::number(3)},
                                                   {"B1", ExpectedValue::number(-2.5)},
                                                   {"C1", ExpectedValue::number(123456789012345)},
                                                   {"D1", ExpectedValue::number(1e15)},
                                                   {"E1", ExpectedValue::number(0.0001)},
                                                   {"F1", ExpectedValue::number(0.000012)},
                                                   {"A2", ExpectedValue::boolean(true)},
                                                   {"B2", ExpectedValue::boolean(false)},
                                                   {"C2", ExpectedValue::number(12.5)},
                                                   {"D2", ExpectedValue::number(45762.354225)},
                                                   {"E2", ExpectedValue::error("#DIV/0!")},
                                                   {"F2", ExpectedValue::error("#NUM!")},
                                                   {"G2", ExpectedValue::error("#NUM!")},
                                                   {"H2", ExpectedValue::text(u"=SUM(A1:B1)")},
                                                   {"I2", ExpectedValue::none()}});
    EXPECT_EQ(
        element(xml, "sheetData"),
        R"(<sheetData><row r="1">)"
        R"(<c r="A1" s="0" t="n"><v>3</v></c><c r="B1" s="0" t="n"><v>-2.5</v></c>)"
        R"(<c r="C1" s="0" t="n"><v>123456789012345</v></c>)"
        R"(<c r="D1" s="0" t="n"><v>1E15</v></c><c r="E1" s="0" t="n"><v>0.0001</v></c>)"
        R"(<c r="F1" s="0" t="n"><v>1.2E-5</v></c></row><row r="2">)"
        R"(<c r="A2" s="0" t="b"><v>1</v></c><c r="B2" s="0" t="b"><v>0</v></c>)"
        R"(<c r="C2" s="0" t="n"><v>12.5</v></c><c r="D2" s="0" t="n"><v>45762.354225</v></c>)"
        R"(<c r="E2" s="0" t="e"><v>#DIV/0!</v></c><c r="F2" s="0" t="e"><v>#NUM!</v></c>)"
        R"(<c r="G2" s="0" t="e"><v>#NUM!</v></c><c r="H2" s="0"><f>SUM(A1:B1)</f></c>)"
        R"(<c r="I2" s="0" /></row></sheetData>)");
}

TEST_F(WorksheetPartTest, EqualTextsShareOneSharedStringIndex) {
    text(0, 0, u"x");
    text(1, 0, u"y");
    text(2, 0, u"x");
    text(0, 1, u"y");
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    const auto parts = packageParts(archive);
    // Indexes follow the order in which texts are first met, row by row: x is 0, y is 1, and C1
    // and A2 refer back to them.
    EXPECT_EQ(element(parts.at("xl/worksheets/sheet1.xml"), "sheetData"),
              R"(<sheetData><row r="1"><c r="A1" s="0" t="s"><v>0</v></c>)"
              R"(<c r="B1" s="0" t="s"><v>1</v></c><c r="C1" s="0" t="s"><v>0</v></c></row>)"
              R"(<row r="2"><c r="A2" s="0" t="s"><v>1</v></c></row></sheetData>)");
    EXPECT_EQ(element(parts.at("xl/sharedStrings.xml"), "sst"),
              R"(<sst count="2" uniqueCount="2" )"
              R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
              R"(<si><t>x</t></si><si><t>y</t></si></sst>)");
    const CheckResult check = checkPackage(archive, {{"A1", ExpectedValue::text(u"x")},
                                                     {"B1", ExpectedValue::text(u"y")},
                                                     {"C1", ExpectedValue::text(u"x")}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(WorksheetPartTest, ZoomIsClampedAndLeftOutAt100) {
    // Each text is the start of the element. At 100, tabSelected follows workbookViewId directly,
    // which shows that both zoom attributes are absent. 500 is held at 400, and 5 is raised to 10.
    const struct {
        int zoom;
        const char* attributes;
    } cases[] = {
        {100, R"(<sheetView workbookViewId="0" tabSelected="true" )"},
        {500, R"(<sheetView workbookViewId="0" zoomScale="400" zoomScaleNormal="400" )"},
        {5, R"(<sheetView workbookViewId="0" zoomScale="10" zoomScaleNormal="10" )"},
        {75, R"(<sheetView workbookViewId="0" zoomScale="75" zoomScaleNormal="75" )"},
    };
    for (const auto& c : cases) {
        sheet.setZoomFactor(c.zoom);
        const std::string xml = worksheetOf(workbook);
        EXPECT_EQ(element(xml, "sheetView").substr(0, std::string(c.attributes).size()),
                  c.attributes)
            << c.zoom;
    }
}

TEST_F(WorksheetPartTest, FrozenPanes) {
    // The arguments are the indexes of the last frozen column and row, -1 meaning none. With 1 and
    // 2, two columns and three rows stay in place, giving xSplit 2, ySplit 3 and C4 as the first
    // cell that scrolls. With nothing frozen there is no pane element.
    const struct {
        int column;
        int row;
        const char* view;
    } cases[] = {
        {-1, 0,
         R"(<pane topLeftCell="A2" state="frozen" activePane="bottomLeft" ySplit="1" />)"
         R"(<selection pane="bottomLeft" sqref="A1" activeCell="A1" />)"},
        {1, -1,
         R"(<pane topLeftCell="C1" state="frozen" activePane="topRight" xSplit="2" />)"
         R"(<selection pane="topRight" sqref="A1" activeCell="A1" />)"},
        {1, 2,
         R"(<pane topLeftCell="C4" state="frozen" activePane="bottomRight" xSplit="2" )"
         R"(ySplit="3" /><selection pane="bottomRight" sqref="A1" activeCell="A1" />)"},
        {-1, -1, R"(<selection sqref="A1" activeCell="A1" />)"},
    };
    for (const auto& c : cases) {
        sheet.setFrozenPanes(c.column, c.row);
        const std::string view = element(worksheetOf(workbook), "sheetView");
        // The content starts behind the opening tag, and the 12 characters taken off at the end
        // are the closing sheetView tag.
        const std::size_t content = view.find('>') + 1;
        EXPECT_EQ(view.substr(content, view.size() - content - 12), c.view)
            << c.column << " " << c.row;
    }
}

TEST_F(WorksheetPartTest, SelectionAreasAreSortedWithoutDuplicates) {
    // Areas list left, top, right and bottom. B2 is given twice and appears once; AA1:AB1 comes
    // before B2, so the order is not by column.
    sheet.setSelection(
        {CellArea{1, 1, 1, 1}, CellArea{0, 0, 2, 2}, CellArea{1, 1, 1, 1}, CellArea{26, 0, 27, 0}},
        CellPosition{1, 1});
    EXPECT_EQ(element(worksheetOf(workbook), "selection"),
              R"(<selection sqref="A1:C3 AA1:AB1 B2" activeCell="B2" />)");

    // The right edge 20000 is cut to the last column, so the area covers full rows and is written
    // as 1:4. The active cell lies beyond the sheet, and its attribute is dropped.
    sheet.setSelection({CellArea{0, 0, 20000, 3}}, CellPosition{20000, 0});
    EXPECT_EQ(element(worksheetOf(workbook), "selection"), R"(<selection sqref="1:4" />)");
}

TEST_F(WorksheetPartTest, MergedAreasWidenTheDimension) {
    text(0, 0, u"merged");
    sheet.addMergedArea(MergedArea{0, 0, 2, 0});
    sheet.addMergedArea(MergedArea{3, 4, 4, 6});
    const std::string xml = worksheetOf(workbook);
    EXPECT_EQ(element(xml, "dimension"), R"(<dimension ref="A1:E7" />)");
    EXPECT_EQ(element(xml, "mergeCells"),
              R"(<mergeCells><mergeCell ref="A1:C1" /><mergeCell ref="D5:E7" /></mergeCells>)");
    // The worksheet schema fixes the order of its elements. For a missing piece find returns npos,
    // the largest value, so the presence of mergeCells is settled by the comparison above.
    EXPECT_LT(xml.find("</sheetData>"), xml.find("<mergeCells>"));
    EXPECT_LT(xml.find("</mergeCells>"), xml.find("<pageSetup"));
}

TEST_F(WorksheetPartTest, TheSheetEndsAtColumnXfdAndRow1048576) {
    text(16383, 0, u"last column");
    text(16384, 0, u"beyond");
    text(0, 1048575, u"last row");
    text(0, 1048576, u"beyond");
    const std::string xml = worksheetOf(workbook, {{"XFD1", ExpectedValue::text(u"last column")},
                                                   {"A1048576", ExpectedValue::text(u"last row")}});
    // An area of all rows is written as its columns.
    EXPECT_EQ(element(xml, "dimension"), R"(<dimension ref="A:XFD" />)");
    // A text dropped with its cell takes no shared string index: the last row gets 1 although
    // another text was pooled before it.
    EXPECT_EQ(element(xml, "sheetData"),
              R"(<sheetData><row r="1"><c r="XFD1" s="0" t="s"><v>0</v></c></row>)"
              R"(<row r="1048576"><c r="A1048576" s="0" t="s"><v>1</v></c></row></sheetData>)");
}

TEST(WorksheetPartBuilderTest, UsedAreaAndClamping) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    Sheet& sheet = workbook.sheet(0);
    EXPECT_EQ(WorksheetPartBuilder::usedArea(sheet), (CellArea{0, 0, 0, 0}));
    // Asking for a row or a cell creates it, and both count even without content: the row gives
    // the bottom 7, the cell the right column 4.
    sheet.row(7);
    sheet.cell(4, 2);
    EXPECT_EQ(WorksheetPartBuilder::usedArea(sheet), (CellArea{0, 0, 4, 7}));
    sheet.addMergedArea(MergedArea{5, 8, 20000, 9});
    EXPECT_EQ(WorksheetPartBuilder::usedArea(sheet), (CellArea{0, 0, 20000, 9}));
    EXPECT_EQ(WorksheetPartBuilder::clamped(CellArea{0, 0, 20000, 2000000}),
              (CellArea{0, 0, 16383, 1048575}));
}

namespace {

class CountingProgress : public ProgressReporter {
  public:
    int steps = 0;
    void beginStage(int) override {}
    void advance() override { ++steps; }
    void endStage() override {}
};

} // namespace

// The writing stage moves with the rows: all of them take RowSteps steps
// between them, whatever their number, and each part one.
TEST_F(WorksheetPartTest, TheProgressMovesWithTheRowsWritten) {
    // The expected steps fit a stride of rows / 80 rounded up, with a step for each full stride:
    // 81 rows give stride 2 and 40 steps, 1000 rows give stride 13 and 76 steps.
    const struct {
        int rows;
        int rowSteps;
    } cases[] = {{1, 1}, {80, 80}, {81, 40}, {1000, 76}};
    for (const auto& c : cases) {
        // Each case has a workbook of its own, because rows added for one would still be there in
        // the next.
        PinnedEnvironment environment;
        Workbook book{environment};
        for (int row = 0; row < c.rows; ++row)
            book.sheet(0).cell(0, row).setInteger(row);
        MemoryStream output;
        CountingProgress progress;
        {
            XlsxWriter writer(book, output, StandardFontMetrics::instance(), &progress);
            writer.writeData();
            writer.close();
        }
        const int parts = static_cast<int>(packageParts(output.bytes()).size());
        EXPECT_EQ(progress.steps, parts + c.rowSteps) << c.rows;
    }
}
