#include "data/Field.h"

#include "data/DataError.h"
#include "data/Statement.h"

namespace wtarvel {

Field::Field(const Statement& statement, ColumnDef column)
    : m_statement(statement), m_column(std::move(column)) {}

QString Field::name() const {
    return m_statement.name() + m_column.name;
}

std::optional<QString> Field::value() const {
    m_statement.requireOpen();
    const int row = m_statement.currentRow();
    const PgResult& result = m_statement.result();
    if (row < 0 || m_resultColumn < 0 || result.isNull(row, m_resultColumn))
        return std::nullopt;
    return result.text(row, m_resultColumn);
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
    throw FieldError(QStringLiteral("'%1' is not a valid boolean value").arg(*text));
}

} // namespace wtarvel
