#include "data/BatchedSelect.h"

#include "data/TableCatalog.h"
#include "data/Transaction.h"
#include "platform/ThreadPriority.h"

#include <thread>

namespace wtarvel {

BatchedSelect::Shared::Shared(const Connection& settingsOf, Request request,
                              std::function<void()> arrived)
    : connection(settingsOf.name(), settingsOf), request(std::move(request)),
      arrived(std::move(arrived)) {}

BatchedSelect::BatchedSelect(const Connection& settingsOf, Request request,
                             std::function<void()> arrived)
    : shared_(std::make_shared<Shared>(settingsOf, std::move(request), std::move(arrived))) {
    std::thread([shared = shared_] { run(shared); }).detach();
}

BatchedSelect::~BatchedSelect() {
    cancel();
}

BatchedSelect::Delivery BatchedSelect::take() {
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->pending, Delivery{});
}

void BatchedSelect::cancel() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
        shared_->pending = Delivery{};
    }
    shared_->connection.abandon();
}

bool BatchedSelect::cancelled(Shared& shared) {
    const std::lock_guard lock(shared.mutex);
    return shared.cancelled;
}

void BatchedSelect::deliver(Shared& shared, const std::function<void(Delivery&)>& add) {
    // Told under the lock, so that once cancel() has taken it nobody is told
    // again.
    const std::lock_guard lock(shared.mutex);
    if (shared.cancelled)
        return;
    add(shared.pending);
    shared.arrived();
}

void BatchedSelect::run(const std::shared_ptr<Shared>& shared) {
    // The window's thread takes in and shows what this one fetches: when
    // both want a processor, the window comes first.
    platform::lowerCurrentThreadPriority();
    Connection& connection = shared->connection;
    const Request& request = shared->request;
    try {
        if (cancelled(*shared))
            return;
        Transaction transaction(connection);
        QStringList key = readPrimaryKey(transaction, request.tableName);
        const bool hasColumn = !request.column.isEmpty() &&
                               tableHasColumn(transaction, request.tableName, request.column);
        // The rows come as the server sends them; a batch is handed over as
        // soon as it is full, compacted here, not on the thread that takes
        // it.
        fetchRowBatches(connection, request.sql, request.parameters, request.batchRows,
                        [&](RowBatch batch, bool last) {
                            if (cancelled(*shared))
                                return false;
                            deliver(*shared, [&](Delivery& delivery) {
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
        deliver(*shared, [error = std::current_exception()](Delivery& delivery) {
            delivery.finished = true;
            delivery.error = error;
        });
    }
}

} // namespace wtarvel
