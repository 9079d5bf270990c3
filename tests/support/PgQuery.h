#pragma once

#include "tests/support/PgTestServer.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wtarvel::test {

// Rows of a query, every value in the server's text form; nullopt: NULL.
using PgRows = std::vector<std::vector<std::optional<std::string>>>;

// Runs a query as the fixture admin on the TLS server, on a connection of its
// own: an independent look at what the code under test wrote. Throws on
// error.
inline PgRows pgAdminQuery(const std::string& dbname, const std::string& sql) {
    PgConnPtr conn = pgConnect(pgTestServer()->port, pgTestServer()->admin, dbname, "require");
    PGresult* result = PQexec(conn.get(), sql.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(error);
    }
    PgRows rows(static_cast<std::size_t>(PQntuples(result)));
    for (int row = 0; row < PQntuples(result); ++row)
        for (int column = 0; column < PQnfields(result); ++column)
            rows[static_cast<std::size_t>(row)].push_back(
                PQgetisnull(result, row, column)
                    ? std::nullopt
                    : std::optional<std::string>(
                          std::string(PQgetvalue(result, row, column),
                                      static_cast<std::size_t>(PQgetlength(result, row, column)))));
    PQclear(result);
    return rows;
}

} // namespace wtarvel::test
