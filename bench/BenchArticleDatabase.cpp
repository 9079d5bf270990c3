#include "bench/BenchArticleDatabase.h"

#include "data/Connection.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/GeneratedArticles.h"

#include <cstdio>
#include <cstdlib>

namespace wtarvel::bench {

using namespace wtarvel::test;

const std::string articleDatabase = "wt_bench_articles";

namespace {

std::string scalar(const std::string& sql) {
    PgConnPtr connection =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, articleDatabase, "require");
    PGresult* result = PQexec(connection.get(), sql.c_str());
    std::string value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                            ? PQgetvalue(result, 0, 0)
                            : "";
    PQclear(result);
    return value;
}

} // namespace

void prepareArticleDatabase(int records) {
    const std::string wanted = std::to_string(records);
    try {
        if (scalar("select count(*) from articol") == wanted)
            return;
    } catch (const std::exception&) {
        // no database yet
    }
    std::printf("generating %d articles ...\n", records);
    std::fflush(stdout);
    pgRecreateDatabase(articleDatabase);
    execAsRole(articleDatabase,
               (companyArticolTableSql() + generatedArticlesSql(records)).toStdString());
    pgAdminExec(articleDatabase, "VACUUM ANALYZE articol");
}

void setUpConTez(Connection& conTez) {
    pointAtTestDatabase(conTez, articleDatabase);
    conTez.setSslMode(SslMode::Prefer);
    conTez.setDisconnectedMode(true);
}

std::optional<ArticleBenchSize> prepareArticleBench(int argc, char** argv) {
    ArticleBenchSize size;
    if (argc > 1)
        size.records = std::atoi(argv[1]);
    if (argc > 2)
        size.runs = std::atoi(argv[2]);
    if (size.records < 1 || size.runs < 1 || !pgTestServer()) {
        std::fprintf(stderr, "usage: scripts/bench %s [records [runs]]\n", argv[0]);
        return std::nullopt;
    }
    prepareArticleDatabase(size.records);
    return size;
}

} // namespace wtarvel::bench
