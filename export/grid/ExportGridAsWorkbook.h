#pragma once

#include "export/grid/GridExportOptions.h"
#include "export/stream/Stream.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wtarvel {

class ExportGridView;
class ExportProvider;
class ProgressReporter;
class WorkbookEnvironment;

// Errors of the grid export: "Grid view does not exist", "Unsupported
// export type: %d", "List index out of bounds (%d)", and "Too many rows for
// one sheet: the list has %d rows; a sheet holds at most %d (with its
// header). Filter the list to %d rows or fewer" for a list that one sheet
// cannot hold.
class GridExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file being written as a whole: the bytes go to the stream and commit()
// gives the file its name. Destroyed without commit(), it leaves nothing
// behind and an older file of that name untouched. Failing to create it
// raises "Cannot create file "%s". %s".
class ExportFile : public Stream {
  public:
    virtual void commit() = 0;
};
using ExportFileFactory = std::function<std::unique_ptr<ExportFile>(const std::u16string& name)>;

// What an export needs besides the grid.
struct GridExportContext {
    const WorkbookEnvironment& environment;
    ExportFileFactory createFile;
    // Three stages (records, items, writing), then the writer's own; may
    // throw to stop the export. Null: nobody watches.
    ProgressReporter* progress = nullptr;
};

// Writes the grid's view as a one-sheet workbook and returns the name it was
// written under: the name given, its extension replaced by `extension` (the
// name kept as given when that is empty) and its separators made the
// platform's (writtenFileName()); the sheet is named after that name. A
// list of more rows than the sheet holds is refused before a byte is
// written (the file is made but never committed: an older file of that name
// stays as it was). The grid is disabled and kept from repainting until the
// export ends, on every path. A missing grid does nothing and gives an empty
// name.
std::u16string ExportGridAsWorkbook(ExportGridView* grid, const std::u16string& fileName,
                                    std::u16string_view extension, const GridExportContext& context,
                                    GridExportOptions options = {});

// The export of a grid into a target of the caller's (tests record the
// calls): the grid's export state, the view kind's check, the sheet's name,
// the exporter's run up to the target's commit.
void exportGridTo(ExportProvider& provider, const std::u16string& sheetName, ExportGridView& grid,
                  GridExportOptions options = {}, ProgressReporter* progress = nullptr);

// The export of a grid into a stream, without creating a file; the sheet
// gets the given name.
void exportGridToStream(Stream& stream, const std::u16string& sheetName, ExportGridView& grid,
                        const WorkbookEnvironment& environment,
                        ProgressReporter* progress = nullptr, GridExportOptions options = {});

// The name a workbook is written under: the extension of the name's last
// path element (from its last '.' on, but for the dots the element starts
// with: ".hidden" keeps its name) replaced by '.' + extension (appended when
// it has none; the name unchanged for an empty extension), with the Windows
// separator rules mapped to the platform's ("/" and "\" both separate on
// Windows and become "\"; only "/" separates elsewhere). A name whose last
// element is empty (it ends in a separator), "." or ".." names a folder and
// keeps it, so that creating the file refuses it as the folder it is
// ("Is a directory").
std::u16string writtenFileName(std::u16string_view name, std::u16string_view extension);

// A file name without its folder and without the part from its last '.' on.
std::u16string sheetNameOfFile(std::u16string_view fileName);

} // namespace wtarvel
