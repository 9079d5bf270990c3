#include "data/FetchedRows.h"

#include "data/Connection.h"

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

void fetchRowBatches(Connection& connection, const QString& sql,
                     const std::vector<std::optional<QString>>& parameters, int batchRows,
                     const std::function<bool(RowBatch batch, bool last)>& take) {
    fetchRowBatches(connection, {}, sql, parameters, batchRows, take);
}

std::vector<PgResult>
fetchRowBatches(Connection& connection, const std::vector<Connection::Query>& first,
                const QString& sql, const std::vector<std::optional<QString>>& parameters,
                int batchRows, const std::function<bool(RowBatch batch, bool last)>& take) {
    RowBatch::Builder rows;
    return connection.executeStreamed(first, sql, parameters, [&](const PgResult& row) {
        const bool last = row.rowCount() == 0;
        rows.add(row);
        if (!last && rows.rowCount() < batchRows)
            return true;
        return take(rows.take(), last);
    });
}

} // namespace wtarvel
