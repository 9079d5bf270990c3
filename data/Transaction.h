#pragma once

#include "data/Connection.h"
#include "data/PgResult.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace wtarvel {

// One transaction on a connection, owned by the scope that begins it. The
// connection stays connected from BEGIN to the end, also in disconnected mode
// (which connects afresh when needed, so a write after a lost connection
// works again). Unless committed, the transaction is rolled back when it goes,
// also while an exception passes. It must not outlive the connection.
class Transaction {
  public:
    // Begins the transaction, connecting when needed; throws DatabaseError
    // as Connection::execute does. BEGIN and the connection's statement and
    // lock time-outs go to the server with its first statement, in the same
    // round trip; a transaction that runs none sends nothing.
    explicit Transaction(Connection& connection);
    // Rolls back unless committed; never throws. A connection that is lost,
    // or that fails to roll back, is closed.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Runs a statement inside the transaction (see Connection::execute). Once
    // the connection was lost, throws DatabaseError "no connection to the
    // server" with connectionLost() instead of connecting again outside the
    // transaction; throws DataError "<connection>: The transaction has
    // already ended" after commit().
    PgResult execute(const QString& sql, const std::vector<std::optional<QString>>& parameters);
    // Ends the transaction with COMMIT. After a failed statement the server
    // rolls back instead: DatabaseError "<connection>: The transaction was
    // rolled back after a failed statement" (SQLSTATE 25P02). Either way the
    // transaction has ended.
    void commit();

  private:
    // Whether the transaction still runs in the session it began in.
    bool inItsSession() const;
    void requireActive() const;

    Connection& connection_;
    Connection::Hold hold_; // released last, after the rollback
    std::uint64_t session_ = 0;
    bool active_ = false;
};

} // namespace wtarvel
