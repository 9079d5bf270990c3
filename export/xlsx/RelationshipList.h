#pragma once

#include "export/xlsx/Relationship.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

// The ordered relationships of one source part or of the package root.
class RelationshipList {
  public:
    // Adds a relationship with the id "rId" + (count + 1) and returns the id.
    // An entry that already has that id (ignoring case) is overwritten.
    std::string addNew(std::string_view target, std::string_view type, std::string_view mode = {});
    // The id of the first entry whose target equals `target` ignoring case;
    // throws XlsxError "The <target> is not registered" when there is none.
    const std::string& getIdByTarget(std::string_view target) const;
    // Makes every internal target relative to the folder `root` ("xl/", or
    // "" for the package root): "/xl/worksheets/sheet1.xml" with root "xl/"
    // becomes "worksheets/sheet1.xml".
    void convertToRelativePaths(std::string_view root);

    const std::vector<Relationship>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // The path of `target` relative to the folder `root`, both with "/" as
    // separator; folders are compared ignoring case.
    static std::string relativePath(std::string_view target, std::string_view root);

  private:
    std::vector<Relationship> items_;
};

} // namespace wtarvel
