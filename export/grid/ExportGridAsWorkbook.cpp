#include "export/grid/ExportGridAsWorkbook.h"

#include "export/grid/ExportGridView.h"
#include "export/grid/ExportTypeRegistry.h"
#include "export/grid/TGridTableViewExport.h"
#include "export/sheet/SheetBuilder.h"

#include <algorithm>

namespace wtarvel {

namespace {

// Where a path's last element starts.
std::size_t lastElementStart(std::u16string_view name) {
#ifdef _WIN32
    const std::size_t separator = name.find_last_of(u"/\\:");
#else
    const std::size_t separator = name.rfind(u'/');
#endif
    return separator == std::u16string_view::npos ? 0 : separator + 1;
}

// Whether the name stands for a folder whatever is on the disk: its last
// element is empty (the name ends in a separator), "." or "..".
bool namesFolder(std::u16string_view name) {
    const std::u16string_view last = name.substr(lastElementStart(name));
    return last.empty() || last == u"." || last == u"..";
}

// Where the extension of the name's last element starts: at its last '.',
// but for the dots the element starts with (".hidden" has none); the end of
// the name when it has none.
std::size_t extensionStart(std::u16string_view name) {
    const std::size_t stem = name.find_first_not_of(u'.', lastElementStart(name));
    if (stem == std::u16string_view::npos)
        return name.size();
    const std::size_t dot = name.rfind(u'.');
    return dot != std::u16string_view::npos && dot > stem ? dot : name.size();
}

// The grid is disabled and kept from repainting while the export reads it,
// and given back as it was on every path.
class GridExportState {
  public:
    explicit GridExportState(ExportGridView& grid) : grid_(grid), wasEnabled_(grid.isEnabled()) {
        grid_.beginExport();
        grid_.setEnabled(false);
    }
    ~GridExportState() {
        // Undoes the constructor in reverse: the enabled state comes back while the export is
        // still open, and endExport() comes last.
        grid_.setEnabled(wasEnabled_);
        grid_.endExport();
    }
    GridExportState(const GridExportState&) = delete;
    GridExportState& operator=(const GridExportState&) = delete;

  private:
    ExportGridView& grid_;
    bool wasEnabled_;
};

} // namespace

std::u16string writtenFileName(std::u16string_view name, std::u16string_view extension) {
    std::u16string written(name);
    if (!extension.empty() && !namesFolder(written)) {
        written.erase(extensionStart(written));
        written += u'.';
        written += extension;
    }
#ifdef _WIN32
    std::replace(written.begin(), written.end(), u'/', u'\\');
#endif
    return written;
}

std::u16string sheetNameOfFile(std::u16string_view fileName) {
    std::u16string_view name = fileName.substr(lastElementStart(fileName));
    // Without a dot rfind() gives npos, the largest size_t, and min() turns that into the whole
    // length.
    return std::u16string(name.substr(0, std::min(name.rfind(u'.'), name.size())));
}

void exportGridTo(ExportProvider& provider, const std::u16string& sheetName, ExportGridView& grid,
                  GridExportOptions options, ProgressReporter* progress) {
    // Set up before the kind check, so the throw below restores the grid too; the exporter,
    // declared later, is destroyed before that happens.
    const GridExportState state(grid);
    // Only table views are exported.
    if (grid.kind() != GridViewKind::Table)
        throw GridExportError("Grid view does not exist");
    provider.setName(sheetName);
    TGridTableViewExport exporter(provider, grid, options, progress);
    exporter.doExport();
}

void exportGridToStream(Stream& stream, const std::u16string& sheetName, ExportGridView& grid,
                        const WorkbookEnvironment& environment, ProgressReporter* progress,
                        GridExportOptions options) {
    const std::unique_ptr<ExportProvider> provider =
        ExportTypeRegistry::instance().create(SheetBuilder::ExportType, stream, environment);
    exportGridTo(*provider, sheetName, grid, options, progress);
}

std::u16string ExportGridAsWorkbook(ExportGridView* grid, const std::u16string& fileName,
                                    std::u16string_view extension, const GridExportContext& context,
                                    GridExportOptions options) {
    if (!grid)
        return {};
    std::u16string written = writtenFileName(fileName, extension);
    const std::unique_ptr<ExportFile> file = context.createFile(written);
    exportGridToStream(*file, sheetNameOfFile(written), *grid, context.environment,
                       context.progress, options);
    file->commit();
    return written;
}

} // namespace wtarvel
