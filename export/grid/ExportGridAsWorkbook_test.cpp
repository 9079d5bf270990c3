#include "export/grid/ExportGridAsWorkbook.h"
#include "export/grid/ExportTypeRegistry.h"
#include "export/grid/TestGridView.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/SheetRowFeed.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "export/zip/ZipTestSupport.h"
#include "tests/support/RecordingExportProvider.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace wtarvel {
namespace {

namespace fs = std::filesystem;
using test::TestGridView;

TEST(ExportGridAsWorkbook, WrittenFileNames) {
    struct Case {
        std::u16string name;
        std::u16string extension;
        std::u16string written;
        std::u16string sheet;
    } cases[] = {
        {u"Articole_15.04.2025.xlsx", u"xlsx", u"Articole_15.04.2025.xlsx", u"Articole_15.04.2025"},
        {u"lista.txt", u"xlsx", u"lista.xlsx", u"lista"},
        // Only the part after the last dot goes.
        {u"Articole_15.04.2025", u"xlsx", u"Articole_15.04.xlsx", u"Articole_15.04"},
        {u"fara_punct", u"xlsx", u"fara_punct.xlsx", u"fara_punct"},
        {u"dir.v2/lista", u"xlsx", u"dir.v2/lista.xlsx", u"lista"},
        // The dots a name starts with are no extension's.
        {u"dir/.ascuns", u"xlsx", u"dir/.ascuns.xlsx", u".ascuns"},
        {u".ascuns", u"xlsx", u".ascuns.xlsx", u".ascuns"},
        {u".ascuns.txt", u"xlsx", u".ascuns.xlsx", u".ascuns"},
        {u"..ascuns", u"xlsx", u"..ascuns.xlsx", u"..ascuns"},
        {u"...", u"xlsx", u"....xlsx", u"..."},
        {u"lista.", u"xlsx", u"lista.xlsx", u"lista"},
        // Names of folders stay as they are: creating the file refuses them.
        {u".", u"xlsx", u".", u""},
        {u"..", u"xlsx", u"..", u"."},
        {u"sub/", u"xlsx", u"sub/", u""},
        {u"sub/.", u"xlsx", u"sub/.", u""},
        {u"sub/..", u"xlsx", u"sub/..", u"."},
        {u"dir.v2/sub.x/", u"xlsx", u"dir.v2/sub.x/", u""},
        {u"lista.txt", u"", u"lista.txt", u"lista"},
        {u"dir/sub/Articole_15.04.2025.xls", u"xlsx", u"dir/sub/Articole_15.04.2025.xlsx",
         u"Articole_15.04.2025"},
    };
    for (const Case& c : cases) {
        const std::u16string written = writtenFileName(c.name, c.extension);
        std::u16string expected = c.written;
#ifdef _WIN32
        // Windows creates the file with backslashes.
        std::replace(expected.begin(), expected.end(), u'/', u'\\');
#endif
        EXPECT_TRUE(written == expected) << test::utf8(c.name) << " -> " << test::utf8(written);
        EXPECT_TRUE(sheetNameOfFile(written) == c.sheet) << test::utf8(written);
    }
}

TEST(ExportTypeRegistry, KnowsTheXlsxTargetOnly) {
    ExportTypeRegistry& registry = ExportTypeRegistry::instance();
    EXPECT_TRUE(registry.displayName(8) == u"Export to MS Excel 2007 (*.xlsx)");
    const auto none = [](Stream&, const WorkbookEnvironment&) -> std::unique_ptr<ExportProvider> {
        return nullptr;
    };
    // Neither the number nor the class may come twice.
    EXPECT_FALSE(registry.registerType(8, "Other", u"Other", none));
    // The number 99 is free here, so the refusal can only come from the class name; the empty
    // display name below shows that the refused entry left nothing behind.
    EXPECT_FALSE(registry.registerType(99, "TXlsxExportProvider", u"Other", none));
    EXPECT_TRUE(registry.displayName(99).empty());
    MemoryStream stream;
    const test::PinnedEnvironment environment;
    try {
        registry.create(7, stream, environment);
        ADD_FAILURE() << "created";
    } catch (const GridExportError& error) {
        EXPECT_STREQ(error.what(), "Unsupported export type: 7");
    }
}

// A file written beside the target and renamed into place on commit, as the
// program's own file does.
class TestExportFile : public ExportFile {
  public:
    explicit TestExportFile(fs::path target)
        : target_(std::move(target)), temporary_(target_.string() + ".part"),
          file_(temporary_.string()) {}
    // Removes the partial file unless commit() finished. It is closed first because Windows may
    // refuse to delete an open file, and the error_code overload keeps remove() from throwing out
    // of a destructor.
    ~TestExportFile() override {
        if (!committed_) {
            std::error_code ignored;
            file_.close();
            fs::remove(temporary_, ignored);
        }
    }
    void write(const void* data, std::size_t count) override { file_.write(data, count); }
    std::int64_t position() const override { return file_.position(); }
    std::int64_t size() const override { return file_.size(); }
    const char* className() const override { return "TestExportFile"; }
    // The flag is set last: when the rename throws, the destructor still sees an uncommitted file
    // and removes the ".part" one.
    void commit() override {
        file_.close();
        fs::rename(temporary_, target_);
        committed_ = true;
    }

  private:
    // The order of these members matters: temporary_ is built from target_, and file_ is opened
    // from temporary_, so each must be initialized before the next.
    fs::path target_;
    fs::path temporary_;
    FileStream file_;
    bool committed_ = false;
};

class ExportGridAsWorkbookFiles : public ::testing::Test {
  protected:
    // The test's name in the path keeps tests of one run apart, and anything left by an earlier
    // run under the same name is cleared first, since some tests count the folder's entries.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("wtarvel-grid-export-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The name is recorded before the file is opened, so an empty `created` proves that the
    // factory was not called. The context refers to the fixture's environment and the lambda to
    // the fixture itself, so neither may be used after the test.
    GridExportContext context() {
        return GridExportContext{environment, [this](const std::u16string& name) {
                                     created.push_back(name);
                                     return std::make_unique<TestExportFile>(fs::path(name));
                                 }};
    }

    // The second record has a null in the memo column and one in a plain column, because the two
    // are written differently: the first as an empty text, the second as no cell at all.
    static TestGridView twoRecords() {
        TestGridView grid;
        grid.columns = {{u"articol", 387}, {u"categorie", 325, GridEditorKind::Memo}, {u"um", 36}};
        grid.addRow({u"Surub", u"Eticheta\nde doua randuri", u"buc"});
        grid.addRow({u"Piulita", Value::null(), Value::null()});
        return grid;
    }

    fs::path folder;
    test::PinnedEnvironment environment;
    std::vector<std::u16string> created;
};

// Forwards to the XLSX target, but has every row made before the workbook
// is written: the whole sheet is held, as it was before rows were made
// while the sheet is written.
class WholeSheetProvider : public ExportProvider {
  public:
    explicit WholeSheetProvider(ExportProvider& target) : target_(target) {}

    void setName(const std::u16string& name) override { target_.setName(name); }
    void setDefaultStyle(const ExportCellStyle& style) override { target_.setDefaultStyle(style); }
    int registerStyle(const ExportCellStyle& style) override {
        return target_.registerStyle(style);
    }
    ExportCellStyle getStyle(int index) const override { return target_.getStyle(index); }
    void setRange(int columns, int rows, bool visible) override {
        target_.setRange(columns, rows, visible);
    }
    void setColumnWidth(int column, int pixels) override { target_.setColumnWidth(column, pixels); }
    void setRowHeight(int row, int pixels) override { target_.setRowHeight(row, pixels); }
    void setCellValue(int column, int row, const Value& value, const std::u16string& format,
                      DisplayFormatKind kind) override {
        target_.setCellValue(column, row, value, format, kind);
    }
    void setCellText(int column, int row, std::u16string_view text) override {
        target_.setCellText(column, row, text);
    }
    void setCellStyle(int column, int row, int style) override {
        target_.setCellStyle(column, row, style);
    }
    void setCellStyle(const CellRect& area, int style) override {
        target_.setCellStyle(area, style);
    }
    void setGridLines(bool on) override { target_.setGridLines(on); }
    // Drains the feed first, so that all rows have arrived through the setters above, and then
    // commits the target without a feed. A null feed means there is nothing to drain.
    void commit(ProgressReporter* progress, const std::function<void(Workbook&)>& handler,
                SheetRowFeed* rows) override {
        while (rows && rows->makeMoreRows()) {
        }
        target_.commit(progress, handler);
    }

  private:
    ExportProvider& target_;
};

// The digits are ASCII, so widening each char to char16_t gives the right text.
std::u16string digits(int number) {
    const std::string text = std::to_string(number);
    return std::u16string(text.begin(), text.end());
}

// Some thousands of rows in groups, with repeated and distinct texts and
// numbers: the sheet's rows are made in many pieces.
TestGridView manyGroupedRows() {
    // Gives 40 * (1 + 120) = 4840 view rows, a group row ahead of each 120 data rows.
    constexpr int Groups = 40;
    constexpr int RowsPerGroup = 120;
    TestGridView grid;
    grid.columns = {{u"articol", 120}, {u"categorie", 90, GridEditorKind::Memo}, {u"pret", 60}};
    grid.groupingLevels = 1;
    for (int group = 0; group < Groups; ++group) {
        GridRow groupRow;
        groupRow.expanded = true;
        groupRow.lastOfSiblings = group == Groups - 1;
        grid.addGroupRow(u"Grupa " + digits(group), groupRow);
        GridRow row;
        row.level = 1;
        // The group row has just been added, so it is the last row: for group 1 the view holds 122
        // rows by now and the parent is 121. Adding the group row later would break the link.
        row.parent = static_cast<int>(grid.rows.size()) - 1;
        for (int i = 0; i < RowsPerGroup; ++i) {
            row.lastOfSiblings = i == RowsPerGroup - 1;
            grid.addRow({u"Articol " + digits(group * RowsPerGroup + i),
                         i % 7 == 0 ? Value::null() : Value(u"categoria " + digits(i % 13)),
                         Value(i * 1.25)},
                        row);
        }
    }
    return grid;
}

// Rows made while the sheet is written give the bytes of a sheet held
// whole, whatever the number of deflating threads.
TEST_F(ExportGridAsWorkbookFiles, RowsMadeInPiecesGiveTheBytesOfAWholeSheet) {
    // The reference bytes. Both ways of exporting use the same grid contents, sheet name and
    // environment, so a difference can only come from how the rows are made or deflated.
    MemoryStream whole;
    {
        TestGridView grid = manyGroupedRows();
        const std::unique_ptr<ExportProvider> target =
            ExportTypeRegistry::instance().create(SheetBuilder::ExportType, whole, environment);
        WholeSheetProvider provider(*target);
        exportGridTo(provider, u"Articole", grid);
    }
    // Guards the comparison below: two nearly empty streams would be equal without proving
    // anything.
    ASSERT_GT(whole.bytes().size(), 10000u);
    test::ScopedVariable threads("WTARVEL_DEFLATE_THREADS", nullptr);
    for (const char* count : {"1", "2", "8"}) {
        threads.set(count);
        TestGridView grid = manyGroupedRows();
        MemoryStream streamed;
        exportGridToStream(streamed, u"Articole", grid, environment);
        // Compared inside EXPECT_TRUE so that a mismatch reports the thread count and not
        // thousands of bytes.
        EXPECT_TRUE(streamed.bytes() == whole.bytes()) << count << " threads";
    }

    // The last row is the 120th article of the 40th group, under the header
    // and 40 group rows; column A holds the groups' signs.
    TestGridView grid = manyGroupedRows();
    const fs::path written = folder / "Articole.xlsx";
    ExportGridAsWorkbook(&grid, written.u16string(), u"xlsx", context());
    using V = test::ExpectedValue;
    // Row 1 is the header and row 2 the first group, so "Articol 0" lands in row 3. Its category
    // is null because 0 % 7 is 0, while the next row has category 1 and price 1 * 1.25. The last
    // article is 39 * 120 + 119 = 4799, priced 119 * 1.25 = 148.75, in row 1 + 40 + 4800 = 4841.
    const test::CheckResult check =
        test::runXlsxCheck(written, {{"B1", V::text(u"articol")},
                                     {"A2", V::text(u"-")},
                                     {"B2", V::text(u"Grupa 0")},
                                     {"B3", V::text(u"Articol 0")},
                                     {"C3", V::text(u"")},
                                     {"C4", V::text(u"categoria 1")},
                                     {"D4", V::number(1.25)},
                                     {"B4841", V::text(u"Articol 4799")},
                                     {"D4841", V::number(148.75)}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("dimensions=A1:D4841"), std::string::npos) << check.output;
}

TEST_F(ExportGridAsWorkbookFiles, WritesTheGridUnderTheWrittenName) {
    TestGridView grid = twoRecords();
    const fs::path chosen = folder / "Articole_15.04.2025";
    const fs::path written = folder / "Articole_15.04.xlsx";
    EXPECT_EQ(ExportGridAsWorkbook(&grid, chosen.u16string(), u"xlsx", context()),
              written.u16string());
    ASSERT_EQ(created, std::vector<std::u16string>{written.u16string()});
    ASSERT_TRUE(fs::exists(written));
    // A single entry means that the temporary file was renamed and not left beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    using V = test::ExpectedValue;
    const test::CheckResult check =
        test::runXlsxCheck(written, {{"A1", V::text(u"articol")},
                                     {"B1", V::text(u"categorie")},
                                     {"C1", V::text(u"um")},
                                     {"A2", V::text(u"Surub")},
                                     {"B2", V::text(u"Eticheta\nde doua randuri")},
                                     {"A3", V::text(u"Piulita")},
                                     {"B3", V::text(u"")},
                                     {"C3", V::none()}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("sheet \"Articole_15.04\""), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("dimensions=A1:C3"), std::string::npos) << check.output;
    EXPECT_TRUE(grid.enabled);
}

// The null check comes before the factory is called, so not even a temporary file may appear.
TEST_F(ExportGridAsWorkbookFiles, MissingGridDoesNothing) {
    EXPECT_EQ(ExportGridAsWorkbook(nullptr, (folder / "x.xlsx").u16string(), u"xlsx", context()),
              u"");
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

// A failure half-way passes to the caller, gives the grid back as it was
// and leaves the file of an earlier export as it was.
TEST_F(ExportGridAsWorkbookFiles, FailureKeepsTheEarlierFileAndTheGrid) {
    const fs::path target = folder / "Articole.xlsx";
    {
        // The inner block closes the stream, which puts its bytes on disk before the export
        // starts.
        std::ofstream earlier(target, std::ios::binary);
        earlier << "earlier export";
    }
    // Throws as soon as a value of the chosen view row is read, so the error starts inside the
    // exporter's own reading of the grid.
    struct FailingGrid : TestGridView {
        int failingRow = 0;
        Value value(int viewRow, int column) const override {
            if (viewRow == failingRow)
                throw std::runtime_error("Citirea a esuat");
            return TestGridView::value(viewRow, column);
        }
    };
    // The second record, or one thousands of rows into the sheet, when much
    // of it is written.
    const struct {
        bool enabledBefore;
        bool manyRows;
        int failingRow;
    } cases[] = {{true, false, 1}, {false, false, 1}, {true, true, 4000}};
    // Rows count from 0 and include group rows. Row 4000 is 33 * 121 + 7, a data row of group 33;
    // a group row's number would not do, as value() is meant for data rows.
    for (const auto& c : cases) {
        const bool enabledBefore = c.enabledBefore;
        FailingGrid grid;
        // Assigns only the base part, so the overridden value() and failingRow stay. It also
        // overwrites `enabled`, which therefore has to be set afterwards.
        static_cast<TestGridView&>(grid) = c.manyRows ? manyGroupedRows() : twoRecords();
        grid.failingRow = c.failingRow;
        grid.enabled = enabledBefore;
        try {
            ExportGridAsWorkbook(&grid, target.u16string(), u"xlsx", context());
            ADD_FAILURE() << "exported";
        } catch (const std::runtime_error& error) {
            // GridExportError is a runtime_error too, so the message is what shows that the grid's
            // own error came through unchanged.
            EXPECT_STREQ(error.what(), "Citirea a esuat");
        }
        // The case that starts disabled tells restoring the old state from simply enabling the
        // grid.
        EXPECT_EQ(grid.enabled, enabledBefore);
        EXPECT_EQ(grid.exportsEnded, 1);
        std::ifstream kept(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier export");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A list of as many rows as the test says, each a data row of one column;
// the values are never read when the export refuses the list.
struct RowsGrid : TestGridView {
    int count = 0;
    int rowCount() const override { return count; }
    GridRow row(int viewRow) const override {
        return viewRow < static_cast<int>(rows.size()) ? TestGridView::row(viewRow) : GridRow{};
    }
};

// A list that the sheet cannot hold, the header's row among the sheet's, is
// refused before anything reaches the target, with the numbers; the file of
// an earlier export stays as it was and the grid is given back. One that
// fills the sheet is written whole.
TEST_F(ExportGridAsWorkbookFiles, AListLargerThanTheSheetIsRefusedBeforeAnythingIsWritten) {
    const fs::path target = folder / "Articole.xlsx";
    const struct {
        const char* what;
        int dataRows;
        bool grouped;      // one group row above the data rows
        bool header;       // the header shown
        int selected;      // rows selected (0: none), exported alone
        int sheetRows;     // 0: the real sheet's
        int listRows = -1; // the rows the list has, when not made (no values)
        const char* refusal = nullptr;
        const char* dimensions = nullptr;
    } cases[] = {
        {"as many rows as the sheet holds", 4, false, true, 0, 5, -1, nullptr, "A1:A5"},
        {"one row more", 5, false, true, 0, 5, -1,
         "Too many rows for one sheet: the list has 5 rows; a sheet holds at most 5 (with its "
         "header). Filter the list to 4 rows or fewer"},
        {"group rows are rows of the sheet", 4, true, true, 0, 6, -1, nullptr, "A1:B6"},
        {"group rows, one row more", 5, true, true, 0, 6, -1,
         "Too many rows for one sheet: the list has 6 rows; a sheet holds at most 6 (with its "
         "header). Filter the list to 5 rows or fewer"},
        {"no header", 5, false, false, 0, 5, -1, nullptr, "A1:A5"},
        {"no header, one row more", 6, false, false, 0, 5, -1,
         "Too many rows for one sheet: the list has 6 rows; a sheet holds at most 5. Filter the "
         "list to 5 rows or fewer"},
        {"the selected rows alone", 9, false, true, 4, 5, -1, nullptr, "A1:A5"},
        {"the real sheet", 0, false, true, 0, 0, 2000004,
         "Too many rows for one sheet: the list has 2000004 rows; a sheet holds at most 1048576 "
         "(with its header). Filter the list to 1048575 rows or fewer"},
        {"the real sheet without a header", 0, false, false, 0, 0, 1048577,
         "Too many rows for one sheet: the list has 1048577 rows; a sheet holds at most "
         "1048576. Filter the list to 1048576 rows or fewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream earlier(target, std::ios::binary);
            earlier << "earlier export";
        }
        const auto makeGrid = [&] {
            RowsGrid grid;
            grid.columns = {{u"articol", 120}};
            grid.header = c.header;
            GridRow row;
            if (c.grouped) {
                grid.groupingLevels = 1;
                grid.addGroupRow(u"Grupa", GridRow{true, 0, -1, true, true, false});
                row.level = 1;
                row.parent = 0;
            }
            for (int i = 0; i < c.dataRows; ++i) {
                row.lastOfSiblings = i == c.dataRows - 1;
                row.selected = i < c.selected;
                grid.addRow({u"Articol " + digits(i)}, row);
            }
            grid.count = c.listRows >= 0 ? c.listRows : static_cast<int>(grid.rows.size());
            return grid;
        };
        GridExportOptions options;
        options.saveAll = c.selected == 0;
        if (c.sheetRows)
            options.sheetRows = c.sheetRows;

        RowsGrid grid = makeGrid();
        if (!c.refusal) {
            ExportGridAsWorkbook(&grid, target.u16string(), u"xlsx", context(), options);
            const test::CheckResult check = test::runXlsxCheck(target);
            EXPECT_EQ(check.exitCode, 0) << check.output;
            EXPECT_NE(check.output.find(std::string("dimensions=") + c.dimensions),
                      std::string::npos)
                << check.output;
            continue;
        }
        try {
            ExportGridAsWorkbook(&grid, target.u16string(), u"xlsx", context(), options);
            ADD_FAILURE() << "exported";
        } catch (const GridExportError& error) {
            EXPECT_STREQ(error.what(), c.refusal);
        }
        EXPECT_TRUE(grid.enabled);
        EXPECT_EQ(grid.exportsEnded, 1);
        std::ifstream kept(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier export");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

        // The target is given the sheet's name and nothing else.
        RowsGrid again = makeGrid();
        RecordingExportProvider provider;
        EXPECT_THROW(exportGridTo(provider, u"Articole", again, options), GridExportError);
        EXPECT_EQ(provider.calls(), std::vector<std::string>{"setName Articole"});
    }
}

} // namespace
} // namespace wtarvel
