#include "data/Statement.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/SqlParameters.h"

#include <stdexcept>

namespace wtarvel {

namespace {

qsizetype indexOfName(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

Statement::Statement(QString name, Connection& connection)
    : m_name(std::move(name)), m_connection(connection) {}

Statement::Statement(QString name, Connection& connection, const QStringList& sqlLines,
                     const TableDef& fields)
    : Statement(std::move(name), connection) {
    setSql(sqlLines);
    addFields(fields);
}

void Statement::setSql(const QStringList& lines) {
    close();
    const QStringList oldNames = m_parameterNames;
    const std::vector<std::optional<QString>> oldValues = m_parameterValues;
    m_sql = lines.join(u'\n');
    ParsedSql parsed = parseSqlParameters(m_sql);
    m_serverSql = std::move(parsed.text);
    m_parameterNames = std::move(parsed.parameterNames);
    m_parameterValues.assign(static_cast<std::size_t>(m_parameterNames.size()), std::nullopt);
    for (qsizetype i = 0; i < m_parameterNames.size(); ++i) {
        const qsizetype old = indexOfName(oldNames, m_parameterNames[i]);
        if (old >= 0)
            m_parameterValues[static_cast<std::size_t>(i)] =
                oldValues[static_cast<std::size_t>(old)];
    }
}

void Statement::setParameter(const QString& parameterName, const QString& value) {
    const qsizetype index = indexOfName(m_parameterNames, parameterName);
    if (index < 0)
        throw DataError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, parameterName));
    m_parameterValues[static_cast<std::size_t>(index)] = value;
}

std::optional<QString> Statement::parameter(const QString& parameterName) const {
    const qsizetype index = indexOfName(m_parameterNames, parameterName);
    if (index < 0)
        throw DataError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, parameterName));
    return m_parameterValues[static_cast<std::size_t>(index)];
}

Field& Statement::addField(const ColumnDef& column) {
    close();
    m_fields.push_back(std::make_unique<Field>(*this, column));
    return *m_fields.back();
}

void Statement::addFields(const TableDef& table) {
    for (const ColumnDef& column : table.columns)
        if (column.declared)
            addField(column);
}

Field& Statement::field(const QString& fieldName) const {
    for (const std::unique_ptr<Field>& field : m_fields)
        if (field->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return *field;
    throw FieldError(QStringLiteral("%1: Field '%2' not found").arg(m_name, fieldName));
}

PgResult Statement::run(std::vector<int>& columns) {
    PgResult result = m_connection.execute(m_serverSql, m_parameterValues);
    columns.clear();
    for (const std::unique_ptr<Field>& field : m_fields) {
        const QString& name = field->columnName();
        int column = -1;
        for (int i = 0; i < result.columnCount() && column < 0; ++i)
            if (result.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                column = i;
        if (column < 0)
            throw FieldError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
        const Oid type = result.columnType(column);
        const int typmod = result.columnTypmod(column);
        if (!columnFits(field->type(), type, typmod))
            throw FieldError(
                QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                    .arg(m_name, name, fieldTypeName(field->type()), columnKindName(type, typmod)));
        columns.push_back(column);
    }
    return result;
}

void Statement::open() {
    if (m_open)
        return;
    std::vector<int> columns;
    m_result = run(columns);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_resultColumn = columns[i];
    m_currentRow = 0;
    m_open = true;
}

void Statement::refresh() {
    requireOpen();
    std::vector<int> columns;
    PgResult result = run(columns);
    m_result = std::move(result);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_resultColumn = columns[i];
    m_currentRow = 0;
}

void Statement::close() {
    m_open = false;
    m_result = PgResult();
    m_currentRow = 0;
    for (const std::unique_ptr<Field>& field : m_fields)
        field->m_resultColumn = -1;
}

void Statement::setCurrentRow(int row) {
    requireOpen();
    if (row < 0 || row >= m_result.rowCount())
        throw std::out_of_range("row out of range");
    m_currentRow = row;
}

void Statement::requireOpen() const {
    if (!m_open)
        throw DataError(m_name + QStringLiteral(": Cannot perform this operation on a closed "
                                                "dataset"));
}

} // namespace wtarvel
