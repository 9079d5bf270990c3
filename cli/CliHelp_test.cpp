// --help and --version: on stdout, exit 0, nothing on stderr.
#include "tests/support/CliProcess.h"

#include <gtest/gtest.h>
#include <string>

using namespace wtarvel::test;

namespace {

const std::string programHelp =
    "usage: wtarvel-cli [--config FILE] COMMAND ARGS...\n"
    "       wtarvel-cli COMMAND --help\n"
    "       wtarvel-cli --help | --version\n"
    "\n"
    "commands:\n"
    "  check-barcodes   prints the barcode problems of the listed articles, one line each, as "
    "the article window finds them\n"
    "  export-articles  \"Export Excel\" without the window: signs in as sign-in does, runs "
    "Cauta and writes the article grid to OUT\n"
    "  login-file       shows or sets the remembered-login file as the login dialog reads and "
    "writes it\n"
    "  sign-in          signs in as the login dialog does, the password read from standard "
    "input, and prints the context strings\n"
    "  table-to-xlsx    writes a table in COPY text format as the article grid's export writes "
    "the grid\n"
    "\n"
    "options:\n"
    "  --config FILE  the settings file, instead of the user's over the machine's\n"
    "  --help         this help, or a command's\n"
    "  --version      the program's version\n";

const std::string signInOptions =
    "  --company TEXT     the company, as typed in the login dialog\n"
    "  --user TEXT        the user name, as typed in the login dialog\n"
    "  --login-file FILE  the remembered-login file (default: TezVorsk.json in the roaming "
    "folder)\n"
    "  --app-name NAME    the application name the sign-in checks (default: wtarvel)\n";

const std::string exportArticlesHelp =
    "usage: wtarvel-cli export-articles --company TEXT --user TEXT [--login-file FILE] "
    "[--app-name NAME] [--filter COLUMN=VALUE]... [--sort COLUMN[:desc]]... [--group "
    "COLUMN]... OUT\n"
    "\"Export Excel\" without the window: signs in as sign-in does, runs Cauta and writes the "
    "article grid to OUT\n"
    "\n"
    "arguments:\n"
    "  --company TEXT         the company, as typed in the login dialog\n"
    "  --user TEXT            the user name, as typed in the login dialog\n"
    "  --login-file FILE      the remembered-login file (default: TezVorsk.json in the roaming "
    "folder)\n"
    "  --app-name NAME        the application name the sign-in checks (default: wtarvel)\n"
    "  --filter COLUMN=VALUE  a filter-row condition; % and _ are wildcards (repeatable)\n"
    "  --sort COLUMN[:desc]   sorts by the column, ascending unless :desc (repeatable, in "
    "order)\n"
    "  --group COLUMN         groups by the column, every group expanded (repeatable)\n"
    "  OUT                    the workbook written, its extension made .xlsx\n";

const std::string checkBarcodesHelp =
    "usage: wtarvel-cli check-barcodes --company TEXT --user TEXT [--login-file FILE] "
    "[--app-name NAME]\n"
    "prints the barcode problems of the listed articles, one line each, as the article window "
    "finds them\n"
    "\n"
    "arguments:\n" +
    signInOptions;

const std::string loginFileHelp =
    "usage: wtarvel-cli login-file show FILE | login-file set FILE [--company TEXT] "
    "[--username TEXT]\n"
    "shows or sets the remembered-login file as the login dialog reads and writes it\n"
    "\n"
    "arguments:\n"
    "  show FILE        prints the company and the user name remembered in FILE\n"
    "  set FILE         types the texts given into the boxes and saves FILE as Login does\n"
    "  --company TEXT   set: the text of the company box\n"
    "  --username TEXT  set: the text of the user box\n";

const std::string signInHelp =
    "usage: wtarvel-cli sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name "
    "NAME]\n"
    "signs in as the login dialog does, the password read from standard input, and prints the "
    "context strings\n"
    "\n"
    "arguments:\n" +
    signInOptions;

const std::string tableToXlsxHelp =
    "usage: wtarvel-cli table-to-xlsx IN OUT\n"
    "writes a table in COPY text format as the article grid's export writes the grid\n"
    "\n"
    "arguments:\n"
    "  IN   the table, its first line holding the column captions\n"
    "  OUT  the workbook written, under the name given\n";

} // namespace

TEST(CliHelp, PrintsOnStandardOutput) {
    const struct {
        QStringList arguments;
        std::string out;
    } cases[] = {
        {{"--help"}, programHelp},
        {{"--config", "x.ini", "--help"}, programHelp},
        {{"--help", "--config", "x.ini"}, programHelp},
        {{"--version"}, "wtarvel-cli " WTARVEL_VERSION "\n"},
        {{"--config", "x.ini", "--version"}, "wtarvel-cli " WTARVEL_VERSION "\n"},
        {{"check-barcodes", "--help"}, checkBarcodesHelp},
        {{"export-articles", "--help"}, exportArticlesHelp},
        {{"login-file", "--help"}, loginFileHelp},
        {{"login-file", "set", "f.json", "--company", "A", "--help"}, loginFileHelp},
        {{"sign-in", "--help"}, signInHelp},
        {{"sign-in", "--help", "--config", "x.ini"}, signInHelp},
        {{"--config", "x.ini", "sign-in", "--company", "A", "--help"}, signInHelp},
        {{"table-to-xlsx", "--help"}, tableToXlsxHelp},
        {{"table-to-xlsx", "in.txt", "--help", "out.xlsx"}, tableToXlsxHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// "--help" as the value of another option is that value, not a request for
// help; wrong usage stays wrong usage.
TEST(CliHelp, WrongUsageIsNotHelp) {
    const struct {
        QStringList arguments;
        std::string err;
    } cases[] = {
        {{"sign-in", "--company", "--help"},
         "wtarvel-cli sign-in: option --user is required\n"
         "usage: wtarvel-cli sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name "
         "NAME]\n"},
        {{"--versions"}, "wtarvel-cli: unknown command --versions\n"},
        {{"sign-in", "--version"},
         "wtarvel-cli sign-in: unknown option --version\n"
         "usage: wtarvel-cli sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name "
         "NAME]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    }
}
