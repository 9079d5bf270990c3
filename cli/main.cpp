// wtarvel-cli: the headless face of wTarvel. Results go to stdout; errors go
// to stderr as the error box would show them. Exit codes: 0 success,
// 1 reported error (a result that could not be written to stdout too),
// 2 wrong usage. "--config FILE" selects the settings file for every
// subcommand, wherever it stands on the command line. "--help" (alone or
// after a subcommand) and "--version" print on stdout and exit 0.
#include "app_core/ApplicationName.h"
#include "app_core/ErrorText.h"
#include "cli/CliCommand.h"
#include "platform/ExportSystemHooks.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::cli;

namespace {

void printUsage() {
    std::fputs("usage: wtarvel-cli [--config FILE] COMMAND ARGS...\n", stderr);
    std::vector<const CliCommand*> sorted;
    for (const CliCommand& command : cliCommands())
        sorted.push_back(&command);
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->name < b->name; });
    for (const CliCommand* command : sorted)
        std::fprintf(stderr, "  %s\n", command->usage.toUtf8().constData());
}

// Prints a text of whole lines on stdout: exit 0, or 1 when it cannot be
// written.
int printResult(const QString& text) {
    try {
        printLine(text.chopped(1));
        flushStandardOutput();
        return 0;
    } catch (...) {
        const QByteArray error = errorBoxText(std::current_exception()).toUtf8();
        std::fprintf(stderr, "%s\n", error.constData());
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    platform::reserveStandardStreams();
    platform::installExportSystemHooks();
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);

    // --config belongs to every subcommand and may stand anywhere.
    CliContext context;
    std::optional<UsageError> configError;
    try {
        context.configFile = takeConfigOption(args);
    } catch (const UsageError& e) {
        configError = e;
    }
    if (args.isEmpty()) {
        if (configError)
            std::fprintf(stderr, "wtarvel-cli: %s\n", configError->what());
        printUsage();
        return 2;
    }
    if (args.first() == QLatin1String("--help"))
        return printResult(programHelp());
    if (args.first() == QLatin1String("--version"))
        return printResult(QStringLiteral("wtarvel-cli ") + programVersion() + u'\n');
    const QString name = args.takeFirst();
    const auto& commands = cliCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const CliCommand& c) { return c.name == name; });
    if (command == commands.end()) {
        std::fprintf(stderr, "wtarvel-cli: unknown command %s\n", name.toUtf8().constData());
        printUsage();
        return 2;
    }
    if (asksForHelp(args))
        return printResult(commandHelp(*command));
    try {
        if (configError)
            throw *configError;
        const int exitCode = command->run(args, context);
        flushStandardOutput();
        return exitCode;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wtarvel-cli %s: %s\nusage: wtarvel-cli %s\n",
                     name.toUtf8().constData(), e.what(), command->usage.toUtf8().constData());
        return 2;
    } catch (...) {
        const QByteArray text = errorBoxText(std::current_exception()).toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
        return 1;
    }
}
