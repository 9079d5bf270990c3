#pragma once

#include "export/xlsx/PartBuilder.h"

namespace wtarvel {

class RelationshipList;

// A ".rels" part: one Relationship per entry of a list, in list order. It
// registers nothing.
class RelationshipsPartBuilder : public PartBuilder {
  public:
    RelationshipsPartBuilder(XlsxWriter& writer, std::string path, const RelationshipList& list);

  protected:
    void writeBody(XmlWriter& xml) override;

  private:
    const RelationshipList& list_;
};

} // namespace wtarvel
