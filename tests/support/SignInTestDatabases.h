#pragma once

// A registry and two company databases to sign in against: one company that
// stores SHA-256 digests of its passwords, one that stores them plain.

#include "data/Settings.h"
#include "data/TableDefinitions.h"
#include "tests/support/DataTestSupport.h"

#include <QString>
#include <string>

namespace wtarvel::test {

// A text as an SQL string literal.
inline std::string sqlText(const std::string& text) {
    return sqlLiteral(QString::fromStdString(text)).toStdString();
}

// The hex SHA-256 of a text's UTF-8 bytes, as the server computes it.
inline std::string sqlSha256(const std::string& text) {
    return "encode(sha256(convert_to(" + sqlText(text) + ", 'UTF8')), 'hex')";
}

// What the sample databases hold.
namespace sample {

// Registry rows. The quoted company lives in the plain company's database.
inline const std::string shaCompany = "Firma Sha SRL";
inline const std::string plainCompany = "Firma Plain SRL";
inline const std::string quotedCompany = "Firma 'Unu'; \"Doi\" --";

// The digest company: one operator, its password with letters outside ASCII.
inline const std::string shaUser = "ana";
inline const std::string shaPassword = "Parolă ș1";
inline const std::string shaRole = "admin";
inline const std::string shaWorkPoint = "Sediu central";
inline const std::string shaJasIp = "10.0.0.7:8080";

// The plain company.
inline const std::string plainUser = "Ion";
inline const std::string plainPassword = "secret";
inline const std::string plainRole = "casier";
inline const std::string plainWorkPoint = "Magazin 2";
inline const std::string plainJasIp = "jas.example.org";
// An operator whose name and password are full of quotes and SQL.
inline const std::string quotedUser = "O'Brien \"Jr\"; --";
inline const std::string quotedPassword = "p'); drop table emitent; --";
inline const std::string quotedRole = "operator";
// Operators to whom the tool is not granted.
inline const std::string ungrantedUser = "Vasile";
inline const std::string ungrantedPassword = "v";
inline const std::string quoteEndingUser = "Ana\"";
inline const std::string quoteEndingPassword = "q";
// Applications of the plain company besides "wtarvel": granted to Ion but
// not listed as an application, and listed but not active.
inline const std::string unlistedApplication = "Alta";
inline const std::string inactiveApplication = "Inactiva";

} // namespace sample

struct SignInTestDatabases {
    std::string registry;
    std::string shaCompany;
    std::string plainCompany;
    std::string companyPort; // where the registry says the companies are; empty: the TLS server
};

// CREATE TABLE m_firma from the definitions, with the sample companies
// pointing at the given databases on the TLS test server (or at the port
// that the databases name, on the same host).
inline std::string registrySql(const SignInTestDatabases& databases) {
    const std::string port =
        databases.companyPort.empty() ? pgTestServer()->port : databases.companyPort;
    const std::string host = sqlText(pgTestServer()->host);
    return createTableSql(mFirmaTable()).toStdString() + ";\n" +
           insertRowSql(mFirmaTable(), {{"nume_firma", sqlText(sample::shaCompany)},
                                        {"ip", host},
                                        {"port", port},
                                        {"db_name", sqlText(databases.shaCompany)},
                                        {"activ", "true"},
                                        {"pw_hash_type", "'HashSHA2'"}}) +
           insertRowSql(mFirmaTable(), {{"nume_firma", sqlText(sample::plainCompany)},
                                        {"ip", host},
                                        {"port", port},
                                        {"db_name", sqlText(databases.plainCompany)},
                                        {"activ", "true"}}) +
           insertRowSql(mFirmaTable(), {{"nume_firma", sqlText(sample::quotedCompany)},
                                        {"ip", host},
                                        {"port", port},
                                        {"db_name", sqlText(databases.plainCompany)}});
}

inline std::string companyTablesSql() {
    std::string sql;
    for (const TableDef* table :
         {&emitentTable(), &aplicatieMobTable(), &aplicatieMobEmitentTable(), &euTable()})
        sql += createTableSql(*table).toStdString() + ";\n";
    return sql;
}

inline std::string operatorSql(const std::string& user, const std::string& passwordLiteral,
                               const std::string& workPoint) {
    return insertRowSql(emitentTable(), {{"emitent", sqlText(user)},
                                         {"operator_parola", passwordLiteral},
                                         {"eu_punct_lucru", sqlText(workPoint)}});
}

inline std::string applicationSql(const std::string& application, bool active) {
    return insertRowSql(aplicatieMobTable(), {{"aplicatie_mob", sqlText(application)},
                                              {"activ", active ? "true" : "false"}});
}

inline std::string grantSql(const std::string& user, const std::string& application,
                            const std::string& role) {
    return insertRowSql(aplicatieMobEmitentTable(), {{"aplicatie_mob", sqlText(application)},
                                                     {"emitent", sqlText(user)},
                                                     {"rol", sqlText(role)}});
}

// (Re)creates the three databases with their tables and sample rows; the
// product role owns everything. The registry points at the companies on
// companyPort when one is given (a proxy or a pooler before the TLS server).
inline SignInTestDatabases createSignInTestDatabases(const std::string& registry,
                                                     const std::string& shaCompany,
                                                     const std::string& plainCompany,
                                                     const std::string& companyPort = {}) {
    const SignInTestDatabases databases{registry, shaCompany, plainCompany, companyPort};
    for (const std::string& name : {registry, shaCompany, plainCompany})
        pgRecreateDatabase(name);
    execAsRole(registry, registrySql(databases));

    execAsRole(shaCompany, companyTablesSql() +
                               operatorSql(sample::shaUser, sqlSha256(sample::shaPassword),
                                           sample::shaWorkPoint) +
                               applicationSql("wTarvel", true) +
                               grantSql(sample::shaUser, "WTARVEL", "admin") +
                               insertRowSql(euTable(), {{"jas_ip", sqlText(sample::shaJasIp)}}));

    execAsRole(
        plainCompany,
        companyTablesSql() +
            operatorSql(sample::plainUser, sqlText(sample::plainPassword), sample::plainWorkPoint) +
            operatorSql(sample::quotedUser, sqlText(sample::quotedPassword), "Punct 'A'") +
            operatorSql(sample::ungrantedUser, sqlText(sample::ungrantedPassword), "Depozit") +
            operatorSql(sample::quoteEndingUser, sqlText(sample::quoteEndingPassword), "Depozit") +
            applicationSql("wtarvel", true) + applicationSql(sample::inactiveApplication, false) +
            grantSql(sample::plainUser, "wtarvel", sample::plainRole) +
            grantSql(sample::plainUser, sample::unlistedApplication, sample::plainRole) +
            grantSql(sample::plainUser, sample::inactiveApplication, sample::plainRole) +
            grantSql(sample::quotedUser, "WTarvel", sample::quotedRole) +
            insertRowSql(euTable(), {{"jas_ip", sqlText(sample::plainJasIp)}}));
    return databases;
}

// The product's settings file for the test server: the registry on the TLS
// server (or another port), the role's password from the test password file;
// both connections verify their server against the servers' authority.
inline std::string settingsIni(const std::string& registryPort) {
    const std::string verified =
        "sslmode=verify-full\nsslrootcert=" + pgTestServer()->sslRootCert + "\n";
    return "[registry]\nhost=" + pgTestServer()->host + "\nport=" + registryPort + "\n" + verified +
           "[company]\n" + verified + "[service]\npassfile=" + pgTestServer()->passFile + "\n";
}

} // namespace wtarvel::test
