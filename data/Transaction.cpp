#include "data/Transaction.h"

#include "data/DataError.h"

#include <cstring>

namespace wtarvel {

Transaction::Transaction(Connection& connection) : m_connection(connection), m_hold(connection) {
    m_connection.execute(QStringLiteral("BEGIN"), {});
    m_session = m_connection.m_session;
    m_active = true;
}

Transaction::~Transaction() {
    if (!m_active || !inItsSession())
        return; // the server ended it with the session
    try {
        m_connection.execute(QStringLiteral("ROLLBACK"), {});
    } catch (...) {
        // Never leave a half-ended transaction on a connection that stays.
        m_connection.close();
    }
}

bool Transaction::inItsSession() const {
    return m_connection.isOpen() && m_connection.m_session == m_session;
}

void Transaction::requireActive() const {
    if (!m_active)
        throw DataError(m_connection.name() +
                        QStringLiteral(": The transaction has already ended"));
    if (!inItsSession())
        throw DatabaseError(QStringLiteral("no connection to the server"), QString(), true);
}

PgResult Transaction::execute(const QString& sql,
                              const std::vector<std::optional<QString>>& parameters) {
    requireActive();
    return m_connection.execute(sql, parameters);
}

void Transaction::commit() {
    requireActive();
    m_active = false; // whatever COMMIT answers, the transaction is over
    const PgResult result = m_connection.execute(QStringLiteral("COMMIT"), {});
    // The server answers COMMIT of an aborted transaction with ROLLBACK, not
    // with an error.
    if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0)
        throw DatabaseError(m_connection.name() +
                                QStringLiteral(": The transaction was rolled back after a "
                                               "failed statement"),
                            QStringLiteral("25P02"));
}

} // namespace wtarvel
