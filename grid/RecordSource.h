#pragma once

#include "base/CellText.h"

namespace wtarvel {

// Where the view engine reads the values of the records it arranges.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual CellText cell(RecordId record, int column) const = 0;
    // Whether the source finds the record's cell at fault (a wrong barcode),
    // for the filter row's FilterPattern::ProblemsText; none does here.
    virtual bool hasProblem(RecordId record, int column) const {
        (void)record;
        (void)column;
        return false;
    }
};

} // namespace wtarvel
