#include "data/PgResult.h"

namespace wtarvel {

int PgResult::rowCount() const {
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const {
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString PgResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

Oid PgResult::columnType(int column) const {
    return PQftype(m_result.get(), column);
}

int PgResult::columnTypmod(int column) const {
    return PQfmod(m_result.get(), column);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    if (isNull(row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column),
                             PQgetlength(m_result.get(), row, column));
}

} // namespace wtarvel
