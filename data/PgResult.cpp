/*
 * Wraps the client library's result accessors and converts their text to QString. Only the two
 * counts accept an empty wrapper, so code that loops up to them never reaches the other calls
 * without a result.
 */
#include "data/PgResult.h"

namespace wtarvel {

int PgResult::rowCount() const {
    return result_ ? PQntuples(result_.get()) : 0;
}

int PgResult::columnCount() const {
    return result_ ? PQnfields(result_.get()) : 0;
}

QString PgResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(result_.get(), column));
}

Oid PgResult::columnType(int column) const {
    return PQftype(result_.get(), column);
}

// The client library gives -1 when the column has no modifier.
int PgResult::columnTypmod(int column) const {
    return PQfmod(result_.get(), column);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    if (isNull(row, column))
        return QString();
    // Passing the length spares a search for the terminating zero.
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column),
                             PQgetlength(result_.get(), row, column));
}

} // namespace wtarvel
