// table-to-xlsx IN OUT
//
// Reads a table in PostgreSQL's COPY text format (the first line holding the
// column captions) and writes it to OUT as the article grid's export writes
// the grid, through the sheet builder. The sheet is named after OUT. The
// whole input is checked before OUT is touched, and OUT is replaced only by
// a complete workbook.
#include "cli/CliCommand.h"
#include "cli/CopyTextTable.h"
#include "platform/SaveFileStream.h"
#include "cli/TableSheetExport.h"
#include "export/sheet/SheetBuilder.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "platform/SystemWorkbookEnvironment.h"

#include <QFileInfo>

namespace wtarvel::cli {

namespace {

using namespace Qt::StringLiterals;

// The file name without its folder and without what follows its last dot.
std::u16string sheetNameOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)).toStdU16String();
}

int run(const QStringList& args, const CliContext&) {
    const CliArgs parsed(args, {});
    parsed.requirePositionalCount(2);
    const QString output = parsed.positional(1);
    if (parsed.positional(0).isEmpty() || output.isEmpty())
        throw UsageError("IN and OUT must not be empty");

    CopyTextTable table = CopyTextTable::fromFile(parsed.positional(0));

    const platform::SystemWorkbookEnvironment environment;
    platform::SaveFileStream stream(output);
    XlsxWorkbookWriter writer(stream);
    SheetBuilder builder(writer, environment);
    TableSheetExport::write(builder, sheetNameOf(output), table);
    stream.commit();
    return 0;
}

const CliCommandRegistration registration{
    CliCommand{u"table-to-xlsx"_s, u"table-to-xlsx IN OUT"_s, run}};

} // namespace

} // namespace wtarvel::cli
