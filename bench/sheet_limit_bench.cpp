// The article export at the size of a sheet, as an operator's scheduled
// export runs it: `wtarvel-cli export-articles` of a company whose list has
// one row more than a sheet holds beside its header (1,048,576 articles),
// then of one whose list fills the sheet exactly (1,048,575).
//   too large: refused with the numbers, exit status 1, an older workbook of
//              that name untouched and no file left beside it; timed from
//              the start of the program to its end (sign-in, Cauta, the
//              refusal);
//   full:      written whole: the independent reader (Python's zipfile)
//              finds the header and every article in the sheet's rows,
//              the last one at row 1,048,576; timed the same way.
// Too slow for the test suite (a million articles made by the server, two
// exports of a million rows); exits 1 when either run does not hold.
//
// Usage: scripts/bench wtarvel_bench_sheet_limit

#include "data/TdmCon.h"
#include "export/sheet/SheetLimits.h"
#include "tests/support/GeneratedArticles.h"
#include "tests/support/PgQuery.h"
#include "tests/support/SignInTestDatabases.h"
#include "tests/support/SqlFixtures.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

namespace fs = std::filesystem;

const std::string Company = "wt_bench_sheet_limit";

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

Run run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

int listedArticles() {
    return std::stoi(
        *pgAdminQuery(Company, "select count(*) from articol where not discontinued")[0][0]);
}

// Leaves `count` listed articles: the last ones in the list's order go.
void keepListed(int count) {
    execAsRole(Company, "delete from articol where articol in (select articol from articol "
                        "where not discontinued order by articol desc limit " +
                            std::to_string(listedArticles() - count) + ")");
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What Python's zipfile finds in the sheet: its dimension, the number of
// rows and the last row's number, read as a stream.
const char* const SheetRows = R"py(
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, z.open("xl/worksheets/sheet1.xml") as sheet:
    rows, last, tail, dimension = 0, None, b"", None
    while True:
        chunk = sheet.read(1 << 20)
        if not chunk:
            break
        text = tail + chunk
        if dimension is None:
            found = re.search(rb'<dimension ref="([^"]*)"', text)
            dimension = found and found.group(1).decode()
        rows += len(re.findall(rb"<row ", text)) - len(re.findall(rb"<row ", tail))
        for found in re.finditer(rb'<row r="(\d+)"', text):
            last = int(found.group(1))
        tail = text[-64:]
print(f"dimension={dimension} rows={rows} last={last}")
)py";

} // namespace

int main() {
    if (!pgTestServer()) {
        std::fprintf(stderr, "usage: scripts/bench wtarvel_bench_sheet_limit\n");
        return 2;
    }
    const int tooMany = SheetMaxRows; // beside the header, one more than fits
    std::printf("making %d articles ...\n", tooMany);
    std::fflush(stdout);
    createSignInTestDatabases(TdmCon::registryDatabase().toStdString(), Company + "_sha", Company);
    // One in twenty-five generated articles is discontinued: some more are
    // made, then the list is cut to size.
    execAsRole(
        Company,
        (companyArticolTableSql() + generatedArticlesSql(tooMany + tooMany / 20)).toStdString());
    keepListed(tooMany);
    pgAdminExec(Company, "VACUUM ANALYZE articol");

    const fs::path folder =
        fs::temp_directory_path() / ("wtarvel-sheet-limit-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path config = folder / "wtarvel.ini";
    const fs::path out = folder / "Articole.xlsx";
    std::ofstream(config) << settingsIni(pgTestServer()->port);
    const std::string earlier = "the workbook of an earlier export";
    std::ofstream(out, std::ios::binary) << earlier;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder.string()));
    const auto exportArticles = [&] {
        return run(QStringLiteral(WTARVEL_CLI),
                   {"--config", QString::fromStdString(config.string()), "export-articles",
                    "--company", QString::fromStdString(sample::plainCompany), "--user",
                    QString::fromStdString(sample::plainUser), "--login-file",
                    QString::fromStdString((folder / "login.json").string()),
                    QString::fromStdString(out.string())},
                   QByteArray::fromStdString(sample::plainPassword), environment);
    };
    bool holds = true;
    const auto check = [&](bool condition, const char* what) {
        if (!condition) {
            std::printf("  FAILS: %s\n", what);
            holds = false;
        }
    };

    const Run refused = exportArticles();
    const std::string refusal = "Too many rows for one sheet: the list has " +
                                std::to_string(tooMany) + " rows; a sheet holds at most " +
                                std::to_string(SheetMaxRows) +
                                " (with its header). Filter the list to " +
                                std::to_string(SheetMaxRows - 1) + " rows or fewer.\n";
    std::printf("%d listed articles: exit status %d after %.2f s: %s", tooMany, refused.exitCode,
                refused.seconds, refused.err.c_str());
    check(refused.exitCode == 1 && refused.out.empty(), "exit status 1, nothing printed");
    check(refused.err == refusal, "the refusal with the numbers");
    check(readAll(out) == earlier, "the earlier workbook untouched");
    check(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 3,
          "no file left beside it");

    keepListed(tooMany - 1);
    const Run written = exportArticles();
    std::printf("%d listed articles: exit status %d after %.2f s, %.1f MiB written\n", tooMany - 1,
                written.exitCode, written.seconds,
                written.exitCode == 0 ? fs::file_size(out) / 1048576.0 : 0.0);
    check(written.exitCode == 0 && written.out == out.string() + "\n" && written.err.empty(),
          "exit status 0, the name printed");
    const Run read = run(QStringLiteral(WTARVEL_PYTHON),
                         {"-c", SheetRows, QString::fromStdString(out.string())});
    std::printf("  the reader: %s", read.out.c_str());
    // A used area of every row is written as its columns.
    check(read.out == "dimension=A:E rows=" + std::to_string(SheetMaxRows) +
                          " last=" + std::to_string(SheetMaxRows) + "\n",
          "every row in the sheet");

    fs::remove_all(folder);
    std::printf(holds ? "holds\n" : "does not hold\n");
    return holds ? 0 : 1;
}
