#include "data/BatchedSelect.h"

#include "data/TableCatalog.h"
#include "platform/ThreadPriority.h"

#include <optional>
#include <thread>

namespace wtarvel {

BatchedSelect::Shared::Shared(const Connection& settingsOf, Request request,
                              std::function<void()> arrived)
    : connection(settingsOf.name(), settingsOf), request(std::move(request)),
      arrived(std::move(arrived)) {}

BatchedSelect::BatchedSelect(Connection& owner, Request request, std::function<void()> arrived)
    : owner_(owner),
      shared_(std::make_shared<Shared>(owner, std::move(request), std::move(arrived))) {
    owner.handSessionTo(shared_->connection);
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
    bool done = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
        shared_->pending = Delivery{};
        done = shared_->done;
    }
    if (done) // the thread has left the connection
        shared_->connection.handSessionTo(owner_);
    else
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
        // The catalog is read with the select, in the same round trip; what
        // it tells comes with the last batch.
        std::optional<RowBatch> last;
        const TableFacts facts = tableFacts(fetchRowBatches(
            connection, tableFactsQueries(request.tableName, request.column), request.sql,
            request.parameters, request.batchRows, [&](RowBatch batch, bool isLast) {
                if (cancelled(*shared))
                    return false;
                // A batch is handed over as soon as it is full, compacted
                // here, not on the thread that takes it.
                if (isLast)
                    last = std::move(batch);
                else
                    deliver(*shared, [&](Delivery& delivery) {
                        delivery.batches.push_back(std::move(batch));
                    });
                return true;
            }));
        if (!last)
            return; // stopped early, cancelled
        deliver(*shared, [&](Delivery& delivery) {
            delivery.batches.push_back(std::move(*last));
            delivery.finished = true;
            delivery.keyFields = facts.primaryKey;
            delivery.tableHasColumn = facts.hasColumn;
            shared->done = true;
        });
    } catch (...) {
        deliver(*shared, [error = std::current_exception()](Delivery& delivery) {
            delivery.finished = true;
            delivery.error = error;
        });
    }
}

} // namespace wtarvel
