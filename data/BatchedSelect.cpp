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
        if (cancelled())
            return;
        // The rows come as the server sends them; a batch is handed over as
        // soon as it is full, compacted here, not on the thread that takes
        // it.
        fetchRowBatches(*connection_, request_.sql, request_.parameters, request_.batchRows,
                        [&](RowBatch batch, bool last) {
                            if (cancelled())
                                return false;
                            deliver([&](Delivery& delivery) {
                                delivery.batches.push_back(std::move(batch));
                                if (last) {
                                    delivery.finished = true;
                                    delivery.keyFields = std::move(key);
                                    delivery.tableHasColumn = hasColumn;
                                }
                            });
                            return true;
                        });
    } catch (...) {
        deliver([error = std::current_exception()](Delivery& delivery) {
            delivery.finished = true;
            delivery.error = error;
        });
    }
}

} // namespace wtarvel
