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
// and "--name VALUE" options. `options` may be given once, `repeatable`
// ones any number of times. Unknown options, and an option of `options`
// given twice, are usage errors.
class CliArgs {
  public:
    CliArgs(const QStringList& args, const QStringList& options,
            const QStringList& repeatable = {});

    const QStringList& positional() const { return positional_; }
    QString positional(qsizetype index) const { return positional_.value(index); }
    void requirePositionalCount(qsizetype count) const;
    bool has(const QString& option) const { return options_.contains(option); }
    // The value of an option given once.
    QString option(const QString& option, const QString& fallback = {}) const;
    // Every value of a repeatable option, in the order given.
    QStringList values(const QString& option) const;

  private:
    QStringList positional_;
    std::map<QString, QStringList> options_;
};

// Takes "--config FILE" out of a whole command line wherever it stands:
// before the subcommand or among its arguments (never where it is the value
// of another option). Returns FILE, the one given last; empty when absent.
// "--config" without a value is taken out too and raises a UsageError.
QString takeConfigOption(QStringList& args);

// Whether "--help" stands among the options of a command line (never where
// it is the value of another option).
bool asksForHelp(const QStringList& args);

struct CliContext {
    QString configFile; // --config FILE; empty: the user's file over the machine's
};

// One line of a subcommand's help: an argument or option as written, and
// what it is.
struct CliHelpLine {
    QString term;
    QString text;
};

// A subcommand: prints results on stdout, throws on a reported error (exit 1)
// or UsageError (exit 2), returns the exit code otherwise. `usage` is the
// command line without the program's name; `summary` says in one line what
// it does; `arguments` are its arguments and options, one line each, for
// "COMMAND --help".
struct CliCommand {
    QString name;
    QString usage;
    QString summary;
    std::vector<CliHelpLine> arguments;
    std::function<int(const QStringList& args, const CliContext& context)> run;
};

std::vector<CliCommand>& cliCommands();

// Writes one line of a result to stdout, in UTF-8. A write that fails
// raises "Cannot write to standard output: REASON".
void printLine(const QString& line);
// Writes what stdout still holds; raises as printLine does. A result is
// written only once this has succeeded.
void flushStandardOutput();

// The help texts, each line ending in '\n'. The program's: its usage and
// every subcommand with its summary; a subcommand's: its usage, its
// summary and its arguments.
QString programHelp();
QString commandHelp(const CliCommand& command);

// Each subcommand's source file registers itself with one of these.
struct CliCommandRegistration {
    explicit CliCommandRegistration(CliCommand command);
};

} // namespace wtarvel::cli
