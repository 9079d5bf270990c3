// sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]
//
// Runs the login dialog's sign-in with the password read from standard input
// and prints the context strings it fills, one name=value line each, the
// password left out. Each connection made without verifying its server's
// certificate is warned about on stderr, also when the sign-in then fails.
#include "cli/CliCommand.h"
#include "cli/CliSignIn.h"
#include "data/TdmCon.h"

#include <cstdio>
#include <memory>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

// One line for each connection made under a TLS mode that does not check the
// server's certificate (or without TLS), naming the section that sets it.
void warnAboutUnverifiedServers(const TdmCon& dmCon) {
    const struct {
        const Connection& connection;
        const char* section;
    } connections[] = {{dmCon.conTezMob, "registry"}, {dmCon.conTez, "company"}};
    for (const auto& c : connections)
        if (c.connection.hasConnectedUnverified())
            std::fprintf(stderr,
                         "the server's certificate was not verified: set sslmode=verify-full and "
                         "sslrootcert in section [%s] of the settings file\n",
                         c.section);
}

int run(const QStringList& args, const CliContext& context) {
    const CliArgs parsed(args, signInOptions());
    parsed.requirePositionalCount(0);
    requireSignInOptions(parsed);
    const std::unique_ptr<TdmCon> dmCon = connectionModule(context);
    try {
        signInFromCommandLine(parsed, *dmCon);
    } catch (...) {
        warnAboutUnverifiedServers(*dmCon);
        throw;
    }
    warnAboutUnverifiedServers(*dmCon);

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
