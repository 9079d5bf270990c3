// login-file show FILE
// login-file set FILE [--company TEXT] [--username TEXT]
//
// The remembered-login file as the login dialog reads and writes it: show
// loads it as the dialog does when shown; set loads it when it exists, types
// the given texts into the company and user boxes and saves as the Login
// button does.
#include "cli/CliCommand.h"
#include "login/LoginFile.h"

#include <optional>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

int show(const QStringList& args) {
    const CliArgs parsed(args, {});
    parsed.requirePositionalCount(1);
    const LoginValues values = LoginFile::show(parsed.positional(0));
    printLine(u"company="_s + values.company.value_or(QString()));
    printLine(u"username="_s + values.username.value_or(QString()));
    return 0;
}

int set(const QStringList& args) {
    const CliArgs parsed(args, {u"--company"_s, u"--username"_s});
    parsed.requirePositionalCount(1);
    const auto given = [&](const QString& option) -> std::optional<QString> {
        if (!parsed.has(option))
            return std::nullopt;
        return parsed.option(option);
    };
    LoginFile::set(parsed.positional(0), given(u"--company"_s), given(u"--username"_s));
    return 0;
}

int run(const QStringList& args, const CliContext&) {
    if (args.isEmpty())
        throw UsageError("expected show or set");
    const QString action = args.first();
    if (action == u"show"_s)
        return show(args.mid(1));
    if (action == u"set"_s)
        return set(args.mid(1));
    throw UsageError("unknown action " + action.toStdString() + ", expected show or set");
}

const CliCommandRegistration registration{CliCommand{
    u"login-file"_s,
    u"login-file show FILE | login-file set FILE [--company TEXT] [--username TEXT]"_s,
    u"shows or sets the remembered-login file as the login dialog reads and writes it"_s,
    {{u"show FILE"_s, u"prints the company and the user name remembered in FILE"_s},
     {u"set FILE"_s, u"types the texts given into the boxes and saves FILE as Login does"_s},
     {u"--company TEXT"_s, u"set: the text of the company box"_s},
     {u"--username TEXT"_s, u"set: the text of the user box"_s}},
    run}};

} // namespace

} // namespace wtarvel::cli
