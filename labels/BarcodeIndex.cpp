#include "labels/BarcodeIndex.h"

#include "grid/RecordSource.h"
#include "labels/BarcodeCheck.h"

#include <algorithm>

namespace wtarvel {

BarcodeIndex::Entry BarcodeIndex::entryOf(std::uint64_t key, RecordId record) {
    return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key), record};
}

void BarcodeIndex::add(const RecordSource& source, int column, std::span<const RecordId> records) {
    std::vector<Entry> arrived;
    arrived.reserve(records.size());
    for (const RecordId record : records) {
        if (record >= duplicate_.size())
            duplicate_.resize(record + 1, 0);
        if (const Key key = readBarcode(source.cell(record, column)).duplicateKey())
            arrived.push_back(entryOf(*key, record));
    }
    std::sort(arrived.begin(), arrived.end());
    if (entries_.empty()) {
        entries_ = std::move(arrived);
    } else {
        // Merged into a list of just the size needed.
        std::vector<Entry> merged(entries_.size() + arrived.size());
        std::merge(entries_.begin(), entries_.end(), arrived.begin(), arrived.end(),
                   merged.begin());
        entries_ = std::move(merged);
    }
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const Entry& before = entries_[i - 1];
        const Entry& entry = entries_[i];
        if (before.keyHigh == entry.keyHigh && before.keyLow == entry.keyLow) {
            duplicate_[before.record] = 1;
            duplicate_[entry.record] = 1;
        }
    }
}

void BarcodeIndex::clear() {
    entries_ = {};
    duplicate_ = {};
}

std::pair<std::vector<BarcodeIndex::Entry>::const_iterator,
          std::vector<BarcodeIndex::Entry>::const_iterator>
BarcodeIndex::range(std::uint64_t key) const {
    const Entry first = entryOf(key, 0);
    const auto begin = std::lower_bound(entries_.begin(), entries_.end(), first);
    const auto end = std::find_if(begin, entries_.cend(), [&](const Entry& entry) {
        return entry.keyHigh != first.keyHigh || entry.keyLow != first.keyLow;
    });
    return {begin, end};
}

void BarcodeIndex::mark(RecordId record, bool duplicate) {
    if (record >= duplicate_.size())
        duplicate_.resize(record + 1, 0);
    duplicate_[record] = duplicate ? 1 : 0;
}

std::vector<RecordId> BarcodeIndex::change(RecordId record, Key before, Key after) {
    std::vector<RecordId> changed;
    if (before == after)
        return changed;
    if (before) {
        const auto it =
            std::lower_bound(entries_.begin(), entries_.end(), entryOf(*before, record));
        if (it != entries_.end() && *it == entryOf(*before, record))
            entries_.erase(it);
        const auto [begin, end] = range(*before);
        if (end - begin == 1) { // the one left has no twin any more
            mark(begin->record, false);
            changed.push_back(begin->record);
        }
    }
    mark(record, false);
    if (after) {
        const Entry entry = entryOf(*after, record);
        entries_.insert(std::lower_bound(entries_.begin(), entries_.end(), entry), entry);
        const auto [begin, end] = range(*after);
        if (end - begin == 2) { // the one there before has a twin now
            const RecordId other =
                begin->record == record ? std::next(begin)->record : begin->record;
            mark(other, true);
            changed.push_back(other);
        }
        mark(record, end - begin > 1);
    }
    return changed;
}

std::optional<RecordId> BarcodeIndex::sameAs(RecordId record, Key key) const {
    if (!key)
        return std::nullopt;
    const auto [begin, end] = range(*key);
    for (auto it = begin; it != end; ++it)
        if (it->record != record)
            return it->record;
    return std::nullopt;
}

std::vector<RecordId> BarcodeIndex::duplicates() const {
    std::vector<RecordId> records;
    for (RecordId record = 0; record < duplicate_.size(); ++record)
        if (duplicate_[record])
            records.push_back(record);
    return records;
}

} // namespace wtarvel
