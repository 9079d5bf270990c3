#include "tests/support/PgTestServer.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace wtarvel::test {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

const PgTestServer* pgTestServer() {
    static const PgTestServer server{
        env("WTARVEL_TEST_PGHOST"),        env("WTARVEL_TEST_PGPORT"),
        env("WTARVEL_TEST_PGPORT_NOTLS"),  env("WTARVEL_TEST_PGADMIN"),
        env("WTARVEL_TEST_PGROLE"),        env("WTARVEL_TEST_PGROLE_NOTLS"),
        env("WTARVEL_TEST_PGSSLROOTCERT"), env("WTARVEL_TEST_PGOTHERROOTCERT"),
        env("WTARVEL_TEST_STANDIN_CERT"),  env("WTARVEL_TEST_STANDIN_KEY"),
        env("WTARVEL_TEST_PGSOCKETDIR"),   env("PGPASSFILE"),
        env("WTARVEL_TEST_BOUNCER_PORT")};
    if (server.host.empty() || server.port.empty() || server.admin.empty())
        return nullptr;
    return &server;
}

PgConnPtr pgConnect(const std::string& port, const std::string& user, const std::string& dbname,
                    const std::string& sslmode) {
    const PgTestServer* server = pgTestServer();
    if (!server)
        throw std::runtime_error("no test server configured");
    const char* keys[] = {"host", "port", "user", "dbname", "sslmode", "connect_timeout", nullptr};
    const char* values[] = {server->host.c_str(), port.c_str(), user.c_str(), dbname.c_str(),
                            sslmode.c_str(),      "15",         nullptr};
    PgConnPtr conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(conn ? PQerrorMessage(conn.get()) : "out of memory");
    return conn;
}

void pgAdminExec(const std::string& dbname, const std::string& sql) {
    PgConnPtr conn = pgConnect(pgTestServer()->port, pgTestServer()->admin, dbname, "require");
    PGresult* result = PQexec(conn.get(), sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string error = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(error);
}

void pgRecreateDatabase(const std::string& name) {
    PgConnPtr conn = pgConnect(pgTestServer()->port, pgTestServer()->admin, "postgres", "require");
    const std::string quoted = [&] {
        char* q = PQescapeIdentifier(conn.get(), name.c_str(), name.size());
        std::string s = q;
        PQfreemem(q);
        return s;
    }();
    const std::string role = pgTestServer()->role;
    for (const std::string& sql :
         {"DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)",
          "CREATE DATABASE " + quoted + " OWNER " + role + " ENCODING 'UTF8' TEMPLATE template0"}) {
        PGresult* result = PQexec(conn.get(), sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (!ok)
            throw std::runtime_error(error);
    }
}

} // namespace wtarvel::test
