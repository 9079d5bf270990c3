#pragma once

#include "base/CellText.h"

#include <cstdint>
#include <vector>

namespace wtarvel {

// The grouping tree over the filtered records: groups level by level (so
// that siblings are contiguous), each level in view order; the last level's
// groups ("leaves") hold the data rows. With each group it keeps the record
// whose values the group shows and the hash of its value path (GroupPath),
// changed only together with the group.
class GroupTree {
  public:
    // GridViewEngine::Group.
    struct Group {
        int parent = -1; // -1 at level 0
        int level = 0;
        int indexInParent = 0;
        int firstChild = -1; // subgroups (not at the last level): contiguous
        int childCount = 0;
        int firstRecord = 0;
        int recordCount = 0;
        bool expanded = false;
        bool lastOfSiblings = false;
    };

    // Builds a tree as the filtered records pass in view order.
    class Builder {
      public:
        explicit Builder(int levels);
        // A group at level from firstRecord on, in the last group opened at
        // level - 1; the group before it at level ends there.
        void open(int level, int firstRecord, RecordId valueRecord, std::uint64_t pathHash);
        // The path hash of the last group opened at level.
        std::uint64_t pathHash(int level) const;
        // The groups open end at recordCount.
        GroupTree finish(int recordCount);

      private:
        struct Opened {
            Group group; // parent: index in the level above
            RecordId valueRecord;
            std::uint64_t pathHash;
        };
        std::vector<std::vector<Opened>> levels_;
    };

    GroupTree() = default;
    // A tree of a single record: one group at each level, which its
    // pathHashes name, level by level.
    GroupTree(RecordId record, const std::vector<std::uint64_t>& pathHashes);

    const std::vector<Group>& groups() const { return groups_; }
    const Group& operator[](int group) const { return groups_[std::size_t(group)]; }
    int size() const { return int(groups_.size()); }
    bool empty() const { return groups_.empty(); }
    int topLevelCount() const { return topLevelCount_; }
    RecordId valueRecord(int group) const { return identities_[std::size_t(group)].valueRecord; }
    std::uint64_t pathHash(int group) const { return identities_[std::size_t(group)].pathHash; }

    void setExpanded(int group, bool expanded) { groups_[std::size_t(group)].expanded = expanded; }
    void setAllExpanded(bool expanded);

    // A record inserted at position of the filtered records, into leaf.
    void insertRecord(int leaf, int position);
    // The record at position of leaf removed; filtered are the records
    // left. Groups left empty go: returns each group's new index (-1 for
    // one gone), or nothing when none went.
    std::vector<int> removeRecord(int leaf, int position, RecordId record,
                                  const std::vector<RecordId>& filtered);

    // The last leaf in a group (itself when a leaf).
    int lastLeafOf(int group) const;
    // The leaf that holds the filtered record at position.
    int leafOfPosition(int position) const;

  private:
    struct Identity {
        RecordId valueRecord;
        std::uint64_t pathHash;
    };

    // Sets the children, indexInParent and lastOfSiblings from the parents.
    void link();

    int levels_ = 0;
    // In step: a group and its identity at the same index.
    std::vector<Group> groups_;
    std::vector<Identity> identities_;
    int topLevelCount_ = 0;
    int firstLeaf_ = 0;
};

} // namespace wtarvel
