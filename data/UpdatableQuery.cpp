#include "data/UpdatableQuery.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/TableCatalog.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace wtarvel {

namespace {

std::optional<QString> toQString(const std::optional<std::string>& utf8) {
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

// 0, 1, ... n - 1.
std::vector<int> firstFields(std::size_t count) {
    std::vector<int> fields(count);
    std::iota(fields.begin(), fields.end(), 0);
    return fields;
}

} // namespace

UpdatableQuery::UpdatableQuery(QString name, Connection& connection, const QStringList& sqlLines,
                               QString tableName, const TableDef& fields,
                               std::optional<ColumnValue> insertedValue)
    : statement_(std::move(name), connection, sqlLines, fields), tableName_(std::move(tableName)),
      insertedValue_(std::move(insertedValue)) {
    for (const ColumnDef& column : fields.columns)
        if (column.declared)
            fields_.push_back(column);
}

const QString& UpdatableQuery::name() const {
    return statement_.name();
}

const QString& UpdatableQuery::tableName() const {
    return tableName_;
}

const Statement& UpdatableQuery::statement() const {
    return statement_;
}

const ColumnDef& UpdatableQuery::fieldDef(int field) const {
    return fields_.at(static_cast<std::size_t>(field));
}

QString UpdatableQuery::fieldName(int field) const {
    return name() + fieldDef(field).name;
}

int UpdatableQuery::fieldIndex(const QString& columnName) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void UpdatableQuery::open() {
    if (open_)
        return;
    // The catalog is read with the select, in the same round trip and
    // transaction.
    std::vector<RowBatch> rows;
    const TableFacts facts = tableFacts(fetchAll(
        rows, tableFactsQueries(tableName_, insertedValue_ ? insertedValue_->column : QString())));
    takeTableFacts(facts.primaryKey, facts.hasColumn);
    holdFetchedRows(std::move(rows));
    open_ = true;
}

void UpdatableQuery::takeTableFacts(QStringList key, bool tableHasInsertedValueColumn) {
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
    if (identifying.empty())
        identifying = firstFields(fields_.size());
    writesInsertedValue_ = insertedValue_ && tableHasInsertedValueColumn;
    keyFields_ = std::move(key);
    identifyingFields_ = std::move(identifying);
}

void UpdatableQuery::refresh() {
    requireOpen();
    post();
    std::vector<RowBatch> rows;
    fetchAll(rows);
    holdFetchedRows(std::move(rows));
}

std::vector<PgResult> UpdatableQuery::fetchAll(std::vector<RowBatch>& batches,
                                               const std::vector<Connection::Query>& first) const {
    // Compacted as they arrive: the rows are never held twice, as a whole
    // result and compacted.
    return fetchRowBatches(statement_.connection(), first, statement_.serverSql(),
                           statement_.parameterValues(), FetchedRows::BatchRows,
                           [&](RowBatch batch, bool) {
                               batches.push_back(std::move(batch));
                               return true;
                           });
}

void UpdatableQuery::close() {
    putAside_.reset();
    putHeldRows(HeldRows{});
    state_ = State::Browse;
    pending_.clear();
    original_.clear();
}

bool UpdatableQuery::isOpen() const {
    return open_;
}

void UpdatableQuery::holdFetchedRows(std::vector<RowBatch> batches) {
    // A select's last batch, maybe empty, describes the columns; a
    // statement that is no select sends none.
    if (batches.empty())
        throw DataError(name() + QStringLiteral(": no rows were received"));
    std::vector<int> columns = statement_.fieldColumns(batches.front());
    FetchedRows fetched;
    for (RowBatch& batch : batches)
        fetched.append(std::move(batch));
    const RecordId count = fetched.count();
    std::vector<RecordId> records(count);
    std::iota(records.begin(), records.end(), RecordId{0});
    std::vector<std::uint8_t> flags(count, 0);

    resultColumns_ = std::move(columns);
    fetched_ = std::move(fetched);
    rowFlags_ = std::move(flags);
    records_ = std::move(records);
    overlay_.clear();
    nextId_ = count;
    state_ = State::Browse;
    pending_.clear();
    original_.clear();
}

UpdatableQuery::HeldRows UpdatableQuery::takeHeldRows() {
    HeldRows rows{open_,
                  writesInsertedValue_,
                  std::move(keyFields_),
                  std::move(identifyingFields_),
                  std::move(resultColumns_),
                  std::move(fetched_),
                  std::move(rowFlags_),
                  std::move(records_),
                  std::move(overlay_),
                  nextId_};
    putHeldRows(HeldRows{});
    return rows;
}

void UpdatableQuery::putHeldRows(HeldRows rows) {
    open_ = rows.open;
    writesInsertedValue_ = rows.writesInsertedValue;
    keyFields_ = std::move(rows.keyFields);
    identifyingFields_ = std::move(rows.identifyingFields);
    resultColumns_ = std::move(rows.resultColumns);
    fetched_ = std::move(rows.fetched);
    rowFlags_ = std::move(rows.rowFlags);
    records_ = std::move(rows.records);
    overlay_ = std::move(rows.overlay);
    nextId_ = rows.nextId;
}

void UpdatableQuery::beginFetch() {
    if (putAside_)
        throw std::logic_error("UpdatableQuery: a fetch is running");
    post();
    putAside_ = takeHeldRows();
    open_ = true;
}

void UpdatableQuery::restartFetch() {
    if (!putAside_)
        throw std::logic_error("UpdatableQuery: no fetch is running");
    putHeldRows(HeldRows{});
    open_ = true;
}

RecordId UpdatableQuery::appendFetched(RowBatch batch) {
    if (!putAside_)
        throw std::logic_error("UpdatableQuery: no fetch is running");
    if (fetched_.empty())
        resultColumns_ = statement_.fieldColumns(batch);
    const RecordId first = fetched_.count();
    fetched_.append(std::move(batch));
    rowFlags_.resize(fetched_.count(), 0);
    for (RecordId record = first; record < fetched_.count(); ++record)
        records_.push_back(record);
    nextId_ = fetched_.count();
    return first;
}

void UpdatableQuery::endFetch(QStringList keyFields, bool tableHasInsertedValueColumn) {
    if (!putAside_)
        throw std::logic_error("UpdatableQuery: no fetch is running");
    if (fetched_.empty()) // a select that sends no batch has no columns to check
        throw DataError(name() + QStringLiteral(": no rows were received"));
    takeTableFacts(std::move(keyFields), tableHasInsertedValueColumn);
    putAside_.reset();
}

void UpdatableQuery::abandonFetch() {
    if (!putAside_)
        return;
    putHeldRows(std::move(*putAside_));
    putAside_.reset();
}

const std::vector<RecordId>& UpdatableQuery::records() const {
    return records_;
}

int UpdatableQuery::recordCount() const {
    return static_cast<int>(records_.size());
}

bool UpdatableQuery::contains(RecordId record) const {
    return std::binary_search(records_.begin(), records_.end(), record);
}

CellText UpdatableQuery::fetchedCell(RecordId record, int field) const {
    return fetched_.cell(record, resultColumns_[static_cast<std::size_t>(field)]);
}

CellText UpdatableQuery::cell(RecordId record, int field) const {
    // The hot path of filtering and sorting: a fetched row that nobody
    // changed is read straight from the fetched rows.
    if (record < fetched_.count() && rowFlags_[record] == 0)
        return fetchedCell(record, field);
    return heldCell(record, field);
}

CellText UpdatableQuery::heldCell(RecordId record, int field) const {
    const std::optional<std::string>* value = nullptr;
    if (state_ != State::Browse && record == editRecord_) {
        value = &pending_[static_cast<std::size_t>(field)];
    } else if (const auto held = overlay_.find(record); held != overlay_.end()) {
        value = &held->second[static_cast<std::size_t>(field)];
    } else if (record < fetched_.count()) {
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
    values.reserve(fields_.size());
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
    return state_;
}

RecordId UpdatableQuery::editRecord() const {
    return editRecord_;
}

void UpdatableQuery::edit(RecordId record) {
    requireOpen();
    if (state_ != State::Browse && record == editRecord_)
        return;
    requireRecord(record);
    post();
    Values values = recordValues(record);
    original_ = values;
    pending_ = std::move(values);
    editRecord_ = record;
    state_ = State::Edit;
    if (record < fetched_.count())
        rowFlags_[record] |= BeingEdited;
}

RecordId UpdatableQuery::insert() {
    requireOpen();
    post();
    const RecordId record = nextId_;
    Values empty(fields_.size());
    records_.push_back(record);
    ++nextId_;
    original_ = empty;
    pending_ = std::move(empty);
    editRecord_ = record;
    state_ = State::Insert;
    return record;
}

void UpdatableQuery::setValue(int field, std::optional<QString> value) {
    requireEditing();
    std::optional<std::string>& pending = pending_.at(static_cast<std::size_t>(field));
    if (!value) {
        pending.reset();
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    pending.emplace(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

bool UpdatableQuery::isModified(int field) const {
    if (state_ == State::Browse)
        return false;
    const auto index = static_cast<std::size_t>(field);
    return pending_.at(index) != original_.at(index);
}

void UpdatableQuery::post() {
    if (state_ == State::Browse)
        return;
    const bool inserting = state_ == State::Insert;
    // An insert writes what has a value and leaves the rest to the table's
    // defaults; an update writes only what changed.
    std::vector<int> written;
    for (int field = 0; field < fieldCount(); ++field)
        if (inserting ? pending_[static_cast<std::size_t>(field)].has_value() : isModified(field))
            written.push_back(field);
    if (!inserting && written.empty()) {
        endChange();
        return;
    }
    checkRequired();

    Parameters parameters;
    QStringList columns;
    QStringList values;
    const auto add = [&](const QString& column, std::optional<QString> value) {
        parameters.push_back(std::move(value));
        columns << sqlIdentifier(column);
        values << u'$' + QString::number(parameters.size());
    };
    for (const int field : written)
        add(fieldDef(field).name, toQString(pending_[static_cast<std::size_t>(field)]));
    if (inserting && writesInsertedValue_)
        add(insertedValue_->column, insertedValue_->value);
    QString sql;
    std::vector<int> compared; // the fields that find the row as read
    if (!inserting) {
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments << columns[i] + QStringLiteral(" = ") + values[i];
        // The row as read, and what it is changed from still as read: a
        // change someone made meanwhile to a written field is never
        // overwritten, one to another field is kept.
        compared = identifyingFields_;
        for (const int field : written)
            if (std::find(compared.begin(), compared.end(), field) == compared.end())
                compared.push_back(field);
        const QString condition = rowCondition(compared, original_, parameters);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                  .arg(sqlIdentifier(tableName_), assignments.join(QStringLiteral(", ")), condition,
                       returningList());

    } else if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                  .arg(sqlIdentifier(tableName_), returningList());
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(sqlIdentifier(tableName_), columns.join(QStringLiteral(", ")),
                       values.join(QStringLiteral(", ")), returningList());
    }
    // The row as the table stored it (defaults, triggers): what later writes
    // must find it by.
    Values stored = sendOneRow(sql, parameters, inserting ? nullptr : &original_, compared);
    overlay_[editRecord_] = std::move(stored);
    if (editRecord_ < fetched_.count())
        rowFlags_[editRecord_] |= HasOverlay;
    endChange();
}

void UpdatableQuery::cancel() {
    if (state_ == State::Insert) {
        const auto at = std::lower_bound(records_.begin(), records_.end(), editRecord_);
        if (at != records_.end() && *at == editRecord_)
            records_.erase(at);
    }
    if (state_ != State::Browse)
        endChange();
}

void UpdatableQuery::remove(RecordId record) {
    requireOpen();
    if (state_ == State::Insert && record == editRecord_) {
        cancel(); // never written
        return;
    }
    requireRecord(record);
    const bool editingIt = state_ == State::Edit && record == editRecord_;
    if (!editingIt)
        post();
    // Only the row as it was read: every field still holds what was shown.
    const Values original = editingIt ? original_ : recordValues(record);
    Parameters parameters;
    const std::vector<int> compared = firstFields(fields_.size());
    const QString condition = rowCondition(compared, original, parameters);
    sendOneRow(QStringLiteral("DELETE FROM %1 WHERE %2 RETURNING true")
                   .arg(sqlIdentifier(tableName_), condition),
               parameters, &original, compared);
    if (editingIt)
        endChange();
    overlay_.erase(record);
    if (record < fetched_.count())
        rowFlags_[record] = 0;
    records_.erase(std::lower_bound(records_.begin(), records_.end(), record));
}

const QStringList& UpdatableQuery::keyFields() const {
    return keyFields_;
}

void UpdatableQuery::requireOpen() const {
    if (!open_)
        throw DataError(name() + QStringLiteral(": Cannot perform this operation on a closed "
                                                "dataset"));
    if (putAside_)
        throw DataError(name() + QStringLiteral(": Cannot perform this operation while the rows "
                                                "are being fetched"));
}

void UpdatableQuery::requireEditing() const {
    if (state_ == State::Browse)
        throw DataError(name() + QStringLiteral(": Dataset not in edit or insert mode"));
}

void UpdatableQuery::requireRecord(RecordId record) const {
    if (!contains(record))
        throw std::out_of_range("record not found");
}

void UpdatableQuery::checkRequired() const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].notNull && (!pending_[i] || pending_[i]->empty()))
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(fields_[i].name));
}

QString UpdatableQuery::rowCondition(const std::vector<int>& fields, const Values& original,
                                     Parameters& parameters) const {
    // "=" and IS NULL rather than IS NOT DISTINCT FROM: the server uses an
    // index for these.
    QStringList conditions;
    for (const int field : fields) {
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
    for (const ColumnDef& field : fields_)
        columns << sqlIdentifier(field.name);
    return columns.join(QStringLiteral(", "));
}

UpdatableQuery::Values UpdatableQuery::sendOneRow(const QString& sql, const Parameters& parameters,
                                                  const Values* original,
                                                  const std::vector<int>& compared) {
    if (!writeSender_)
        return writeOneRow(sql, parameters, original, compared);
    Values stored;
    writeSender_([&] { stored = writeOneRow(sql, parameters, original, compared); });
    return stored;
}

UpdatableQuery::Values UpdatableQuery::writeOneRow(const QString& sql, const Parameters& parameters,
                                                   const Values* original,
                                                   const std::vector<int>& compared) const {
    // The write and its COMMIT go to the server at once, one round trip:
    // the server itself refuses to write more than one row, for the scalar
    // subquery over the rows written then fails (cardinality_violation) and
    // the transaction with it. A write of none commits nothing.
    const QString guarded = QStringLiteral("WITH written AS (%1)\n"
                                           "SELECT * FROM written WHERE (SELECT true FROM written)")
                                .arg(sql);
    PgResult result;
    try {
        result = statement_.connection().execute(guarded, parameters);
    } catch (const DatabaseError& e) {
        const int found = e.sqlState() == u"21000" && original ? countRows(*original, compared) : 0;
        if (found <= 1) // not the guard's
            throw;
        throw DataError(QStringLiteral("Update failed. Found %1 records").arg(found));
    }
    if (result.rowCount() != 1) {
        // Without a key nothing tells a changed row from a deleted one.
        if (original && !keyFields_.isEmpty() && countRows(*original, identifyingFields_) > 0)
            throw RowChangedError(
                QStringLiteral("Update failed. The record was changed by another user"));
        throw DataError(QStringLiteral("Update failed. Found 0 records"));
    }
    Values values;
    for (int column = 0; column < result.columnCount(); ++column) {
        if (result.isNull(0, column)) {
            values.emplace_back();
            continue;
        }
        values.emplace_back(std::in_place, PQgetvalue(result.get(), 0, column),
                            static_cast<std::size_t>(PQgetlength(result.get(), 0, column)));
    }
    return values;
}

int UpdatableQuery::countRows(const Values& original, const std::vector<int>& fields) const {
    Parameters parameters;
    const QString condition = rowCondition(fields, original, parameters);
    const PgResult result =
        statement_.connection().execute(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                                            .arg(sqlIdentifier(tableName_), condition),
                                        parameters);
    return result.text(0, 0).toInt();
}

void UpdatableQuery::endChange() {
    if (editRecord_ < fetched_.count())
        rowFlags_[editRecord_] &= static_cast<std::uint8_t>(~BeingEdited);
    state_ = State::Browse;
    pending_.clear();
    original_.clear();
}

} // namespace wtarvel
