#pragma once

#include "base/CellText.h"
#include "grid/GroupTree.h"

#include <unordered_map>
#include <vector>

namespace wtarvel {

// The rows a grouped view shows and each record's place among the filtered
// records, made on demand from the group tree and the filtered records they
// are handed: they are read far more often than they change, and a change
// often comes in a batch (expand all, a new filter).
class ViewRows {
  public:
    // GridViewEngine::Row.
    struct Row {
        int group = -1;      // the group row's group, -1 for a data row
        RecordId record = 0; // the data row's record
        bool isGroup() const { return group >= 0; }
    };

    // The groups or the filtered records changed.
    void invalidate() {
        rowsValid_ = false;
        positionsValid_ = false;
    }
    // Only groups' expanded states changed.
    void invalidateRows() { rowsValid_ = false; }
    // Records were appended to filtered, from firstNew on: their positions
    // are added to the index instead of making it anew (a load appends
    // batch after batch to a long list).
    void appended(const std::vector<RecordId>& filtered, std::size_t firstNew);

    // Group rows, and the data rows whose groups are all expanded. Inline,
    // as the grid asks for every row it paints.
    const std::vector<Row>& rows(const GroupTree& tree, const std::vector<RecordId>& filtered) {
        if (!rowsValid_)
            makeRows(tree, filtered);
        return rows_;
    }
    // The row of a group, -1 when it is hidden.
    int groupRow(const GroupTree& tree, const std::vector<RecordId>& filtered, int group) {
        if (!rowsValid_)
            makeRows(tree, filtered);
        return groupRows_[std::size_t(group)];
    }

    // Position in filtered, -1 when not there.
    int positionOf(const std::vector<RecordId>& filtered, RecordId record) {
        if (!positionsValid_)
            indexPositions(filtered);
        if (!densePositions_.empty())
            return record < densePositions_.size() ? densePositions_[record] : -1;
        const auto found = sparsePositions_.find(record);
        return found == sparsePositions_.end() ? -1 : found->second;
    }

  private:
    void makeRows(const GroupTree& tree, const std::vector<RecordId>& filtered);
    void appendGroupRows(const GroupTree& tree, const std::vector<RecordId>& filtered, int group);
    void indexPositions(const std::vector<RecordId>& filtered);

    bool rowsValid_ = false;
    std::vector<Row> rows_;
    std::vector<int> groupRows_;
    bool positionsValid_ = false;
    std::vector<int> densePositions_; // by RecordId
    std::unordered_map<RecordId, int> sparsePositions_;
};

} // namespace wtarvel
