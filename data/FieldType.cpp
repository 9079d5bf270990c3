/*
 * Relates the field kinds a program declares to the column types the server reports. columnFits()
 * decides whether the two agree, by way of kindOf(), which folds the type OIDs into a few coarse
 * kinds. fieldTypeName() and columnKindName() supply readable names for the declared and the
 * actual side, and fieldTypeSql() gives the column type to create. The functions share no state,
 * but a newly supported type needs an entry in both kindOf() and columnKindName() to be accepted
 * as well as named.
 */
#include "data/FieldType.h"

namespace wtarvel {

namespace {

// Type OIDs of the server's built-in types (pg_type.dat); they are fixed.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    JsonOid = 114,
    XmlOid = 142,
    Float4Oid = 700,
    Float8Oid = 701,
    MoneyOid = 790,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    IntervalOid = 1186,
    TimetzOid = 1266,
    NumericOid = 1700,
    UuidOid = 2950,
    JsonbOid = 3802,
};

// What a result column holds, coarser than its type: the unit of the
// compatibility rules.
enum class Kind {
    BoundedText,
    UnboundedText,
    Bytes,
    SmallInteger, // 16 or 32 bits
    // Kept apart from SmallInteger so that columnFits() can refuse 64-bit columns for an Integer
    // field, whose value is read as an int.
    LargeInteger,
    FloatingPoint,
    Boolean,
    Temporal,
    // No declared field accepts this kind.
    Other,
};

// The type modifier matters only for varchar and bpchar. The server reports -1 when a column has
// none, and for varchar(50) it reports 54, the length plus four.
Kind kindOf(Oid type, int typmod) {
    switch (type) {
    case VarcharOid:
    case BpcharOid:
        // Without a length modifier the column is unbounded, like text.
        return typmod >= 0 ? Kind::BoundedText : Kind::UnboundedText;
    // These two are bounded by the type itself, so the modifier is not consulted.
    case CharOid:
    case NameOid:
        return Kind::BoundedText;
    case TextOid:
    case JsonOid:
    case JsonbOid:
    case XmlOid:
        return Kind::UnboundedText;
    case ByteaOid:
        return Kind::Bytes;
    case Int2Oid:
    case Int4Oid:
        return Kind::SmallInteger;
    case Int8Oid:
        return Kind::LargeInteger;
    case Float4Oid:
    case Float8Oid:
    // Exact numeric and money columns share the floating-point kind, so a Float field may be
    // declared for them.
    case NumericOid:
    case MoneyOid:
        return Kind::FloatingPoint;
    case BoolOid:
        return Kind::Boolean;
    case DateOid:
    case TimeOid:
    case TimetzOid:
    case TimestampOid:
    case TimestamptzOid:
        return Kind::Temporal;
    // Types that have a name in columnKindName() can still land here: oid, interval and uuid do,
    // and so fit no declared field.
    default:
        return Kind::Other;
    }
}

} // namespace

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::WideString:
        return QStringLiteral("WideString");
    case FieldType::WideMemo:
        return QStringLiteral("WideMemo");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new field type lacks a case.
    return QStringLiteral("Unknown");
}

// The size counts only for WideString, where 50 gives "varchar(50)"; the other types ignore it.
QString fieldTypeSql(FieldType type, int size) {
    switch (type) {
    case FieldType::WideString:
        return QStringLiteral("varchar(%1)").arg(size);
    case FieldType::WideMemo:
        return QStringLiteral("text");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::DateTime:
        return QStringLiteral("timestamp");
    }
    return QStringLiteral("text");
}

// Finer than kindOf(): smallint and integer share a kind there but have separate names here, as do
// real, double precision, numeric and money. The split between bounded and unbounded varchar or
// bpchar must follow the same typmod test as kindOf(), or the name would contradict the verdict of
// columnFits().
QString columnKindName(Oid type, int typmod) {
    switch (type) {
    case VarcharOid:
        return typmod >= 0 ? QStringLiteral("WideString") : QStringLiteral("WideMemo");
    case BpcharOid:
        return typmod >= 0 ? QStringLiteral("FixedWideChar") : QStringLiteral("WideMemo");
    case CharOid:
        return QStringLiteral("FixedWideChar");
    case NameOid:
        return QStringLiteral("WideString");
    case TextOid:
    case JsonOid:
    case JsonbOid:
    case XmlOid:
        return QStringLiteral("WideMemo");
    case ByteaOid:
        return QStringLiteral("Blob");
    case Int2Oid:
        return QStringLiteral("SmallInt");
    case Int4Oid:
        return QStringLiteral("Integer");
    case Int8Oid:
        return QStringLiteral("LargeInt");
    case OidOid:
        return QStringLiteral("LongWord");
    case Float4Oid:
        return QStringLiteral("Single");
    case Float8Oid:
        return QStringLiteral("Float");
    case NumericOid:
        return QStringLiteral("FMTBcd");
    case MoneyOid:
        return QStringLiteral("Currency");
    case BoolOid:
        return QStringLiteral("Boolean");
    case DateOid:
        return QStringLiteral("Date");
    case TimeOid:
    case TimetzOid:
        return QStringLiteral("Time");
    case TimestampOid:
        return QStringLiteral("DateTime");
    case TimestamptzOid:
        return QStringLiteral("TimeStampOffset");
    case IntervalOid:
        return QStringLiteral("Interval");
    case UuidOid:
        return QStringLiteral("Guid");
    default:
        return QStringLiteral("Unknown");
    }
}

// The match is on the kind, not the exact type. A WideString field takes varchar(50) but not text
// or a varchar without a length, while a WideMemo field takes those two and refuses varchar(50).
// The declared length is not compared here.
bool columnFits(FieldType declared, Oid type, int typmod) {
    const Kind kind = kindOf(type, typmod);
    switch (declared) {
    case FieldType::WideString:
        return kind == Kind::BoundedText;
    case FieldType::WideMemo:
        return kind == Kind::UnboundedText || kind == Kind::Bytes;
    case FieldType::Integer:
        return kind == Kind::SmallInteger;
    case FieldType::Float:
        return kind == Kind::FloatingPoint;
    case FieldType::Boolean:
        return kind == Kind::Boolean;
    // Both declared types accept the whole temporal kind, so a Date field also fits a timestamp or
    // a time column.
    case FieldType::Date:
    case FieldType::DateTime:
        return kind == Kind::Temporal;
    }
    return false;
}

} // namespace wtarvel
