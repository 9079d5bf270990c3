#include "data/BatchedSelect.h"

#include "data/TableCatalog.h"
#include "data/Transaction.h"
#include "platform/ThreadPriority.h"

namespace wtarvel {

BatchedSelect::BatchedSelect(const Connection& settingsOf, Request request,
                             std::function<void()> arrived)
    : connection_(std::make_unique<Connection>(settingsOf.name(), settingsOf)),
      request_(std::move(request)), arrived_(std::move(arrived)), thread_([this] { run(); }) {}

BatchedSelect::~BatchedSelect() {
    cancel();
}

BatchedSelect::Delivery BatchedSelect::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(pending_, Delivery{});
}

void BatchedSelect::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (cancelRequest_)
            cancelRequest_->send();
    }
    if (thread_.joinable())
        thread_.join();
}

bool BatchedSelect::cancelled() {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

void BatchedSelect::deliver(const std::function<void(Delivery&)>& add) {
    {
        const std::lock_guard lock(mutex_);
        if (cancelled_)
            return;
        add(pending_);
    }
    arrived_();
}

void BatchedSelect::run() {
    // The window's thread takes in and shows what this one fetches: when
    // both want a processor, the window comes first.
    platform::lowerCurrentThreadPriority();
    try {
        connection_->open();
        {
            const std::lock_guard lock(mutex_);
            if (cancelled_)
                return;
            cancelRequest_ = std::make_unique<Connection::CancelRequest>(*connection_);
        }
        Transaction transaction(*connection_);
        QStringList key = readPrimaryKey(transaction, request_.tableName);
        const bool hasColumn = !request_.column.isEmpty() &&
                               tableHasColumn(transaction, request_.tableName, request_.column);
        // NO SCROLL: the rows are read once, front to back, and need not be
        // kept by the server.
        transaction.execute(QStringLiteral("DECLARE wtarvel_batches NO SCROLL CURSOR FOR ") +
                                request_.sql,
                            request_.parameters);
        const QString fetch =
            QStringLiteral("FETCH FORWARD %1 FROM wtarvel_batches").arg(request_.batchRows);
        if (cancelled())
            return;
        // The next batch is asked for before this one is taken in.
        connection_->executeRepeatedly(fetch, [&](PgResult batch) {
            if (cancelled())
                return false;
            const bool last = batch.rowCount() < request_.batchRows;
            // Compacted here, not on the thread that takes it; the result
            // goes before the rows are handed over.
            RowBatch rows(batch);
            batch = PgResult();
            deliver([&](Delivery& delivery) {
                delivery.batches.push_back(std::move(rows));
                if (last) {
                    delivery.finished = true;
                    delivery.keyFields = std::move(key);
                    delivery.tableHasColumn = hasColumn;
                }
            });
            return !last;
        });
    } catch (...) {
        deliver([error = std::current_exception()](Delivery& delivery) {
            delivery.finished = true;
            delivery.error = error;
        });
    }
}

} // namespace wtarvel
