#pragma once

#include "data/Connection.h"
#include "data/FetchedRows.h"
#include "data/RowBatch.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wtarvel {

// Runs a select on a connection of its own, in a thread of its own, and
// hands its rows over in batches as the server sends them: the first rows
// arrive while the server still sends the rest, and the thread that started
// it stays free. With the select, in the same round trip and transaction,
// it reads the table's primary key and whether the table has a column.
// Nothing is written. Each batch is
// compacted (RowBatch) on that thread before it is handed over.
//
// What has arrived is taken by take(); `arrived` is called on the worker
// thread each time there is more to take, and never after cancel() or the
// destructor returned.
//
// Nobody ever waits for the thread: cancelled, or gone, the select lets it
// end by itself (its waits for the server are bounded, see Connection),
// and the thread keeps alive what it uses.
class BatchedSelect {
  public:
    struct Request {
        QString sql; // one select, parameters $1, $2, ...
        std::vector<std::optional<QString>> parameters;
        QString tableName;
        QString column;                         // asked of the table; empty: nothing asked
        int batchRows = FetchedRows::BatchRows; // a power of two
    };
    struct Delivery {
        std::vector<RowBatch> batches; // each with the select's columns
        bool finished = false;         // every row has arrived, or error
        std::exception_ptr error;      // the reason it ended early
        QStringList keyFields;         // when finished without error
        bool tableHasColumn = false;
    };

    // The connection has the settings of `owner`, whose session it takes
    // over when owner has one idle (no connect then, see
    // Connection::handSessionTo). Once every row has arrived the session is
    // given back to owner when the select goes, unless owner has made one of
    // its own meanwhile. The select must not outlive owner, which only the
    // thread that made the select uses.
    BatchedSelect(Connection& owner, Request request, std::function<void()> arrived);
    // Cancels.
    ~BatchedSelect();
    BatchedSelect(const BatchedSelect&) = delete;
    BatchedSelect& operator=(const BatchedSelect&) = delete;

    // Everything arrived since the last call.
    Delivery take();
    // Nothing arrives afterwards. The thread, if it still runs, drops its
    // connection, asking the server to cancel the statement, and ends by
    // itself soon after; this returns at once.
    void cancel();

  private:
    // What the thread and the select share.
    struct Shared {
        Shared(const Connection& settingsOf, Request request, std::function<void()> arrived);
        Connection connection;
        const Request request;
        const std::function<void()> arrived;
        std::mutex mutex;
        Delivery pending;       // guarded
        bool cancelled = false; // guarded
        // Every row read and the transaction ended: the thread no longer
        // uses the connection.
        bool done = false; // guarded
    };
    static void run(const std::shared_ptr<Shared>& shared);
    // Adds to what there is to take and tells so, unless cancelled.
    static void deliver(Shared& shared, const std::function<void(Delivery&)>& add);
    static bool cancelled(Shared& shared);

    Connection& owner_;
    std::shared_ptr<Shared> shared_;
};

} // namespace wtarvel
