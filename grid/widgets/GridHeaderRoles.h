#pragma once

#include <Qt>

namespace wtarvel {

// What a grid model tells of its columns besides their captions, through
// headerData() of the horizontal header.
enum GridHeaderRole {
    // The column's filter-row value (a QString, empty for none); a model that
    // takes it in setHeaderData() filters by it. The filter row shows and
    // sets it, and the header shows a column with a value as filtered.
    FilterTextRole = Qt::UserRole + 1,
    // For a sorted column, its direction (Qt::SortOrder) and its place among
    // the sort keys (0 first); nothing for a column that is not sorted.
    SortOrderRole,
    SortKeyRole,
};

} // namespace wtarvel
