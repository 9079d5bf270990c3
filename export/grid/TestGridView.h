/*
 * Answers the export's questions about a view from plain public fields, so a test sets up a grid
 * by assignment and reads the effects back from the same object. rows, values and groupTexts run
 * in parallel by view row, and addRow and addGroupRow keep them level by adding an empty entry
 * where one does not apply. Header positions are worked out anew at each call, so widths, indent
 * and scrolling can be changed up to the export.
 */
#pragma once

#include "export/grid/ExportGridView.h"

#include <string>
#include <vector>

namespace wtarvel::test {

// A grid for the export's tests: columns side by side after the record
// indicator and the grouping indent, moved by the horizontal scrolling;
// rows, values and looks as the test sets them. It counts what the export
// does to its state.
class TestGridView : public ExportGridView {
  public:
    struct Column {
        std::u16string caption;
        int width = 100;
        GridEditorKind editor = GridEditorKind::Mask;
    };

    GridViewKind viewKind = GridViewKind::Table;
    std::vector<Column> columns;
    std::vector<GridRow> rows;
    std::vector<std::vector<Value>> values; // by row, then column (data rows)
    std::vector<std::u16string> groupTexts; // by row (group rows)
    int headerHeight = 19;
    int rowHeight = 19;
    int groupHeight = 19;
    int indent = 20;
    // Moves the headers only. The level of a row is given with the row itself, so a test has to
    // keep the two in agreement.
    int groupingLevels = 0;
    int indicator = 0;
    int scroll = 0;
    bool header = true;
    GridLines lines = GridLines::Both;
    // Sample looks, each of its own.
    GridCellLook defaultL{0xEEEEEE, 0x111111, u"Sans", 8, {}, 1};
    GridCellLook headerL{0x224466, 0xFFFFFF, u"Sans", 8, {FontStyle::fsBold}, 1};
    GridCellLook evenL{0xCCFFCC, 0x222222, u"Serif", 9, {}, 1};
    GridCellLook oddL{0xFFCCCC, 0x333333, u"Serif", 9, {}, 1};
    GridCellLook groupL{0xCCCCFF, 0x444444, u"Mono", 10, {}, 0};

    // What the export did to the grid.
    bool enabled = true;
    // Starts as true, so false can only mean that expandAllGroups ran while the grid was disabled.
    bool enabledWhenExpanding = true;
    int exportsBegun = 0;
    int exportsEnded = 0;
    int expandCalls = 0;

    // Adds a data row with its values.
    void addRow(std::vector<Value> rowValues, GridRow row = {}) {
        rows.push_back(row);
        values.push_back(std::move(rowValues));
        // Keeps the index of groupTexts equal to the row's.
        groupTexts.emplace_back();
    }
    void addGroupRow(std::u16string text, GridRow row) {
        // Set whatever the caller passed, so a row added with a group text is a group row.
        row.isGroup = true;
        rows.push_back(row);
        // A group row has no values, so asking value() for one makes the inner at() throw.
        values.emplace_back();
        groupTexts.push_back(std::move(text));
    }

    GridViewKind kind() const override { return viewKind; }
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    void beginExport() override { ++exportsBegun; }
    void endExport() override { ++exportsEnded; }
    bool headerShown() const override { return header; }
    GridLines gridLines() const override { return lines; }

    int columnCount() const override { return static_cast<int>(columns.size()); }
    PixelRect headerBounds(int column) const override {
        // A screen position, which may be negative: with indicator 12, scroll 400 and no grouping,
        // column 0 starts at -388 and, being 387 wide in the article grid, column 1 at -1.
        int left = indicator - scroll + groupingLevels * indent;
        for (int before = 0; before < column; ++before)
            left += columns[static_cast<std::size_t>(before)].width;
        return PixelRect{left, 0, left + columns[static_cast<std::size_t>(column)].width,
                         headerHeight};
    }
    std::u16string caption(int column) const override {
        return columns[static_cast<std::size_t>(column)].caption;
    }
    std::u16string alternateCaption(int column) const override {
        // A single character is appended, which is a digit for columns 0 to 9.
        return u"alt" + std::u16string(1, static_cast<char16_t>(u'0' + column));
    }
    const GridCellLook& headerLook(int) const override { return headerL; }
    int indicatorWidth() const override { return indicator; }
    int horizontalScroll() const override { return scroll; }
    GridEditorKind editorKind(int column) const override {
        return columns[static_cast<std::size_t>(column)].editor;
    }

    void expandAllGroups() override {
        ++expandCalls;
        enabledWhenExpanding = enabled;
        // Opens the group rows; a data row keeps the flag it was given.
        for (GridRow& row : rows)
            row.expanded = row.isGroup || row.expanded;
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    // A row of -1, the parent of a top group, turns into a huge index and makes at() throw.
    GridRow row(int viewRow) const override { return rows.at(static_cast<std::size_t>(viewRow)); }
    Value value(int viewRow, int column) const override {
        return values.at(static_cast<std::size_t>(viewRow)).at(static_cast<std::size_t>(column));
    }
    std::u16string displayText(int viewRow, int column) const override {
        const Value v = value(viewRow, column);
        // Numbers, dates and nulls have no display text here.
        return v.isText() ? v.as<std::u16string>() : std::u16string();
    }
    std::u16string groupText(int viewRow) const override {
        return groupTexts.at(static_cast<std::size_t>(viewRow));
    }
    int dataRowHeight() const override { return rowHeight; }
    int groupRowHeight() const override { return groupHeight; }
    int levelIndent() const override { return indent; }
    const GridCellLook& defaultLook() const override { return defaultL; }
    const GridCellLook& contentLook(int viewRow, int) const override {
        // Goes by view row, so the first row is even and group rows count in the alternation too.
        return viewRow % 2 == 0 ? evenL : oddL;
    }
    const GridCellLook& groupLook(int) const override { return groupL; }
};

} // namespace wtarvel::test
