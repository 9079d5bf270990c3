#pragma once

// Fixtures for the tests of the data layer and of what is built on it.

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Settings.h"
#include "data/TableDef.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/SqlFixtures.h"

#include <QString>
#include <QStringList>
#include <cctype>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace wtarvel::test {

// A database name of the running test's own: ctest runs every test case as a
// process of its own, several at once, so test cases never share a database.
inline std::string testDatabaseName(const std::string& prefix) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    if (name.size() > 63) { // the server's identifier limit
        char hash[9];
        std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(name)&0xFFFFFFFFu);
        name = name.substr(0, 54) + "_" + hash;
    }
    return name;
}

// Settings that reach the TLS test server as the product role, with the
// test password file.
inline Settings testServerSettings() {
    const PgTestServer& server = *pgTestServer();
    Settings settings;
    settings.registryHost = QString::fromStdString(server.host);
    settings.registryPort = std::stoi(server.port);
    settings.passFile = QString::fromStdString(server.passFile);
    return settings;
}

// Points a connection at a database of the TLS test server, as the product
// role with the test password file; TLS and disconnected modes stay as they
// are.
inline void pointAtTestDatabase(Connection& connection, const std::string& database) {
    const Settings settings = testServerSettings();
    connection.setUser(QString::fromStdString(pgTestServer()->role));
    connection.setServer(settings.registryHost);
    connection.setPort(settings.registryPort);
    connection.setDatabase(QString::fromStdString(database));
    connection.setPassFile(settings.passFile);
}

// The message of the DataError an action throws; a test failure when it
// throws none.
inline std::string dataErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DataError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return std::string();
}

// Runs SQL in a database as the product role, so that it owns what it
// creates.
inline void execAsRole(const std::string& database, const std::string& sql) {
    pgAdminExec(database, "SET ROLE " + pgTestServer()->role + ";\n" + sql);
}

// An INSERT for one row of a table: the given columns with their SQL
// literals, every other NOT NULL column with a plain value of its type.
inline std::string insertRowSql(const TableDef& table,
                                const std::map<std::string, std::string>& literals) {
    std::map<QString, QString> given;
    for (const auto& [name, literal] : literals)
        given[QString::fromStdString(name)] = QString::fromStdString(literal);
    return insertRowStatement(table, given).toStdString();
}

} // namespace wtarvel::test
