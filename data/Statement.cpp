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
    : name_(std::move(name)), connection_(connection) {}

Statement::Statement(QString name, Connection& connection, const QStringList& sqlLines,
                     const TableDef& fields)
    : Statement(std::move(name), connection) {
    setSql(sqlLines);
    addFields(fields);
}

void Statement::setSql(const QStringList& lines) {
    close();
    const QStringList oldNames = parameterNames_;
    const std::vector<std::optional<QString>> oldValues = parameterValues_;
    sql_ = lines.join(u'\n');
    ParsedSql parsed = parseSqlParameters(sql_);
    serverSql_ = std::move(parsed.text);
    parameterNames_ = std::move(parsed.parameterNames);
    parameterValues_.assign(static_cast<std::size_t>(parameterNames_.size()), std::nullopt);
    for (qsizetype i = 0; i < parameterNames_.size(); ++i) {
        const qsizetype old = indexOfName(oldNames, parameterNames_[i]);
        if (old >= 0)
            parameterValues_[static_cast<std::size_t>(i)] =
                oldValues[static_cast<std::size_t>(old)];
    }
}

void Statement::setParameter(const QString& parameterName, const QString& value) {
    const qsizetype index = indexOfName(parameterNames_, parameterName);
    if (index < 0)
        throw DataError(QStringLiteral("%1: Parameter '%2' not found").arg(name_, parameterName));
    parameterValues_[static_cast<std::size_t>(index)] = value;
}

std::optional<QString> Statement::parameter(const QString& parameterName) const {
    const qsizetype index = indexOfName(parameterNames_, parameterName);
    if (index < 0)
        throw DataError(QStringLiteral("%1: Parameter '%2' not found").arg(name_, parameterName));
    return parameterValues_[static_cast<std::size_t>(index)];
}

Field& Statement::addField(const ColumnDef& column) {
    close();
    fields_.push_back(std::make_unique<Field>(*this, column));
    return *fields_.back();
}

void Statement::addFields(const TableDef& table) {
    for (const ColumnDef& column : table.columns)
        if (column.declared)
            addField(column);
}

Field& Statement::field(const QString& fieldName) const {
    for (const std::unique_ptr<Field>& field : fields_)
        if (field->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return *field;
    throw FieldError(QStringLiteral("%1: Field '%2' not found").arg(name_, fieldName));
}

PgResult Statement::execute() const {
    PgResult result = connection_.execute(serverSql_, parameterValues_);
    fieldColumns(result);
    return result;
}

template <class Result> std::vector<int> Statement::checkedColumns(const Result& result) const {
    std::vector<int> columns;
    for (const std::unique_ptr<Field>& field : fields_) {
        const QString& name = field->columnName();
        int column = -1;
        for (int i = 0; i < result.columnCount() && column < 0; ++i)
            if (result.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                column = i;
        if (column < 0)
            throw FieldError(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
        const Oid type = result.columnType(column);
        const int typmod = result.columnTypmod(column);
        if (!columnFits(field->type(), type, typmod))
            throw FieldError(
                QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                    .arg(name_, name, fieldTypeName(field->type()), columnKindName(type, typmod)));
        columns.push_back(column);
    }
    return columns;
}

std::vector<int> Statement::fieldColumns(const PgResult& result) const {
    return checkedColumns(result);
}

std::vector<int> Statement::fieldColumns(const RowBatch& rows) const {
    return checkedColumns(rows);
}

void Statement::open() {
    if (!open_)
        take(connection_.execute(serverSql_, parameterValues_));
}

void Statement::refresh() {
    requireOpen();
    take(connection_.execute(serverSql_, parameterValues_));
}

void Statement::openWith(PgResult result) {
    if (!open_)
        take(std::move(result));
}

void Statement::refreshWith(PgResult result) {
    requireOpen();
    take(std::move(result));
}

void Statement::take(PgResult result) {
    const std::vector<int> columns = fieldColumns(result);
    result_ = std::move(result);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->resultColumn_ = columns[i];
    currentRow_ = 0;
    open_ = true;
}

void Statement::close() {
    open_ = false;
    result_ = PgResult();
    currentRow_ = 0;
    for (const std::unique_ptr<Field>& field : fields_)
        field->resultColumn_ = -1;
}

void Statement::setCurrentRow(int row) {
    requireOpen();
    if (row < 0 || row >= result_.rowCount())
        throw std::out_of_range("row out of range");
    currentRow_ = row;
}

void Statement::requireOpen() const {
    if (!open_)
        throw DataError(name_ + QStringLiteral(": Cannot perform this operation on a closed "
                                               "dataset"));
}

} // namespace wtarvel
