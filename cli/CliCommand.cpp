#include "cli/CliCommand.h"

namespace wtarvel::cli {

CliArgs::CliArgs(const QStringList& args, const QStringList& knownOptions) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            positional_ << arg;
            continue;
        }
        if (!knownOptions.contains(arg))
            throw UsageError("unknown option " + arg.toStdString());
        if (i + 1 >= args.size())
            throw UsageError("option " + arg.toStdString() + " needs a value");
        options_[arg] = args[++i];
    }
}

void CliArgs::requirePositionalCount(qsizetype count) const {
    if (positional_.size() != count)
        throw UsageError("expected " + std::to_string(count) + " argument(s), got " +
                         std::to_string(positional_.size()));
}

QString CliArgs::option(const QString& name, const QString& fallback) const {
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second;
}

std::vector<CliCommand>& cliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

CliCommandRegistration::CliCommandRegistration(CliCommand command) {
    cliCommands().push_back(std::move(command));
}

} // namespace wtarvel::cli
