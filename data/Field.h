#pragma once

#include "data/TableDef.h"

#include <QString>
#include <optional>

namespace wtarvel {

class Statement;

// A typed field of a statement: one expected column, read from the
// statement's current row. It is named after its statement followed by the
// column name (dsEmitenteu_punct_lucru). Reading never checks the NOT NULL
// flag: NULL reads as empty text, 0 or false.
class Field {
  public:
    Field(const Statement& statement, ColumnDef column);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    QString name() const;
    const QString& columnName() const { return column_.name; }
    FieldType type() const { return column_.type; }
    int size() const { return column_.size; }
    bool notNull() const { return column_.notNull; }

    // Reads throw DataError "<statement>: Cannot perform this operation on a
    // closed dataset" while the statement is closed. With no current row (an
    // empty result) the field reads as NULL.
    bool isNull() const;
    QString asString() const; // NULL: empty
    int asInteger() const;    // NULL: 0; text that is no whole number: FieldError
    double asFloat() const;   // NULL: 0
    bool asBoolean() const;   // NULL: false

  private:
    friend class Statement;
    // The value in the server's text form; nullopt for NULL.
    std::optional<QString> value() const;

    const Statement& statement_;
    ColumnDef column_;
    int resultColumn_ = -1; // set when the statement opens
};

} // namespace wtarvel
