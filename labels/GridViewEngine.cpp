#include "labels/GridViewEngine.h"

#include "labels/RomanianText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint64_t NullValueHash = 0x9E3779B97F4A7C15u;
constexpr std::uint32_t NoValue = std::numeric_limits<std::uint32_t>::max();

// Sorts positions 0 .. count - 1 by the values valueOf(position, key) of
// one or more keys (descending[key] for each), stably.
//
// Entries hold sixteen bytes of one key's sort key (RomanianText::sortKey)
// as a 128-bit prefix, so that comparisons are of two integers. Sorted by
// prefix, each run of equal prefixes is refined: by the next sixteen bytes
// of the same keys, or by the next key once the keys ended. Texts with long
// shared beginnings thus cost a few cheap passes over their run, never a
// comparison of whole texts.
//
// The first HeldBytes bytes of a key's sort keys are made once, in position
// order, when the key is first needed, so that refining only copies bytes
// (one record's length and bytes side by side: one cache miss); beyond them
// they are made from the texts again, from the start of the character that
// the last prefix cut: the entries of a run share its first bytes, so making
// them again changes nothing in their order. All of it is freed on return.
template <typename ValueOf>
std::vector<std::uint32_t> sortPositions(std::uint32_t count, const std::vector<bool>& descending,
                                         ValueOf valueOf) {
    using Prefix = RomanianText::SortPrefix;
    constexpr std::size_t ChunkBytes = 16;
    constexpr std::size_t HeldBytes = 3 * ChunkBytes;
    struct HeldKey {
        // Per record: the number of bytes, then the bytes.
        std::unique_ptr<std::uint8_t[]> bytes;
        std::vector<std::uint32_t> start; // by position
        std::vector<std::uint32_t> rest;  // text offset where the held bytes end
    };
    struct Entry {
        Prefix prefix;
        std::uint32_t position;
        std::uint32_t offset; // of the record's held bytes, then in its text
    };
    // Entries [begin, end) have the same values of the keys before key and
    // the same first depth bytes of its sort key.
    struct Range {
        std::size_t begin, end, key, depth;
    };

    const std::size_t keyCount = descending.size();
    std::vector<HeldKey> held(keyCount);
    const auto heldKey = [&](std::size_t key) -> const HeldKey& {
        HeldKey& h = held[key];
        if (h.bytes)
            return h;
        // Left uninitialised: only what is written is ever touched. The
        // padding lets every load copy sixteen bytes.
        h.bytes.reset(new std::uint8_t[std::size_t(count) * (HeldBytes + 1) + ChunkBytes]);
        h.start.resize(count);
        h.rest.resize(count);
        std::size_t used = 0;
        for (std::uint32_t position = 0; position < count; ++position) {
            const CellText value = valueOf(position, key);
            RomanianText::SortKeyPosition at;
            const std::size_t n =
                value.isNull ? 0
                             : RomanianText::sortKey(value.utf8, at, &h.bytes[used + 1], HeldBytes);
            h.bytes[used] = std::uint8_t(n);
            h.start[position] = std::uint32_t(used);
            h.rest[position] = std::uint32_t(at.offset);
            used += 1 + n;
        }
        std::memset(&h.bytes[used], 0, ChunkBytes);
        return h;
    };
    const auto bigEndian = [](const std::uint8_t* bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | bytes[i];
        return value;
    };
    const auto loadPrefix = [&](Entry& entry, std::size_t key, std::size_t depth) {
        Prefix prefix;
        if (depth < HeldBytes) {
            const HeldKey& h = heldKey(key);
            if (depth == 0)
                entry.offset = h.start[entry.position];
            const std::uint8_t* const bytes = &h.bytes[entry.offset];
            if (bytes[0] > depth) {
                const std::size_t n = std::min<std::size_t>(ChunkBytes, bytes[0] - depth);
                std::uint8_t chunk[ChunkBytes];
                std::memcpy(chunk, bytes + 1 + depth, ChunkBytes);
                std::memset(chunk + n, 0, ChunkBytes - n);
                prefix = {bigEndian(chunk), bigEndian(chunk + 8)};
            }
        } else {
            RomanianText::SortKeyPosition at{depth == HeldBytes ? heldKey(key).rest[entry.position]
                                                                : entry.offset};
            prefix = RomanianText::sortPrefix(valueOf(entry.position, key).utf8, at);
            entry.offset = std::uint32_t(at.offset);
        }
        entry.prefix = descending[key] ? ~prefix : prefix;
    };

    std::vector<Entry> entries(count);
    for (std::uint32_t position = 0; position < count; ++position) {
        entries[position].position = position;
        loadPrefix(entries[position], 0, 0);
    }
    std::vector<Range> ranges{{0, count, 0, 0}};
    const auto refineByKey = [&](std::size_t begin, std::size_t end, std::size_t key) {
        if (end - begin < 2 || key >= keyCount)
            return;
        for (std::size_t i = begin; i < end; ++i)
            loadPrefix(entries[i], key, 0);
        ranges.push_back({begin, end, key, 0});
    };
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        const auto first = entries.begin() + std::ptrdiff_t(range.begin);
        const auto last = entries.begin() + std::ptrdiff_t(range.end);
        std::sort(first, last, [](const Entry& a, const Entry& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.position < b.position;
        });
        for (auto run = first; run != last;) {
            auto end = run + 1;
            while (end != last && end->prefix == run->prefix)
                ++end;
            const std::size_t begin = std::size_t(run - entries.begin());
            const std::size_t stop = std::size_t(end - entries.begin());
            const Prefix prefix = descending[range.key] ? ~run->prefix : run->prefix;
            if (stop - begin < 2) {
                // settled
            } else if (range.depth == 0 && prefix == Prefix{}) {
                // NULL and empty text: NULL first (last when descending),
                // either part equal in this key.
                const auto split = std::stable_partition(run, end, [&](const Entry& e) {
                    return valueOf(e.position, range.key).isNull != descending[range.key];
                });
                const std::size_t middle = std::size_t(split - entries.begin());
                refineByKey(begin, middle, range.key + 1);
                refineByKey(middle, stop, range.key + 1);
            } else if (prefix.endsKey()) {
                refineByKey(begin, stop, range.key + 1);
            } else {
                for (auto entry = run; entry != end; ++entry)
                    loadPrefix(*entry, range.key, range.depth + ChunkBytes);
                ranges.push_back({begin, stop, range.key, range.depth + ChunkBytes});
            }
            run = end;
        }
    }
    std::vector<std::uint32_t> positions(count);
    for (std::uint32_t i = 0; i < count; ++i)
        positions[i] = entries[i].position;
    return positions;
}

void appendNumber(std::string& key, std::uint32_t number) {
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
}

} // namespace

GridViewEngine::GridViewEngine(const RecordSource& source, int columnCount)
    : m_source(source), m_columnCount(std::max(columnCount, 0)),
      m_filters(std::size_t(m_columnCount)) {}

int GridViewEngine::columnCount() const {
    return m_columnCount;
}

void GridViewEngine::checkColumn(int column) const {
    if (column < 0 || column >= m_columnCount)
        throw std::out_of_range("GridViewEngine: no column " + std::to_string(column));
}

void GridViewEngine::checkGroup(int group) const {
    if (group < 0 || group >= int(m_groups.size()))
        throw std::out_of_range("GridViewEngine: no group " + std::to_string(group));
}

// ---- Records

void GridViewEngine::reset(std::vector<RecordId> records) {
    m_records = std::move(records);
    applyAgain(true);
    moveToFirstRow();
}

void GridViewEngine::insertRecord(RecordId record, int viewRow) {
    const int rows = rowCount();
    viewRow = std::clamp(viewRow, 0, rows);
    int position = int(m_filtered.size());
    int leaf = m_groups.empty() ? -1 : int(m_groups.size()) - 1;
    if (viewRow < rows) {
        const Row target = row(viewRow);
        if (target.isGroup()) {
            const Group& group = m_groups[target.group];
            leaf = lastLeafOf(target.group);
            position = group.firstRecord + group.recordCount;
        } else {
            position = positionOf(target.record);
            if (leaf >= 0)
                leaf = leafOfPosition(position);
        }
    }

    // Data set order puts records added later at the end.
    m_records.push_back(record);
    m_arrangementStale = true;
    m_filtered.insert(m_filtered.begin() + position, record);

    if (!m_grouping.empty() && leaf < 0) {
        // The first row of an empty view: groups of the record's own values.
        for (int level = 0; level < int(m_grouping.size()); ++level) {
            Group group;
            group.parent = level - 1;
            group.level = level;
            group.recordCount = 1;
            m_groups.push_back(group);
            m_groupValueRecords.push_back(record);
            m_groupPathHashes.push_back(groupPathHashFromValues(record, level));
        }
        linkGroups(m_groups, m_topLevelGroupCount);
        m_firstLeaf = int(m_groups.size()) - 1;
        for (int group = 0; group < int(m_groups.size()); ++group)
            m_groups[group].expanded = isRememberedExpanded(group);
    } else if (leaf >= 0) {
        std::vector<int> chain;
        for (int group = leaf; group >= 0; group = m_groups[group].parent) {
            ++m_groups[group].recordCount;
            chain.push_back(group);
        }
        for (int group = 0; group < int(m_groups.size()); ++group) {
            if (m_groups[group].firstRecord >= position &&
                std::find(chain.begin(), chain.end(), group) == chain.end())
                ++m_groups[group].firstRecord;
        }
    }
    invalidateIndexes();
    if (!m_current)
        moveToFirstRow();
}

void GridViewEngine::removeRecord(RecordId record) {
    const auto held = std::find(m_records.begin(), m_records.end(), record);
    if (held == m_records.end())
        return;
    const auto heldPosition = std::uint32_t(held - m_records.begin());
    m_records.erase(held);
    if (!m_arrangementStale && !m_arranged.empty()) {
        const auto arranged = std::find(m_arranged.begin(), m_arranged.end(), heldPosition);
        const auto index = arranged - m_arranged.begin();
        m_arranged.erase(arranged);
        for (std::vector<std::uint32_t>& ranks : m_groupRanks)
            ranks.erase(ranks.begin() + index);
        for (std::uint32_t& position : m_arranged) {
            if (position > heldPosition)
                --position;
        }
    }

    const int position = positionOf(record);
    if (position < 0)
        return;
    const bool wasCurrent = m_current && !m_current->isGroup && m_current->record == record;
    const int rowBefore = currentRow();
    const int leaf = m_groups.empty() ? -1 : leafOfPosition(position);
    m_filtered.erase(m_filtered.begin() + position);

    if (leaf >= 0) {
        bool emptied = false;
        for (int group = leaf; group >= 0; group = m_groups[group].parent) {
            Group& g = m_groups[group];
            if (--g.recordCount == 0)
                emptied = true;
            else if (m_groupValueRecords[group] == record)
                m_groupValueRecords[group] = m_filtered[g.firstRecord];
        }
        // The groups around the record start at or before it.
        for (Group& group : m_groups) {
            if (group.firstRecord > position)
                --group.firstRecord;
        }
        if (emptied)
            removeEmptyGroups();
    }
    invalidateIndexes();
    // The row that takes the removed one's place becomes current.
    if (wasCurrent || !m_current) {
        m_current.reset();
        if (rowCount() > 0)
            setCurrentRow(std::min(rowBefore, rowCount() - 1));
    }
}

void GridViewEngine::recordChanged(RecordId) {
    // Any edit may move the record anywhere: the whole order is made again
    // when next needed. Without sorting and grouping the order never depends
    // on values.
    if (!m_sortKeys.empty() || !m_grouping.empty())
        m_arrangementStale = true;
}

const std::vector<RecordId>& GridViewEngine::filteredRecords() const {
    return m_filtered;
}

int GridViewEngine::totalRecordCount() const {
    return int(m_records.size());
}

// ---- Filter, sorting, grouping

void GridViewEngine::setFilter(int column, const QString& value) {
    checkColumn(column);
    std::optional<FilterPattern>& filter = m_filters[std::size_t(column)];
    if (value == (filter ? filter->value() : QString()))
        return;
    if (value.isEmpty())
        filter.reset();
    else
        filter.emplace(value);
    const CurrentMemory memory = rememberCurrent();
    applyAgain(false);
    restoreCurrent(memory);
}

QString GridViewEngine::filter(int column) const {
    checkColumn(column);
    const std::optional<FilterPattern>& filter = m_filters[std::size_t(column)];
    return filter ? filter->value() : QString();
}

void GridViewEngine::setSortKeys(std::vector<SortKey> keys) {
    for (const SortKey& key : keys)
        checkColumn(key.column);
    if (keys == m_sortKeys && !m_arrangementStale)
        return;
    m_sortKeys = std::move(keys);
    const CurrentMemory memory = rememberCurrent();
    applyAgain(true);
    restoreCurrent(memory);
}

const std::vector<GridViewEngine::SortKey>& GridViewEngine::sortKeys() const {
    return m_sortKeys;
}

void GridViewEngine::setGrouping(std::vector<int> columns) {
    for (const int column : columns)
        checkColumn(column);
    if (columns == m_grouping && !m_arrangementStale)
        return;
    const CurrentMemory memory = rememberCurrent();
    m_grouping = std::move(columns);
    applyAgain(true);
    restoreCurrent(memory);
}

const std::vector<int>& GridViewEngine::grouping() const {
    return m_grouping;
}

void GridViewEngine::applyAgain(bool rearrange) {
    if (rearrange || m_arrangementStale)
        arrange();
    refilter();
}

void GridViewEngine::arrange() {
    m_arranged = {};
    m_groupRanks.clear();
    m_rankValueHashes.clear();
    m_arrangementStale = false;
    if (m_sortKeys.empty() && m_grouping.empty())
        return;

    std::vector<std::uint32_t> order;
    if (m_sortKeys.empty()) {
        order.resize(m_records.size());
        std::iota(order.begin(), order.end(), 0u);
    } else {
        order = sortedPositions();
    }

    // Stable counting sorts by group rank, the last level first, so that the
    // first level decides and the sort order stays inside equal ranks.
    const std::size_t levels = m_grouping.size();
    std::vector<std::vector<std::uint32_t>> ranks(levels); // by data set position
    m_rankValueHashes.resize(levels);
    for (std::size_t level = 0; level < levels; ++level)
        rankGroupValues(m_grouping[level], ranks[level], m_rankValueHashes[level]);
    std::vector<std::uint32_t> sorted(order.size());
    for (std::size_t level = levels; level-- > 0;) {
        std::vector<std::uint32_t> next(m_rankValueHashes[level].size() + 1, 0);
        for (const std::uint32_t rank : ranks[level])
            ++next[rank + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        for (const std::uint32_t position : order)
            sorted[next[ranks[level][position]]++] = position;
        order.swap(sorted);
    }
    // Filtering reads the ranks in this order.
    m_groupRanks.resize(levels);
    for (std::size_t level = 0; level < levels; ++level) {
        m_groupRanks[level].resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            m_groupRanks[level][i] = ranks[level][order[i]];
    }
    m_arranged = std::move(order);
}

std::vector<std::uint32_t> GridViewEngine::sortedPositions() const {
    std::vector<bool> descending;
    for (const SortKey& key : m_sortKeys)
        descending.push_back(key.descending);
    return sortPositions(std::uint32_t(m_records.size()), descending,
                         [&](std::uint32_t position, std::size_t key) {
                             return m_source.cell(m_records[position], m_sortKeys[key].column);
                         });
}

void GridViewEngine::rankGroupValues(int column, std::vector<std::uint32_t>& ranks,
                                     std::vector<std::uint64_t>& valueHashes) const {
    // The distinct values, found through an open-addressing table of their
    // folded hashes (bucket: value index + 1); NULL is a value of its own.
    std::vector<CellText> values;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> buckets(64, 0);
    std::uint32_t nullValue = NoValue;
    const auto insertBucket = [&](std::uint64_t hash, std::uint32_t value) {
        std::size_t bucket = hash & (buckets.size() - 1);
        while (buckets[bucket] != 0)
            bucket = (bucket + 1) & (buckets.size() - 1);
        buckets[bucket] = value + 1;
    };

    ranks.resize(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const CellText cell = m_source.cell(m_records[i], column);
        if (cell.isNull) {
            if (nullValue == NoValue) {
                nullValue = std::uint32_t(values.size());
                values.push_back(cell);
                hashes.push_back(NullValueHash);
            }
            ranks[i] = nullValue;
            continue;
        }
        const std::uint64_t hash = RomanianText::foldedHash(cell.utf8);
        std::size_t bucket = hash & (buckets.size() - 1);
        std::uint32_t value = NoValue;
        for (; buckets[bucket] != 0; bucket = (bucket + 1) & (buckets.size() - 1)) {
            const std::uint32_t candidate = buckets[bucket] - 1;
            if (hashes[candidate] == hash && !values[candidate].isNull &&
                RomanianText::equal(values[candidate].utf8, cell.utf8)) {
                value = candidate;
                break;
            }
        }
        if (value == NoValue) {
            value = std::uint32_t(values.size());
            values.push_back(cell);
            hashes.push_back(hash);
            buckets[bucket] = value + 1;
            if (2 * values.size() > buckets.size()) {
                buckets.assign(2 * buckets.size(), 0);
                for (std::uint32_t v = 0; v < values.size(); ++v) {
                    if (v != nullValue)
                        insertBucket(hashes[v], v);
                }
            }
        }
        ranks[i] = value;
    }

    const std::vector<std::uint32_t> order =
        sortPositions(std::uint32_t(values.size()), {false},
                      [&](std::uint32_t value, std::size_t) { return values[value]; });
    std::vector<std::uint32_t> rankOf(values.size());
    valueHashes.resize(values.size());
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
        rankOf[order[rank]] = rank;
        valueHashes[rank] = hashes[order[rank]];
    }
    for (std::uint32_t& rank : ranks)
        rank = rankOf[rank];
}

void GridViewEngine::refilter() {
    struct Condition {
        int column;
        const FilterPattern* pattern;
    };
    std::vector<Condition> conditions;
    for (int column = 0; column < m_columnCount; ++column) {
        if (const auto& filter = m_filters[std::size_t(column)])
            conditions.push_back({column, &*filter});
    }

    // Groups are opened level by level as the records pass, each level's in
    // view order; their indexes are made global below.
    const std::size_t levels = m_grouping.size();
    std::vector<std::vector<Group>> levelGroups(levels);
    std::vector<std::vector<RecordId>> levelValueRecords(levels);
    std::vector<std::vector<std::uint64_t>> levelPathHashes(levels);
    const auto closeGroups = [&](std::size_t fromLevel) {
        for (std::size_t level = fromLevel; level < levels; ++level) {
            if (!levelGroups[level].empty()) {
                Group& group = levelGroups[level].back();
                group.recordCount = int(m_filtered.size()) - group.firstRecord;
            }
        }
    };

    // The conditions are tried in data set order, which reads the values
    // one after the other as they are held rather than all over memory in
    // sort order.
    const std::size_t count = m_records.size();
    std::vector<std::uint8_t> passes;
    if (!conditions.empty()) {
        passes.resize(count);
        for (std::size_t position = 0; position < count; ++position) {
            const RecordId record = m_records[position];
            passes[position] =
                std::all_of(conditions.begin(), conditions.end(), [&](const auto& c) {
                    return c.pattern->matches(m_source.cell(record, c.column));
                });
        }
    }

    const bool dataSetOrder = m_arranged.empty();
    m_filtered.clear();
    std::size_t previous = 0; // the last record that passed
    bool anyPassed = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = dataSetOrder ? i : m_arranged[i];
        if (!passes.empty() && !passes[position])
            continue;
        const RecordId record = m_records[position];
        if (levels > 0) {
            std::size_t level = 0;
            if (anyPassed) {
                while (level < levels && m_groupRanks[level][i] == m_groupRanks[level][previous])
                    ++level;
                closeGroups(level);
            }
            for (; level < levels; ++level) {
                Group group;
                group.level = int(level);
                group.parent = level == 0 ? -1 : int(levelGroups[level - 1].size()) - 1;
                group.firstRecord = int(m_filtered.size());
                levelGroups[level].push_back(group);
                levelValueRecords[level].push_back(record);
                levelPathHashes[level].push_back(extendPathHash(
                    level == 0 ? 0 : levelPathHashes[level - 1].back(), m_grouping[level],
                    m_rankValueHashes[level][m_groupRanks[level][i]]));
            }
            previous = i;
            anyPassed = true;
        }
        m_filtered.push_back(record);
    }
    closeGroups(0);

    m_groups.clear();
    m_groupValueRecords.clear();
    m_groupPathHashes.clear();
    int levelStart = 0;
    for (std::size_t level = 0; level < levels; ++level) {
        const int previousLevelStart = levelStart;
        levelStart = int(m_groups.size());
        for (Group group : levelGroups[level]) {
            if (group.parent >= 0)
                group.parent += previousLevelStart;
            m_groups.push_back(group);
        }
        m_groupValueRecords.insert(m_groupValueRecords.end(), levelValueRecords[level].begin(),
                                   levelValueRecords[level].end());
        m_groupPathHashes.insert(m_groupPathHashes.end(), levelPathHashes[level].begin(),
                                 levelPathHashes[level].end());
    }
    m_firstLeaf = levelStart;
    linkGroups(m_groups, m_topLevelGroupCount);
    for (int group = 0; group < int(m_groups.size()); ++group)
        m_groups[group].expanded = isRememberedExpanded(group);
    invalidateIndexes();
}

void GridViewEngine::linkGroups(std::vector<Group>& groups, int& topLevelGroupCount) {
    topLevelGroupCount = 0;
    for (Group& group : groups) {
        group.firstChild = -1;
        group.childCount = 0;
    }
    for (int index = 0; index < int(groups.size()); ++index) {
        Group& group = groups[index];
        if (group.parent < 0) {
            group.indexInParent = topLevelGroupCount++;
            continue;
        }
        Group& parent = groups[group.parent];
        if (parent.childCount == 0)
            parent.firstChild = index;
        group.indexInParent = parent.childCount++;
    }
    for (Group& group : groups) {
        const int siblings =
            group.parent < 0 ? topLevelGroupCount : groups[group.parent].childCount;
        group.lastOfSiblings = group.indexInParent == siblings - 1;
    }
}

void GridViewEngine::removeEmptyGroups() {
    std::vector<int> newIndex(m_groups.size(), -1);
    std::vector<Group> groups;
    std::vector<RecordId> valueRecords;
    std::vector<std::uint64_t> pathHashes;
    m_firstLeaf = -1;
    // A parent comes before its children, so its new index is known.
    for (std::size_t index = 0; index < m_groups.size(); ++index) {
        Group group = m_groups[index];
        if (group.recordCount == 0)
            continue;
        if (group.parent >= 0)
            group.parent = newIndex[std::size_t(group.parent)];
        newIndex[index] = int(groups.size());
        if (m_firstLeaf < 0 && group.level == int(m_grouping.size()) - 1)
            m_firstLeaf = int(groups.size());
        groups.push_back(group);
        valueRecords.push_back(m_groupValueRecords[index]);
        pathHashes.push_back(m_groupPathHashes[index]);
    }
    if (m_firstLeaf < 0)
        m_firstLeaf = int(groups.size());
    linkGroups(groups, m_topLevelGroupCount);
    m_groups = std::move(groups);
    m_groupValueRecords = std::move(valueRecords);
    m_groupPathHashes = std::move(pathHashes);
    if (m_current && m_current->isGroup) {
        const int group = newIndex[std::size_t(m_current->group)];
        if (group < 0)
            m_current.reset();
        else
            m_current->group = group;
    }
}

int GridViewEngine::lastLeafOf(int group) const {
    while (m_groups[group].childCount > 0)
        group = m_groups[group].firstChild + m_groups[group].childCount - 1;
    return group;
}

int GridViewEngine::leafOfPosition(int position) const {
    const auto leaves = m_groups.begin() + m_firstLeaf;
    const auto after =
        std::upper_bound(leaves, m_groups.end(), position,
                         [](int p, const Group& group) { return p < group.firstRecord; });
    return int(after - m_groups.begin()) - 1;
}

// ---- Groups

const std::vector<GridViewEngine::Group>& GridViewEngine::groups() const {
    return m_groups;
}

int GridViewEngine::topLevelGroupCount() const {
    return m_topLevelGroupCount;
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
    return m_source.cell(m_groupValueRecords[std::size_t(group)],
                         m_grouping[std::size_t(m_groups[group].level)]);
}

void GridViewEngine::setExpanded(int group, bool expanded) {
    checkGroup(group);
    if (m_groups[group].expanded == expanded)
        return;
    expandGroup(group, expanded);
    settleCurrent();
}

void GridViewEngine::expandAll() {
    m_expandedByDefault = true;
    m_expandedExceptions.clear();
    for (Group& group : m_groups)
        group.expanded = true;
    m_rowsValid = false;
}

void GridViewEngine::collapseAll() {
    m_expandedByDefault = false;
    m_expandedExceptions.clear();
    for (Group& group : m_groups)
        group.expanded = false;
    m_rowsValid = false;
    settleCurrent();
}

void GridViewEngine::expandGroup(int group, bool expanded) {
    m_groups[group].expanded = expanded;
    rememberExpanded(group, expanded);
    m_rowsValid = false;
}

std::uint64_t GridViewEngine::valueHash(CellText value) {
    return value.isNull ? NullValueHash : RomanianText::foldedHash(value.utf8);
}

std::uint64_t GridViewEngine::extendPathHash(std::uint64_t parentHash, int column,
                                             std::uint64_t valueHash) {
    std::uint64_t h =
        parentHash ^ (valueHash + 0x9E3779B97F4A7C15u + (std::uint64_t(column) << 32));
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBu;
    h ^= h >> 31;
    return h;
}

std::uint64_t GridViewEngine::groupPathHashFromValues(RecordId record, int level) const {
    std::uint64_t hash = 0;
    for (int l = 0; l <= level; ++l) {
        const int column = m_grouping[std::size_t(l)];
        hash = extendPathHash(hash, column, valueHash(m_source.cell(record, column)));
    }
    return hash;
}

// Level by level: the column, then "N" for NULL or "V", the folded value's
// length and the folded value.
std::string GridViewEngine::groupPathKey(int group) const {
    const RecordId record = m_groupValueRecords[std::size_t(group)];
    std::string key;
    std::string folded;
    for (int level = 0; level <= m_groups[group].level; ++level) {
        const int column = m_grouping[std::size_t(level)];
        appendNumber(key, std::uint32_t(column));
        const CellText value = m_source.cell(record, column);
        if (value.isNull) {
            key += 'N';
            continue;
        }
        folded.clear();
        RomanianText::appendFolded(folded, value.utf8);
        key += 'V';
        appendNumber(key, std::uint32_t(folded.size()));
        key += folded;
    }
    return key;
}

bool GridViewEngine::isRememberedExpanded(int group) const {
    if (m_expandedExceptions.empty())
        return m_expandedByDefault;
    const auto [first, last] = m_expandedExceptions.equal_range(m_groupPathHashes[group]);
    if (first == last)
        return m_expandedByDefault;
    const std::string key = groupPathKey(group);
    const bool isException =
        std::any_of(first, last, [&](const auto& exception) { return exception.second == key; });
    return isException != m_expandedByDefault;
}

void GridViewEngine::rememberExpanded(int group, bool expanded) {
    const std::uint64_t hash = m_groupPathHashes[group];
    const std::string key = groupPathKey(group);
    auto [first, last] = m_expandedExceptions.equal_range(hash);
    const auto found =
        std::find_if(first, last, [&](const auto& exception) { return exception.second == key; });
    if (expanded == m_expandedByDefault) {
        if (found != last)
            m_expandedExceptions.erase(found);
    } else if (found == last) {
        m_expandedExceptions.emplace(hash, key);
    }
}

// ---- View rows

void GridViewEngine::invalidateIndexes() {
    m_rowsValid = false;
    m_positionsValid = false;
}

void GridViewEngine::ensureRows() const {
    if (m_rowsValid)
        return;
    m_visibleRows.clear();
    m_groupViewRows.assign(m_groups.size(), -1);
    for (int group = 0; group < m_topLevelGroupCount; ++group)
        appendGroupRows(group);
    m_rowsValid = true;
}

void GridViewEngine::appendGroupRows(int group) const {
    const Group& g = m_groups[group];
    m_groupViewRows[group] = int(m_visibleRows.size());
    m_visibleRows.push_back({group, 0});
    if (!g.expanded)
        return;
    if (g.childCount > 0) {
        for (int child = g.firstChild; child < g.firstChild + g.childCount; ++child)
            appendGroupRows(child);
        return;
    }
    for (int position = g.firstRecord; position < g.firstRecord + g.recordCount; ++position)
        m_visibleRows.push_back({-1, m_filtered[position]});
}

void GridViewEngine::ensurePositions() const {
    if (m_positionsValid)
        return;
    m_densePositions.clear();
    m_sparsePositions.clear();
    RecordId highest = 0;
    for (const RecordId record : m_filtered)
        highest = std::max(highest, record);
    // Records are numbered densely by the data set; a table indexed by them
    // is the fast lookup unless the numbers are far apart.
    if (!m_filtered.empty() && highest <= 4 * m_filtered.size() + 1024) {
        m_densePositions.assign(std::size_t(highest) + 1, -1);
        for (std::size_t position = 0; position < m_filtered.size(); ++position)
            m_densePositions[m_filtered[position]] = int(position);
    } else {
        m_sparsePositions.reserve(m_filtered.size());
        for (std::size_t position = 0; position < m_filtered.size(); ++position)
            m_sparsePositions.emplace(m_filtered[position], int(position));
    }
    m_positionsValid = true;
}

int GridViewEngine::positionOf(RecordId record) const {
    ensurePositions();
    if (!m_densePositions.empty())
        return record < m_densePositions.size() ? m_densePositions[record] : -1;
    const auto found = m_sparsePositions.find(record);
    return found == m_sparsePositions.end() ? -1 : found->second;
}

int GridViewEngine::rowCount() const {
    if (m_grouping.empty())
        return int(m_filtered.size());
    ensureRows();
    return int(m_visibleRows.size());
}

GridViewEngine::Row GridViewEngine::row(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount())
        throw std::out_of_range("GridViewEngine: no view row " + std::to_string(viewRow));
    if (m_grouping.empty())
        return {-1, m_filtered[std::size_t(viewRow)]};
    return m_visibleRows[std::size_t(viewRow)];
}

int GridViewEngine::level(int viewRow) const {
    const Row r = row(viewRow);
    return r.isGroup() ? m_groups[r.group].level : int(m_grouping.size());
}

int GridViewEngine::filteredPosition(RecordId record) const {
    return positionOf(record);
}

int GridViewEngine::groupOfRecord(RecordId record) const {
    const int position = positionOf(record);
    return position < 0 || m_grouping.empty() ? -1 : leafOfPosition(position);
}

int GridViewEngine::viewRowOfRecord(RecordId record) const {
    const int position = positionOf(record);
    if (position < 0 || m_grouping.empty())
        return position;
    const int leaf = leafOfPosition(position);
    const int groupRow = viewRowOfGroup(leaf);
    if (groupRow < 0 || !m_groups[leaf].expanded)
        return -1;
    return groupRow + 1 + position - m_groups[leaf].firstRecord;
}

int GridViewEngine::viewRowOfGroup(int group) const {
    checkGroup(group);
    ensureRows();
    return m_groupViewRows[std::size_t(group)];
}

// ---- Current row

int GridViewEngine::currentRow() const {
    if (!m_current)
        return -1;
    return m_current->isGroup ? viewRowOfGroup(m_current->group)
                              : viewRowOfRecord(m_current->record);
}

void GridViewEngine::setCurrentRow(int viewRow) {
    const int rows = rowCount();
    if (rows == 0) {
        m_current.reset();
        return;
    }
    const Row r = row(std::clamp(viewRow, 0, rows - 1));
    m_current = r.isGroup() ? Current{true, r.group, 0} : Current{false, -1, r.record};
}

void GridViewEngine::setCurrentRecord(RecordId record) {
    const int position = positionOf(record);
    if (position < 0)
        return;
    if (!m_grouping.empty()) {
        for (int group = leafOfPosition(position); group >= 0; group = m_groups[group].parent) {
            if (!m_groups[group].expanded)
                expandGroup(group, true);
        }
    }
    m_current = Current{false, -1, record};
}

QString GridViewEngine::positionText() const {
    int index = 0;
    if (m_current) {
        index = 1 + (m_current->isGroup ? m_groups[m_current->group].firstRecord
                                        : positionOf(m_current->record));
    }
    return QString::number(index) + u" of "_s + QString::number(qsizetype(m_filtered.size()));
}

void GridViewEngine::moveToFirstRow() {
    m_current.reset();
    setCurrentRow(0);
}

void GridViewEngine::settleCurrent() {
    if (!m_current) {
        moveToFirstRow();
        return;
    }
    if (m_grouping.empty())
        return;
    int innermost;
    if (m_current->isGroup) {
        innermost = m_groups[m_current->group].parent;
    } else {
        const int position = positionOf(m_current->record);
        if (position < 0) {
            moveToFirstRow();
            return;
        }
        innermost = leafOfPosition(position);
    }
    int outermostCollapsed = -1;
    for (int group = innermost; group >= 0; group = m_groups[group].parent) {
        if (!m_groups[group].expanded)
            outermostCollapsed = group;
    }
    if (outermostCollapsed >= 0)
        m_current = Current{true, outermostCollapsed, 0};
}

GridViewEngine::CurrentMemory GridViewEngine::rememberCurrent() const {
    CurrentMemory memory;
    memory.current = m_current;
    if (m_current && m_current->isGroup) {
        memory.groupLevel = m_groups[m_current->group].level;
        memory.groupPathHash = m_groupPathHashes[m_current->group];
        memory.groupPathKey = groupPathKey(m_current->group);
    }
    return memory;
}

// The same record if it still passes, else the group with the same value
// path, else the first row.
void GridViewEngine::restoreCurrent(const CurrentMemory& memory) {
    m_current.reset();
    if (memory.current && !memory.current->isGroup) {
        if (positionOf(memory.current->record) >= 0)
            m_current = memory.current;
    } else if (memory.current) {
        for (int group = 0; group < int(m_groups.size()); ++group) {
            if (m_groups[group].level == memory.groupLevel &&
                m_groupPathHashes[group] == memory.groupPathHash &&
                groupPathKey(group) == memory.groupPathKey) {
                m_current = Current{true, group, 0};
                break;
            }
        }
    }
    settleCurrent();
}

} // namespace wtarvel
