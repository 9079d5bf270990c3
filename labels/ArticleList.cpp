#include "labels/ArticleList.h"

#include "data/DataError.h"
#include "data/TableDefinitions.h"

#include <stdexcept>

namespace wtarvel {

namespace {

TableDef articolFields() {
    TableDef fields = articolTable();
    std::erase_if(fields.columns, [](const ColumnDef& column) { return !column.declared; });
    return fields;
}

// What every insert also writes: an article added with discontinued left
// NULL would never be listed again.
UpdatableQuery::ColumnValue notDiscontinued() {
    return {QStringLiteral("discontinued"), QStringLiteral("false")};
}

// Runs a read or write of the articles with the messages the operator gets
// for a row someone else changed since it was shown and for articles someone
// else keeps locked past the connection's lock time-out.
template <typename Action> void withArticleMessages(Action&& action) {
    try {
        action();
    } catch (const RowChangedError&) {
        throw RowChangedError(QStringLiteral("Articolul a fost modificat de alt utilizator. "
                                             "Apasati \"Cauta\" pentru valorile actuale."));
    } catch (const DatabaseError& e) {
        if (e.sqlState() != u"55P03") // lock_not_available
            throw;
        throw DatabaseError(
            QStringLiteral("Articolele sunt blocate de alt utilizator. Incercati din nou."),
            e.sqlState(), e.connectionLost());
    }
}

} // namespace

ArticleList::ArticleList(Connection& conTez)
    : dsArticole_(QStringLiteral("dsArticole"), conTez, dsArticoleSql(), articolTable().name,
                  articolFields(), notDiscontinued()),
      view_(*this, dsArticole_.fieldCount()) {}

const QString& ArticleList::columnName(int column) const {
    return dsArticole_.fieldDef(column).name;
}

ArticleList::EditorKind ArticleList::editorKind(int column) const {
    return dsArticole_.fieldDef(column).type == FieldType::WideMemo ? EditorKind::Memo
                                                                    : EditorKind::Mask;
}

int ArticleList::maxLength(int column) const {
    return dsArticole_.fieldDef(column).type == FieldType::WideString
               ? dsArticole_.fieldDef(column).size
               : 0;
}

int ArticleList::columnIndex(const QString& name) const {
    for (int column = 0; column < columnCount(); ++column)
        if (columnName(column) == name)
            return column;
    return -1;
}

void ArticleList::requireRecords() const {
    if (!dsArticole_.isOpen() || dsArticole_.recordCount() == 0)
        throw std::runtime_error("Nu aveti inregistrari, apasati butonul \"Cauta\"");
}

CellText ArticleList::cell(RecordId record, int column) const {
    return dsArticole_.cell(record, column);
}

void ArticleList::cauta() {
    if (!dsArticole_.isOpen()) {
        withArticleMessages([this] { dsArticole_.open(); });
        view_.reset(dsArticole_.records());
        return;
    }
    // Posted first, so that the key is the one the table now holds.
    postUnless(std::nullopt);
    const std::optional<RecordId> current = currentRecord();
    const std::vector<std::optional<QString>> key =
        current ? keyOf(*current) : std::vector<std::optional<QString>>();
    withArticleMessages([this] { dsArticole_.refresh(); });
    view_.reset(dsArticole_.records());
    if (!key.empty())
        restoreCurrent(key);
}

BatchedSelect::Request ArticleList::loadRequest() const {
    const Statement& select = dsArticole_.statement();
    return {select.serverSql(), select.parameterValues(), dsArticole_.tableName(),
            notDiscontinued().column};
}

Connection& ArticleList::connection() const {
    return dsArticole_.statement().connection();
}

void ArticleList::beginLoad() {
    postUnless(std::nullopt);
    const std::optional<RecordId> current = currentRecord();
    keyBeforeLoad_ = current ? keyOf(*current) : std::vector<std::optional<QString>>();
    dsArticole_.beginFetch();
    view_.reset({});
}

RecordId ArticleList::appendLoaded(RowBatch batch) {
    return dsArticole_.appendFetched(std::move(batch));
}

void ArticleList::endLoad(QStringList keyFields, bool tableHasInsertedValueColumn) {
    dsArticole_.endFetch(std::move(keyFields), tableHasInsertedValueColumn);
    view_.appendEnded();
    if (!keyBeforeLoad_.empty())
        restoreCurrent(keyBeforeLoad_);
}

void ArticleList::abandonLoad() {
    if (!isLoading())
        return;
    dsArticole_.abandonFetch();
    view_.reset(dsArticole_.records());
    if (!keyBeforeLoad_.empty())
        restoreCurrent(keyBeforeLoad_);
}

void ArticleList::failLoad(std::exception_ptr error) {
    abandonLoad();
    if (!error)
        throw std::logic_error("ArticleList::failLoad: no error");
    withArticleMessages([&] { std::rethrow_exception(error); });
    std::terminate(); // rethrow_exception never returns
}

std::vector<int> ArticleList::keyColumns() const {
    std::vector<int> columns;
    for (const QString& name : dsArticole_.keyFields())
        columns.push_back(dsArticole_.fieldIndex(name));
    if (columns.empty()) // no key: the article is known by all its values
        for (int column = 0; column < columnCount(); ++column)
            columns.push_back(column);
    return columns;
}

std::vector<std::optional<QString>> ArticleList::keyOf(RecordId record) const {
    std::vector<std::optional<QString>> key;
    for (int column : keyColumns())
        key.push_back(dsArticole_.value(record, column));
    return key;
}

void ArticleList::restoreCurrent(const std::vector<std::optional<QString>>& key) {
    const std::vector<int> columns = keyColumns();
    std::vector<std::string> wanted;
    for (const std::optional<QString>& value : key)
        wanted.push_back(value ? value->toStdString() : std::string());
    for (RecordId record : dsArticole_.records()) {
        bool same = true;
        for (std::size_t i = 0; i < columns.size() && same; ++i) {
            const CellText value = dsArticole_.cell(record, columns[i]);
            same = value.isNull == !key[i].has_value() && value.utf8 == wanted[i];
        }
        if (same) {
            view_.setCurrentRecord(record); // nothing when it is filtered out
            return;
        }
    }
}

std::optional<RecordId> ArticleList::currentRecord() const {
    const int row = view_.currentRow();
    if (row < 0 || view_.row(row).isGroup())
        return std::nullopt;
    return view_.row(row).record;
}

void ArticleList::setCurrentRow(int viewRow) {
    const int count = view_.rowCount();
    if (viewRow < 0 || viewRow >= count)
        throw std::out_of_range("view row out of range");
    const GridViewEngine::Row row = view_.row(viewRow);
    postUnless(row.isGroup() ? std::nullopt : std::optional(row.record));
    view_.setCurrentRow(viewRow);
}

void ArticleList::setCurrentRecord(RecordId record) {
    postUnless(record);
    view_.setCurrentRecord(record);
}

void ArticleList::postUnless(std::optional<RecordId> record) {
    if (dsArticole_.state() != UpdatableQuery::State::Browse &&
        (!record || *record != dsArticole_.editRecord()))
        post();
}

void ArticleList::setValue(int column, std::optional<QString> value) {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        throw DataError(QStringLiteral("No record to edit"));
    withArticleMessages([&] { dsArticole_.edit(*record); });
    dsArticole_.setValue(column, std::move(value));
}

void ArticleList::post() {
    if (dsArticole_.state() == UpdatableQuery::State::Browse)
        return;
    const RecordId record = dsArticole_.editRecord();
    withArticleMessages([this] { dsArticole_.post(); });
    // Placed by its new values when the view is next arranged.
    view_.recordChanged(record);
}

void ArticleList::cancel() {
    const bool inserting = dsArticole_.state() == UpdatableQuery::State::Insert;
    const RecordId record = dsArticole_.editRecord();
    dsArticole_.cancel();
    if (inserting)
        view_.removeRecord(record);
}

void ArticleList::insert() {
    postUnless(std::nullopt);
    const int current = view_.currentRow();
    const RecordId record = dsArticole_.insert();
    view_.insertRecord(record, current >= 0 ? current : view_.rowCount());
    view_.setCurrentRecord(record);
}

void ArticleList::deleteCurrent() {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        return;
    withArticleMessages([&] { dsArticole_.remove(*record); });
    view_.removeRecord(*record);
}

} // namespace wtarvel
