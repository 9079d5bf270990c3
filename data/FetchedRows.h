#pragma once

#include "base/CellText.h"
#include "data/Connection.h"
#include "data/RowBatch.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace wtarvel {

// The rows of a query as the client received them, compacted batch by batch:
// one result, or results fetched one batch after the other. Batches but the
// last hold the same number of rows, a power of two, so that finding a row's
// batch costs a shift.
class FetchedRows {
  public:
    // The rows of a batch the tool's queries fetch.
    static constexpr int BatchRows = 16384;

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

// Runs a select on the connection (see Connection::executeStreamed) and
// hands its rows over in batches of batchRows rows (a power of two), each as
// soon as it is full, compacted while the server still sends the rest; the
// last batch holds what is left, maybe none, and comes with `last` set.
// `take` returns false to stop early.
void fetchRowBatches(Connection& connection, const QString& sql,
                     const std::vector<std::optional<QString>>& parameters, int batchRows,
                     const std::function<bool(RowBatch batch, bool last)>& take);
// The same with statements run before the select and sent with it, in the
// same round trip (see Connection::executeStreamed); returns their results.
std::vector<PgResult>
fetchRowBatches(Connection& connection, const std::vector<Connection::Query>& first,
                const QString& sql, const std::vector<std::optional<QString>>& parameters,
                int batchRows, const std::function<bool(RowBatch batch, bool last)>& take);

} // namespace wtarvel
