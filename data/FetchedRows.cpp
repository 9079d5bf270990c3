/*
 * Gathers row batches in order, refusing one that would break the shift-and-mask lookup in cell().
 */
#include "data/FetchedRows.h"

#include <bit>
#include <stdexcept>

namespace wtarvel {

void FetchedRows::append(RowBatch batch) {
    const auto rows = static_cast<RecordId>(batch.rowCount());
    if (!batches_.empty()) {
        const auto firstRows = static_cast<RecordId>(batches_.front().rowCount());
        const auto lastRows = static_cast<RecordId>(batches_.back().rowCount());
        // An empty first batch fails here too, since zero has no single bit set.
        if (!std::has_single_bit(firstRows) || lastRows != firstRows)
            throw std::logic_error("FetchedRows: only the last batch may be short, and batches "
                                   "hold a power of two rows");
        // With 4096 rows per batch the shift is 12 and the mask 4095: row 5000 is row 904 of batch
        // 1.
        batchShift_ = static_cast<unsigned>(std::countr_zero(firstRows));
        batchMask_ = firstRows - 1;
    }
    batches_.push_back(std::move(batch));
    count_ += rows;
}

void FetchedRows::clear() {
    batches_.clear();
    count_ = 0;
    batchShift_ = 31;
    batchMask_ = 0x7FFFFFFF;
}

} // namespace wtarvel
