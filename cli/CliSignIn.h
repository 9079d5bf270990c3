#pragma once

#include <QStringList>
#include <memory>
#include <vector>

namespace wtarvel {
class TdmCon;
}

namespace wtarvel::cli {

class CliArgs;
struct CliContext;
struct CliHelpLine;

// The options of the subcommands that sign in as the login dialog does:
// --company TEXT --user TEXT [--login-file FILE] [--app-name NAME].
QStringList signInOptions();
// Their help, one line each.
std::vector<CliHelpLine> signInOptionHelp();
// --company and --user must be given (a UsageError otherwise).
void requireSignInOptions(const CliArgs& parsed);

// The connection module with the settings: --config, else the user's file
// over the machine's.
std::unique_ptr<TdmCon> connectionModule(const CliContext& context);

// The login dialog's sign-in from the command line, on dmCon: the
// remembered-login file (--login-file, else the one in the roaming
// application-data folder; one that cannot be read is reported on stderr as
// the dialog reports it, and the sign-in goes on), the password read from
// standard input (all of it less one trailing line break; an empty or closed
// standard input is an error, "No password was given on standard input"),
// the application name (--app-name, default "wtarvel"). Fills the context
// strings; a refused sign-in raises its error.
void signInFromCommandLine(const CliArgs& parsed, TdmCon& dmCon);
// Both: returns connectionModule() signed in.
std::unique_ptr<TdmCon> signInFromCommandLine(const CliArgs& parsed, const CliContext& context);

} // namespace wtarvel::cli
