/*
 * Checks what SheetBuilder does around the cell values: the starting workbook, sheet names, column
 * and row sizes, merged areas, frozen panes, and the final commit. Tests change the builder and
 * read the result back from its workbook and sheet. For commit(), they hang a function on the fake
 * writer's onWrite and inspect the workbook at the moment it is handed over. The order there
 * matters: the caller's handler runs while the workbook is still updating, updating ends, and then
 * the writer runs inside a progress stage.
 */
#include "export/sheet/Cell.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/SheetTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace wtarvel {
namespace {

using test::FakeEnvironment;
using test::FakeWriter;
using test::pinnedTime;
using test::RecordingProgress;

class SheetBuilderTest : public ::testing::Test {
  protected:
    FakeEnvironment environment;
    FakeWriter writer;
    SheetBuilder builder{writer, environment};
};

TEST_F(SheetBuilderTest, ANewBuilderHoldsOneSheetWithTheBlankCellA1) {
    EXPECT_EQ(SheetBuilder::ExportType, 8);
    EXPECT_EQ(SheetBuilder::DisplayName, u"Export to MS Excel 2007 (*.xlsx)");

    const Workbook& workbook = builder.workbook();
    ASSERT_EQ(workbook.sheetCount(), 1);
    EXPECT_EQ(workbook.activeSheetIndex(), 0);
    // Updating begins with construction and lasts until commit(), so it is already on here.
    EXPECT_TRUE(workbook.isUpdating());
    EXPECT_FALSE(workbook.optionsView().cellAutoHeight);
    EXPECT_TRUE(workbook.optionsView().gridLines);
    EXPECT_FALSE(workbook.date1904());

    const Sheet& sheet = builder.sheet();
    EXPECT_EQ(sheet.caption(), u"Sheet1");
    EXPECT_TRUE(sheet.visible());
    EXPECT_TRUE(sheet.columns().empty());
    EXPECT_TRUE(sheet.mergedCells().empty());
    // -1 stands for no frozen column or row; 0 would be a real index.
    EXPECT_EQ(sheet.frozenColumn(), -1);
    EXPECT_EQ(sheet.frozenRow(), -1);
    EXPECT_EQ(sheet.defaultColumnWidth(), 85);
    EXPECT_EQ(sheet.defaultRowHeight(), 20);
    EXPECT_EQ(sheet.zoomFactor(), 100);
    EXPECT_EQ(sheet.selection(), std::vector<CellArea>{CellArea{}});
    EXPECT_EQ(sheet.focusedCell(), CellPosition{});

    // Stops the test on a mismatch, since front() on an empty list is undefined. The check on the
    // row's cells below does the same.
    ASSERT_EQ(sheet.rows().size(), 1u);
    const SheetRow& row = sheet.rows().front();
    EXPECT_EQ(row.index(), 0);
    EXPECT_TRUE(row.defaultSize());
    EXPECT_FALSE(row.isCustomSize());
    EXPECT_TRUE(row.visible());
    EXPECT_EQ(row.style(), workbook.defaultCellStyle());
    ASSERT_EQ(row.cells().size(), 1u);
    const Cell& a1 = row.cells().front();
    EXPECT_EQ(a1.column(), 0);
    EXPECT_EQ(a1.dataType(), CellDataType::cdtBlank);
    EXPECT_EQ(a1.style(), workbook.defaultCellStyle());
}

TEST_F(SheetBuilderTest, AnEmptyExportStillCommitsTheBlankCellA1) {
    // An ASSERT inside the lambda leaves only the lambda, and a callback that is never called
    // reports nothing. The flag shows that it ran to its end.
    bool checked = false;
    writer.onWrite = [&](Workbook& workbook, ProgressReporter&) {
        const Sheet& sheet = workbook.sheet(0);
        ASSERT_EQ(sheet.rows().size(), 1u);
        ASSERT_NE(sheet.findCell(0, 0), nullptr);
        EXPECT_EQ(sheet.findCell(0, 0)->dataType(), CellDataType::cdtBlank);
        EXPECT_EQ(workbook.strings().size(), 0u);
        // A1 has the default style, yet the count is 0, so the default style is not counted among
        // cellStyles().
        EXPECT_EQ(workbook.cellStyles().size(), 0u);
        checked = true;
    };
    builder.setRange(0, 0, true);
    builder.commit();
    EXPECT_TRUE(checked);
}

TEST_F(SheetBuilderTest, SheetNamesAreNormalised) {
    struct Case {
        std::u16string given;
        std::u16string caption;
    };
    const std::u16string forty = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // The order of steps shows in the row with 30 digits, two apostrophes and a z. The cut leaves
    // the digits and one apostrophe, which is then removed. Trimming first would find the z at the
    // end and leave an apostrophe after the cut. In the surrogate rows, 30 letters plus a pair
    // make 32 units, so the pair is dropped and 30 remain; 29 letters plus a pair make exactly 31
    // and fit.
    const std::vector<Case> cases = {
        {u"a/b:c?d*e[f]g\\h", u"a b c d e f g h"},
        {std::u16string{u'x', char16_t(0), u'y', char16_t(3), u'z', char16_t(1)},
         std::u16string{u'x', u' ', u'y', u' ', u'z', char16_t(1)}},
        {forty, forty.substr(0, 31)},
        {u"'Articole'", u"Articole"},
        {u"''Ion's list''", u"Ion's list"},
        // Cut to 31 characters first, then the closing apostrophes go.
        {u"123456789012345678901234567890''z", u"123456789012345678901234567890"},
        {u"Articole 15.04.2025", u"Articole 15.04.2025"},
        // The cut never splits a surrogate pair: the pair goes whole.
        {forty.substr(0, 30) + u"\U0001F4E6", forty.substr(0, 30)},
        {forty.substr(0, 29) + u"\U0001F4E6z", forty.substr(0, 29) + u"\U0001F4E6"},
    };
    for (const Case& c : cases) {
        builder.setName(c.given);
        EXPECT_EQ(builder.sheet().caption(), c.caption);
        // Puts a different name in place, so that a case cannot pass on a caption left by the one
        // before it.
        builder.setName(u"reset");
    }
}

// Names are compared without regard to case, also for letters outside ASCII, but a letter with a
// diacritic differs from the plain one. An ignored name also leaves the workbook without a pending
// modification, which matters for the modified stamp at commit.
TEST_F(SheetBuilderTest, ANameDifferingOnlyInCaseChangesNothing) {
    builder.setName(u"SHEET1");
    EXPECT_EQ(builder.sheet().caption(), u"Sheet1");
    EXPECT_FALSE(builder.workbook().hasPendingModification());

    builder.setName(u"Ștefan Țară");
    EXPECT_EQ(builder.sheet().caption(), u"Ștefan Țară");
    EXPECT_TRUE(builder.workbook().hasPendingModification());
    builder.setName(u"ștefan țară");
    EXPECT_EQ(builder.sheet().caption(), u"Ștefan Țară");
    builder.setName(u"stefan tara");
    EXPECT_EQ(builder.sheet().caption(), u"stefan tara");
}

TEST_F(SheetBuilderTest, ColumnAndRowSizesFollowTheSizeRule) {
    // Announcing a range creates nothing: there are still no columns, and the one row is the one
    // that holds A1.
    builder.setRange(5, 3, true);
    EXPECT_TRUE(builder.sheet().columns().empty());
    EXPECT_EQ(builder.sheet().rows().size(), 1u);

    // The default width itself is stored as a size of the column's own.
    builder.setColumnWidth(3, 85);
    const SheetColumn& column = *builder.sheet().findColumn(3);
    EXPECT_EQ(column.size(), 85);
    EXPECT_FALSE(column.defaultSize());
    EXPECT_TRUE(column.isCustomSize());

    // Hiding the column makes the next two calls distinguishable: a repeated width returns without
    // effect and leaves it hidden, while a new width also makes it visible again.
    builder.sheet().column(3).setVisible(false);
    builder.setColumnWidth(3, 85);
    EXPECT_FALSE(column.visible()) << "the same size again changes nothing";
    builder.setColumnWidth(3, 86);
    EXPECT_TRUE(column.visible());
    EXPECT_EQ(column.size(), 86);

    builder.setRowHeight(7, 19);
    const SheetRow& row = *builder.sheet().findRow(7);
    EXPECT_EQ(row.size(), 19);
    EXPECT_FALSE(row.defaultSize());
    EXPECT_TRUE(row.isCustomSize());
    // Setting a height creates the row but no cells in it.
    EXPECT_TRUE(row.cells().empty());

    // A fitted size is the item's own but not custom.
    builder.sheet().column(4).setFittedSize(40);
    EXPECT_FALSE(builder.sheet().findColumn(4)->defaultSize());
    EXPECT_FALSE(builder.sheet().findColumn(4)->isCustomSize());
}

// CellRect excludes its right and bottom edges, while MergedArea includes its last column and row:
// {0, 0, 3, 1} is merged as {0, 0, 2, 0}. An area of one cell is styled without a merge.
TEST_F(SheetBuilderTest, AreasOfMoreThanOneCellAreMergedAndEveryCellStyled) {
    const int look = builder.registerStyle(test::sampleHeaderLook());
    struct Case {
        CellRect area;
        std::vector<MergedArea> merged; // all merged areas after this call
        int cells;                      // cells the area holds afterwards
    };
    // The cases share one sheet, so merged areas add up in call order. The fourth covers columns 1
    // to 2 and rows 2 to 4, which makes 6 cells. The last has equal left and right edges, so it
    // holds no cell and adds no area.
    const std::vector<Case> cases = {
        {{0, 1, 1, 2}, {}, 1},
        {{0, 0, 3, 1}, {{0, 0, 2, 0}}, 3},
        {{4, 5, 5, 7}, {{0, 0, 2, 0}, {4, 5, 4, 6}}, 2},
        {{1, 2, 3, 5}, {{0, 0, 2, 0}, {4, 5, 4, 6}, {1, 2, 2, 4}}, 6},
        {{6, 6, 6, 9}, {{0, 0, 2, 0}, {4, 5, 4, 6}, {1, 2, 2, 4}}, 0},
    };
    for (const Case& c : cases) {
        builder.setCellStyle(c.area, look);
        EXPECT_EQ(builder.sheet().mergedCells(), c.merged);
        int cells = 0;
        for (int column = c.area.left; column < c.area.right; ++column) {
            for (int row = c.area.top; row < c.area.bottom; ++row) {
                const Cell* cell = builder.sheet().findCell(column, row);
                ASSERT_NE(cell, nullptr);
                // The covered cells of a merged area need the style as well, not just the top left
                // one.
                EXPECT_EQ(cell->style(), builder.getStyle(look).reference);
                ++cells;
            }
        }
        EXPECT_EQ(cells, c.cells);
    }
    // The loops do not run for the empty area, so this separate lookup shows that no cell was
    // created at its corner.
    EXPECT_EQ(builder.sheet().findCell(6, 6), nullptr);
}

TEST_F(SheetBuilderTest, FreezePanesSetsTheFrozenColumnAndRow) {
    // Freezes a row but no column, so -1 and 0 must be kept apart.
    builder.freezePanes(-1, 0);
    EXPECT_EQ(builder.sheet().frozenColumn(), -1);
    EXPECT_EQ(builder.sheet().frozenRow(), 0);
    builder.freezePanes(2, 3);
    EXPECT_EQ(builder.sheet().frozenColumn(), 2);
    EXPECT_EQ(builder.sheet().frozenRow(), 3);
}

TEST_F(SheetBuilderTest, CommitHandsOverTheWorkbookInsideAProgressStage) {
    RecordingProgress progress;
    std::vector<std::string> order;
    builder.setGridLines(false);
    // Switched on here so that the check in the writer proves commit() turns it off. The grid line
    // setting, in contrast, must arrive as it was set.
    builder.workbook().optionsView().cellAutoHeight = true;
    writer.onWrite = [&](Workbook& workbook, ProgressReporter& reporter) {
        order.push_back("write");
        EXPECT_EQ(&workbook, &builder.workbook());
        // Updating has ended by now, although it was still on in the handler. Changes made in the
        // handler therefore come before the end of the update.
        EXPECT_FALSE(workbook.isUpdating());
        EXPECT_FALSE(workbook.optionsView().cellAutoHeight);
        EXPECT_FALSE(workbook.optionsView().gridLines);
        EXPECT_EQ(&reporter, &progress);
        reporter.advance();
    };
    builder.commit(&progress, [&](Workbook& workbook) {
        order.push_back("handler");
        EXPECT_TRUE(workbook.isUpdating());
    });
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "write"}));
    // The step comes from the writer's own advance() call, so it has to fall between the begin and
    // end that commit() issues.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin 100", "step", "end"}));
}

// The stage must be closed on the error path too, or a progress display would stay open. No step
// is recorded because the writer throws before advancing.
TEST_F(SheetBuilderTest, WriterErrorsPassUnchangedAndTheStageIsClosed) {
    RecordingProgress progress;
    writer.onWrite = [](Workbook&, ProgressReporter&) { throw std::runtime_error("Disk full"); };
    try {
        builder.commit(&progress);
        // FAIL() returns from the test and does not throw, so the handler below cannot mistake it
        // for the writer's error.
        FAIL() << "the writer's error must pass";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Disk full");
    }
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin 100", "end"}));
}

// The creator is the display name, or the logon name when the display name is empty. The user and
// time of modification appear only if something such as a rename has changed the workbook.
TEST_F(SheetBuilderTest, DocumentPropertiesNameTheUserAndStampTheRename) {
    struct Case {
        std::u16string displayName;
        std::u16string logonName;
        bool rename;
        std::u16string user;
    };
    const std::vector<Case> cases = {
        {u"Ana Popescu", u"apopescu", true, u"Ana Popescu"},
        {u"", u"apopescu", true, u"apopescu"},
        {u"Ana Popescu", u"apopescu", false, u"Ana Popescu"},
    };
    for (const Case& c : cases) {
        // Each case needs its own environment and builder, because the creator and creation time
        // are already set once the builder is constructed. The names must be in place before that.
        FakeEnvironment env;
        env.displayName = c.displayName;
        env.logonName = c.logonName;
        FakeWriter sink;
        SheetBuilder b(sink, env);
        const DocumentProperties& properties = b.workbook().documentProperties();
        EXPECT_EQ(properties.text(DocumentText::Creator), c.user);
        EXPECT_EQ(properties.time(DocumentTime::Created), pinnedTime(0));
        EXPECT_FALSE(properties.isSet(DocumentTime::Modified));
        if (c.rename)
            b.setName(u"Articole");

        // Set on the last line of the callback, so a commit that never reaches the writer fails
        // the test.
        bool written = false;
        sink.onWrite = [&](Workbook& workbook, ProgressReporter&) {
            const DocumentProperties& p = workbook.documentProperties();
            EXPECT_TRUE(p.hasData());
            EXPECT_EQ(p.text(DocumentText::Creator), c.user);
            EXPECT_EQ(p.time(DocumentTime::Created), pinnedTime(0));
            // After a rename the modified time is pinnedTime(1000) against pinnedTime(0) for
            // creation, so the two stamps cannot be confused. Without one, both modification
            // fields stay unset.
            if (c.rename) {
                EXPECT_EQ(p.text(DocumentText::LastModifiedBy), c.user);
                EXPECT_EQ(p.time(DocumentTime::Modified), pinnedTime(1000));
            } else {
                EXPECT_FALSE(p.isSet(DocumentText::LastModifiedBy));
                EXPECT_FALSE(p.isSet(DocumentTime::Modified));
            }
            for (DocumentText unset : {DocumentText::Description, DocumentText::Keywords,
                                       DocumentText::Subject, DocumentText::Title})
                EXPECT_FALSE(p.isSet(unset));
            EXPECT_FALSE(p.isSet(DocumentTime::LastPrinted));
            // The modification is already settled when the writer runs, so the written properties
            // include its stamp.
            EXPECT_FALSE(workbook.hasPendingModification());
            written = true;
        };
        b.commit();
        EXPECT_TRUE(written);
    }
}

// A workbook starts with one sheet even without a builder, so the first one added is the second.
// Hiding the last visible sheet is accepted, and hasVisibleSheet() is how a caller finds out.
TEST(WorkbookTest, SheetsCanBeAddedAndHidden) {
    FakeEnvironment environment;
    Workbook workbook(environment);
    Sheet& second = workbook.addSheet();
    EXPECT_EQ(second.caption(), u"Sheet2");
    EXPECT_EQ(workbook.sheetCount(), 2);
    EXPECT_TRUE(workbook.hasVisibleSheet());
    workbook.sheet(0).setVisible(false);
    EXPECT_TRUE(workbook.hasVisibleSheet());
    second.setVisible(false);
    EXPECT_FALSE(workbook.hasVisibleSheet());

    DocumentProperties empty;
    EXPECT_FALSE(empty.hasData());
    // One property is enough for hasData() to turn true.
    empty.setText(DocumentText::Title, u"t");
    EXPECT_TRUE(empty.hasData());
}

} // namespace
} // namespace wtarvel
