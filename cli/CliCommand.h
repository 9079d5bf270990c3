#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace wtarvel::cli {

// Wrong usage of the command line: exit code 2 with the usage text.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The arguments after the subcommand name, split into positional arguments
// and "--name VALUE" options. Unknown options are usage errors.
class CliArgs {
  public:
    CliArgs(const QStringList& args, const QStringList& knownOptions);

    const QStringList& positional() const { return positional_; }
    QString positional(qsizetype index) const { return positional_.value(index); }
    void requirePositionalCount(qsizetype count) const;
    bool has(const QString& option) const { return options_.contains(option); }
    QString option(const QString& option, const QString& fallback = {}) const;

  private:
    QStringList positional_;
    std::map<QString, QString> options_;
};

struct CliContext {
    QString configFile; // --config FILE, empty for the default place
};

// A subcommand: prints results on stdout, throws on a reported error (exit 1)
// or UsageError (exit 2), returns the exit code otherwise.
struct CliCommand {
    QString name;
    QString usage;
    std::function<int(const QStringList& args, const CliContext& context)> run;
};

std::vector<CliCommand>& cliCommands();

// Each subcommand's source file registers itself with one of these.
struct CliCommandRegistration {
    explicit CliCommandRegistration(CliCommand command);
};

} // namespace wtarvel::cli
