#pragma once

#include <libpq-fe.h>
#include <memory>
#include <string>

namespace wtarvel::test {

// The throwaway servers that scripts/test starts, as its environment names
// them. Tests that need a server call requireServer() first.
struct PgTestServer {
    std::string host;
    std::string port;             // TLS on, scram for TCP
    std::string portNoTls;        // a second server without TLS
    std::string admin;            // superuser, for fixtures
    std::string role;             // "tez", the role the product signs in with
    std::string roleNoTls;        // a role the TLS server only accepts without TLS
    std::string sslRootCert;      // the authority that signs the TLS server's certificate
    std::string otherSslRootCert; // the authority that signs only the stand-in's certificate
    std::string standInCert;      // a certificate for 127.0.0.1 from that other authority
    std::string standInKey;       // and its key
    std::string socketDir;        // the TLS server's Unix-socket folder
    std::string passFile;
    std::string bouncerPort; // PgBouncer before the TLS server: transaction pooling,
                             // TLS and scram for its clients; empty without one
};

// Returns the servers, or nullptr when the environment names none.
const PgTestServer* pgTestServer();

struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;

// Connects with keyword/value parameters; throws std::runtime_error with
// libpq's message on failure.
PgConnPtr pgConnect(const std::string& port, const std::string& user, const std::string& dbname,
                    const std::string& sslmode);

// Runs SQL (several statements allowed) as the fixture admin on the TLS
// server; throws on error.
void pgAdminExec(const std::string& dbname, const std::string& sql);

// Creates a fresh database owned by the product role, dropping a leftover of
// the same name first.
void pgRecreateDatabase(const std::string& name);

} // namespace wtarvel::test

// Skips the test when no server is configured, and fails instead when
// scripts/test promised one (WTARVEL_TEST_REQUIRE_DB=1).
#define WTARVEL_REQUIRE_PG_SERVER()                                                                \
    do {                                                                                           \
        if (!::wtarvel::test::pgTestServer()) {                                                    \
            if (std::getenv("WTARVEL_TEST_REQUIRE_DB"))                                            \
                FAIL() << "WTARVEL_TEST_REQUIRE_DB is set but the server variables are missing";   \
            GTEST_SKIP() << "no test server: run scripts/test";                                    \
        }                                                                                          \
    } while (0)

// Skips the test when no PgBouncer is configured, and fails instead when
// scripts/test promised the servers (WTARVEL_TEST_REQUIRE_DB=1), which it
// starts PgBouncer with.
#define WTARVEL_REQUIRE_PG_BOUNCER()                                                               \
    do {                                                                                           \
        WTARVEL_REQUIRE_PG_SERVER();                                                               \
        if (::wtarvel::test::pgTestServer()->bouncerPort.empty()) {                                \
            if (std::getenv("WTARVEL_TEST_REQUIRE_DB"))                                            \
                FAIL() << "WTARVEL_TEST_REQUIRE_DB is set but WTARVEL_TEST_BOUNCER_PORT is not";   \
            GTEST_SKIP() << "no PgBouncer: run scripts/test";                                      \
        }                                                                                          \
    } while (0)
