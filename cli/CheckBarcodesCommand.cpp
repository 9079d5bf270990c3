// check-barcodes --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]
//
// The article window's barcode check for a nightly run: signs in as sign-in
// does (the password from standard input), runs Cauta and prints one line
// for each problem of a listed article's barcode, in the list's order:
// articol, cod_bare and the problem (check-digit, duplicate, spaces) between
// tabs. The values are written as COPY text writes them (a backslash, tab,
// line feed or carriage return as \\, \t, \n, \r), so that each line is one
// problem. No problem, no line; either way the exit status is 0.
#include "cli/CliCommand.h"
#include "cli/CliSignIn.h"
#include "data/TdmCon.h"
#include "labels/ArticleList.h"

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

QString copyTextField(const std::optional<QString>& value) {
    QString field;
    for (const QChar c : value.value_or(QString())) {
        const char16_t unit = c.unicode();
        const char* escape = unit == u'\\'   ? "\\\\"
                             : unit == u'\t' ? "\\t"
                             : unit == u'\n' ? "\\n"
                             : unit == u'\r' ? "\\r"
                                             : nullptr;
        if (escape)
            field += QLatin1StringView(escape);
        else
            field += c;
    }
    return field;
}

int run(const QStringList& args, const CliContext& context) {
    const CliArgs parsed(args, signInOptions());
    parsed.requirePositionalCount(0);
    requireSignInOptions(parsed);

    const std::unique_ptr<TdmCon> dmCon = signInFromCommandLine(parsed, context);
    ArticleList list(dmCon->conTez);
    list.cauta();
    const int articol = list.columnIndex(u"articol"_s);
    for (const RecordId record : list.view().filteredRecords()) {
        const ArticleList::BarcodeProblems problems = list.barcodeProblems(record);
        if (!problems.any())
            continue;
        const QString article =
            copyTextField(list.dsArticole().value(record, articol)) + u'\t' +
            copyTextField(list.dsArticole().value(record, list.barcodeColumn())) + u'\t';
        if (problems.checkDigit)
            printLine(article + u"check-digit"_s);
        if (problems.sameAs)
            printLine(article + u"duplicate"_s);
        if (problems.spaces)
            printLine(article + u"spaces"_s);
    }
    return 0;
}

const CliCommandRegistration registration{
    CliCommand{u"check-barcodes"_s,
               u"check-barcodes --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]"_s,
               u"prints the barcode problems of the listed articles, one line each, as the "
               u"article window finds them"_s,
               signInOptionHelp(), run}};

} // namespace

} // namespace wtarvel::cli
