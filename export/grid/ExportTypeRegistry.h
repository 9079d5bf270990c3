#pragma once

#include "export/sheet/ExportProvider.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wtarvel {

class Stream;
class WorkbookEnvironment;

// The export targets the process knows, by export type number. Type 8, the
// XLSX target (TXlsxExportProvider), is always there.
class ExportTypeRegistry {
  public:
    using Factory =
        std::function<std::unique_ptr<ExportProvider>(Stream&, const WorkbookEnvironment&)>;

    static ExportTypeRegistry& instance();

    // Refused (false, nothing changes) when the type number or the class is
    // registered already.
    bool registerType(int type, std::string className, std::u16string displayName, Factory create);
    // A new target writing to the stream; "Unsupported export type: %d" for a
    // type that is not registered.
    std::unique_ptr<ExportProvider> create(int type, Stream& stream,
                                           const WorkbookEnvironment& environment) const;
    // Empty for a type that is not registered.
    std::u16string displayName(int type) const;

  private:
    ExportTypeRegistry();

    struct Entry {
        int type;
        std::string className;
        std::u16string displayName;
        Factory create;
    };
    const Entry* find(int type) const;

    std::vector<Entry> entries_;
};

} // namespace wtarvel
