#pragma once

#include "base/CellText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wtarvel {

class RecordSource;

// Which records share a GTIN (BarcodeReading::duplicateKey) with another:
// made as the records arrive, a batch at a time, then kept in step one
// record at a time.
//
// It holds twelve bytes for each record with a GTIN and one for every
// record, so that a million articles cost 12 MB: the pairs of GTIN and
// record sorted, and whether each record is a duplicate. A batch is sorted
// and merged in, so that no step of a load takes long (a few milliseconds
// at a million).
class BarcodeIndex {
  public:
    using Key = std::optional<std::uint64_t>;

    // Records that arrived (none held yet), their codes read from the
    // column of the source.
    void add(const RecordSource& source, int column, std::span<const RecordId> records);
    void clear();

    // A record's key changed from `before` to `after` (none: it has no GTIN,
    // is new or goes). Returns the other records that became or stopped
    // being duplicates.
    std::vector<RecordId> change(RecordId record, Key before, Key after);

    bool isDuplicate(RecordId record) const {
        return record < duplicate_.size() && duplicate_[record] != 0;
    }
    // The first record but this one (by number) with the record's key.
    std::optional<RecordId> sameAs(RecordId record, Key key) const;
    // Every record that is a duplicate, by number.
    std::vector<RecordId> duplicates() const;

  private:
    // A key and a record, in three 32-bit words instead of a padded sixteen
    // bytes.
    struct Entry {
        std::uint32_t keyHigh;
        std::uint32_t keyLow;
        RecordId record;
        auto operator<=>(const Entry&) const = default;
    };
    static Entry entryOf(std::uint64_t key, RecordId record);
    // Where the entries of a key lie.
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>
    range(std::uint64_t key) const;
    void mark(RecordId record, bool duplicate);

    std::vector<Entry> entries_; // sorted
    std::vector<std::uint8_t> duplicate_;
};

} // namespace wtarvel
