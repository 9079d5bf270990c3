#include "cli/CliSignIn.h"

#include "app_core/ErrorText.h"
#include "cli/CliCommand.h"
#include "data/Settings.h"
#include "data/TdmCon.h"
#include "login/LoginFile.h"
#include "login/LoginTable.h"
#include "login/SignIn.h"
#include "platform/KnownFolders.h"
#include "platform/StandardStreams.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

// All of standard input, without one trailing line break ("\n" or "\r\n"),
// so that both `echo pw |` and a file without a final newline work. Nothing
// at all, an empty or a closed standard input, is no password given.
QString readPassword() {
    std::string input;
    try {
        input = platform::readStandardInput();
    } catch (const std::system_error& error) {
        throw std::runtime_error("Cannot read the password from standard input: " +
                                 error.code().message());
    }
    QByteArray bytes = QByteArray::fromStdString(input);
    if (bytes.isEmpty())
        throw std::runtime_error("No password was given on standard input");
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// What showing the dialog does. A file that cannot be read is reported as
// the dialog reports it, and the sign-in goes on with empty boxes; its save
// then replaces the file.
void loadRememberedLogin(LoginTable& dsLogin, const QString& path) {
    try {
        dsLogin.loadIfExists(path);
    } catch (const std::exception&) {
        const QByteArray text = errorBoxText(std::current_exception()).toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
        dsLogin.open();
    }
}

} // namespace

std::vector<CliHelpLine> signInOptionHelp() {
    return {
        {u"--company TEXT"_s, u"the company, as typed in the login dialog"_s},
        {u"--user TEXT"_s, u"the user name, as typed in the login dialog"_s},
        {u"--login-file FILE"_s,
         u"the remembered-login file (default: TezVorsk.json in the roaming folder)"_s},
        {u"--app-name NAME"_s, u"the application name the sign-in checks (default: wtarvel)"_s}};
}

QStringList signInOptions() {
    QStringList options;
    for (const CliHelpLine& line : signInOptionHelp())
        options << line.term.section(u' ', 0, 0);
    return options;
}

void requireSignInOptions(const CliArgs& parsed) {
    for (const QString& required : {u"--company"_s, u"--user"_s})
        if (!parsed.has(required))
            throw UsageError("option " + required.toStdString() + " is required");
}

std::unique_ptr<TdmCon> connectionModule(const CliContext& context) {
    return std::make_unique<TdmCon>(context.configFile.isEmpty()
                                        ? Settings::loadDefault()
                                        : Settings::load(context.configFile));
}

void signInFromCommandLine(const CliArgs& parsed, TdmCon& dmCon) {
    const QString company = parsed.option(u"--company"_s);
    const QString user = parsed.option(u"--user"_s);
    const QString loginFile = parsed.has(u"--login-file"_s)
                                  ? parsed.option(u"--login-file"_s)
                                  : LoginFile::pathIn(platform::roamingAppDataFolder());
    const QString applicationName = parsed.option(u"--app-name"_s, u"wtarvel"_s);

    LoginTable dsLogin;
    loadRememberedLogin(dsLogin, loginFile);
    const QString password = readPassword();

    dsLogin.setCompany(company);
    dsLogin.setUsername(user);
    SignIn(dmCon, dsLogin, loginFile, applicationName).run(company, user, password);
}

std::unique_ptr<TdmCon> signInFromCommandLine(const CliArgs& parsed, const CliContext& context) {
    std::unique_ptr<TdmCon> dmCon = connectionModule(context);
    signInFromCommandLine(parsed, *dmCon);
    return dmCon;
}

} // namespace wtarvel::cli
