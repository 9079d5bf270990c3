#pragma once

#include <QString>
#include <libpq-fe.h>

namespace wtarvel {

// The kinds a declared field can have. The names are the ones the field
// check messages show.
enum class FieldType {
    WideString, // varchar(N)
    WideMemo,   // text
    Integer,    // 32-bit whole number
    Float,      // double precision (numeric or float in the database)
    Boolean,
    Date,
    DateTime, // timestamp
};

// "WideString", "WideMemo", "Integer", "Float", "Boolean", "Date", "DateTime".
QString fieldTypeName(FieldType type);

// The column type to create for a declared field: "varchar(N)", "text",
// "integer", "double precision", "boolean", "date", "timestamp".
QString fieldTypeSql(FieldType type, int size);

// The kind name of a result column, from its type OID and type modifier: the
// names above where they apply ("WideMemo" for unbounded text), otherwise the
// column's own kind ("LargeInt" for bigint, "SmallInt", "Single", "FMTBcd",
// "Currency", "Time", "FixedWideChar", "Blob", "Guid", ...; "Unknown" for a
// type this layer does not know).
QString columnKindName(Oid type, int typmod);

// Whether a result column may be read through a field of the declared kind:
// varchar takes any bounded text (fixed or variable length); text takes
// unbounded text and byte strings; integer takes 16- and 32-bit integers, not
// 64-bit; float takes floating-point, numeric and money; date and timestamp
// take any date, time or date-and-time; boolean takes boolean only.
bool columnFits(FieldType declared, Oid type, int typmod);

} // namespace wtarvel
