// wtarvel-cli export-articles against the real registry database "tez_mob"
// (these tests hold the "tez_mob" resource lock) and company databases with
// article tables. Every workbook is read back by the independent reader.
#include "data/Connection.h"
#include "data/TdmCon.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "labels/ArticleExportGrid.h"
#include "labels/ArticleList.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PgQuery.h"
#include "tests/support/RecordingExportProvider.h"
#include "tests/support/SignInTestDatabases.h"
#include "tests/support/SqlFixtures.h"
#include "tests/support/StoppedServerProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Printed after the message when the arguments are wrong, together with exit code 2.
const std::string Usage =
    "usage: wtarvel-cli export-articles --company TEXT --user TEXT [--login-file FILE] "
    "[--app-name NAME] [--filter COLUMN=VALUE]... [--sort COLUMN[:desc]]... [--group COLUMN]... "
    "OUT\n";
// The text for a query without rows; a filter that hides all rows does not lead to it.
const std::string NoRecords = "Nu aveti inregistrari, apasati butonul \"Cauta\"\n";

// An article; empty texts stand for NULL.
struct Article {
    const char* articol;
    const char* categorie;
    const char* um;
    const char* codBare;
    const char* grupa;
    // A discontinued article is in the table, but the expected rows never list it, whatever the
    // filter.
    bool discontinued = false;
};

std::string articleSql(const Article& a) {
    // An empty text becomes NULL, so the fixture cannot hold an empty string. A "" in an expected
    // row therefore comes from the export and not from the database.
    const auto literal = [](const char* text) {
        return text && *text ? sqlText(text) : std::string("NULL");
    };
    return insertRowSql(articolTable(), {{"articol", literal(a.articol)},
                                         {"categorie", literal(a.categorie)},
                                         {"um", literal(a.um)},
                                         {"cod_bare", literal(a.codBare)},
                                         {"grupa_articol", literal(a.grupa)},
                                         {"discontinued", a.discontinued ? "true" : "false"}});
}

// The plain company's articles; the query lists them by articol.
const Article Articles[] = {
    {"Surub M4", "Surub\nzincat", "buc", "5941234567890", "Feronerie"},
    {"Piulita", "", "buc", "", "Feronerie"},
    {"Vopsea alba", "Vopsea lavabila", "l", "5940000000017", "Vopsele"},
    {"Diluant", "Diluant nitro", "l", "", "Vopsele"},
    {"Cui", "Cui de tabla", "kg", "0012", ""},
    {"Scos din uz", "x", "buc", "", "Feronerie", true},
};

// A workbook as the independent reader sees it.
struct ReadBack {
    std::string sheet;                // the "sheet ..." line
    std::vector<std::string> rows;    // each row's values, "|" between cells
    std::vector<std::string> looks;   // each row's cell fills by name
    std::vector<std::string> cols;    // the "cols ..." lines
    std::vector<std::string> heights; // the "row ..." lines
    std::string merged;               // the "merged: ..." line, if any
};

// A cell's fill by name; "-" for a cell that a merge covers, which the
// reader shows without a look of its own.
std::string fillName(const std::string& line) {
    // Tested before the solid fills: a covered cell has neither a pattern nor colours, and would
    // otherwise end up as "?".
    if (line.find(" fill=none,00000000,00000000 ") != std::string::npos)
        return "-";
    // The reader prints colours as ARGB, with FF for opaque in front. The header, even, odd and
    // default colours are the ones TwoArticlesCallByCall checks at the provider.
    static const std::map<std::string, std::string> Names = {
        {"FF316AC5", "header"}, {"FFD9EAF7", "even"},   {"FFEAF3FB", "odd"},
        {"FFF1EFE2", "group"},  {"FFF0F0F0", "button"}, {"FFFFFBF0", "default"}};
    const std::size_t fill = line.find(" fill=solid,");
    // A fill that is neither solid nor the empty one gives a name that no expected row contains,
    // so the comparison fails.
    if (fill == std::string::npos)
        return "?";
    // The searched text " fill=solid," is 12 characters long, and the 8 digits after it are the
    // foreground colour.
    const auto name = Names.find(line.substr(fill + 12, 8));
    // An unknown colour is returned as its digits, so that a failed comparison shows which colour
    // was written.
    return name == Names.end() ? line.substr(fill + 12, 8) : name->second;
}

// The value as the reader printed it (JSON): texts without their quotes,
// a blank cell as "<null>".
std::string valueOf(const std::string& line) {
    // Skips the 7 characters of " value=".
    const std::size_t start = line.find(" value=") + 7;
    // The value runs up to the font, not to the next space, because texts such as "Cui de tabla"
    // contain spaces.
    const std::size_t end = line.find(" font=", start);
    const std::string json = line.substr(start, end - start);
    // Keeps a blank cell apart from a cell with an empty text, which comes out as "".
    if (json == "null")
        return "<null>";
    // Only the quotes go; JSON escapes stay as printed. A line break in a cell is thus still a
    // backslash and an n, which is why the expected rows say "Surub\\nzincat".
    return json.size() >= 2 && json.front() == '"' ? json.substr(1, json.size() - 2) : json;
}

// Runs the reader on the workbook and sorts its output lines into the fields by their first word.
// A line with another first word is skipped. A failed check is recorded with the reader's output,
// and what was printed is still parsed.
ReadBack readBack(const std::filesystem::path& path) {
    const CheckResult check = runXlsxCheck(path);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    ReadBack book;
    std::size_t start = 0;
    while (start < check.output.size()) {
        std::size_t end = check.output.find('\n', start);
        // The last line may come without a line break; it then ends with the output.
        if (end == std::string::npos)
            end = check.output.size();
        const std::string line = check.output.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("sheet ")) {
            book.sheet = line;
        } else if (line.starts_with("cols ")) {
            book.cols.push_back(line);
        } else if (line.starts_with("row ")) {
            book.heights.push_back(line);
        } else if (line.starts_with("merged: ")) {
            book.merged = line;
        } else if (line.starts_with("cell ")) {
            // "cell B12 ...": cells come row by row, left to right.
            const std::string ref = line.substr(5, line.find(' ', 5) - 5);
            // Splits the reference into column letters and row number: "B12" has its first digit
            // at 1, which gives "B" and 12.
            const std::size_t digits = ref.find_first_of("0123456789");
            const auto row = static_cast<std::size_t>(std::stoi(ref.substr(digits)));
            // Grows to the row at hand; a row that has no cell lines before a later one stays as
            // an empty string and keeps the numbering right.
            if (book.rows.size() < row) {
                book.rows.resize(row);
                book.looks.resize(row);
            }
            // The separator goes by the column and not by whether the row's text is still empty,
            // because the cell in A can hold an empty text, as the indent cells of grouped rows
            // do.
            const bool first = ref.substr(0, digits) == "A";
            // Sheet rows count from 1, the vector from 0.
            book.rows[row - 1] += (first ? "" : "|") + valueOf(line);
            book.looks[row - 1] += (first ? "" : " ") + fillName(line);
        }
    }
    return book;
}

// Gives each test fresh company databases on the test server and a temporary folder with the
// settings, the login file and the workbooks. The tests run the real program through
// exportArticles or runCli and look at its exit code, its two outputs and the files left in the
// folder.
class ExportArticlesCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first because all that follows needs the server.
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(home.isValid());
        databases = createSignInTestDatabases(TdmCon::registryDatabase().toStdString(),
                                              testDatabaseName("wt_cli_export_sha"),
                                              testDatabaseName("wt_cli_export_plain"));
        // The table and its rows go to the server as one text, so the CREATE needs its own
        // semicolon before the inserts.
        std::string articles = companyArticolTableSql().toStdString() + ";\n";
        for (const Article& article : Articles)
            articles += articleSql(article);
        execAsRole(databases.plainCompany, articles);
        // The digest company has the table but no articles.
        execAsRole(databases.shaCompany, companyArticolTableSql().toStdString());
        config = home.filePath(QStringLiteral("test.ini"));
        // The settings carry the port of the running test server, which is known only now.
        writeFile(config, settingsIni(pgTestServer()->port));
        // Only the path is set here; the file appears when a run of the program writes it.
        // WrongUsage relies on that.
        loginFile = home.filePath(QStringLiteral("login.json"));
    }

    std::map<QString, QString> environment() const {
        // Points the configuration folder at the test's own, so that the settings of whoever runs
        // the tests stay out of it.
        return {{QStringLiteral("XDG_CONFIG_HOME"), home.path()}};
    }

    std::filesystem::path file(const QString& name) const {
        return std::filesystem::path(home.filePath(name).toStdString());
    }

    // Signs in to the plain company and exports to OUT (in the test's
    // folder) with the view options given.
    CliResult exportArticles(const QStringList& options, const QString& out,
                             const std::string& password = sample::plainPassword,
                             const std::string& company = sample::plainCompany,
                             const std::string& user = sample::plainUser) {
        // The options go between the sign-in options and OUT, so OUT stays the last argument. The
        // password goes to standard input with a line break, as if typed.
        return runCli(QStringList{"--config", config, "export-articles", "--company", q(company),
                                  "--user", q(user), "--login-file", loginFile} +
                          options + QStringList{home.filePath(out)},
                      QByteArray::fromStdString(password + "\n"), environment());
    }

    // No file in the folder but the settings and the remembered login.
    void expectNoWorkbook() const {
        // The list is sorted by name and must match exactly, so the login file has to be there as
        // well: this is for use after a run that has written it. A partly written workbook under
        // another visible name would fail it too.
        const QStringList files = QDir(home.path()).entryList(QDir::Files);
        EXPECT_EQ(files, (QStringList{"login.json", "test.ini"})) << files.join(u' ').toStdString();
    }

    // Removes itself with its files when the test ends, passed or failed.
    QTemporaryDir home;
    SignInTestDatabases databases;
    QString config;
    QString loginFile;
};

// The expected header row; the discontinued column is in the table but not in the grid.
const std::string Header = "articol|categorie|um|cod_bare|grupa_articol";
// One look per cell, five cells to a row.
const std::string HeaderLooks = "header header header header header";
const std::string Even = "even even even even even";
const std::string Odd = "odd odd odd odd odd";

// The filter row's conditions and the sort order: the rows shown, in the
// order shown, with the even and odd looks by their positions. The written
// name is the only line printed.
TEST_F(ExportArticlesCommandTest, FilterAndSort) {
    // Each case starts from the same five articles. "Scos din uz" has um "buc" and still appears
    // nowhere. The filter um=BUC finds "buc" and "surub zincat" finds "Surub\nzincat", so case
    // does not count.
    const struct {
        const char* what;
        QStringList options;
        // With grupa_articol and then articol descending, Cui comes first for its NULL group, then
        // Surub M4 before Piulita within Feronerie, then Vopsea alba before Diluant within
        // Vopsele.
        std::vector<std::string> rows; // after the header
    } cases[] = {
        {"no options: every article in the query's order",
         {},
         {"Cui|Cui de tabla|kg|0012|<null>", "Diluant|Diluant nitro|l|<null>|Vopsele",
          "Piulita||buc|<null>|Feronerie", "Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie",
          "Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele"}},
        {"a filter",
         {"--filter", "um=BUC"},
         {"Piulita||buc|<null>|Feronerie", "Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie"}},
        {"two filters, one a pattern",
         {"--filter", "grupa_articol=Vop%", "--filter", "cod_bare=594%"},
         {"Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele"}},
        {"an empty filter value is no condition",
         {"--filter", "articol=", "--filter", "um=l"},
         {"Diluant|Diluant nitro|l|<null>|Vopsele",
          "Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele"}},
        {"(Blanks): an empty label and missing barcodes",
         {"--filter", "categorie=(Blanks)", "--filter", "cod_bare=(Blanks)"},
         {"Piulita||buc|<null>|Feronerie"}},
        {"(NonBlanks)",
         {"--filter", "grupa_articol=(NonBlanks)", "--filter", "cod_bare=(NonBlanks)"},
         {"Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie",
          "Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele"}},
        {"a label as the grid shows it: a space for its line break",
         {"--filter", "categorie=surub zincat"},
         {"Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie"}},
        {"sorted descending",
         {"--sort", "articol:desc"},
         {"Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele",
          "Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie", "Piulita||buc|<null>|Feronerie",
          "Diluant|Diluant nitro|l|<null>|Vopsele", "Cui|Cui de tabla|kg|0012|<null>"}},
        {"two sort keys in the order given, NULL first",
         {"--sort", "grupa_articol", "--sort", "articol:desc"},
         {"Cui|Cui de tabla|kg|0012|<null>", "Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie",
          "Piulita||buc|<null>|Feronerie", "Vopsea alba|Vopsea lavabila|l|5940000000017|Vopsele",
          "Diluant|Diluant nitro|l|<null>|Vopsele"}},
        {"filtered and sorted",
         {"--sort", "cod_bare:desc", "--filter", "um=buc"},
         {"Surub M4|Surub\\nzincat|buc|5941234567890|Feronerie", "Piulita||buc|<null>|Feronerie"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a run that writes nothing could pass on the workbook of the case before.
        QFile::remove(home.filePath(QStringLiteral("Articole.xlsx")));
        const CliResult result = exportArticles(c.options, QStringLiteral("Articole.xlsx"));
        EXPECT_EQ(result.exitCode, 0);
        // The name printed is the full path as given in OUT, followed by one line break.
        EXPECT_EQ(result.out, file(QStringLiteral("Articole.xlsx")).string() + "\n");
        EXPECT_EQ(result.err, "");

        const ReadBack book = readBack(file(QStringLiteral("Articole.xlsx")));
        // The header takes row 1, so five articles end at E6.
        const std::string last = std::to_string(c.rows.size() + 1);
        EXPECT_EQ(book.sheet,
                  "sheet \"Articole\" state=visible dimensions=A1:E" + last + " gridlines=True");
        std::vector<std::string> rows = {Header};
        std::vector<std::string> looks = {HeaderLooks};
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            rows.push_back(c.rows[i]);
            // Goes by the place in the list shown, so the first row after the header is even
            // whichever article it is.
            looks.push_back(i % 2 == 0 ? Even : Odd);
        }
        EXPECT_EQ(book.rows, rows);
        EXPECT_EQ(book.looks, looks);
        // The widths agree with the designed pixels divided by 7 and cut down to 256ths: 387 / 7
        // is 55.2857, which becomes 14153 / 256 = 55.28515625. The last entry covers the rest of
        // the sheet's 16384 columns.
        EXPECT_EQ(book.cols, (std::vector<std::string>{
                                 "cols 1-1 width=55.28515625 custom=True hidden=False",
                                 "cols 2-2 width=46.42578125 custom=True hidden=False",
                                 "cols 3-3 width=5.140625 custom=True hidden=False",
                                 "cols 4-4 width=17.5703125 custom=True hidden=False",
                                 "cols 5-5 width=21.42578125 custom=True hidden=False",
                                 "cols 6-16384 width=12.140625 custom=True hidden=False"}));
        // One line for each article and one for the header, so no row is left at the sheet's
        // default height.
        EXPECT_EQ(book.heights.size(), c.rows.size() + 1);
        // 19 pixels at 96 per inch are 19 * 72 / 96 = 14.25 points.
        for (const std::string& height : book.heights)
            EXPECT_TRUE(height.ends_with(" height=14.25 custom=True")) << height;
        // The reader's line about merges is missing altogether when nothing is merged.
        EXPECT_EQ(book.merged, "");
    }
}

// A filter that hides every row: the header alone, five columns.
TEST_F(ExportArticlesCommandTest, FilterHidingEveryRowGivesTheHeader) {
    // The run succeeds because the command asks for records right after the query, before the
    // filter is set; only an empty query is an error.
    const CliResult result =
        exportArticles({"--filter", "articol=nimic", "--sort", "um"}, QStringLiteral("gol.xlsx"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, file(QStringLiteral("gol.xlsx")).string() + "\n");
    EXPECT_EQ(result.err, "");
    const ReadBack book = readBack(file(QStringLiteral("gol.xlsx")));
    // The last row is the header's, so the range is a single line of five cells.
    EXPECT_EQ(book.sheet, "sheet \"gol\" state=visible dimensions=A1:E1 gridlines=True");
    EXPECT_EQ(book.rows, std::vector<std::string>{Header});
    EXPECT_EQ(book.looks, std::vector<std::string>{HeaderLooks});
    // Five designed columns and one entry for the remaining columns.
    EXPECT_EQ(book.cols.size(), 6u);
    EXPECT_EQ(book.heights, std::vector<std::string>{"row 1 height=14.25 custom=True"});
}

// Grouping: an indent column per level comes first (empty cells in the
// group look, the header's left in the default look), the grouped columns
// leave the sheet (all but the last when every column is grouped, which
// keeps a cell for the rows), every group row is expanded and merged across the data
// columns with its "<caption> : <value>" text after a "-" cell in the
// button-face colour, groups ordered by value with NULL first. Even and odd
// looks go by the row's position in the view, group rows counted.
TEST_F(ExportArticlesCommandTest, Grouping) {
    // Sheet rows are the header, the group rows and the articles. By grupa_articol that makes 1 +
    // 3 + 5 = 9, and one indent column with the four columns left gives A1:E9. The second case
    // mixes the order of its options; only the order among options of the same kind matters.
    const struct {
        const char* what;
        QStringList options;
        std::string sheet;
        // In the first case the group row for NULL is at position 0, so Cui at 1 is odd. Feronerie
        // takes 2, Piulita 3 (odd) and Surub M4 4 (even). Vopsele takes 5, which leaves Diluant at
        // 6 even and Vopsea alba at 7 odd.
        std::vector<std::string> rows, looks;
        // The reader lists the ranges by column first, so D8:F8 stands before E5:F5. A group at
        // the fifth level has only column F left for its text, and a single cell is not merged;
        // rows 6 and 10 are therefore not listed.
        std::string merged;
    } cases[] = {
        {"by grupa_articol",
         {"--group", "grupa_articol", "--sort", "articol"},
         "dimensions=A1:E9",
         {"<null>|articol|categorie|um|cod_bare", "-|grupa_articol : |<null>|<null>|<null>",
          "|Cui|Cui de tabla|kg|0012", "-|grupa_articol : Feronerie|<null>|<null>|<null>",
          "|Piulita||buc|<null>", "|Surub M4|Surub\\nzincat|buc|5941234567890",
          "-|grupa_articol : Vopsele|<null>|<null>|<null>", "|Diluant|Diluant nitro|l|<null>",
          "|Vopsea alba|Vopsea lavabila|l|5940000000017"},
         {"default header header header header", "button group - - -", "group odd odd odd odd",
          "button group - - -", "group odd odd odd odd", "group even even even even",
          "button group - - -", "group even even even even", "group odd odd odd odd"},
         "merged: B2:E2 B4:E4 B7:E7"},
        {"by um then grupa_articol, filtered, sorted descending",
         {"--filter", "um=%", "--group", "um", "--sort", "articol:desc", "--group", "grupa_articol",
          "--filter", "grupa_articol=F%"},
         "dimensions=A1:E5",
         {"<null>|<null>|articol|categorie|cod_bare", "-|um : buc|<null>|<null>|<null>",
          "|-|grupa_articol : Feronerie|<null>|<null>", "||Surub M4|Surub\\nzincat|5941234567890",
          "||Piulita||<null>"},
         {"default default header header header", "button group - - -", "group button group - -",
          "group group even even even", "group group odd odd odd"},
         "merged: B2:E2 C3:E3"},
        {"by every column",
         {"--filter", "grupa_articol=Vopsele", "--group", "grupa_articol", "--group", "um",
          "--group", "cod_bare", "--group", "categorie", "--group", "articol"},
         "dimensions=A1:F11",
         {"<null>|<null>|<null>|<null>|<null>|articol",
          "-|grupa_articol : Vopsele|<null>|<null>|<null>|<null>", "|-|um : l|<null>|<null>|<null>",
          "||-|cod_bare : |<null>|<null>", "|||-|categorie : Diluant nitro|<null>",
          "||||-|articol : Diluant", "|||||Diluant", "||-|cod_bare : 5940000000017|<null>|<null>",
          "|||-|categorie : Vopsea lavabila|<null>", "||||-|articol : Vopsea alba",
          "|||||Vopsea alba"},
         {"default default default default default header", "button group - - - -",
          "group button group - - -", "group group button group - -",
          "group group group button group -", "group group group group button group",
          "group group group group group odd", "group group button group - -",
          "group group group button group -", "group group group group button group",
          "group group group group group odd"},
         "merged: B2:F2 C3:F3 D4:F4 D8:F8 E5:F5 E9:F9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so from the second case on an existing workbook is
        // replaced.
        const CliResult result = exportArticles(c.options, QStringLiteral("grupe.xlsx"));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, file(QStringLiteral("grupe.xlsx")).string() + "\n");
        EXPECT_EQ(result.err, "");
        const ReadBack book = readBack(file(QStringLiteral("grupe.xlsx")));
        EXPECT_EQ(book.sheet, "sheet \"grupe\" state=visible " + c.sheet + " gridlines=True");
        EXPECT_EQ(book.rows, c.rows);
        EXPECT_EQ(book.looks, c.looks);
        EXPECT_EQ(book.merged, c.merged);
    }
}

// OUT's extension is replaced by ".xlsx" (appended without one), and the
// sheet is named after the name written; --config may stand at the end.
TEST_F(ExportArticlesCommandTest, WrittenName) {
    const struct {
        QString out;
        QString written;
        std::string sheet;
    } cases[] = {
        {"Articole_15.04.2025.txt", "Articole_15.04.2025.xlsx", "Articole_15.04.2025"},
        {"Articole_15.04.2025", "Articole_15.04.xlsx", "Articole_15.04"},
        {"raport", "raport.xlsx", "raport"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const CliResult result =
            runCli({"export-articles", "--company", q(sample::plainCompany), "--user",
                    q(sample::plainUser), "--login-file", loginFile, home.filePath(c.out),
                    "--config", config},
                   QByteArray::fromStdString(sample::plainPassword), environment());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, file(c.written).string() + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(QFile::exists(home.filePath(c.out)));
        const ReadBack book = readBack(file(c.written));
        EXPECT_EQ(book.sheet,
                  "sheet \"" + c.sheet + "\" state=visible dimensions=A1:E6 gridlines=True");
        QFile::remove(home.filePath(c.written));
    }
}

// The names OUT may take: a name that starts with a dot keeps it, and a
// name of a folder (one ending in a separator, "." or "..") is refused as
// table-to-xlsx refuses it, with the system's reason, and nothing is
// written.
TEST_F(ExportArticlesCommandTest, NamesOfFoldersAreRefusedAndLeadingDotsKept) {
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("sub")));
    const QString table = home.filePath(QStringLiteral("table.txt"));
    writeFile(table, "articol\nSurub\n");
    const struct {
        const char* out;
        const char* written; // nullptr: refused
        const char* reason;
    } cases[] = {
        {".hidden", ".hidden.xlsx", nullptr},
        {"sub/.hidden.txt", "sub/.hidden.xlsx", nullptr},
        {".", nullptr, "Is a directory"},
        {"..", nullptr, "Is a directory"},
        // A folder's name without a separator is a name like any other.
        {"sub", "sub.xlsx", nullptr},
        {"sub/", nullptr, "Is a directory"},
        {"sub/.", nullptr, "Is a directory"},
        {"sub/..", nullptr, "Is a directory"},
        {"lipsa/", nullptr, "No such file or directory"},
        {"lipsa/..", nullptr, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Joined as given: a path made clean would lose the cases.
        const QString out = home.path() + u'/' + QString::fromUtf8(c.out);
        const CliResult result =
            runCli({"--config", config, "export-articles", "--company", q(sample::plainCompany),
                    "--user", q(sample::plainUser), "--login-file", loginFile, out},
                   QByteArray::fromStdString(sample::plainPassword), environment());
        if (c.written) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.out, file(QString::fromUtf8(c.written)).string() + "\n");
            EXPECT_EQ(readBack(file(QString::fromUtf8(c.written))).rows.size(), 6u);
            continue;
        }
        const std::string err =
            "Cannot create file \"" + out.toStdString() + "\". " + c.reason + ".\n";
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        const CliResult tableToXlsx = runCli({"table-to-xlsx", table, out});
        EXPECT_EQ(tableToXlsx.exitCode, 1);
        EXPECT_EQ(tableToXlsx.err, err);
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".hidden.xlsx", "login.json", "sub.xlsx", "table.txt", "test.ini"}));
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{".hidden.xlsx"});
}

#ifndef _WIN32
// The written name is the result: when it cannot be printed the export is
// no success, though the workbook is written.
TEST_F(ExportArticlesCommandTest, WrittenNameThatCannotBePrinted) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const CliResult result =
        runCli({"--config", config, "export-articles", "--company", q(sample::plainCompany),
                "--user", q(sample::plainUser), "--login-file", loginFile,
                home.filePath(QStringLiteral("Articole.xlsx"))},
               QByteArray::fromStdString(sample::plainPassword), environment(),
               outputTo(QStringLiteral("/dev/full")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Cannot write to standard output: No space left on device.\n");
    EXPECT_EQ(readBack(file(QStringLiteral("Articole.xlsx"))).rows.size(), 6u);
}
#endif

// Failures: the error box's text on stderr, exit 1, no workbook, and an
// existing OUT left as it was.
TEST_F(ExportArticlesCommandTest, FailuresWriteNothing) {
    // The content is no workbook, so even a rewrite with the same articles would be noticed.
    writeFile(home.filePath(QStringLiteral("kept.xlsx")), "previous content");
    // The first case gets through sign-in and fails after the query; the other three are turned
    // away by the sign-in.
    const struct {
        const char* what;
        std::string company, user, password;
        std::string err;
    } cases[] = {
        {"no rows in the query", sample::shaCompany, sample::shaUser, sample::shaPassword,
         NoRecords},
        {"wrong password", sample::plainCompany, sample::plainUser, "Secret",
         "User, Password eronate.\n"},
        {"unknown company", "Firma Necunoscuta", sample::plainUser, sample::plainPassword,
         "Companie inexistenta.\n"},
        {"application not granted", sample::plainCompany, sample::ungrantedUser,
         sample::ungrantedPassword,
         "Aplicatia wtarvel nu este disponibila pentru user-ul Vasile.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "nou.txt" would give a new nou.xlsx, while "kept.xlsx" would overwrite the file made
        // above.
        for (const char* out : {"nou.txt", "kept.xlsx"}) {
            // The filter is valid and would match articles of the plain company, so the error
            // comes from the case and not from the options.
            const CliResult result = exportArticles(
                {"--filter", "um=buc"}, QString::fromLatin1(out), c.password, c.company, c.user);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
    }
    QFile kept(home.filePath(QStringLiteral("kept.xlsx")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous content");
    // Removed before the last check, which allows no file beyond the settings and the login.
    QFile::remove(home.filePath(QStringLiteral("kept.xlsx")));
    expectNoWorkbook();
}

// Articles that another connection keeps locked: the export gives up after
// the settings' lock time-out with the message, and an export killed while it
// waits leaves no server process waiting behind it.
TEST_F(ExportArticlesCommandTest, ArticlesLockedByAnotherConnection) {
    // Replaces the settings made in SetUp by the same ones with a lock time-out of 3 seconds,
    // which applies to both exports below.
    writeFile(config, settingsIni(pgTestServer()->port) + "[company]\nlock_timeout_s=3\n");
    // Must stay open to the end of the test: closing it would end the transaction and release the
    // lock.
    PgConnPtr other =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, databases.plainCompany, "require");
    // LOCK TABLE without a mode takes the strongest lock, which makes even a plain SELECT wait. No
    // COMMIT follows, so the lock is held as long as the connection lives.
    PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol"));

    const auto start = std::chrono::steady_clock::now();
    const CliResult result = exportArticles({}, QStringLiteral("Articole.xlsx"));
    // Well above the 3 seconds, to leave room for start-up and sign-in, yet it tells giving up
    // from waiting on and on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Articolele sunt blocate de alt utilizator. Incercati din nou.\n");
    expectNoWorkbook();

    // The server processes of the company database waiting for a lock.
    const auto waiting = [&] {
        // Counts in this company's database only, so that tests running beside this one do not
        // disturb it. The connection holding the lock does not wait itself and is not counted. The
        // number comes back as text.
        return pgAdminQuery(databases.plainCompany,
                            "select count(*) from pg_stat_activity "
                            "where datname = current_database() and wait_event_type = 'Lock'")[0][0]
            .value();
    };
    // Asks every 50 ms until the count is reached or 30 seconds have passed, then returns a fresh
    // count. A time-out thus shows as a failed comparison with the number that was really there.
    const auto waitFor = [&](const std::string& count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waiting() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return waiting();
    };
    // Started directly because runCli hands back a finished run, and this one has to be killed in
    // the middle.
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so it starts from the current one and
    // changes a single variable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(WTARVEL_CLI),
                  {"--config", config, "export-articles", "--company", q(sample::plainCompany),
                   "--user", q(sample::plainUser), "--login-file", loginFile,
                   home.filePath(QStringLiteral("Articole.xlsx"))});
    ASSERT_TRUE(process.waitForStarted());
    // Written and closed as runCli's input would be; with the channel closed the program cannot
    // wait for more input.
    process.write(QByteArray::fromStdString(sample::plainPassword + "\n"));
    ASSERT_TRUE(process.waitForBytesWritten());
    process.closeWriteChannel();
    // Shows that the export has reached the locked table; killing it earlier would prove nothing
    // about the waiting server process.
    EXPECT_EQ(waitFor("1"), "1");
    // The program gets no chance to cancel its query or close its connection, so the server has to
    // notice by itself that the client is gone.
    process.kill();
    process.waitForFinished();
    // The other connection still holds the lock here, so the wait did not end by getting it.
    EXPECT_EQ(waitFor("0"), "0");
}

// A server process that stops while the export waits for it, the
// registry's during sign-in or the company's during Cauta: the export gives
// up after the settings' statement time-out and the grace with the message,
// and writes nothing; the workbook already there stays as it was.
TEST_F(ExportArticlesCommandTest, AStoppedServerIsGivenUp) {
    WTARVEL_REQUIRE_SERVER_SIGNALS();
    writeFile(config, settingsIni(pgTestServer()->port) + "[company]\nstatement_timeout_s=1\n");
    writeFile(home.filePath(QStringLiteral("kept.xlsx")), "previous content");
    const struct {
        const char* what;
        std::string database;
        const char* lock;
    } cases[] = {
        {"sign-in", databases.registry, "LOCK TABLE m_firma"},
        {"Cauta", databases.plainCompany, "LOCK TABLE articol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PgConnPtr other =
            pgConnect(pgTestServer()->port, pgTestServer()->admin, c.database, "require");
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + c.lock).c_str()));
        LockWaiterStopper stopper(c.database, other.get());
        const auto start = std::chrono::steady_clock::now();
        const CliResult result = exportArticles({}, QStringLiteral("kept.xlsx"));
        ASSERT_TRUE(stopper.stopped());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "The database server " + pgTestServer()->host + ":" +
                                  pgTestServer()->port +
                                  " did not answer within 4 seconds; the connection to it was "
                                  "closed.\n");
    }
    QFile kept(home.filePath(QStringLiteral("kept.xlsx")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous content");
    QFile::remove(home.filePath(QStringLiteral("kept.xlsx")));
    expectNoWorkbook();
}

// A folder that does not exist: the file cannot be created.
TEST_F(ExportArticlesCommandTest, FileThatCannotBeCreated) {
    // OUT ends in ".txt" but the message names ".xlsx": the extension is replaced before the file
    // is created.
    const CliResult result = exportArticles({}, QStringLiteral("lipsa/Articole.txt"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot create file \"" +
                              file(QStringLiteral("lipsa/Articole.xlsx")).string() +
                              "\". No such file or directory.\n");
}

// Wrong usage is found before anything runs: exit 2, no sign-in, no file.
TEST_F(ExportArticlesCommandTest, WrongUsage) {
    // Made-up sign-in values; they satisfy the required options, and the run stops before they are
    // used.
    const QStringList signIn = {"--company", "x", "--user", "y"};
    const struct {
        // What follows the command's name. Column names are matched with their case, so "Articol"
        // is unknown. The sort order is split at the first colon: "articol:" leaves an empty
        // direction and "articol:desc:desc" leaves "desc:desc", and neither is "desc".
        QStringList arguments;
        // The message without the command's name before it and the usage after it, which the loop
        // adds. A column counts as named twice within one kind of option, also when one of the
        // sort keys is descending.
        std::string message;
    } cases[] = {
        {signIn, "expected 1 argument(s), got 0"},
        {signIn + QStringList{"a.xlsx", "b.xlsx"}, "expected 1 argument(s), got 2"},
        {{"--user", "y", "a.xlsx"}, "option --company is required"},
        {{"--company", "x", "a.xlsx"}, "option --user is required"},
        {signIn + QStringList{""}, "OUT must not be empty"},
        {signIn + QStringList{"--password", "z", "a.xlsx"}, "unknown option --password"},
        {signIn + QStringList{"a.xlsx", "--filter"}, "option --filter needs a value"},
        {signIn + QStringList{"--filter", "articol", "a.xlsx"},
         "malformed --filter \"articol\": expected COLUMN=VALUE"},
        {signIn + QStringList{"--filter", "=Surub", "a.xlsx"},
         "unknown column \"\" in --filter; the columns are articol, categorie, um, cod_bare, "
         "grupa_articol"},
        {signIn + QStringList{"--filter", "Articol=Surub", "a.xlsx"},
         "unknown column \"Articol\" in --filter; the columns are articol, categorie, um, "
         "cod_bare, grupa_articol"},
        {signIn + QStringList{"--sort", "pret", "a.xlsx"},
         "unknown column \"pret\" in --sort; the columns are articol, categorie, um, cod_bare, "
         "grupa_articol"},
        {signIn + QStringList{"--sort", "articol:asc", "a.xlsx"},
         "malformed --sort \"articol:asc\": expected COLUMN or COLUMN:desc"},
        {signIn + QStringList{"--sort", "articol:", "a.xlsx"},
         "malformed --sort \"articol:\": expected COLUMN or COLUMN:desc"},
        {signIn + QStringList{"--sort", "articol:desc:desc", "a.xlsx"},
         "malformed --sort \"articol:desc:desc\": expected COLUMN or COLUMN:desc"},
        {signIn + QStringList{"--group", "grupa", "a.xlsx"},
         "unknown column \"grupa\" in --group; the columns are articol, categorie, um, cod_bare, "
         "grupa_articol"},
        {signIn + QStringList{"--filter", "um=buc", "--filter", "um=kg", "a.xlsx"},
         "--filter names column \"um\" twice"},
        {signIn + QStringList{"--sort", "um", "--sort", "um:desc", "a.xlsx"},
         "--sort names column \"um\" twice"},
        {signIn + QStringList{"--group", "um", "--group", "um", "a.xlsx"},
         "--group names column \"um\" twice"},
        {signIn + QStringList{"--user", "z", "a.xlsx"}, "option --user may be given only once"},
        {signIn + QStringList{"--app-name", "a", "--filter", "um=l", "--app-name", "b", "a.xlsx"},
         "option --app-name may be given only once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result =
            runCli(QStringList{"--config", config, "export-articles"} + c.arguments,
                   QByteArray::fromStdString(sample::plainPassword), environment());
        // 2 tells wrong usage apart from a failed run, which ends with 1.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "wtarvel-cli export-articles: " + c.message + "\n" + Usage);
    }
    // Checked once for all the cases: none of them got as far as remembering a login.
    EXPECT_FALSE(QFile::exists(loginFile));
}

// The headless article grid of export-articles over the list after Cauta,
// call by call for two articles: five columns of the designed widths
// (387, 325, 36, 123, 150), 19-pixel rows, the four looks, the values by
// editor (categorie, a memo, gives its text; a null one an empty text).
TEST_F(ExportArticlesCommandTest, TwoArticlesCallByCall) {
    // Connects to the company database itself, without the registry and the sign-in, so that only
    // the list and the grid are under test.
    Connection conTez(QStringLiteral("conTez"));
    pointAtTestDatabase(conTez, databases.plainCompany);
    conTez.setSslMode(SslMode::Prefer);
    conTez.setDisconnectedMode(true);
    ArticleList list(conTez);
    list.cauta();
    // Columns count from 0, so 2 is um. Piulita and Surub M4 are left.
    list.setFilter(2, QStringLiteral("buc"));

    DesignedExportGrid grid = designedArticleGrid(list);
    // Records the calls that would otherwise build a workbook, so no file is involved and the test
    // sees what the grid asks for.
    RecordingExportProvider provider;
    // The same steps as the command's export, but with the sheet's name given directly.
    exportGridTo(provider, u"Articole_15.04", grid);

    // Both articles show the difference between the editors: the NULL categorie of Piulita arrives
    // as an empty text, its NULL cod_bare as a null. The line break in the label of Surub M4 is
    // passed on unchanged. The two 19s are the heights in pixels.
    EXPECT_EQ(provider.calls(),
              flatGridCalls("Articole_15.04", {387, 325, 36, 123, 150}, 19, 19,
                            {{"text:articol", "text:categorie", "text:um", "text:cod_bare",
                              "text:grupa_articol"},
                             {"text:Piulita", "text:", "text:buc", "null", "text:Feronerie"},
                             {"text:Surub M4", "text:Surub\nzincat", "text:buc",
                              "text:5941234567890", "text:Feronerie"}}));

    // Checked with ASSERT because the lines below index into the list.
    ASSERT_EQ(provider.looks().size(), 4u);
    // The provider's colours have red in the lowest byte, the reverse of the usual notation:
    // #316AC5 has red 31, green 6A and blue C5 and is written 0xC56A31.
    EXPECT_EQ(provider.looks()[1].brushBkColor, 0xC56A31u);    // RGB #316AC5
    EXPECT_EQ(provider.looks()[2].brushBkColor, 0xF7EAD9u);    // RGB #D9EAF7
    EXPECT_EQ(provider.looks()[3].brushBkColor, 0xFBF3EAu);    // RGB #EAF3FB
    EXPECT_EQ(provider.defaultLook().brushBkColor, 0xF0FBFFu); // RGB #FFFBF0
}

} // namespace
