// table-to-xlsx IN OUT
//
// Reads a table in PostgreSQL's COPY text format (the first line holding the
// column captions) and writes it to OUT as the article grid's export writes
// the grid: the table as a headless grid with the article grid's looks and
// layout, through the grid export. OUT is written under the name given (no
// extension is added or replaced) and names the sheet. The whole input is
// checked before OUT is touched, and OUT is replaced only by a complete
// workbook.
#include "cli/CliCommand.h"
#include "cli/table/CopyTextTable.h"
#include "cli/table/TableExportGrid.h"
#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "platform/SaveFileStream.h"
#include "platform/SystemWorkbookEnvironment.h"

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

int run(const QStringList& args, const CliContext&) {
    const CliArgs parsed(args, {});
    parsed.requirePositionalCount(2);
    const QString output = parsed.positional(1);
    if (parsed.positional(0).isEmpty() || output.isEmpty())
        throw UsageError("IN and OUT must not be empty");

    CopyTextTable table = CopyTextTable::fromFile(parsed.positional(0));
    TableExportGrid grid(table, GridExportLooks(articleGridStyleSheet()));

    const platform::SystemWorkbookEnvironment environment;
    const GridExportContext context{environment, platform::SaveFileStream::factory()};
    ExportGridAsWorkbook(&grid, output.toStdU16String(), u"", context);
    return 0;
}

const CliCommandRegistration registration{
    CliCommand{u"table-to-xlsx"_s,
               u"table-to-xlsx IN OUT"_s,
               u"writes a table in COPY text format as the article grid's export writes the grid"_s,
               {{u"IN"_s, u"the table, its first line holding the column captions"_s},
                {u"OUT"_s, u"the workbook written, under the name given"_s}},
               run}};

} // namespace

} // namespace wtarvel::cli
