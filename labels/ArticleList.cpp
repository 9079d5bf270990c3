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

} // namespace

ArticleList::ArticleList(Connection& conTez)
    : m_dsArticole(QStringLiteral("dsArticole"), conTez, dsArticoleSql(), articolTable().name,
                   articolFields()),
      m_view(*this, m_dsArticole.fieldCount()) {}

const QString& ArticleList::columnName(int column) const {
    return m_dsArticole.fieldDef(column).name;
}

ArticleList::EditorKind ArticleList::editorKind(int column) const {
    return m_dsArticole.fieldDef(column).type == FieldType::WideMemo ? EditorKind::Memo
                                                                     : EditorKind::Mask;
}

int ArticleList::columnIndex(const QString& name) const {
    for (int column = 0; column < columnCount(); ++column)
        if (columnName(column) == name)
            return column;
    return -1;
}

void ArticleList::requireRecords() const {
    if (!m_dsArticole.isOpen() || m_dsArticole.recordCount() == 0)
        throw std::runtime_error("Nu aveti inregistrari, apasati butonul \"Cauta\"");
}

CellText ArticleList::cell(RecordId record, int column) const {
    return m_dsArticole.cell(record, column);
}

void ArticleList::cauta() {
    if (!m_dsArticole.isOpen()) {
        m_dsArticole.open();
        m_view.reset(m_dsArticole.records());
        return;
    }
    // Posted first, so that the key is the one the table now holds.
    postUnless(std::nullopt);
    const std::optional<RecordId> current = currentRecord();
    const std::vector<std::optional<QString>> key =
        current ? keyOf(*current) : std::vector<std::optional<QString>>();
    m_dsArticole.refresh();
    m_view.reset(m_dsArticole.records());
    if (!key.empty())
        restoreCurrent(key);
}

std::vector<int> ArticleList::keyColumns() const {
    std::vector<int> columns;
    for (const QString& name : m_dsArticole.keyFields())
        columns.push_back(m_dsArticole.fieldIndex(name));
    if (columns.empty()) // no key: the article is known by all its values
        for (int column = 0; column < columnCount(); ++column)
            columns.push_back(column);
    return columns;
}

std::vector<std::optional<QString>> ArticleList::keyOf(RecordId record) const {
    std::vector<std::optional<QString>> key;
    for (int column : keyColumns())
        key.push_back(m_dsArticole.value(record, column));
    return key;
}

void ArticleList::restoreCurrent(const std::vector<std::optional<QString>>& key) {
    const std::vector<int> columns = keyColumns();
    std::vector<std::string> wanted;
    for (const std::optional<QString>& value : key)
        wanted.push_back(value ? value->toStdString() : std::string());
    for (RecordId record : m_dsArticole.records()) {
        bool same = true;
        for (std::size_t i = 0; i < columns.size() && same; ++i) {
            const CellText value = m_dsArticole.cell(record, columns[i]);
            same = value.isNull == !key[i].has_value() && value.utf8 == wanted[i];
        }
        if (same) {
            m_view.setCurrentRecord(record); // nothing when it is filtered out
            return;
        }
    }
}

std::optional<RecordId> ArticleList::currentRecord() const {
    const int row = m_view.currentRow();
    if (row < 0 || m_view.row(row).isGroup())
        return std::nullopt;
    return m_view.row(row).record;
}

void ArticleList::setCurrentRow(int viewRow) {
    const int count = m_view.rowCount();
    if (viewRow < 0 || viewRow >= count)
        throw std::out_of_range("view row out of range");
    const GridViewEngine::Row row = m_view.row(viewRow);
    postUnless(row.isGroup() ? std::nullopt : std::optional(row.record));
    m_view.setCurrentRow(viewRow);
}

void ArticleList::setCurrentRecord(RecordId record) {
    postUnless(record);
    m_view.setCurrentRecord(record);
}

void ArticleList::postUnless(std::optional<RecordId> record) {
    if (m_dsArticole.state() != UpdatableQuery::State::Browse &&
        (!record || *record != m_dsArticole.editRecord()))
        post();
}

void ArticleList::setValue(int column, std::optional<QString> value) {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        throw DataError(QStringLiteral("No record to edit"));
    m_dsArticole.edit(*record);
    m_dsArticole.setValue(column, std::move(value));
}

void ArticleList::post() {
    if (m_dsArticole.state() == UpdatableQuery::State::Browse)
        return;
    const RecordId record = m_dsArticole.editRecord();
    m_dsArticole.post();
    // Placed by its new values when the view is next arranged.
    m_view.recordChanged(record);
}

void ArticleList::cancel() {
    const bool inserting = m_dsArticole.state() == UpdatableQuery::State::Insert;
    const RecordId record = m_dsArticole.editRecord();
    m_dsArticole.cancel();
    if (inserting)
        m_view.removeRecord(record);
}

void ArticleList::insert() {
    postUnless(std::nullopt);
    const int current = m_view.currentRow();
    const RecordId record = m_dsArticole.insert();
    m_view.insertRecord(record, current >= 0 ? current : m_view.rowCount());
    m_view.setCurrentRecord(record);
}

void ArticleList::deleteCurrent() {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        return;
    m_dsArticole.remove(*record);
    m_view.removeRecord(*record);
}

} // namespace wtarvel
