#pragma once

#include "export/sheet/CellFont.h"
#include "export/sheet/Color.h"
#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/Value.h"

#include <optional>
#include <string>

namespace wtarvel {

// A rectangle in pixels; right and bottom are excluded.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return width() <= 0 || height() <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// A look of the grid as it paints it: every part resolved, colours as RGB
// (0x00BBGGRR).
struct GridCellLook {
    Color color = 0; // background
    Color textColor = 0;
    std::u16string fontName;
    int fontSize = 0; // points
    FontStyles fontStyle;
    int fontCharset = 1;
    bool operator==(const GridCellLook&) const = default;
};

// The system colours the export's own looks use, as RGB.
struct GridSystemColors {
    Color window = 0xFFFFFF;
    Color buttonFace = 0xF0F0F0;
    Color buttonShadow = 0xA0A0A0;
    Color buttonText = 0x000000;
};

// The kinds of grid view; only a table view can be exported.
enum class GridViewKind { None, BandedTable, Table, Card, Chart, Layout, Explorer, Other };

// How a column's cells are edited, which decides how the export takes their
// values: natively (date, spin, time, mask, calc, currency) or as the text
// the cell shows (memo and the rest).
enum class GridEditorKind { Mask, Memo, Date, Spin, Time, Calc, Currency, Image, RichText, Text };

// The type of the data behind a column, as far as the export cares.
enum class GridFieldKind { Text, Numeric, Currency, DateTime };

enum class GridLines { None, Horizontal, Vertical, Both };

// One row of the view.
struct GridRow {
    bool isGroup = false;
    // A group row's level (0: the first grouping column); a data row's is
    // the number of grouping columns.
    int level = 0;
    // The view row of the group row this row belongs to; -1 at the top.
    int parent = -1;
    bool expanded = false; // group rows only
    bool lastOfSiblings = false;
    bool selected = false;
};

// What the grid export reads of a grid's table view: the rows in view order
// with their values, the header's current pixel geometry, the columns'
// editors and the resolved looks. Columns here are the header's cells in
// display order (columns the view is grouped by are not among them).
class ExportGridView {
  public:
    virtual ~ExportGridView() = default;

    virtual GridViewKind kind() const { return GridViewKind::Table; }

    // The export disables the grid and keeps it from repainting or changing
    // its layout between beginExport() and endExport(); endExport() is
    // called on every path once beginExport() returned.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void beginExport() = 0;
    virtual void endExport() = 0;

    // Options of the view.
    virtual bool headerShown() const { return true; }
    virtual GridLines gridLines() const { return GridLines::Both; }
    // nullopt: the default, the system button-shadow colour.
    virtual std::optional<Color> gridLineColor() const { return std::nullopt; }
    virtual GridSystemColors systemColors() const { return {}; }

    // The header cells.
    virtual int columnCount() const = 0;
    // Where the header cell lies now, in the grid's own pixels: x counts
    // from the grid's left edge, so it includes the record indicator and
    // moves with horizontal scrolling.
    virtual PixelRect headerBounds(int column) const = 0;
    virtual std::u16string caption(int column) const = 0;
    // Used when the caption is empty or only spaces.
    virtual std::u16string alternateCaption(int) const { return {}; }
    virtual TextAlignment headerAlignment(int) const { return TextAlignment::catLeft; }
    virtual const GridCellLook& headerLook(int column) const = 0;
    virtual int indicatorWidth() const = 0;
    virtual int horizontalScroll() const = 0; // pixels scrolled to the right

    // How the column's cells are taken.
    virtual GridEditorKind editorKind(int column) const = 0;
    virtual GridFieldKind fieldKind(int) const { return GridFieldKind::Text; }
    virtual TextAlignment alignment(int) const { return TextAlignment::catLeft; }
    // The editor's display format, or else the field's; empty for none.
    virtual std::u16string displayFormat(int) const { return {}; }

    // The rows in view order: group rows, and the data rows of expanded
    // groups. expandAllGroups() expands every group row with its subgroups;
    // they stay expanded.
    virtual void expandAllGroups() = 0;
    virtual int rowCount() const = 0;
    virtual GridRow row(int viewRow) const = 0;
    // A data row's value in the column (a null value for NULL).
    virtual Value value(int viewRow, int column) const = 0;
    // The text the grid shows for a data row's cell, in full.
    virtual std::u16string displayText(int viewRow, int column) const = 0;
    // The text of a group row as the grid shows it.
    virtual std::u16string groupText(int viewRow) const = 0;
    virtual int dataRowHeight() const = 0;
    virtual int groupRowHeight() const = 0;
    // The width of one grouping level's indent.
    virtual int levelIndent() const = 0;

    // The view's looks, resolved: the Background look over the Content
    // look (the sheet's default); a data row's cell (ContentEven or
    // ContentOdd by the row's position, else Content, under the column's own
    // content look); a group row's at a level. The references stay valid
    // while the grid lives; a million rows ask for them millions of times.
    virtual const GridCellLook& defaultLook() const = 0;
    virtual const GridCellLook& contentLook(int viewRow, int column) const = 0;
    virtual const GridCellLook& groupLook(int level) const = 0;
};

} // namespace wtarvel
