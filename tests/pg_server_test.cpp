// The test servers themselves: TLS is really on where it should be and
// really refused where it must be.
#include "tests/support/PgTestServer.h"

#include <gtest/gtest.h>
#include <string>

using namespace wtarvel::test;

TEST(PgTestServer, TlsConnectionWithRequireSucceedsAndIsEncrypted) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    PgConnPtr conn = pgConnect(s.port, s.role, "postgres", "require");
    EXPECT_EQ(PQsslInUse(conn.get()), 1);
    EXPECT_STREQ(PQsslAttribute(conn.get(), "protocol"), "TLSv1.3");
}

TEST(PgTestServer, CertificateVerifiesAgainstItsRoot) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    const char* keys[] = {"host", "port", "user", "dbname", "sslmode", "sslrootcert", nullptr};
    const char* values[] = {s.host.c_str(), s.port.c_str(),        s.role.c_str(), "postgres",
                            "verify-full",  s.sslRootCert.c_str(), nullptr};
    PgConnPtr conn(PQconnectdbParams(keys, values, 0));
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(PQsslInUse(conn.get()), 1);
}

TEST(PgTestServer, RoleAllowedOnlyWithoutTlsIsRefusedOverTls) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    try {
        pgConnect(s.port, s.roleNoTls, "postgres", "require");
        FAIL() << "connected over TLS as a role the server only accepts without TLS";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("pg_hba.conf rejects connection"), std::string::npos)
            << e.what();
    }
    // The same role without TLS gets in, so the refusal above is about TLS.
    PgConnPtr plain = pgConnect(s.port, s.roleNoTls, "postgres", "disable");
    EXPECT_EQ(PQsslInUse(plain.get()), 0);
}

TEST(PgTestServer, ServerWithoutTlsRefusesRequire) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    try {
        pgConnect(s.portNoTls, s.role, "postgres", "require");
        FAIL() << "sslmode=require connected to a server without TLS";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("server does not support SSL"), std::string::npos)
            << e.what();
    }
    PgConnPtr plain = pgConnect(s.portNoTls, s.role, "postgres", "prefer");
    EXPECT_EQ(PQsslInUse(plain.get()), 0);
}

TEST(PgTestServer, WrongPasswordIsRefused) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    const char* keys[] = {"host",    "port",     "user",     "dbname",
                          "sslmode", "password", "passfile", nullptr};
    const char* values[] = {s.host.c_str(), s.port.c_str(), s.role.c_str(), "postgres",
                            "require",      "wrong",        "/dev/null",    nullptr};
    PgConnPtr conn(PQconnectdbParams(keys, values, 0));
    EXPECT_NE(PQstatus(conn.get()), CONNECTION_OK);
    EXPECT_NE(std::string(PQerrorMessage(conn.get())).find("password authentication failed"),
              std::string::npos);
}
