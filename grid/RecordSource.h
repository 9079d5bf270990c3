#pragma once

#include "base/CellText.h"

#include <QStringList>

namespace wtarvel {

// Where the view engine reads the values of the records it arranges.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual CellText cell(RecordId record, int column) const = 0;
    // The conditions that the source itself tells of its records' cells,
    // beyond their text, by the text the filter row shows for each: a filter
    // value that is exactly one of them keeps the cells that meetsCondition()
    // finds for it. None here.
    virtual QStringList namedConditions() const { return {}; }
    // Whether the record's cell meets the named condition at this index of
    // namedConditions().
    virtual bool meetsCondition(int condition, RecordId record, int column) const {
        (void)condition;
        (void)record;
        (void)column;
        return false;
    }
};

} // namespace wtarvel
