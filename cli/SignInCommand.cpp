// sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]
//
// Runs the login dialog's sign-in with the password read from standard input
// and prints the context strings it fills, one name=value line each, the
// password left out.
#include "app/ErrorText.h"
#include "cli/CliCommand.h"
#include "data/Settings.h"
#include "data/TdmCon.h"
#include "login/LoginFile.h"
#include "login/LoginTable.h"
#include "login/SignIn.h"
#include "platform/KnownFolders.h"

#include <QFile>
#include <cstdio>
#include <exception>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

// All of standard input, without one trailing line break ("\n" or "\r\n"),
// so that both `echo pw |` and a file without a final newline work.
QString readPassword() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the password from standard input: " +
                                 input.errorString().toStdString());
    QByteArray bytes = input.readAll();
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

int run(const QStringList& args, const CliContext& context) {
    const CliArgs parsed(args, {u"--company"_s, u"--user"_s, u"--login-file"_s, u"--app-name"_s});
    parsed.requirePositionalCount(0);
    for (const QString& required : {u"--company"_s, u"--user"_s})
        if (!parsed.has(required))
            throw UsageError("option " + required.toStdString() + " is required");
    const QString company = parsed.option(u"--company"_s);
    const QString user = parsed.option(u"--user"_s);
    const QString loginFile = parsed.has(u"--login-file"_s)
                                  ? parsed.option(u"--login-file"_s)
                                  : LoginFile::pathIn(platform::roamingAppDataFolder());
    const QString applicationName = parsed.option(u"--app-name"_s, u"wtarvel"_s);

    TdmCon dmCon(Settings::load(context.configFile.isEmpty() ? Settings::defaultFilePath()
                                                             : context.configFile));
    LoginTable dsLogin;
    loadRememberedLogin(dsLogin, loginFile);
    const QString password = readPassword();

    dsLogin.setCompany(company);
    dsLogin.setUsername(user);
    SignIn(dmCon, dsLogin, loginFile, applicationName).run(company, user, password);

    printLine(u"glNumeFirma="_s + dmCon.glNumeFirma);
    printLine(u"glUser="_s + dmCon.glUser);
    printLine(u"glDataBase="_s + dmCon.glDataBase);
    printLine(u"glUserRol="_s + dmCon.glUserRol);
    printLine(u"glEuPL="_s + dmCon.glEuPL);
    printLine(u"glJasIP="_s + dmCon.glJasIP);
    printLine(u"glJasProtocol="_s + dmCon.glJasProtocol);
    return 0;
}

const CliCommandRegistration registration{
    CliCommand{u"sign-in"_s,
               u"sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]"_s, run}};

} // namespace

} // namespace wtarvel::cli
