// export-articles --company TEXT --user TEXT [--login-file FILE]
//     [--app-name NAME] [--filter COLUMN=VALUE]... [--sort COLUMN[:desc]]...
//     [--group COLUMN]... OUT
//
// The article window's "Export Excel" without the window, for scheduled
// exports: signs in as sign-in does (the password from standard input), runs
// Cauta, sets the filter row's conditions, the sort order (columns in the
// order given) and the grouping (every group expanded) through the window's
// view engine, and writes the grid as designed through the grid export to
// OUT with its extension replaced by ".xlsx". The name written is the only
// line printed. A query without rows is the window's error: nothing is
// written.
#include "cli/CliCommand.h"
#include "cli/CliSignIn.h"
#include "data/ArticleColumns.h"
#include "data/TdmCon.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "labels/ArticleExportGrid.h"
#include "labels/ArticleList.h"
#include "platform/SaveFileStream.h"
#include "platform/SystemWorkbookEnvironment.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

// The article list's columns, by name.
QStringList articleColumnNames() {
    QStringList names;
    for (const ArticleColumn& column : articleColumns())
        names << column.name;
    return names;
}

int columnOf(const QString& name, const QString& option) {
    const int column = static_cast<int>(articleColumnNames().indexOf(name));
    if (column < 0)
        throw UsageError("unknown column \"" + name.toStdString() + "\" in " +
                         option.toStdString() + "; the columns are " +
                         articleColumnNames().join(u", "_s).toStdString());
    return column;
}

// What the options ask of the view, checked before anything else runs.
struct ViewRequest {
    std::vector<std::pair<int, QString>> filters;
    std::vector<GridViewEngine::SortKey> sortKeys;
    std::vector<int> grouping;
};

void checkNotTwice(std::vector<int>& seen, int column, const QString& option) {
    if (std::find(seen.begin(), seen.end(), column) != seen.end())
        throw UsageError(option.toStdString() + " names column \"" +
                         articleColumnNames()[column].toStdString() + "\" twice");
    seen.push_back(column);
}

ViewRequest viewRequest(const CliArgs& parsed) {
    ViewRequest request;
    std::vector<int> seen;
    for (const QString& filter : parsed.values(u"--filter"_s)) {
        const qsizetype equals = filter.indexOf(u'=');
        if (equals < 0)
            throw UsageError("malformed --filter \"" + filter.toStdString() +
                             "\": expected COLUMN=VALUE");
        const int column = columnOf(filter.left(equals), u"--filter"_s);
        checkNotTwice(seen, column, u"--filter"_s);
        request.filters.emplace_back(column, filter.mid(equals + 1));
    }
    seen.clear();
    for (const QString& sort : parsed.values(u"--sort"_s)) {
        const qsizetype colon = sort.indexOf(u':');
        const QString direction = colon < 0 ? QString() : sort.mid(colon + 1);
        if (colon >= 0 && direction != u"desc"_s)
            throw UsageError("malformed --sort \"" + sort.toStdString() +
                             "\": expected COLUMN or COLUMN:desc");
        const int column = columnOf(colon < 0 ? sort : sort.left(colon), u"--sort"_s);
        checkNotTwice(seen, column, u"--sort"_s);
        request.sortKeys.push_back({column, colon >= 0});
    }
    seen.clear();
    for (const QString& group : parsed.values(u"--group"_s)) {
        const int column = columnOf(group, u"--group"_s);
        checkNotTwice(seen, column, u"--group"_s);
        request.grouping.push_back(column);
    }
    return request;
}

int run(const QStringList& args, const CliContext& context) {
    const CliArgs parsed(args, signInOptions(), {u"--filter"_s, u"--sort"_s, u"--group"_s});
    parsed.requirePositionalCount(1);
    requireSignInOptions(parsed);
    const QString output = parsed.positional(0);
    if (output.isEmpty())
        throw UsageError("OUT must not be empty");
    const ViewRequest request = viewRequest(parsed);

    const std::unique_ptr<TdmCon> dmCon = signInFromCommandLine(parsed, context);
    ArticleList list(dmCon->conTez);
    list.cauta();
    list.requireRecords();

    for (int column = 0; column < list.columnCount(); ++column)
        if (list.columnName(column) != articleColumnNames().value(column))
            throw std::logic_error("the article list's columns are not the article columns");
    for (const auto& [column, value] : request.filters)
        list.setFilter(column, value);
    list.setSortKeys(request.sortKeys);
    list.setGrouping(request.grouping);
    list.expandAll();

    DesignedExportGrid grid = designedArticleGrid(list);
    const platform::SystemWorkbookEnvironment environment;
    const GridExportContext exportContext{environment, platform::SaveFileStream::factory()};
    printLine(QString::fromStdU16String(
        ExportGridAsWorkbook(&grid, output.toStdU16String(), u"xlsx", exportContext)));
    return 0;
}

std::vector<CliHelpLine> exportHelp() {
    std::vector<CliHelpLine> lines = signInOptionHelp();
    lines.insert(
        lines.end(),
        {{u"--filter COLUMN=VALUE"_s,
          u"a filter-row condition; % and _ are wildcards (repeatable)"_s},
         {u"--sort COLUMN[:desc]"_s,
          u"sorts by the column, ascending unless :desc (repeatable, in order)"_s},
         {u"--group COLUMN"_s, u"groups by the column, every group expanded (repeatable)"_s},
         {u"OUT"_s, u"the workbook written, its extension made .xlsx"_s}});
    return lines;
}

const CliCommandRegistration registration{
    CliCommand{u"export-articles"_s,
               u"export-articles --company TEXT --user TEXT [--login-file FILE] [--app-name NAME] "
               u"[--filter COLUMN=VALUE]... [--sort COLUMN[:desc]]... [--group COLUMN]... OUT"_s,
               u"\"Export Excel\" without the window: signs in as sign-in does, runs Cauta and "
               u"writes the article grid to OUT"_s,
               exportHelp(), run}};

} // namespace

} // namespace wtarvel::cli
