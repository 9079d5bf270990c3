#pragma once

#include "data/CellText.h"

namespace wtarvel {

// Where the view engine reads the values of the records it arranges.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual CellText cell(RecordId record, int column) const = 0;
};

} // namespace wtarvel
