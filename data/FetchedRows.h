#pragma once

#include "data/CellText.h"
#include "data/RowBatch.h"

#include <vector>

namespace wtarvel {

// The rows of a query as the client received them, compacted batch by batch:
// one result, or results fetched one batch after the other. Batches but the
// last hold the same number of rows, a power of two, so that finding a row's
// batch costs a shift.
class FetchedRows {
  public:
    // Adds a batch's rows after those held. Throws std::logic_error when a
    // batch follows one whose size is not a power of two or differs from
    // the first's.
    void append(RowBatch batch);
    void clear();

    RecordId count() const { return count_; }
    bool empty() const { return batches_.empty(); }
    // NULL as CellText{}; row < count().
    CellText cell(RecordId row, int column) const {
        return batches_[row >> batchShift_].cell(static_cast<int>(row & batchMask_), column);
    }

  private:
    std::vector<RowBatch> batches_;
    RecordId count_ = 0;
    // While one batch is held, every row is in it.
    unsigned batchShift_ = 31;
    RecordId batchMask_ = 0x7FFFFFFF;
};

} // namespace wtarvel
