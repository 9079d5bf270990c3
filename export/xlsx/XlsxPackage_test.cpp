#include "export/sheet/SheetBuilder.h"
#include "export/sheet/Workbook.h"
#include "export/stream/Stream.h"
#include "export/xlsx/CorePropertiesPartBuilder.h"
#include "export/xlsx/WorkbookPartBuilder.h"
#include "export/xlsx/XlsxError.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriterError.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// A sample workbook of two records as the grid export builds it: the header
// row, an even row with a two-line label and an odd row with a null label,
// a null code and a repeated group.
std::vector<std::uint8_t> sampleWorkbook() {
    // The writer takes the stream and the builder takes the writer, so they are made in this
    // order. buildSampleSheet commits before it returns, which is why the bytes can be taken while
    // both still exist.
    PinnedEnvironment environment;
    MemoryStream output;
    XlsxWorkbookWriter writer(output);
    SheetBuilder builder(writer, environment);
    // The two missing values take different paths: the null label becomes an empty shared text in
    // B3, while the null code leaves D3 a cell with a style and no value. The group repeats so
    // that E2 and E3 refer to one shared string.
    buildSampleSheet(builder, u"articole",
                     {{u"A001", u"Eticheta 1\r\nrand 2", u"buc", u"5941234567890", u"Grupa A"},
                      {u"B002", std::nullopt, u"kg", std::nullopt, u"Grupa A"}});
    return output.bytes();
}

// The worksheet refers to no other part, yet its relationships part is stored, as a root element
// without children.
const std::string SheetRels =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships" />)";

// Style 1 is the default look of rows and cols, 2 the header, 3 and 4 the two data rows. The
// numbers in v are indexes into SharedStrings, growing row by row; E3 repeats the 9 of E2. Widths
// are pixels / 7 cut to 256ths, so 55.28515625 fits 387 pixels, and the row height 14.25 fits 19.
// The last col spreads the default look from column 6 to the sheet's end.
const std::string Worksheet =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<worksheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetPr><outlinePr summaryBelow="true" summaryRight="true" /></sheetPr>)"
    R"(<dimension ref="A1:E3" /><sheetViews>)"
    R"(<sheetView workbookViewId="0" tabSelected="true" showZeros="true" showFormulas="false" showGridLines="true" showRowColHeaders="true">)"
    R"(<selection sqref="A1" activeCell="A1" /></sheetView></sheetViews>)"
    R"(<sheetFormatPr defaultColWidth="12.140625" customHeight="true" defaultRowHeight="15" />)"
    R"(<cols><col max="1" min="1" style="1" width="55.28515625" customWidth="true" />)"
    R"(<col max="2" min="2" style="1" width="46.42578125" customWidth="true" />)"
    R"(<col max="3" min="3" style="1" width="5.140625" customWidth="true" />)"
    R"(<col max="4" min="4" style="1" width="17.5703125" customWidth="true" />)"
    R"(<col max="5" min="5" style="1" width="21.42578125" customWidth="true" />)"
    R"(<col max="16384" min="6" style="1" width="12.140625" /></cols><sheetData>)"
    R"(<row r="1" customHeight="true" ht="14.25" customFormat="true" s="1">)"
    R"(<c r="A1" s="2" t="s"><v>0</v></c><c r="B1" s="2" t="s"><v>1</v></c>)"
    R"(<c r="C1" s="2" t="s"><v>2</v></c><c r="D1" s="2" t="s"><v>3</v></c>)"
    R"(<c r="E1" s="2" t="s"><v>4</v></c></row>)"
    R"(<row r="2" customHeight="true" ht="14.25" customFormat="true" s="1">)"
    R"(<c r="A2" s="3" t="s"><v>5</v></c><c r="B2" s="3" t="s"><v>6</v></c>)"
    R"(<c r="C2" s="3" t="s"><v>7</v></c><c r="D2" s="3" t="s"><v>8</v></c>)"
    R"(<c r="E2" s="3" t="s"><v>9</v></c></row>)"
    R"(<row r="3" customHeight="true" ht="14.25" customFormat="true" s="1">)"
    R"(<c r="A3" s="4" t="s"><v>10</v></c><c r="B3" s="4" t="s"><v>11</v></c>)"
    R"(<c r="C3" s="4" t="s"><v>12</v></c><c r="D3" s="4" /><c r="E3" s="4" t="s"><v>9</v>)"
    R"(</c></row></sheetData><pageSetup orientation="default" cellComments="none" />)"
    R"(</worksheet>)";

// The position of an si element is its index: the header texts give 0 to 4, the first record 5 to
// 9 and the second 10 to 12, its group being there already. Index 11 is the null label as an empty
// t. The raw literals are interrupted because the line break must be a real carriage return and
// line feed.
const std::string SharedStrings =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<sst count="13" uniqueCount="13" xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>articol</t></si><si><t>categorie</t></si><si><t>um</t></si><si>)"
    R"(<t>cod_bare</t></si><si><t>grupa_articol</t></si><si><t>A001</t></si><si>)"
    R"(<t xml:space="preserve">Eticheta 1)"
    "\r\n"
    R"(rand 2</t></si><si><t>buc</t></si><si>)"
    R"(<t>5941234567890</t></si><si><t>Grupa A</t></si><si><t>B002</t></si><si><t /></si>)"
    R"(<si><t>kg</t></si></sst>)";

// Cells reach their look by position: xf 3, for example, takes border 1, fill 4 and font 3, which
// means thin grey lines, FFFFF2CC and Georgia 9. xf 0 is a plain Calibri look that no cell of the
// sample uses; the default of the sample follows as xf 1. Spreadsheet programs reserve fills 0 and
// 1 for none and gray125, so colours start at fill 2.
const std::string Styles =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="0" /><fonts count="4"><font><sz val="11" /><name val="Calibri" />)"
    R"(<charset val="1" /></font><font><color rgb="FF000000" /><sz val="10" />)"
    R"(<name val="Arial" /><charset val="1" /></font><font><color rgb="FFFFFFFF" />)"
    R"(<sz val="10" /><name val="Arial" /><charset val="1" /><b /></font><font>)"
    R"(<color rgb="FF000000" /><sz val="9" /><name val="Georgia" /><charset val="1" />)"
    R"(</font></fonts><fills count="6"><fill><patternFill patternType="none" /></fill>)"
    R"(<fill><patternFill patternType="gray125" /></fill><fill>)"
    R"(<patternFill patternType="solid"><fgColor rgb="FFF2F2F2" />)"
    R"(<bgColor rgb="FFF2F2F2" /></patternFill></fill><fill>)"
    R"(<patternFill patternType="solid"><fgColor rgb="FF1F4E79" />)"
    R"(<bgColor rgb="FF1F4E79" /></patternFill></fill><fill>)"
    R"(<patternFill patternType="solid"><fgColor rgb="FFFFF2CC" />)"
    R"(<bgColor rgb="FFFFF2CC" /></patternFill></fill><fill>)"
    R"(<patternFill patternType="solid"><fgColor rgb="FFE2EFDA" />)"
    R"(<bgColor rgb="FFE2EFDA" /></patternFill></fill></fills><borders count="2"><border>)"
    R"(<left /><right /><top /><bottom /><diagonal /></border><border><left style="thin">)"
    R"(<color rgb="FF808080" /></left><right style="thin"><color rgb="FF808080" /></right>)"
    R"(<top style="thin"><color rgb="FF808080" /></top><bottom style="thin">)"
    R"(<color rgb="FF808080" /></bottom><diagonal /></border></borders>)"
    R"(<cellStyleXfs count="1"><xf borderId="0" fillId="0" fontId="0" numFmtId="0" />)"
    R"(</cellStyleXfs><cellXfs count="5">)"
    R"(<xf applyAlignment="true" applyBorder="true" applyFill="true" applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="0" fillId="0" fontId="0" numFmtId="0" xfId="0">)"
    R"(<alignment horizontal="general" vertical="bottom" textRotation="0" shrinkToFit="false" wrapText="false" />)"
    R"(<protection hidden="false" locked="true" /></xf>)"
    R"(<xf applyAlignment="true" applyBorder="true" applyFill="true" applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="0" fillId="2" fontId="1" numFmtId="0" xfId="0">)"
    R"(<alignment horizontal="left" vertical="top" textRotation="0" shrinkToFit="false" wrapText="true" />)"
    R"(<protection hidden="false" locked="true" /></xf>)"
    R"(<xf applyAlignment="true" applyBorder="true" applyFill="true" applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="1" fillId="3" fontId="2" numFmtId="0" xfId="0">)"
    R"(<alignment horizontal="left" vertical="top" textRotation="0" shrinkToFit="false" wrapText="true" />)"
    R"(<protection hidden="false" locked="true" /></xf>)"
    R"(<xf applyAlignment="true" applyBorder="true" applyFill="true" applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="1" fillId="4" fontId="3" numFmtId="0" xfId="0">)"
    R"(<alignment horizontal="left" vertical="top" textRotation="0" shrinkToFit="false" wrapText="true" />)"
    R"(<protection hidden="false" locked="true" /></xf>)"
    R"(<xf applyAlignment="true" applyBorder="true" applyFill="true" applyNumberFormat="true" applyFont="true" applyProtection="true" borderId="1" fillId="5" fontId="3" numFmtId="0" xfId="0">)"
    R"(<alignment horizontal="left" vertical="top" textRotation="0" shrinkToFit="false" wrapText="true" />)"
    R"(<protection hidden="false" locked="true" /></xf></cellXfs><dxfs count="0" />)"
    R"(</styleSheet>)";

// Targets are relative to the xl folder. rId1 is the id by which WorkbookXml refers to the sheet,
// so the two constants must change together.
const std::string WorkbookRels =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml" />)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml" />)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml" />)"
    R"(</Relationships>)";

// The caption given to buildSampleSheet appears as the sheet name. sheetId counts from 1, while
// activeTab counts from 0.
const std::string WorkbookXml =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<workbookPr date1904="false" /><bookViews>)"
    R"(<workbookView activeTab="0" showHorizontalScroll="true" showVerticalScroll="true" showSheetTabs="true" />)"
    R"(</bookViews><sheets><sheet name="articole" sheetId="1" r:id="rId1" /></sheets>)"
    R"(<calcPr refMode="A1" /></workbook>)";

// One name and one time serve for both creation and last modification. The time is the pinned one;
// with a running clock this text would differ from run to run.
const std::string CoreXml =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<cp:coreProperties xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">)"
    R"(<dc:creator>Ana Pop</dc:creator><cp:lastModifiedBy>Ana Pop</cp:lastModifiedBy>)"
    R"(<dcterms:created xsi:type="dcterms:W3CDTF">2025-04-15T08:30:05.120Z</dcterms:created>)"
    R"(<dcterms:modified xsi:type="dcterms:W3CDTF">2025-04-15T08:30:05.120Z</dcterms:modified>)"
    R"(</cp:coreProperties>)";

// A reader finds the workbook through rId1. The core part comes second, so leaving it out does not
// shift the workbook's id.
const std::string RootRels =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml" />)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml" />)"
    R"(</Relationships>)";

// The Default entries cover whole extensions, including picture and drawing kinds this package
// does not hold. Parts that are more than plain XML need an Override. The relationships of sheet
// and workbook rely on the rels default, while the root ones are listed as well. The content types
// part does not list itself.
const std::string ContentTypes =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="png" ContentType="image/png" />)"
    R"(<Default Extension="jpeg" ContentType="image/jpeg" />)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />)"
    R"(<Default Extension="xml" ContentType="application/xml" />)"
    R"(<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing" />)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml" />)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml" />)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml" />)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml" />)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml" />)"
    R"(<Override PartName="/_rels/.rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />)"
    R"(</Types>)";

// Shows what survives a round trip through the separate reader. The line break in B2 comes back as
// a lone line feed, since XML parsers turn carriage return plus line feed into one, and the report
// spells it as a backslash and n, two characters in the raw literal. B3 is an empty text while D3
// is null, which keeps the two kinds of missing value apart.
const std::string SampleCheck =
    R"(entries: xl/worksheets/_rels/sheet1.xml.rels,xl/worksheets/sheet1.xml,xl/sharedStrings.xml,xl/styles.xml,xl/_rels/workbook.xml.rels,xl/workbook.xml,docProps/core.xml,_rels/.rels,[Content_Types].xml)"
    "\n"
    R"(testzip: ok)"
    "\n"
    R"(xml: ok)"
    "\n"
    R"(sheet "articole" state=visible dimensions=A1:E3 gridlines=True)"
    "\n"
    R"(cols 1-1 width=55.28515625 custom=True hidden=False)"
    "\n"
    R"(cols 2-2 width=46.42578125 custom=True hidden=False)"
    "\n"
    R"(cols 3-3 width=5.140625 custom=True hidden=False)"
    "\n"
    R"(cols 4-4 width=17.5703125 custom=True hidden=False)"
    "\n"
    R"(cols 5-5 width=21.42578125 custom=True hidden=False)"
    "\n"
    R"(cols 6-16384 width=12.140625 custom=True hidden=False)"
    "\n"
    R"(row 1 height=14.25 custom=True)"
    "\n"
    R"(row 2 height=14.25 custom=True)"
    "\n"
    R"(row 3 height=14.25 custom=True)"
    "\n"
    R"(cell A1 type=s value="articol" font="Arial",10,b,FFFFFFFF fill=solid,FF1F4E79,FF1F4E79 border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell B1 type=s value="categorie" font="Arial",10,b,FFFFFFFF fill=solid,FF1F4E79,FF1F4E79 border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell C1 type=s value="um" font="Arial",10,b,FFFFFFFF fill=solid,FF1F4E79,FF1F4E79 border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell D1 type=s value="cod_bare" font="Arial",10,b,FFFFFFFF fill=solid,FF1F4E79,FF1F4E79 border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell E1 type=s value="grupa_articol" font="Arial",10,b,FFFFFFFF fill=solid,FF1F4E79,FF1F4E79 border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell A2 type=s value="A001" font="Georgia",9,-,FF000000 fill=solid,FFFFF2CC,FFFFF2CC border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell B2 type=s value="Eticheta 1\nrand 2" font="Georgia",9,-,FF000000 fill=solid,FFFFF2CC,FFFFF2CC border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell C2 type=s value="buc" font="Georgia",9,-,FF000000 fill=solid,FFFFF2CC,FFFFF2CC border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell D2 type=s value="5941234567890" font="Georgia",9,-,FF000000 fill=solid,FFFFF2CC,FFFFF2CC border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell E2 type=s value="Grupa A" font="Georgia",9,-,FF000000 fill=solid,FFFFF2CC,FFFFF2CC border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell A3 type=s value="B002" font="Georgia",9,-,FF000000 fill=solid,FFE2EFDA,FFE2EFDA border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell B3 type=s value="" font="Georgia",9,-,FF000000 fill=solid,FFE2EFDA,FFE2EFDA border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell C3 type=s value="kg" font="Georgia",9,-,FF000000 fill=solid,FFE2EFDA,FFE2EFDA border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell D3 type=n value=null font="Georgia",9,-,FF000000 fill=solid,FFE2EFDA,FFE2EFDA border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n"
    R"(cell E3 type=s value="Grupa A" font="Georgia",9,-,FF000000 fill=solid,FFE2EFDA,FFE2EFDA border=thin:FF808080,thin:FF808080,thin:FF808080,thin:FF808080 align=left,top,wrap numfmt="General")"
    "\n";

std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

// Gives back the text of what the action throws. The fixed text at the end makes a comparison fail
// readably when nothing is thrown. An exception not derived from std::exception passes through to
// the test framework.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(XlsxPackageTest, SampleWorkbookHasTheNineExactParts) {
    const auto entries = readPackage(sampleWorkbook());
    // Must stop the test on a difference, because the loop below uses the entry number as index
    // into an array of nine. The order matters too: a worksheet's relationships go in ahead of it,
    // and the content types come last, when the names of the other parts are known.
    ASSERT_EQ(namesOf(entries),
              (std::vector<std::string>{
                  "xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/sheet1.xml",
                  "xl/sharedStrings.xml", "xl/styles.xml", "xl/_rels/workbook.xml.rels",
                  "xl/workbook.xml", "docProps/core.xml", "_rels/.rels", "[Content_Types].xml"}));
    const std::string* expected[] = {&SheetRels, &Worksheet,    &SharedStrings,
                                     &Styles,    &WorkbookRels, &WorkbookXml,
                                     &CoreXml,   &RootRels,     &ContentTypes};
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].second, *expected[i]) << entries[i].first;
}

TEST(XlsxPackageTest, SampleWorkbookReadsBackThroughAnIndependentReader) {
    TempDir dir;
    writeFile(dir.file("articole.xlsx"), sampleWorkbook());
    const CheckResult check = runXlsxCheck(dir.file("articole.xlsx"));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The exit code says that the file can be read; the full report also pins values, fonts,
    // fills, borders and sizes.
    EXPECT_EQ(check.output, SampleCheck);
}

TEST(XlsxPackageTest, AWorkbookWithoutVisibleSheetIsRefusedAndStoresNothing) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    workbook.sheet(0).setVisible(false);
    MemoryStream output;
    {
        // The writer lives in a block of its own because its release ends the archive, and the
        // stream is read after that. The refusal has to come before the first part, or an entry
        // would be left behind.
        XlsxWriter writer(workbook, output);
        EXPECT_EQ(messageOf([&] { writer.writeData(); }),
                  "Cannot save the document because none of its sheets are visible. Make at "
                  "least one sheet visible and try again.");
    }
    // The container is completed on release, with no entry.
    EXPECT_TRUE(readPackage(output.bytes()).empty());
    TempDir dir;
    writeFile(dir.file("empty.xlsx"), output.bytes());
    // An archive without entries is a valid ZIP file but no workbook, so the plain ZIP check is
    // used here.
    const CheckResult check = runZipCheck(dir.file("empty.xlsx"));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "testzip: ok\n");
}

TEST(XlsxPackageTest, RelationshipIdsAndContentTypesFollowRegistrationOrder) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    // Hiding the first sheet tells position apart from being active: ids and part numbers must
    // follow the position, activeTab and tabSelected the active index.
    workbook.sheet(0).setVisible(false);
    workbook.sheet(0).cell(0, 0).setString(workbook.strings().add(u"first"));
    Sheet& second = workbook.addSheet();
    second.cell(1, 1).setString(workbook.strings().add(u"second"));
    workbook.setActiveSheetIndex(1);

    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    // The value is looked up on the first sheet although it is hidden and not active; A1 was given
    // no value on the second.
    const CheckResult check = checkPackage(archive, {{"A1", ExpectedValue::text(u"first")}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto entries = readPackage(archive);
    // A worksheet directly follows its relationships part. The shared strings and styles come
    // after both sheets, which put their texts and looks into them while being written.
    EXPECT_EQ(namesOf(entries),
              (std::vector<std::string>{
                  "xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/sheet1.xml",
                  "xl/worksheets/_rels/sheet2.xml.rels", "xl/worksheets/sheet2.xml",
                  "xl/sharedStrings.xml", "xl/styles.xml", "xl/_rels/workbook.xml.rels",
                  "xl/workbook.xml", "docProps/core.xml", "_rels/.rels", "[Content_Types].xml"}));
    std::map<std::string, std::string> parts(entries.begin(), entries.end());

    EXPECT_EQ(element(parts["xl/workbook.xml"], "bookViews"),
              R"(<bookViews><workbookView activeTab="1" showHorizontalScroll="true" )"
              R"(showVerticalScroll="true" showSheetTabs="true" /></bookViews>)");
    // The state attribute appears for the hidden sheet alone. The r:id values have to match the
    // Ids in the relationships part checked next.
    EXPECT_EQ(element(parts["xl/workbook.xml"], "sheets"),
              R"(<sheets><sheet name="Sheet1" sheetId="1" state="hidden" r:id="rId1" />)"
              R"(<sheet name="Sheet2" sheetId="2" r:id="rId2" /></sheets>)");
    // The sheets take rId1 and rId2, which moves the shared strings and styles to rId3 and rId4,
    // one further than in the one-sheet sample.
    const std::string rels = parts["xl/_rels/workbook.xml.rels"];
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    EXPECT_EQ(
        element(rels, "Relationships"),
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
            type +
            R"(worksheet" Target="worksheets/sheet1.xml" />)"
            R"(<Relationship Id="rId2" Type=")" +
            type +
            R"(worksheet" Target="worksheets/sheet2.xml" />)"
            R"(<Relationship Id="rId3" Type=")" +
            type +
            R"(sharedStrings" Target="sharedStrings.xml" />)"
            R"(<Relationship Id="rId4" Type=")" +
            type +
            R"(styles" Target="styles.xml" />)"
            R"(</Relationships>)");

    std::string overrides;
    // Collects the PartName values in document order, each followed by a space. 10 is the length
    // of PartName with its equals sign and quote, and the value runs to the next quote. Default
    // entries have no PartName and are passed over.
    for (std::size_t at = 0;
         (at = parts["[Content_Types].xml"].find("PartName=\"", at)) != std::string::npos;) {
        at += 10;
        overrides += parts["[Content_Types].xml"].substr(
                         at, parts["[Content_Types].xml"].find('"', at) - at) +
                     " ";
    }
    EXPECT_EQ(overrides, "/xl/worksheets/sheet1.xml /xl/worksheets/sheet2.xml "
                         "/xl/sharedStrings.xml /xl/styles.xml /xl/workbook.xml "
                         "/docProps/core.xml /_rels/.rels ");

    // Only the active sheet is selected.
    EXPECT_EQ(parts["xl/worksheets/sheet1.xml"].find("tabSelected"), std::string::npos);
    EXPECT_NE(parts["xl/worksheets/sheet2.xml"].find(R"( tabSelected="true")"), std::string::npos);
}

TEST(XlsxPackageTest, WithoutDocumentPropertiesThereIsNoCorePart) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    // Creator and creation time are there without being set, so they have to be cleared. Clearing
    // these two is enough: the last-modified pair does not bring the part into the package by
    // itself.
    workbook.documentProperties().setText(DocumentText::Creator, u"");
    workbook.documentProperties().setTime(DocumentTime::Created, std::nullopt);
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    const CheckResult check = checkPackage(archive);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto parts = packageParts(archive);
    // One less than the nine of the sample. The core part has to vanish from the package, the root
    // relationships and the content types alike, or a reader would follow a reference to nothing.
    EXPECT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts.count("docProps/core.xml"), 0u);
    EXPECT_EQ(
        parts.at("_rels/.rels"),
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml" />)"
        R"(</Relationships>)");
    EXPECT_EQ(parts.at("[Content_Types].xml").find("core"), std::string::npos);
}

TEST(XlsxPackageTest, EveryDocumentPropertyInItsPlace) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    DocumentProperties& properties = workbook.documentProperties();
    properties.setText(DocumentText::Title, u"Etichete & <preturi>");
    properties.setText(DocumentText::Subject, u"Subiect");
    // This has the form by which spreadsheet texts spell a character by its code, 0041 being A. In
    // the core part it is ordinary text and must come out unchanged.
    properties.setText(DocumentText::Keywords, u"a_x0041_b");
    properties.setText(DocumentText::Description, u"Descriere");
    properties.setText(DocumentText::LastModifiedBy, u"Ion");
    properties.setTime(DocumentTime::LastPrinted,
                       PinnedEnvironment::pinnedTime() - std::chrono::days(1));
    properties.setTime(DocumentTime::Modified,
                       PinnedEnvironment::pinnedTime() + std::chrono::hours(1));
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    const CheckResult check = checkPackage(archive);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto parts = packageParts(archive);
    // Elements stand in a fixed order, not that of the calls above: the creator, not set here,
    // sits between subject and keywords. lastPrinted is written without the xsi:type that created
    // and modified carry.
    EXPECT_EQ(
        parts.at("docProps/core.xml"),
        R"(<?xml version="1.0" encoding="utf-8"?><cp:coreProperties )"
        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
        R"(xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:dcterms="http://purl.org/dc/terms/" )"
        R"(xmlns:dc="http://purl.org/dc/elements/1.1/" )"
        R"(xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">)"
        R"(<dc:title>Etichete &amp; &lt;preturi&gt;</dc:title><dc:subject>Subiect</dc:subject>)"
        R"(<dc:creator>Ana Pop</dc:creator><cp:keywords>a_x0041_b</cp:keywords>)"
        R"(<dc:description>Descriere</dc:description><cp:lastModifiedBy>Ion</cp:lastModifiedBy>)"
        R"(<cp:lastPrinted>2025-04-14T08:30:05.120Z</cp:lastPrinted>)"
        R"(<dcterms:created xsi:type="dcterms:W3CDTF">2025-04-15T08:30:05.120Z</dcterms:created>)"
        R"(<dcterms:modified xsi:type="dcterms:W3CDTF">2025-04-15T09:30:05.120Z</dcterms:modified>)"
        R"(</cp:coreProperties>)");
}

TEST(XlsxPackageTest, TimestampsAreW3cdtfInUtcToTheMillisecond) {
    using namespace std::chrono;
    // The second case needs leading zeros from the month down to the milliseconds. In the third,
    // 999 milliseconds must not round up into the next year. The 1960 case is a negative count
    // from 1970, where a division cutting towards zero would give the wrong day, and it is a leap
    // day as well. A default UtcTime is the epoch itself.
    const struct {
        UtcTime time;
        const char* text;
    } cases[] = {
        {PinnedEnvironment::pinnedTime(), "2025-04-15T08:30:05.120Z"},
        {sys_days(year(2000) / 1 / 2) + hours(3) + minutes(4) + seconds(5) + milliseconds(6),
         "2000-01-02T03:04:05.006Z"},
        {sys_days(year(1999) / 12 / 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(999),
         "1999-12-31T23:59:59.999Z"},
        {sys_days(year(1960) / 2 / 29) + hours(12), "1960-02-29T12:00:00.000Z"},
        {UtcTime{}, "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorePropertiesPartBuilder::formatTimestamp(c.time), c.text);
}

TEST(XlsxPackageTest, APartThatFailsIsStoredAsFarAsItGot) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    Sheet& sheet = workbook.sheet(0);
    // More text before the bad one than the XML writer buffers.
    for (int c = 0; c < 3; ++c)
        sheet.cell(c, 0).setString(
            workbook.strings().add(std::u16string(30000, static_cast<char16_t>(u'a' + c))));
    // A high surrogate with nothing after it. The worksheet holds an index instead of the text and
    // gets through; the failure comes later, when the shared strings are written out after the
    // three long texts.
    sheet.cell(3, 0).setString(workbook.strings().add(u"ok\xD800"));

    MemoryStream output;
    {
        XlsxWriter writer(workbook, output);
        // The exception leaves writeData, and the end of the block still completes the archive, so
        // what was stored can be read back.
        EXPECT_EQ(messageOf([&] { writer.writeData(); }),
                  "The surrogate pair is invalid. Missing a low surrogate character.");
    }
    const auto entries = readPackage(output.bytes());
    // Styles, the core part, the content types and the relationships of workbook and root are
    // missing, because the failure comes before their turn. xl/workbook.xml is stored all the
    // same, although it normally follows two of them. ASSERT guards the use of entries by number
    // below.
    ASSERT_EQ(
        namesOf(entries),
        (std::vector<std::string>{"xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/sheet1.xml",
                                  "xl/sharedStrings.xml", "xl/workbook.xml"}));
    const std::string& strings = entries[2].second;
    // The 66 characters are the XML declaration with 38 and the start of sst with 28. The count of
    // 4 precedes the texts, so it includes the one that fails.
    EXPECT_EQ(strings.substr(0, 66),
              R"(<?xml version="1.0" encoding="utf-8"?><sst count="4" uniqueCount=")");
    // Three texts of 30000 letters, one byte each in UTF-8, have to be there in full.
    EXPECT_GE(strings.size(), 90000u);
    // Everything up to the bad unit reached the package.
    EXPECT_EQ(strings.substr(strings.size() - 20), "cc</t></si><si><t>ok");
    EXPECT_EQ(strings.find("</sst>"), std::string::npos);
    // The worksheet was complete before the failure.
    EXPECT_NE(entries[1].second.find("</worksheet>"), std::string::npos);

    TempDir dir;
    writeFile(dir.file("partial.xlsx"), output.bytes());
    // The archive is intact although one of its parts is not well-formed XML, so it gets the ZIP
    // check and not the workbook check.
    const CheckResult check = runZipCheck(dir.file("partial.xlsx"));
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST(XlsxPackageTest, ErrorsOfTheOutputStreamPassOutOfCommit) {
    // Taken from a full run with the same data, whose archive has the same size. In a ZIP file
    // without a comment the last 40 bytes are the 22 of the end record and 18 of the directory
    // entry before it, which has 46 and a name, so the limit falls inside the directory.
    const std::size_t size = sampleWorkbook().size();
    // The stream takes the parts but refuses the central directory.
    FailingStream output(size - 40, "disk full");
    PinnedEnvironment environment;
    XlsxWorkbookWriter writer(output);
    SheetBuilder builder(writer, environment);
    EXPECT_EQ(messageOf([&] {
                  // The stream's own message must arrive unchanged, neither replaced nor
                  // swallowed. It comes out of buildSampleSheet because the commit happens in
                  // there.
                  buildSampleSheet(
                      builder, u"articole",
                      {{u"A001", u"Eticheta 1\r\nrand 2", u"buc", u"5941234567890", u"Grupa A"},
                       {u"B002", std::nullopt, u"kg", std::nullopt, u"Grupa A"}});
              }),
              "disk full");
}

TEST(XlsxPackageTest, ErrorTextsAndRelsPaths) {
    EXPECT_STREQ(XlsxError::internal("wrong data type").what(),
                 "Internal error: \"wrong data type\"");
    // The file name moves into a _rels folder beside it and gains the ending .rels. The empty path
    // stands for the package itself, which leaves a bare _rels/.rels.
    EXPECT_EQ(XlsxWriter::relsPathOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(XlsxWriter::relsPathOf("xl/worksheets/sheet1.xml"),
              "xl/worksheets/_rels/sheet1.xml.rels");
    EXPECT_EQ(XlsxWriter::relsPathOf(""), "_rels/.rels");
}

TEST(XlsxPackageTest, AnUnnamedSheetIsWrittenWithItsPositionalName) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    workbook.sheet(0).setCaption(u"");
    // Makes sure the sheet really keeps the empty caption; otherwise the fallback in sheetName
    // would not be tested.
    ASSERT_EQ(workbook.sheet(0).caption(), u"");
    // The name comes from the position, index 0 giving Sheet1, and the written workbook part is
    // searched for the same name below.
    EXPECT_EQ(WorkbookPartBuilder::sheetName(workbook.sheet(0), 0), u"Sheet1");
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    const CheckResult check = checkPackage(archive);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto parts = packageParts(archive);
    EXPECT_NE(parts.at("xl/workbook.xml").find(R"(<sheet name="Sheet1" sheetId="1")"),
              std::string::npos);
}
