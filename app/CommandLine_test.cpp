// wTarvel's own options, run as the real program: --help and --version need
// no display at all.
#include "tests/support/CliProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <string>

using namespace wtarvel::test;

namespace {

const std::string help = "usage: wTarvel [--help | --version]\n"
                         "The article labels tool. Its settings are read from\n"
                         "  /srv/user/wtarvel/wtarvel.ini\n"
                         "over the machine's\n"
                         "  /srv/machine/wtarvel/wtarvel.ini\n"
                         "\n"
                         "options:\n"
                         "  --help     this help\n"
                         "  --version  the program's version\n";

// No window system at all: no display, no platform chosen.
void withoutDisplay(QProcess& process) {
    QProcessEnvironment environment = process.processEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
}

CliResult runWTarvel(const QStringList& arguments) {
    return runProgram(QStringLiteral(WTARVEL_PROGRAM), arguments, {},
                      {{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/srv/user")},
                       {QStringLiteral("WTARVEL_SYSTEM_CONFIG"), QStringLiteral("/srv/machine")}},
                      withoutDisplay);
}

} // namespace

TEST(CommandLine, HelpAndVersionWithoutADisplay) {
    const struct {
        QStringList arguments;
        std::string out;
    } cases[] = {
        {{"--version"}, "wTarvel " WTARVEL_VERSION "\n"},
        {{"--help"}, help},
        {{"--help", "--version"}, help},
        {{"--version", "--help"}, "wTarvel " WTARVEL_VERSION "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runWTarvel(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// Anything else on the command line is wrong usage, before any settings are
// read or any window is shown.
TEST(CommandLine, UnknownOption) {
    const CliResult result = runProgram(
        QStringLiteral(WTARVEL_PROGRAM), {"--bogus"}, {},
        {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
         {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/user")},
         {QStringLiteral("WTARVEL_SYSTEM_CONFIG"), QStringLiteral("/nonexistent/machine")}});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // After whatever the window system's start-up may have said.
    EXPECT_TRUE(result.err.ends_with(
        "wTarvel: unknown option --bogus\nusage: wTarvel [--help | --version]\n"))
        << result.err;
}
