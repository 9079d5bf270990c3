#include "grid/GroupPath.h"

#include "grid/DistinctValueTable.h"
#include "grid/RomanianText.h"

namespace wtarvel {

namespace {

void appendNumber(std::string& key, std::uint32_t number) {
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
}

} // namespace

std::uint64_t GroupPath::extendHash(std::uint64_t parentHash, int column, std::uint64_t valueHash) {
    std::uint64_t h =
        parentHash ^ (valueHash + 0x9E3779B97F4A7C15u + (std::uint64_t(column) << 32));
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBu;
    h ^= h >> 31;
    return h;
}

std::uint64_t GroupPath::hash(const RecordSource& source, RecordId record,
                              const std::vector<int>& columns, int level) {
    std::uint64_t hash = 0;
    for (int l = 0; l <= level; ++l) {
        const int column = columns[std::size_t(l)];
        hash = extendHash(hash, column, DistinctValueTable::hashOf(source.cell(record, column)));
    }
    return hash;
}

// Level by level: the column, then "N" for NULL or "V", the folded value's
// length and the folded value.
std::string GroupPath::key(const RecordSource& source, RecordId record,
                           const std::vector<int>& columns, int level) {
    std::string key;
    std::string folded;
    for (int l = 0; l <= level; ++l) {
        const int column = columns[std::size_t(l)];
        appendNumber(key, std::uint32_t(column));
        const CellText value = source.cell(record, column);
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

} // namespace wtarvel
