#include "data/UpdatableQuery.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Transaction.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

namespace wtarvel {

namespace {

std::optional<QString> toQString(const std::optional<std::string>& utf8) {
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

// The primary key's columns in key order; empty when the table has none.
QStringList readPrimaryKey(Transaction& transaction, const QString& tableName) {
    // The table's name goes in quoted, as every write names it, so that both
    // always mean the same table.
    const PgResult result = transaction.execute(
        QStringLiteral(
            "select a.attname\n"
            "from pg_index i\n"
            "cross join lateral unnest(i.indkey) with ordinality as k(attnum, position)\n"
            "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum\n"
            "where i.indrelid = to_regclass($1)\n"
            "  and i.indisprimary\n"
            "order by k.position"),
        {sqlIdentifier(tableName)});
    QStringList columns;
    for (int row = 0; row < result.rowCount(); ++row)
        columns << result.text(row, 0);
    return columns;
}

} // namespace

UpdatableQuery::UpdatableQuery(QString name, Connection& connection, const QStringList& sqlLines,
                               QString tableName, const TableDef& fields)
    : m_statement(std::move(name), connection, sqlLines, fields),
      m_tableName(std::move(tableName)) {
    for (const ColumnDef& column : fields.columns)
        if (column.declared)
            m_fields.push_back(column);
}

const QString& UpdatableQuery::name() const {
    return m_statement.name();
}

const QString& UpdatableQuery::tableName() const {
    return m_tableName;
}

const Statement& UpdatableQuery::statement() const {
    return m_statement;
}

int UpdatableQuery::fieldCount() const {
    return static_cast<int>(m_fields.size());
}

const ColumnDef& UpdatableQuery::fieldDef(int field) const {
    return m_fields.at(static_cast<std::size_t>(field));
}

QString UpdatableQuery::fieldName(int field) const {
    return name() + fieldDef(field).name;
}

int UpdatableQuery::fieldIndex(const QString& columnName) const {
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void UpdatableQuery::open() {
    if (m_open)
        return;
    QStringList key;
    {
        // One session for the select and the key: disconnected mode would
        // connect for each. Nothing is written; it is rolled back as it goes.
        Transaction transaction(m_statement.connection());
        m_statement.open();
        try {
            key = readPrimaryKey(transaction, m_tableName);
        } catch (...) {
            m_statement.close();
            throw;
        }
    }
    std::vector<int> identifying;
    for (const QString& column : key) {
        const int field = fieldIndex(column);
        if (field < 0) { // the query cannot tell rows apart by this key
            key.clear();
            identifying.clear();
            break;
        }
        identifying.push_back(field);
    }
    if (identifying.empty()) {
        identifying.resize(m_fields.size());
        std::iota(identifying.begin(), identifying.end(), 0);
    }
    m_keyFields = std::move(key);
    m_identifyingFields = std::move(identifying);
    holdFetchedRows();
    m_open = true;
}

void UpdatableQuery::refresh() {
    requireOpen();
    post();
    m_statement.refresh();
    holdFetchedRows();
}

void UpdatableQuery::close() {
    m_statement.close();
    m_open = false;
    m_keyFields.clear();
    m_identifyingFields.clear();
    m_resultColumns.clear();
    m_fetchedCount = 0;
    m_rowFlags.clear();
    m_records.clear();
    m_overlay.clear();
    m_nextId = 0;
    m_state = State::Browse;
    m_pending.clear();
    m_original.clear();
}

bool UpdatableQuery::isOpen() const {
    return m_open;
}

void UpdatableQuery::holdFetchedRows() {
    const PgResult& result = m_statement.result();
    // The statement has checked that every field has its column; the same
    // match (first column of that name, without case) finds it again.
    std::vector<int> columns;
    for (const ColumnDef& field : m_fields) {
        int column = 0;
        while (column < result.columnCount() &&
               result.columnName(column).compare(field.name, Qt::CaseInsensitive) != 0)
            ++column;
        columns.push_back(column);
    }
    const auto count = static_cast<RecordId>(result.rowCount());
    std::vector<RecordId> records(count);
    std::iota(records.begin(), records.end(), RecordId{0});
    std::vector<std::uint8_t> flags(count, 0);

    m_resultColumns = std::move(columns);
    m_fetchedCount = count;
    m_rowFlags = std::move(flags);
    m_records = std::move(records);
    m_overlay.clear();
    m_nextId = count;
    m_state = State::Browse;
    m_pending.clear();
    m_original.clear();
}

const std::vector<RecordId>& UpdatableQuery::records() const {
    return m_records;
}

int UpdatableQuery::recordCount() const {
    return static_cast<int>(m_records.size());
}

bool UpdatableQuery::contains(RecordId record) const {
    return std::binary_search(m_records.begin(), m_records.end(), record);
}

CellText UpdatableQuery::fetchedCell(RecordId record, int field) const {
    PGresult* result = m_statement.result().get();
    const int row = static_cast<int>(record);
    const int column = m_resultColumns[static_cast<std::size_t>(field)];
    const int length = PQgetlength(result, row, column);
    if (length == 0 && PQgetisnull(result, row, column))
        return CellText{};
    return CellText{
        std::string_view(PQgetvalue(result, row, column), static_cast<std::size_t>(length)), false};
}

CellText UpdatableQuery::cell(RecordId record, int field) const {
    // The hot path of filtering and sorting: a fetched row that nobody
    // changed is read straight from the result.
    if (record < m_fetchedCount && m_rowFlags[record] == 0)
        return fetchedCell(record, field);
    return heldCell(record, field);
}

CellText UpdatableQuery::heldCell(RecordId record, int field) const {
    const std::optional<std::string>* value = nullptr;
    if (m_state != State::Browse && record == m_editRecord) {
        value = &m_pending[static_cast<std::size_t>(field)];
    } else if (const auto held = m_overlay.find(record); held != m_overlay.end()) {
        value = &held->second[static_cast<std::size_t>(field)];
    } else if (record < m_fetchedCount) {
        return fetchedCell(record, field);
    }
    if (!value || !*value)
        return CellText{};
    return CellText{**value, false};
}

std::optional<QString> UpdatableQuery::value(RecordId record, int field) const {
    const CellText text = cell(record, field);
    if (text.isNull)
        return std::nullopt;
    return QString::fromUtf8(text.utf8.data(), static_cast<qsizetype>(text.utf8.size()));
}

UpdatableQuery::Values UpdatableQuery::recordValues(RecordId record) const {
    Values values;
    values.reserve(m_fields.size());
    for (int field = 0; field < fieldCount(); ++field) {
        const CellText text = cell(record, field);
        if (text.isNull)
            values.emplace_back();
        else
            values.emplace_back(std::string(text.utf8));
    }
    return values;
}

UpdatableQuery::State UpdatableQuery::state() const {
    return m_state;
}

RecordId UpdatableQuery::editRecord() const {
    return m_editRecord;
}

void UpdatableQuery::edit(RecordId record) {
    requireOpen();
    if (m_state != State::Browse && record == m_editRecord)
        return;
    requireRecord(record);
    post();
    Values values = recordValues(record);
    m_original = values;
    m_pending = std::move(values);
    m_editRecord = record;
    m_state = State::Edit;
    if (record < m_fetchedCount)
        m_rowFlags[record] |= BeingEdited;
}

RecordId UpdatableQuery::insert() {
    requireOpen();
    post();
    const RecordId record = m_nextId;
    Values empty(m_fields.size());
    m_records.push_back(record);
    ++m_nextId;
    m_original = empty;
    m_pending = std::move(empty);
    m_editRecord = record;
    m_state = State::Insert;
    return record;
}

void UpdatableQuery::setValue(int field, std::optional<QString> value) {
    requireEditing();
    std::optional<std::string>& pending = m_pending.at(static_cast<std::size_t>(field));
    if (!value) {
        pending.reset();
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    pending.emplace(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

bool UpdatableQuery::isModified(int field) const {
    if (m_state == State::Browse)
        return false;
    const auto index = static_cast<std::size_t>(field);
    return m_pending.at(index) != m_original.at(index);
}

void UpdatableQuery::post() {
    if (m_state == State::Browse)
        return;
    const bool inserting = m_state == State::Insert;
    // An insert writes what has a value and leaves the rest to the table's
    // defaults; an update writes only what changed.
    std::vector<int> written;
    for (int field = 0; field < fieldCount(); ++field)
        if (inserting ? m_pending[static_cast<std::size_t>(field)].has_value() : isModified(field))
            written.push_back(field);
    if (!inserting && written.empty()) {
        endChange();
        return;
    }
    checkRequired();

    Parameters parameters;
    QStringList columns;
    QStringList values;
    for (const int field : written) {
        parameters.push_back(toQString(m_pending[static_cast<std::size_t>(field)]));
        columns << sqlIdentifier(fieldDef(field).name);
        values << u'$' + QString::number(parameters.size());
    }
    QString sql;
    if (!inserting) {
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments << columns[i] + QStringLiteral(" = ") + values[i];
        const QString condition = rowCondition(m_original, parameters);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                  .arg(sqlIdentifier(m_tableName), assignments.join(QStringLiteral(", ")),
                       condition, returningList());
    } else if (written.empty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                  .arg(sqlIdentifier(m_tableName), returningList());
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(sqlIdentifier(m_tableName), columns.join(QStringLiteral(", ")),
                       values.join(QStringLiteral(", ")), returningList());
    }
    // The row as the table stored it (defaults, triggers): what later writes
    // must find it by.
    Values stored = writeOneRow(sql, parameters);
    m_overlay[m_editRecord] = std::move(stored);
    if (m_editRecord < m_fetchedCount)
        m_rowFlags[m_editRecord] |= HasOverlay;
    endChange();
}

void UpdatableQuery::cancel() {
    if (m_state == State::Insert) {
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), m_editRecord);
        if (at != m_records.end() && *at == m_editRecord)
            m_records.erase(at);
    }
    if (m_state != State::Browse)
        endChange();
}

void UpdatableQuery::remove(RecordId record) {
    requireOpen();
    if (m_state == State::Insert && record == m_editRecord) {
        cancel(); // never written
        return;
    }
    requireRecord(record);
    const bool editingIt = m_state == State::Edit && record == m_editRecord;
    if (!editingIt)
        post();
    const Values original = editingIt ? m_original : recordValues(record);
    Parameters parameters;
    const QString condition = rowCondition(original, parameters);
    writeOneRow(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(sqlIdentifier(m_tableName), condition),
        parameters);
    if (editingIt)
        endChange();
    m_overlay.erase(record);
    if (record < m_fetchedCount)
        m_rowFlags[record] = 0;
    m_records.erase(std::lower_bound(m_records.begin(), m_records.end(), record));
}

const QStringList& UpdatableQuery::keyFields() const {
    return m_keyFields;
}

void UpdatableQuery::requireOpen() const {
    if (!m_open)
        throw DataError(name() + QStringLiteral(": Cannot perform this operation on a closed "
                                                "dataset"));
}

void UpdatableQuery::requireEditing() const {
    if (m_state == State::Browse)
        throw DataError(name() + QStringLiteral(": Dataset not in edit or insert mode"));
}

void UpdatableQuery::requireRecord(RecordId record) const {
    if (!contains(record))
        throw std::out_of_range("record not found");
}

void UpdatableQuery::checkRequired() const {
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].notNull && (!m_pending[i] || m_pending[i]->empty()))
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(m_fields[i].name));
}

QString UpdatableQuery::rowCondition(const Values& original, Parameters& parameters) const {
    // "=" and IS NULL rather than IS NOT DISTINCT FROM: the server uses an
    // index for these.
    QStringList conditions;
    for (const int field : m_identifyingFields) {
        const std::optional<std::string>& value = original[static_cast<std::size_t>(field)];
        const QString column = sqlIdentifier(fieldDef(field).name);
        if (!value) {
            conditions << column + QStringLiteral(" IS NULL");
            continue;
        }
        parameters.push_back(toQString(value));
        conditions << column + QStringLiteral(" = $") + QString::number(parameters.size());
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString UpdatableQuery::returningList() const {
    QStringList columns;
    for (const ColumnDef& field : m_fields)
        columns << sqlIdentifier(field.name);
    return columns.join(QStringLiteral(", "));
}

UpdatableQuery::Values UpdatableQuery::writeOneRow(const QString& sql,
                                                   const Parameters& parameters) {
    Transaction transaction(m_statement.connection());
    const PgResult result = transaction.execute(sql, parameters);
    const int rows = std::atoi(PQcmdTuples(result.get()));
    if (rows != 1) // rolled back as the transaction goes
        throw DataError(QStringLiteral("Update failed. Found %1 records").arg(rows));
    Values values;
    if (result.rowCount() == 1) {
        for (int column = 0; column < result.columnCount(); ++column) {
            if (result.isNull(0, column)) {
                values.emplace_back();
                continue;
            }
            values.emplace_back(std::in_place, PQgetvalue(result.get(), 0, column),
                                static_cast<std::size_t>(PQgetlength(result.get(), 0, column)));
        }
    }
    transaction.commit();
    return values;
}

void UpdatableQuery::endChange() {
    if (m_editRecord < m_fetchedCount)
        m_rowFlags[m_editRecord] &= static_cast<std::uint8_t>(~BeingEdited);
    m_state = State::Browse;
    m_pending.clear();
    m_original.clear();
}

} // namespace wtarvel
