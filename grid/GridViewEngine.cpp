#include "grid/GridViewEngine.h"

#include "grid/DistinctValueTable.h"
#include "grid/GroupPath.h"

#include <algorithm>
#include <stdexcept>

namespace wtarvel {

using namespace Qt::StringLiterals;

GridViewEngine::GridViewEngine(const RecordSource& source, int columnCount)
    : source_(source), columnCount_(std::max(columnCount, 0)), filters_(std::size_t(columnCount_)) {
}

int GridViewEngine::columnCount() const {
    return columnCount_;
}

void GridViewEngine::checkColumn(int column) const {
    if (column < 0 || column >= columnCount_)
        throw std::out_of_range("GridViewEngine: no column " + std::to_string(column));
}

void GridViewEngine::checkGroup(int group) const {
    if (group < 0 || group >= tree_.size())
        throw std::out_of_range("GridViewEngine: no group " + std::to_string(group));
}

// ---- Records

void GridViewEngine::reset(std::vector<RecordId> records) {
    records_ = std::move(records);
    applyAgain(true);
    moveToFirstRow();
}

std::vector<RecordId> GridViewEngine::arrivingRows(RecordId first, RecordId end) const {
    std::vector<RecordId> shown;
    if (arranges())
        return shown;
    for (RecordId record = first; record < end; ++record)
        if (passesFilter(record))
            shown.push_back(record);
    return shown;
}

void GridViewEngine::appendRecords(RecordId first, RecordId end,
                                   const std::vector<RecordId>& shown) {
    for (RecordId record = first; record < end; ++record)
        records_.push_back(record);
    if (arranges()) {
        const bool onFirstRow = currentRow() <= 0;
        const CurrentMemory memory = rememberCurrent();
        applyAgain(true);
        if (onFirstRow)
            moveToFirstRow();
        else
            restoreCurrent(memory);
        return;
    }
    const std::size_t firstNew = filtered_.size();
    filtered_.insert(filtered_.end(), shown.begin(), shown.end());
    viewRows_.appended(filtered_, firstNew);
    if (!current_)
        moveToFirstRow();
}

std::optional<int> GridViewEngine::namedCondition(const QString& value) const {
    const qsizetype index = source_.namedConditions().indexOf(value);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

bool GridViewEngine::holds(const FilterPattern& filter, RecordId record, int column) const {
    const std::optional<int> named = filter.namedCondition();
    return named ? source_.meetsCondition(*named, record, column)
                 : filter.matches(source_.cell(record, column));
}

bool GridViewEngine::passesFilter(RecordId record) const {
    for (int column = 0; column < columnCount_; ++column) {
        const std::optional<FilterPattern>& filter = filters_[std::size_t(column)];
        if (filter && !holds(*filter, record, column))
            return false;
    }
    return true;
}

void GridViewEngine::insertRecord(RecordId record, int viewRow) {
    const int rows = rowCount();
    viewRow = std::clamp(viewRow, 0, rows);
    int position = int(filtered_.size());
    int leaf = tree_.size() - 1;
    if (viewRow < rows) {
        const Row target = row(viewRow);
        if (target.isGroup()) {
            const Group& group = tree_[target.group];
            leaf = tree_.lastLeafOf(target.group);
            position = group.firstRecord + group.recordCount;
        } else {
            position = positionOf(target.record);
            if (leaf >= 0)
                leaf = tree_.leafOfPosition(position);
        }
    }

    // Data set order puts records added later at the end.
    records_.push_back(record);
    arrangementStale_ = true;
    filtered_.insert(filtered_.begin() + position, record);

    if (!grouping_.empty() && leaf < 0) {
        // The first row of an empty view: groups of the record's own values.
        std::vector<std::uint64_t> pathHashes;
        for (int level = 0; level < int(grouping_.size()); ++level)
            pathHashes.push_back(GroupPath::hash(source_, record, grouping_, level));
        tree_ = GroupTree(record, pathHashes);
        for (int group = 0; group < tree_.size(); ++group)
            tree_.setExpanded(group, isRememberedExpanded(group));
    } else if (leaf >= 0) {
        tree_.insertRecord(leaf, position);
    }
    invalidateIndexes();
    if (!current_)
        moveToFirstRow();
}

void GridViewEngine::removeRecord(RecordId record) {
    const auto held = std::find(records_.begin(), records_.end(), record);
    if (held == records_.end())
        return;
    const auto heldPosition = std::uint32_t(held - records_.begin());
    records_.erase(held);
    if (!arrangementStale_)
        arrangement_.erase(heldPosition);

    const int position = positionOf(record);
    if (position < 0)
        return;
    const bool wasCurrent = current_ && !current_->isGroup && current_->record == record;
    const int rowBefore = currentRow();
    const int leaf = tree_.empty() ? -1 : tree_.leafOfPosition(position);
    filtered_.erase(filtered_.begin() + position);

    if (leaf >= 0) {
        const std::vector<int> newIndex = tree_.removeRecord(leaf, position, record, filtered_);
        if (!newIndex.empty() && current_ && current_->isGroup) {
            const int group = newIndex[std::size_t(current_->group)];
            if (group < 0)
                current_.reset();
            else
                current_->group = group;
        }
    }
    invalidateIndexes();
    // The row that takes the removed one's place becomes current.
    if (wasCurrent || !current_) {
        current_.reset();
        if (rowCount() > 0)
            setCurrentRow(std::min(rowBefore, rowCount() - 1));
    }
}

void GridViewEngine::recordChanged(RecordId) {
    // Any edit may move the record anywhere: the whole order is made again
    // when next needed. Without sorting and grouping the order never depends
    // on values.
    if (arranges())
        arrangementStale_ = true;
}

int GridViewEngine::totalRecordCount() const {
    return int(records_.size());
}

// ---- Filter, sorting, grouping

void GridViewEngine::setFilter(int column, const QString& value) {
    checkColumn(column);
    std::optional<FilterPattern>& filter = filters_[std::size_t(column)];
    if (value == (filter ? filter->value() : QString()))
        return;
    if (value.isEmpty())
        filter.reset();
    else
        filter.emplace(value, namedCondition(value));
    const CurrentMemory memory = rememberCurrent();
    applyAgain(false);
    restoreCurrent(memory);
}

QString GridViewEngine::filter(int column) const {
    checkColumn(column);
    const std::optional<FilterPattern>& filter = filters_[std::size_t(column)];
    return filter ? filter->value() : QString();
}

void GridViewEngine::setSortKeys(std::vector<SortKey> keys) {
    for (const SortKey& key : keys)
        checkColumn(key.column);
    if (keys == sortKeys_ && !arrangementStale_)
        return;
    sortKeys_ = std::move(keys);
    const CurrentMemory memory = rememberCurrent();
    applyAgain(true);
    restoreCurrent(memory);
}

const std::vector<GridViewEngine::SortKey>& GridViewEngine::sortKeys() const {
    return sortKeys_;
}

void GridViewEngine::setGrouping(std::vector<int> columns) {
    for (const int column : columns)
        checkColumn(column);
    if (columns == grouping_ && !arrangementStale_)
        return;
    const CurrentMemory memory = rememberCurrent();
    grouping_ = std::move(columns);
    applyAgain(true);
    restoreCurrent(memory);
}

void GridViewEngine::applyAgain(bool rearrange) {
    if (rearrange || arrangementStale_)
        arrange();
    refilter();
}

void GridViewEngine::arrange() {
    arrangementStale_ = false;
    std::vector<Arrangement::SortKey> keys;
    for (const SortKey& key : sortKeys_)
        keys.push_back({key.column, key.descending});
    arrangement_.make(source_, records_, keys, grouping_);
}

std::vector<CellText> GridViewEngine::distinctValues(int column) const {
    checkColumn(column);
    DistinctValueTable table;
    for (const RecordId record : records_)
        table.add(source_.cell(record, column));
    const std::vector<std::uint32_t> rankOf = table.ranks();
    std::vector<CellText> values(table.size());
    for (std::uint32_t index = 0; index < table.size(); ++index)
        values[rankOf[index]] = table.value(index);
    return values;
}

void GridViewEngine::refilter() {
    struct Condition {
        int column;
        const FilterPattern* pattern;
    };
    std::vector<Condition> conditions;
    for (int column = 0; column < columnCount_; ++column) {
        if (const auto& filter = filters_[std::size_t(column)])
            conditions.push_back({column, &*filter});
    }

    // Groups are opened level by level as the records pass.
    const std::size_t levels = grouping_.size();
    GroupTree::Builder groups{int(levels)};

    // The conditions are tried in data set order, which reads the values
    // one after the other as they are held rather than all over memory in
    // sort order.
    const std::size_t count = records_.size();
    std::vector<std::uint8_t> passes;
    if (!conditions.empty()) {
        passes.resize(count);
        for (std::size_t position = 0; position < count; ++position) {
            const RecordId record = records_[position];
            passes[position] =
                std::all_of(conditions.begin(), conditions.end(),
                            [&](const auto& c) { return holds(*c.pattern, record, c.column); });
        }
    }

    const std::vector<std::uint32_t>& arranged = arrangement_.positions();
    const bool dataSetOrder = arranged.empty();
    filtered_.clear();
    std::size_t previous = 0; // the last record that passed
    bool anyPassed = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = dataSetOrder ? i : arranged[i];
        if (!passes.empty() && !passes[position])
            continue;
        const RecordId record = records_[position];
        if (levels > 0) {
            std::size_t level = 0;
            if (anyPassed) {
                while (level < levels &&
                       arrangement_.rank(level, i) == arrangement_.rank(level, previous))
                    ++level;
            }
            for (; level < levels; ++level) {
                groups.open(int(level), int(filtered_.size()), record,
                            GroupPath::extendHash(
                                level == 0 ? 0 : groups.pathHash(int(level) - 1), grouping_[level],
                                arrangement_.rankHash(level, arrangement_.rank(level, i))));
            }
            previous = i;
            anyPassed = true;
        }
        filtered_.push_back(record);
    }
    tree_ = groups.finish(int(filtered_.size()));
    for (int group = 0; group < tree_.size(); ++group)
        tree_.setExpanded(group, isRememberedExpanded(group));
    invalidateIndexes();
}

// ---- Groups

const std::vector<GridViewEngine::Group>& GridViewEngine::groups() const {
    return tree_.groups();
}

int GridViewEngine::topLevelGroupCount() const {
    return tree_.topLevelCount();
}

QString GridViewEngine::groupText(int group, const QString& columnCaption) const {
    const CellText value = groupValue(group);
    const QString text = value.isNull
                             ? QString()
                             : QString::fromUtf8(value.utf8.data(), qsizetype(value.utf8.size()));
    return columnCaption + u" : "_s + text;
}

CellText GridViewEngine::groupValue(int group) const {
    checkGroup(group);
    return source_.cell(tree_.valueRecord(group), grouping_[std::size_t(tree_[group].level)]);
}

void GridViewEngine::setExpanded(int group, bool expanded) {
    checkGroup(group);
    if (tree_[group].expanded == expanded)
        return;
    expandGroup(group, expanded);
    settleCurrent();
}

void GridViewEngine::expandAll() {
    expanded_.setAll(true);
    tree_.setAllExpanded(true);
    viewRows_.invalidateRows();
}

void GridViewEngine::collapseAll() {
    expanded_.setAll(false);
    tree_.setAllExpanded(false);
    viewRows_.invalidateRows();
    settleCurrent();
}

void GridViewEngine::expandGroup(int group, bool expanded) {
    tree_.setExpanded(group, expanded);
    expanded_.remember(tree_.pathHash(group), groupPathKey(group), expanded);
    viewRows_.invalidateRows();
}

std::string GridViewEngine::groupPathKey(int group) const {
    return GroupPath::key(source_, tree_.valueRecord(group), grouping_, tree_[group].level);
}

bool GridViewEngine::isRememberedExpanded(int group) const {
    return expanded_.isExpanded(tree_.pathHash(group), [&] { return groupPathKey(group); });
}

// ---- View rows

void GridViewEngine::invalidateIndexes() {
    viewRows_.invalidate();
}

int GridViewEngine::positionOf(RecordId record) const {
    return viewRows_.positionOf(filtered_, record);
}

int GridViewEngine::rowCount() const {
    if (grouping_.empty())
        return int(filtered_.size());
    return int(viewRows_.rows(tree_, filtered_).size());
}

GridViewEngine::Row GridViewEngine::row(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount())
        throw std::out_of_range("GridViewEngine: no view row " + std::to_string(viewRow));
    if (grouping_.empty())
        return {-1, filtered_[std::size_t(viewRow)]};
    return viewRows_.rows(tree_, filtered_)[std::size_t(viewRow)];
}

int GridViewEngine::level(int viewRow) const {
    const Row r = row(viewRow);
    return r.isGroup() ? tree_[r.group].level : int(grouping_.size());
}

int GridViewEngine::filteredPosition(RecordId record) const {
    return positionOf(record);
}

int GridViewEngine::groupOfRecord(RecordId record) const {
    const int position = positionOf(record);
    return position < 0 || grouping_.empty() ? -1 : tree_.leafOfPosition(position);
}

int GridViewEngine::viewRowOfRecord(RecordId record) const {
    const int position = positionOf(record);
    if (position < 0 || grouping_.empty())
        return position;
    const int leaf = tree_.leafOfPosition(position);
    const int groupRow = viewRowOfGroup(leaf);
    if (groupRow < 0 || !tree_[leaf].expanded)
        return -1;
    return groupRow + 1 + position - tree_[leaf].firstRecord;
}

int GridViewEngine::viewRowOfGroup(int group) const {
    checkGroup(group);
    return viewRows_.groupRow(tree_, filtered_, group);
}

// ---- Current row

int GridViewEngine::currentRow() const {
    if (!current_)
        return -1;
    return current_->isGroup ? viewRowOfGroup(current_->group) : viewRowOfRecord(current_->record);
}

void GridViewEngine::setCurrentRow(int viewRow) {
    const int rows = rowCount();
    if (rows == 0) {
        current_.reset();
        return;
    }
    const Row r = row(std::clamp(viewRow, 0, rows - 1));
    current_ = r.isGroup() ? Current{true, r.group, 0} : Current{false, -1, r.record};
}

void GridViewEngine::setCurrentRecord(RecordId record) {
    const int position = positionOf(record);
    if (position < 0)
        return;
    if (!grouping_.empty()) {
        for (int group = tree_.leafOfPosition(position); group >= 0; group = tree_[group].parent) {
            if (!tree_[group].expanded)
                expandGroup(group, true);
        }
    }
    current_ = Current{false, -1, record};
}

QString GridViewEngine::positionText() const {
    int index = 0;
    if (current_) {
        index = 1 + (current_->isGroup ? tree_[current_->group].firstRecord
                                       : positionOf(current_->record));
    }
    return QString::number(index) + u" of "_s + QString::number(qsizetype(filtered_.size()));
}

void GridViewEngine::moveToFirstRow() {
    current_.reset();
    setCurrentRow(0);
}

void GridViewEngine::settleCurrent() {
    if (!current_) {
        moveToFirstRow();
        return;
    }
    if (grouping_.empty())
        return;
    int innermost;
    if (current_->isGroup) {
        innermost = tree_[current_->group].parent;
    } else {
        const int position = positionOf(current_->record);
        if (position < 0) {
            moveToFirstRow();
            return;
        }
        innermost = tree_.leafOfPosition(position);
    }
    int outermostCollapsed = -1;
    for (int group = innermost; group >= 0; group = tree_[group].parent) {
        if (!tree_[group].expanded)
            outermostCollapsed = group;
    }
    if (outermostCollapsed >= 0)
        current_ = Current{true, outermostCollapsed, 0};
}

GridViewEngine::CurrentMemory GridViewEngine::rememberCurrent() const {
    CurrentMemory memory;
    memory.current = current_;
    if (current_ && current_->isGroup) {
        memory.groupLevel = tree_[current_->group].level;
        memory.groupPathHash = tree_.pathHash(current_->group);
        memory.groupPathKey = groupPathKey(current_->group);
    }
    return memory;
}

// The same record if it still passes, else the group with the same value
// path, else the first row.
void GridViewEngine::restoreCurrent(const CurrentMemory& memory) {
    current_.reset();
    if (memory.current && !memory.current->isGroup) {
        if (positionOf(memory.current->record) >= 0)
            current_ = memory.current;
    } else if (memory.current) {
        for (int group = 0; group < tree_.size(); ++group) {
            if (tree_[group].level == memory.groupLevel &&
                tree_.pathHash(group) == memory.groupPathHash &&
                groupPathKey(group) == memory.groupPathKey) {
                current_ = Current{true, group, 0};
                break;
            }
        }
    }
    settleCurrent();
}

} // namespace wtarvel
