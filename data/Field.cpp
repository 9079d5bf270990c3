/*
 * Reads one column of a statement's current row and converts the server's text to the type asked
 * for. Each typed read goes through value(), which checks that the statement is open and turns
 * NULL, a missing row or an unbound column into nullopt. The reads then put their own default in
 * place of nullopt.
 */
#include "data/Field.h"

#include "data/DataError.h"
#include "data/Statement.h"

namespace wtarvel {

Field::Field(const Statement& statement, ColumnDef column)
    : statement_(statement), column_(std::move(column)) {}

QString Field::name() const {
    return statement_.name() + column_.name;
}

std::optional<QString> Field::value() const {
    statement_.requireOpen();
    const int row = statement_.currentRow();
    const PgResult& result = statement_.result();
    // The negative checks come first because isNull() hands both indexes straight to the client
    // library.
    if (row < 0 || resultColumn_ < 0 || result.isNull(row, resultColumn_))
        return std::nullopt;
    return result.text(row, resultColumn_);
}

bool Field::isNull() const {
    return !value().has_value();
}

QString Field::asString() const {
    return value().value_or(QString());
}

int Field::asInteger() const {
    const std::optional<QString> text = value();
    if (!text)
        return 0;
    bool ok = false;
    const int number = text->toInt(&ok);
    // Text such as "12.5" or "3000000000" ends here: the first is not whole, the second exceeds 32
    // bits.
    if (!ok)
        throw FieldError(QStringLiteral("'%1' is not a valid integer value").arg(*text));
    return number;
}

double Field::asFloat() const {
    const std::optional<QString> text = value();
    if (!text)
        return 0;
    bool ok = false;
    const double number = text->toDouble(&ok);
    if (!ok)
        throw FieldError(QStringLiteral("'%1' is not a valid floating point value").arg(*text));
    return number;
}

bool Field::asBoolean() const {
    const std::optional<QString> text = value();
    if (!text)
        return false;
    // The server writes booleans as "t" and "f".
    for (const char* yes : {"t", "true", "1"})
        if (text->compare(QLatin1StringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"f", "false", "0"})
        if (text->compare(QLatin1StringView(no), Qt::CaseInsensitive) == 0)
            return false;
    // Any other text throws, so an unexpected value is not taken for false.
    throw FieldError(QStringLiteral("'%1' is not a valid boolean value").arg(*text));
}

} // namespace wtarvel
