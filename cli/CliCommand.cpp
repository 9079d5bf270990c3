#include "cli/CliCommand.h"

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
        } else if (arg.startsWith(QLatin1String("--")) && arg != QLatin1String("--")) {
            i += 2; // every option takes a value, which stays the option's
        } else {
            ++i;
        }
    }
    return file;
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
