// sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]
//
// Runs the login dialog's sign-in with the password read from standard input
// and prints the context strings it fills, one name=value line each, the
// password left out.
#include "cli/CliCommand.h"
#include "cli/CliSignIn.h"
#include "data/TdmCon.h"

#include <memory>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

int run(const QStringList& args, const CliContext& context) {
    const CliArgs parsed(args, signInOptions());
    parsed.requirePositionalCount(0);
    requireSignInOptions(parsed);
    const std::unique_ptr<TdmCon> dmCon = signInFromCommandLine(parsed, context);

    printLine(u"glNumeFirma="_s + dmCon->glNumeFirma);
    printLine(u"glUser="_s + dmCon->glUser);
    printLine(u"glDataBase="_s + dmCon->glDataBase);
    printLine(u"glUserRol="_s + dmCon->glUserRol);
    printLine(u"glEuPL="_s + dmCon->glEuPL);
    printLine(u"glJasIP="_s + dmCon->glJasIP);
    printLine(u"glJasProtocol="_s + dmCon->glJasProtocol);
    return 0;
}

const CliCommandRegistration registration{CliCommand{
    u"sign-in"_s, u"sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]"_s,
    u"signs in as the login dialog does, the password read from standard input, and prints "
    u"the context strings"_s,
    signInOptionHelp(), run}};

} // namespace

} // namespace wtarvel::cli
