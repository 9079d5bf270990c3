#pragma once

#include "export/sheet/DocumentProperties.h"
#include "export/xlsx/PartBuilder.h"

#include <string>

namespace wtarvel {

// "docProps/core.xml": the document properties that are set.
class CorePropertiesPartBuilder : public PartBuilder {
  public:
    CorePropertiesPartBuilder(XlsxWriter& writer, RelationshipList& owner);

    // "2025-04-15T08:30:05.120Z": W3CDTF to the millisecond, in UTC.
    static std::string formatTimestamp(UtcTime time);

  protected:
    void writeBody(XmlWriter& xml) override;
};

} // namespace wtarvel
