#pragma once

#include "base/CellText.h"
#include "grid/Arrangement.h"
#include "grid/ExpandedGroups.h"
#include "grid/FilterPattern.h"
#include "grid/GroupTree.h"
#include "grid/RecordSource.h"
#include "grid/ViewRows.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wtarvel {

// What the grid shows of a data set's records, without any widget: the
// filter-row conditions, the sort order, the grouping with its group rows
// and their expanded state, the rows in view order and the current row. The
// window, its export and the command line all arrange the rows through it.
//
// Records are the data set's RecordIds; the engine reads their values from
// a RecordSource and never changes them. Filtering, sorting and grouping are
// applied again whenever one of them changes or reset() hands over new
// records; an edited record keeps its place until then.
class GridViewEngine {
  public:
    struct SortKey {
        int column;
        bool descending = false;
        bool operator==(const SortKey&) const = default;
    };

    // One row of the view: a group row or a data row. Fields: group (the
    // group row's group, -1 for a data row), record (the data row's record);
    // isGroup().
    using Row = ViewRows::Row;

    // A group of the grouping tree. Level 0 groups by the first grouping
    // column. The records of a group are the contiguous range
    // [firstRecord, firstRecord + recordCount) of filteredRecords().
    // Fields: parent (-1 at level 0), level, indexInParent, firstChild and
    // childCount (subgroups, not at the last level: contiguous), firstRecord,
    // recordCount, expanded, lastOfSiblings.
    using Group = GroupTree::Group;

    GridViewEngine(const RecordSource& source, int columnCount);

    int columnCount() const;

    // New records (after open or refresh), in data set order; filtering,
    // sorting and grouping apply again, expanded groups stay expanded (by
    // their values), the current row moves to the first row.
    void reset(std::vector<RecordId> records);
    // A load in batches: after reset() with none, the records arrive in data
    // set order, numbered first .. end - 1, after every record held.
    // arrivingRows() tells which of them a view that does not arrange its
    // rows shows, after its rows: those that pass the filter; a sorted or
    // grouped view arranges every record it holds again with them instead,
    // so that the rows that have arrived show sorted and grouped among
    // themselves. appendRecords() takes them with what arrivingRows()
    // returned. The first row stays current (or becomes current when none
    // is); another current row stays on what it shows, as with a new sort
    // order.
    std::vector<RecordId> arrivingRows(RecordId first, RecordId end) const;
    void appendRecords(RecordId first, RecordId end, const std::vector<RecordId>& shown);
    // Whether the view sorts or groups: the order of its rows then depends
    // on their values.
    bool arranges() const { return !sortKeys_.empty() || !grouping_.empty(); }
    // A record added by the operator: it is shown before the data row at
    // viewRow (at the end for rowCount() or a group row's end), without
    // filtering or sorting it. The current row stays on what it shows.
    void insertRecord(RecordId record, int viewRow);
    // A record deleted from the data set. When its row was current, the row
    // that takes its place becomes current.
    void removeRecord(RecordId record);
    // A record whose values were edited (or first set, after an insert): it
    // keeps its place for now, and the next filtering, sorting or grouping
    // places it by its new values. The order of all records is kept from one
    // filter change to the next, so it must hear of edits.
    void recordChanged(RecordId record);

    // The filter row: one condition per column; all must hold. A value with
    // "%" (any run of characters) or "_" (one character) is a pattern over the
    // whole cell text, any other value must equal the whole cell text; upper
    // and lower case count as equal, Romanian letters included (the cedilla
    // forms ş/ţ as ș/ț), and a line break of the cell reads as a space, as
    // the grid shows it. "(Blanks)" keeps the records whose cell is NULL or
    // empty, "(NonBlanks)" the others, and a value that is one of the source's
    // named conditions those that the source finds meeting it (see
    // FilterPattern). An empty value removes
    // the condition. NULL cells read as empty text.
    void setFilter(int column, const QString& value);
    QString filter(int column) const;

    // Sort by these columns in order: stable, Romanian order without case
    // first (ă after a, ș after s), NULL first ascending. Empty: data set
    // order.
    void setSortKeys(std::vector<SortKey> keys);
    const std::vector<SortKey>& sortKeys() const;

    // Group by these columns in order (none: no grouping). Groups are ordered
    // by their value ascending (Romanian order, NULL first) and start
    // collapsed; the records inside keep the sort order.
    void setGrouping(std::vector<int> columns);
    const std::vector<int>& grouping() const { return grouping_; }

    // The distinct values of a column among all records, whatever the
    // filter, in group order (Romanian order, NULL first): of values equal
    // but for case or cedillas, that of the first record holding one.
    std::vector<CellText> distinctValues(int column) const;

    // The records that pass the filter, in view order (grouped: group by
    // group), whatever is collapsed.
    const std::vector<RecordId>& filteredRecords() const { return filtered_; }
    // All records held (the data set's), in data set order.
    int totalRecordCount() const;

    // The grouping tree; empty when not grouped. Top-level groups are
    // 0 .. topLevelGroupCount() - 1.
    const std::vector<Group>& groups() const;
    int topLevelGroupCount() const;
    // The group row's text as the grid shows it: "<caption> : <value>".
    QString groupText(int group, const QString& columnCaption) const;
    // The value the group's rows share in its grouping column: that of its
    // first record (values equal but for case or cedillas share a group).
    CellText groupValue(int group) const;

    // Expanded states are remembered by the groups' values for the groupings
    // that follow; expandAll() and collapseAll() also set the state of
    // groups yet to come. Collapsing around the current row makes the group's
    // row current.
    void setExpanded(int group, bool expanded);
    void expandAll();
    void collapseAll();

    // The visible rows in view order: group rows, and data rows whose groups
    // are all expanded.
    int rowCount() const;
    // Throws std::out_of_range outside 0 .. rowCount() - 1.
    Row row(int viewRow) const;
    // Level of a view row: a group row's level; a data row's is the number
    // of grouping columns.
    int level(int viewRow) const;
    // A record's place in filteredRecords(); -1 when filtered out.
    int filteredPosition(RecordId record) const;
    // The last-level group that holds a record (its parent row); -1 when the
    // view is not grouped or the record is filtered out. A data row is the
    // last of its siblings when it is its group's last record.
    int groupOfRecord(RecordId record) const;
    // View row of a record, or of a group's row; -1 when hidden or filtered
    // out.
    int viewRowOfRecord(RecordId record) const;
    int viewRowOfGroup(int group) const;

    // The current row (-1 when there is no row). Moving into a collapsed
    // group's record expands its groups. A new filter, sort order or
    // grouping keeps the current record, or group row (by its values), as
    // long as it is still there, else moves to the first row.
    int currentRow() const;
    // viewRow is clamped to the rows.
    void setCurrentRow(int viewRow);
    // A record that is filtered out changes nothing.
    void setCurrentRecord(RecordId record);
    // "[RecordIndex] of [RecordCount]": the current data row's 1-based
    // position among filteredRecords() (a group row counts as its first
    // record), and their number; "0 of 0" with no records.
    QString positionText() const;

  private:
    // The engine is the front of its parts and keeps them in step: the order
    // of the records (Arrangement), the groups over the filtered records
    // (GroupTree), the expanded states by value path (ExpandedGroups) and the
    // rows shown (ViewRows). The current row is its own, as it moves with
    // all of them.
    //
    // Which row is current, kept by what it shows rather than by its view
    // row, which changes as groups expand and collapse.
    struct Current {
        bool isGroup = false;
        int group = -1;
        RecordId record = 0;
    };
    // The current row as a group value path, to find it again after the
    // groups are built anew.
    struct CurrentMemory {
        std::optional<Current> current;
        int groupLevel = -1;
        std::uint64_t groupPathHash = 0;
        std::string groupPathKey;
    };

    void checkColumn(int column) const;
    // Whether a record passes one column's condition.
    // The index of the source's named condition that the filter value is.
    std::optional<int> namedCondition(const QString& value) const;
    bool holds(const FilterPattern& filter, RecordId record, int column) const;
    bool passesFilter(RecordId record) const;
    void checkGroup(int group) const;

    // Makes the arrangement again. It is kept until the records, the sort
    // keys, the grouping or a record's values change.
    void arrange();

    // Filters the arrangement into filtered_ and builds the groups.
    void refilter();
    void applyAgain(bool rearrange);

    // The group's GroupPath key.
    std::string groupPathKey(int group) const;
    bool isRememberedExpanded(int group) const;
    void expandGroup(int group, bool expanded);

    CurrentMemory rememberCurrent() const;
    void restoreCurrent(const CurrentMemory& memory);
    void moveToFirstRow();
    // Moves the current row out of collapsed groups onto the row that shows
    // it: the outermost collapsed group around it.
    void settleCurrent();

    void invalidateIndexes();
    // Position in filtered_, -1 when filtered out or not held.
    int positionOf(RecordId record) const;

    const RecordSource& source_;
    int columnCount_;

    std::vector<RecordId> records_;
    std::vector<std::optional<FilterPattern>> filters_;
    std::vector<SortKey> sortKeys_;
    std::vector<int> grouping_;

    bool arrangementStale_ = true;
    Arrangement arrangement_;

    std::vector<RecordId> filtered_;
    GroupTree tree_;

    ExpandedGroups expanded_;

    std::optional<Current> current_;

    // Made on demand after changes; the rows are read when grouped only.
    mutable ViewRows viewRows_;
};

} // namespace wtarvel
