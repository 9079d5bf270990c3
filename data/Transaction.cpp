#include "data/Transaction.h"

#include "data/DataError.h"

#include <cstring>

namespace wtarvel {

Transaction::Transaction(Connection& connection) : connection_(connection), hold_(connection) {
    connection_.begin();
    session_ = connection_.session_;
    active_ = true;
}

Transaction::~Transaction() {
    if (!active_ || !inItsSession())
        return; // the server ended it with the session
    if (connection_.dropPendingBegin())
        return; // nothing was sent
    try {
        connection_.execute(QStringLiteral("ROLLBACK"), {});
    } catch (...) {
        // Never leave a half-ended transaction on a connection that stays.
        connection_.close();
    }
}

bool Transaction::inItsSession() const {
    return connection_.isOpen() && connection_.session_ == session_;
}

void Transaction::requireActive() const {
    if (!active_)
        throw DataError(connection_.name() + QStringLiteral(": The transaction has already ended"));
    if (!inItsSession())
        throw DatabaseError(QStringLiteral("no connection to the server"), QString(), true);
}

PgResult Transaction::execute(const QString& sql,
                              const std::vector<std::optional<QString>>& parameters) {
    requireActive();
    return connection_.execute(sql, parameters);
}

void Transaction::commit() {
    requireActive();
    active_ = false; // whatever COMMIT answers, the transaction is over
    if (connection_.dropPendingBegin())
        return; // nothing was sent, nothing to commit
    const PgResult result = connection_.execute(QStringLiteral("COMMIT"), {});
    // The server answers COMMIT of an aborted transaction with ROLLBACK, not
    // with an error.
    if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0)
        throw DatabaseError(connection_.name() +
                                QStringLiteral(": The transaction was rolled back after a "
                                               "failed statement"),
                            QStringLiteral("25P02"));
}

} // namespace wtarvel
