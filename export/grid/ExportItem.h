#pragma once

#include "export/grid/ExportGridView.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wtarvel {

// What an export item is apart from its text.
struct ExportItemPlace {
    enum class Kind : std::uint8_t { Header, Data, Text, Background };

    PixelRect bounds;
    Kind kind = Kind::Text;
    bool hidden = false;
    int style = 0;
    int row = -1; // the view row of a data cell
    // Where the record the item belongs to starts (the header's record at
    // 0): no item laid out after it lies higher.
    int recordTop = 0;
    int column = -1; // the column of a data or header cell
    // Background items: the outer borders (left, top, right, bottom) and
    // their colour.
    std::array<bool, 4> borders{};
    Color borderColor = 0;
};

// One laid-out piece of the grid: a header cell, a data cell, a text cell
// (group row text, indent cell) or a background that only paints its look
// and outer borders.
struct ExportItem : ExportItemPlace {
    std::u16string text;
};

// A visible column: its header cell's horizontal range and its vertical
// range inside one record.
struct ColumnPattern {
    int column = 0;
    PixelRect bounds;
};

// The items of an export in the order they were laid out. A data row's
// cells are held as one entry (where the row lies and each cell's style),
// their rectangles following from the column patterns, so that a million
// rows need tens of megabytes rather than gigabytes; every other item is
// held as it is, its text apart.
class ExportItems {
  public:
    // A data row's place: its top, its height and where its cells start.
    struct DataRow {
        int viewRow = 0;
        int top = 0;
        int height = 0;
        int indentEnd = 0;
    };

    void reserve(std::size_t dataRows);
    void add(ExportItem item);
    // The row's cells, one per pattern, with these styles.
    void addDataRow(const DataRow& row, const std::vector<int>& styles);
    void clear();

    // Walks the items in the order added, one at a time, so that writing
    // them can stop between two and go on later. Data cells are built from
    // the patterns, scaled to their row's height as the layout placed them.
    class Cursor {
      public:
        // The items and patterns must outlive the cursor.
        Cursor(const ExportItems& items, const std::vector<ColumnPattern>& patterns,
               int patternHeight);
        // The next item, or null after the last; it lasts until the next call.
        const ExportItem* next();

      private:
        const ExportItems& items_;
        const std::vector<ColumnPattern>& patterns_;
        int patternHeight_;
        std::size_t row_ = 0;
        std::size_t pattern_ = 0;
        std::size_t nextOther_ = 0;
        ExportItem cell_;
        ExportItem other_;
    };

    // A data cell's rectangle: the pattern's vertical range scaled from the
    // pattern height to the row's height, moved down to the row, its left
    // and right at least at the indent's end.
    static PixelRect dataCellBounds(const PixelRect& pattern, int patternHeight,
                                    const DataRow& row);

  private:
    struct StoredItem {
        ExportItemPlace place;
        int text = -1; // index in texts_, -1 for none
    };
    struct StoredRow {
        DataRow place;
        std::uint32_t othersBefore = 0;
        std::uint32_t styles = 0; // where its cells' styles start in styleSets_
    };
    // A list of cell styles in styleSets_.
    struct StyleSet {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
    };

    ExportItem other(std::size_t index) const;
    // Where the list of styles is kept, added when it is new.
    std::uint32_t styleSet(const std::vector<int>& styles);

    std::vector<StoredItem> others_;
    std::vector<std::u16string> texts_;
    std::vector<StoredRow> rows_;
    // The distinct lists of their cells' styles that rows have, one after
    // the other: a million rows mostly take turns with a few, so a row
    // keeps where its list is rather than a copy. The lists used last are
    // tried first.
    std::vector<int> styleSets_;
    std::map<std::vector<int>, std::uint32_t> styleSetStarts_;
    std::array<StyleSet, 2> recentSets_{};
};

} // namespace wtarvel
