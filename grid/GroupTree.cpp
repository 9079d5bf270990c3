#include "grid/GroupTree.h"

#include <algorithm>

namespace wtarvel {

GroupTree::Builder::Builder(int levels) : levels_(std::size_t(levels)) {}

void GroupTree::Builder::open(int level, int firstRecord, RecordId valueRecord,
                              std::uint64_t pathHash) {
    std::vector<Opened>& opened = levels_[std::size_t(level)];
    if (!opened.empty())
        opened.back().group.recordCount = firstRecord - opened.back().group.firstRecord;
    Group group;
    group.level = level;
    group.parent = level == 0 ? -1 : int(levels_[std::size_t(level) - 1].size()) - 1;
    group.firstRecord = firstRecord;
    opened.push_back({group, valueRecord, pathHash});
}

std::uint64_t GroupTree::Builder::pathHash(int level) const {
    return levels_[std::size_t(level)].back().pathHash;
}

GroupTree GroupTree::Builder::finish(int recordCount) {
    GroupTree tree;
    tree.levels_ = int(levels_.size());
    int levelStart = 0;
    for (std::vector<Opened>& opened : levels_) {
        if (!opened.empty())
            opened.back().group.recordCount = recordCount - opened.back().group.firstRecord;
        const int previousLevelStart = levelStart;
        levelStart = tree.size();
        for (Opened& o : opened) {
            if (o.group.parent >= 0)
                o.group.parent += previousLevelStart;
            tree.groups_.push_back(o.group);
            tree.identities_.push_back({o.valueRecord, o.pathHash});
        }
    }
    tree.firstLeaf_ = levelStart;
    tree.link();
    return tree;
}

GroupTree::GroupTree(RecordId record, const std::vector<std::uint64_t>& pathHashes)
    : levels_(int(pathHashes.size())) {
    for (int level = 0; level < levels_; ++level) {
        Group group;
        group.parent = level - 1;
        group.level = level;
        group.recordCount = 1;
        groups_.push_back(group);
        identities_.push_back({record, pathHashes[std::size_t(level)]});
    }
    firstLeaf_ = levels_ - 1;
    link();
}

void GroupTree::link() {
    topLevelCount_ = 0;
    for (Group& group : groups_) {
        group.firstChild = -1;
        group.childCount = 0;
    }
    for (int index = 0; index < size(); ++index) {
        Group& group = groups_[std::size_t(index)];
        if (group.parent < 0) {
            group.indexInParent = topLevelCount_++;
            continue;
        }
        Group& parent = groups_[std::size_t(group.parent)];
        if (parent.childCount == 0)
            parent.firstChild = index;
        group.indexInParent = parent.childCount++;
    }
    for (Group& group : groups_) {
        const int siblings =
            group.parent < 0 ? topLevelCount_ : groups_[std::size_t(group.parent)].childCount;
        group.lastOfSiblings = group.indexInParent == siblings - 1;
    }
}

void GroupTree::setAllExpanded(bool expanded) {
    for (Group& group : groups_)
        group.expanded = expanded;
}

void GroupTree::insertRecord(int leaf, int position) {
    std::vector<int> chain;
    for (int group = leaf; group >= 0; group = groups_[std::size_t(group)].parent) {
        ++groups_[std::size_t(group)].recordCount;
        chain.push_back(group);
    }
    for (int group = 0; group < size(); ++group) {
        if (groups_[std::size_t(group)].firstRecord >= position &&
            std::find(chain.begin(), chain.end(), group) == chain.end())
            ++groups_[std::size_t(group)].firstRecord;
    }
}

std::vector<int> GroupTree::removeRecord(int leaf, int position, RecordId record,
                                         const std::vector<RecordId>& filtered) {
    bool emptied = false;
    for (int group = leaf; group >= 0; group = groups_[std::size_t(group)].parent) {
        Group& g = groups_[std::size_t(group)];
        if (--g.recordCount == 0)
            emptied = true;
        else if (identities_[std::size_t(group)].valueRecord == record)
            identities_[std::size_t(group)].valueRecord = filtered[std::size_t(g.firstRecord)];
    }
    // The groups around the record start at or before it.
    for (Group& group : groups_) {
        if (group.firstRecord > position)
            --group.firstRecord;
    }
    if (!emptied)
        return {};

    std::vector<int> newIndex(groups_.size(), -1);
    std::size_t kept = 0;
    firstLeaf_ = -1;
    // A parent comes before its children, so its new index is known.
    for (std::size_t index = 0; index < groups_.size(); ++index) {
        Group group = groups_[index];
        if (group.recordCount == 0)
            continue;
        if (group.parent >= 0)
            group.parent = newIndex[std::size_t(group.parent)];
        newIndex[index] = int(kept);
        if (firstLeaf_ < 0 && group.level == levels_ - 1)
            firstLeaf_ = int(kept);
        groups_[kept] = group;
        identities_[kept] = identities_[index];
        ++kept;
    }
    groups_.resize(kept);
    identities_.resize(kept);
    if (firstLeaf_ < 0)
        firstLeaf_ = size();
    link();
    return newIndex;
}

int GroupTree::lastLeafOf(int group) const {
    while (groups_[std::size_t(group)].childCount > 0) {
        const Group& g = groups_[std::size_t(group)];
        group = g.firstChild + g.childCount - 1;
    }
    return group;
}

int GroupTree::leafOfPosition(int position) const {
    const auto leaves = groups_.begin() + firstLeaf_;
    const auto after =
        std::upper_bound(leaves, groups_.end(), position,
                         [](int p, const Group& group) { return p < group.firstRecord; });
    return int(after - groups_.begin()) - 1;
}

} // namespace wtarvel
