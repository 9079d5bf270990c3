#include "export/grid/ExportTypeRegistry.h"

#include "export/grid/ExportGridAsWorkbook.h"
#include "export/sheet/SheetBuilder.h"
#include "export/xlsx/XlsxWorkbookWriter.h"

#include <algorithm>

namespace wtarvel {

namespace {

// The writer goes first, so that it is there when the builder is made.
struct XlsxWriterHolder {
    explicit XlsxWriterHolder(Stream& stream) : writer(stream) {}
    XlsxWorkbookWriter writer;
};

// The XLSX target: a sheet builder that writes its workbook as an XLSX
// package to the stream.
class TXlsxExportProvider : private XlsxWriterHolder, public SheetBuilder {
  public:
    TXlsxExportProvider(Stream& stream, const WorkbookEnvironment& environment)
        : XlsxWriterHolder(stream), SheetBuilder(writer, environment) {}
};

} // namespace

ExportTypeRegistry::ExportTypeRegistry() {
    registerType(SheetBuilder::ExportType, "TXlsxExportProvider",
                 std::u16string(SheetBuilder::DisplayName),
                 [](Stream& stream, const WorkbookEnvironment& environment) {
                     return std::make_unique<TXlsxExportProvider>(stream, environment);
                 });
}

ExportTypeRegistry& ExportTypeRegistry::instance() {
    static ExportTypeRegistry registry;
    return registry;
}

bool ExportTypeRegistry::registerType(int type, std::string className, std::u16string displayName,
                                      Factory create) {
    const bool present = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.type == type || entry.className == className;
    });
    if (present)
        return false;
    entries_.push_back(
        Entry{type, std::move(className), std::move(displayName), std::move(create)});
    return true;
}

const ExportTypeRegistry::Entry* ExportTypeRegistry::find(int type) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [type](const Entry& entry) { return entry.type == type; });
    return found == entries_.end() ? nullptr : &*found;
}

std::unique_ptr<ExportProvider>
ExportTypeRegistry::create(int type, Stream& stream, const WorkbookEnvironment& environment) const {
    const Entry* entry = find(type);
    if (!entry)
        throw GridExportError("Unsupported export type: " + std::to_string(type));
    return entry->create(stream, environment);
}

std::u16string ExportTypeRegistry::displayName(int type) const {
    const Entry* entry = find(type);
    return entry ? entry->displayName : std::u16string();
}

} // namespace wtarvel
