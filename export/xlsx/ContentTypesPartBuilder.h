#pragma once

#include "export/xlsx/PartBuilder.h"

namespace wtarvel {

// "[Content_Types].xml": five Default entries, always, then one Override per
// registered part in registration order.
class ContentTypesPartBuilder : public PartBuilder {
  public:
    explicit ContentTypesPartBuilder(XlsxWriter& writer);

  protected:
    void writeBody(XmlWriter& xml) override;
};

} // namespace wtarvel
