#include "cli/CliCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace wtarvel::cli {

CliArgs::CliArgs(const QStringList& args, const QStringList& options,
                 const QStringList& repeatable) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            positional_ << arg;
            continue;
        }
        if (!options.contains(arg) && !repeatable.contains(arg))
            throw UsageError("unknown option " + arg.toStdString());
        if (i + 1 >= args.size())
            throw UsageError("option " + arg.toStdString() + " needs a value");
        if (options_.contains(arg) && !repeatable.contains(arg))
            throw UsageError("option " + arg.toStdString() + " may be given only once");
        options_[arg].append(args[++i]);
    }
}

void CliArgs::requirePositionalCount(qsizetype count) const {
    if (positional_.size() != count)
        throw UsageError("expected " + std::to_string(count) + " argument(s), got " +
                         std::to_string(positional_.size()));
}

QString CliArgs::option(const QString& name, const QString& fallback) const {
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second.last();
}

QStringList CliArgs::values(const QString& name) const {
    const auto it = options_.find(name);
    return it == options_.end() ? QStringList() : it->second;
}

namespace {

// The options that take no value.
bool isFlag(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("--version");
}

// Lines of two columns, the terms padded to one width.
QString table(const std::vector<CliHelpLine>& lines) {
    qsizetype width = 0;
    for (const CliHelpLine& line : lines)
        width = std::max(width, line.term.size());
    QString text;
    for (const CliHelpLine& line : lines)
        text += QStringLiteral("  ") + line.term.leftJustified(width + 2) + line.text + u'\n';
    return text;
}

} // namespace

QString takeConfigOption(QStringList& args) {
    const QString config = QStringLiteral("--config");
    QString file;
    qsizetype i = 0;
    while (i < args.size()) {
        const QString& arg = args[i];
        if (arg == config) {
            if (i + 1 >= args.size()) {
                args.remove(i);
                throw UsageError("option --config needs a value");
            }
            file = args[i + 1];
            args.remove(i, 2);
        } else if (isFlag(arg)) {
            ++i;
        } else if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--")) {
            i += 2; // every other option takes a value, which stays the option's
        } else {
            ++i;
        }
    }
    return file;
}

bool asksForHelp(const QStringList& args) {
    qsizetype i = 0;
    while (i < args.size()) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help"))
            return true;
        if (isFlag(arg))
            ++i;
        else if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--"))
            i += 2;
        else
            ++i;
    }
    return false;
}

QString programHelp() {
    std::vector<CliHelpLine> commands;
    for (const CliCommand& command : cliCommands())
        commands.push_back({command.name, command.summary});
    std::sort(commands.begin(), commands.end(),
              [](const CliHelpLine& a, const CliHelpLine& b) { return a.term < b.term; });
    return QStringLiteral("usage: wtarvel-cli [--config FILE] COMMAND ARGS...\n"
                          "       wtarvel-cli COMMAND --help\n"
                          "       wtarvel-cli --help | --version\n"
                          "\n"
                          "commands:\n") +
           table(commands) + QStringLiteral("\noptions:\n") +
           table({{QStringLiteral("--config FILE"),
                   QStringLiteral("the settings file, instead of the user's over the machine's")},
                  {QStringLiteral("--help"), QStringLiteral("this help, or a command's")},
                  {QStringLiteral("--version"), QStringLiteral("the program's version")}});
}

QString commandHelp(const CliCommand& command) {
    QString text =
        QStringLiteral("usage: wtarvel-cli ") + command.usage + u'\n' + command.summary + u'\n';
    if (!command.arguments.empty())
        text += QStringLiteral("\narguments:\n") + table(command.arguments);
    return text;
}

std::vector<CliCommand>& cliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

CliCommandRegistration::CliCommandRegistration(CliCommand command) {
    cliCommands().push_back(std::move(command));
}

namespace {

[[noreturn]] void failedStandardOutput(int error) {
    throw std::runtime_error("Cannot write to standard output: " +
                             std::generic_category().message(error));
}

} // namespace

void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size)
        failedStandardOutput(errno);
}

void flushStandardOutput() {
    if (std::fflush(stdout) != 0)
        failedStandardOutput(errno);
}

} // namespace wtarvel::cli
