#include "grid/ViewRows.h"

#include <algorithm>

namespace wtarvel {

void ViewRows::makeRows(const GroupTree& tree, const std::vector<RecordId>& filtered) {
    rows_.clear();
    groupRows_.assign(std::size_t(tree.size()), -1);
    for (int group = 0; group < tree.topLevelCount(); ++group)
        appendGroupRows(tree, filtered, group);
    rowsValid_ = true;
}

void ViewRows::appendGroupRows(const GroupTree& tree, const std::vector<RecordId>& filtered,
                               int group) {
    const GroupTree::Group& g = tree[group];
    groupRows_[std::size_t(group)] = int(rows_.size());
    rows_.push_back({group, 0});
    if (!g.expanded)
        return;
    if (g.childCount > 0) {
        for (int child = g.firstChild; child < g.firstChild + g.childCount; ++child)
            appendGroupRows(tree, filtered, child);
        return;
    }
    for (int position = g.firstRecord; position < g.firstRecord + g.recordCount; ++position)
        rows_.push_back({-1, filtered[std::size_t(position)]});
}

void ViewRows::appended(const std::vector<RecordId>& filtered, std::size_t firstNew) {
    rowsValid_ = false;
    if (!positionsValid_)
        return;
    for (std::size_t position = firstNew; position < filtered.size(); ++position) {
        const RecordId record = filtered[position];
        if (!sparsePositions_.empty()) {
            sparsePositions_.emplace(record, int(position));
        } else if (!densePositions_.empty() && record <= 4 * filtered.size() + 1024) {
            if (record >= densePositions_.size())
                densePositions_.resize(std::size_t(record) + 1, -1);
            densePositions_[record] = int(position);
        } else { // no index yet, or numbers too far apart for the table
            positionsValid_ = false;
            return;
        }
    }
}

void ViewRows::indexPositions(const std::vector<RecordId>& filtered) {
    densePositions_.clear();
    sparsePositions_.clear();
    RecordId highest = 0;
    for (const RecordId record : filtered)
        highest = std::max(highest, record);
    // Records are numbered densely by the data set; a table indexed by them
    // is the fast lookup unless the numbers are far apart.
    if (!filtered.empty() && highest <= 4 * filtered.size() + 1024) {
        densePositions_.assign(std::size_t(highest) + 1, -1);
        for (std::size_t position = 0; position < filtered.size(); ++position)
            densePositions_[filtered[position]] = int(position);
    } else {
        sparsePositions_.reserve(filtered.size());
        for (std::size_t position = 0; position < filtered.size(); ++position)
            sparsePositions_.emplace(filtered[position], int(position));
    }
    positionsValid_ = true;
}

} // namespace wtarvel
