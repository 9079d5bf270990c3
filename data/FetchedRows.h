#pragma once

#include "data/CellText.h"
#include "data/PgResult.h"

#include <vector>

namespace wtarvel {

// The rows of a query as the client received them, read in place: one
// result, or results fetched one batch after the other. Batches but the last
// hold the same number of rows, a power of two, so that finding a row's
// batch costs a shift.
class FetchedRows {
  public:
    // Adds a batch's rows after those held. Throws std::logic_error when a
    // batch follows one whose size is not a power of two or differs from
    // the first's.
    void append(PgResult batch);
    void clear();

    RecordId count() const { return count_; }
    // The first batch: its columns are every batch's.
    const PgResult& first() const { return batches_.front(); }
    bool empty() const { return batches_.empty(); }
    // NULL as CellText{}; row < count().
    CellText cell(RecordId row, int column) const {
        const PGresult* batch = batches_[row >> batchShift_].get();
        const int inBatch = static_cast<int>(row & batchMask_);
        const int length = PQgetlength(batch, inBatch, column);
        if (length == 0 && PQgetisnull(batch, inBatch, column))
            return CellText{};
        return CellText{
            std::string_view(PQgetvalue(batch, inBatch, column), static_cast<std::size_t>(length)),
            false};
    }

  private:
    std::vector<PgResult> batches_;
    RecordId count_ = 0;
    // While one batch is held, every row is in it.
    unsigned batchShift_ = 31;
    RecordId batchMask_ = 0x7FFFFFFF;
};

} // namespace wtarvel
