/*
 * Keeps a table set in memory with an editing layer over its current row. Typed text goes through
 * setValue() into buffer_ while mode_ is Insert or Edit, and value() reads it there until post()
 * moves it into the row, counts it in the journal and commits it. Saving posts first and then
 * writes the set out; loading replaces the whole set and opens it. open() has to come before
 * typing, since it finds the column and row indices the other methods use. While the table is
 * open, set_ holds at least one table, which the front() calls depend on.
 */
#include "login/LoginTable.h"

#include "login/JsonStorageReader.h"
#include "login/JsonStorageWriter.h"
#include "login/LoginTableError.h"
#include "platform/FileContent.h"
#include "platform/FileError.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

namespace wtarvel {

namespace {

const QString CompanyColumn = QStringLiteral("company");
const QString UsernameColumn = QStringLiteral("username");

// The size set here is the limit setValue() cuts typed text to; a loaded definition brings its
// own.
StorageColumnDef textColumn(const QString& name, int sourceId) {
    StorageColumnDef column;
    column.name = name;
    column.sourceName = name;
    column.sourceId = sourceId;
    column.dataType = QStringLiteral("WideString");
    column.size = LoginTable::ColumnSize;
    column.sourceSize = LoginTable::ColumnSize;
    column.attributes = AttrSearchable | AttrAllowNull | AttrBase;
    column.options = OptAllowNull | OptInUpdate | OptInWhere;
    return column;
}

// Searches the first table alone and returns -1 when there is none. If two names differ only in
// ASCII case, the first one wins.
int findColumn(const TableSet& set, const QString& name) {
    if (set.tables.empty())
        return -1;
    const std::vector<StorageColumnDef>& columns = set.tables.front().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (equalsIgnoringAsciiCase(columns[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

LoginTable::LoginTable(QObject* parent) : QObject(parent), set_(emptyDefinition()) {}

LoginTable::~LoginTable() = default;

TableSet LoginTable::emptyDefinition() {
    TableSet set;
    set.updatesRegistry = true;
    StorageTableDef& table = set.tables.emplace_back();
    table.name = QString::fromLatin1(Name);
    table.sourceName = table.name;
    table.tabId = 0;
    table.minimumCapacity = 50;
    table.checkNotNull = false;
    table.columns.push_back(textColumn(CompanyColumn, 1));
    table.columns.push_back(textColumn(UsernameColumn, 2));
    return set;
}

// Drops pending typing along with the rows, and emits nothing itself.
void LoginTable::resetToEmpty() {
    set_ = emptyDefinition();
    open_ = false;
    mode_ = Mode::Browse;
    currentRow_ = -1;
    companyColumn_ = -1;
    usernameColumn_ = -1;
    buffer_.clear();
    modified_ = false;
}

void LoginTable::open() {
    if (open_)
        return;
    const int company = findColumn(set_, CompanyColumn);
    const int username = findColumn(set_, UsernameColumn);
    if (company < 0 || username < 0) {
        resetToEmpty();
        // Company is named first when both are missing. The reference is to a constant outside
        // set_, so the reset above does not touch it.
        const QString& missing = company < 0 ? CompanyColumn : UsernameColumn;
        throw LoginTableError(QStringLiteral("%1: Field '%2' not found")
                                  .arg(QString::fromLatin1(Name), missing)
                                  .toStdString());
    }
    companyColumn_ = company;
    usernameColumn_ = username;
    open_ = true;
    mode_ = Mode::Browse;
    // Set before the signal, because a slot reads company() and username() while rowChanged() is
    // being emitted.
    currentRow_ = firstVisibleRow();
    emit rowChanged();
}

void LoginTable::LoadFromFile(const QString& path, StorageFormat format) {
    Q_ASSERT(format == sfJSON);
    Q_UNUSED(format);
    // The old rows and any pending edit go before the file is even opened, so a failed load cannot
    // bring them back.
    resetToEmpty();
    try {
        QByteArray content;
        try {
            content = platform::readFileContent(path, MaxFileSize);
        } catch (const platform::FileError& e) {
            throw LoginTableError(e.what());
        }
        set_ = JsonStorageReader::read(content);
        open();
    } catch (...) {
        // open() is the last step that can throw and it emits only on success, so each load gives
        // one rowChanged(), whether it works or fails.
        resetToEmpty();
        emit rowChanged();
        throw;
    }
}

void LoginTable::SaveToFile(const QString& path, StorageFormat format) {
    Q_ASSERT(format == sfJSON);
    Q_UNUSED(format);
    // document() sees set_ but not buffer_, so the post has to come first. If the write then
    // fails, the change stays posted in memory and a retry writes it without counting it again.
    if (open_ && mode_ != Mode::Browse)
        post();
    const QByteArray content = document();
    try {
        platform::SaveFile::writeAll(
            path, std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    } catch (const platform::FileError& e) {
        // However it fails, the file could not be created: the last
        // remembered login stays as it was.
        throw LoginTableError(platform::FileError::text("create", e.path(), e.reason()));
    }
}

bool LoginTable::loadIfExists(const QString& path) {
    const bool exists = QFile::exists(path);
    if (exists)
        LoadFromFile(path);
    // Does nothing after a load, which has opened the table already. With no file, a table that is
    // already open keeps its rows and pending typing.
    open();
    return exists;
}

QByteArray LoginTable::document() const {
    return JsonStorageWriter::write(set_);
}

std::optional<QString> LoginTable::company() const {
    return value(companyColumn_);
}

std::optional<QString> LoginTable::username() const {
    return value(usernameColumn_);
}

void LoginTable::setCompany(const QString& text) {
    requireOpen();
    setValue(companyColumn_, text);
}

void LoginTable::setUsername(const QString& text) {
    requireOpen();
    setValue(usernameColumn_, text);
}

int LoginTable::rowCount() const {
    if (set_.tables.empty())
        return 0;
    const auto& rows = set_.tables.front().rows;
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TableRow& row) {
        return row.state != RowState::Deleted;
    }));
}

void LoginTable::requireOpen() const {
    if (!open_) {
        throw LoginTableError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                .arg(QString::fromLatin1(Name))
                .toStdString());
    }
}

std::optional<QString> LoginTable::value(int column) const {
    if (!open_)
        return std::nullopt;
    // The mode is tested before the row: during an insert currentRow_ is still -1 and the typed
    // text exists only in the buffer.
    if (mode_ != Mode::Browse)
        return buffer_[column];
    if (currentRow_ < 0)
        return std::nullopt;
    return currentRowValues()[column];
}

RowValues LoginTable::currentRowValues() const {
    const StorageTableDef& table = set_.tables.front();
    const TableRow& row = table.rows[currentRow_];
    RowValues values = row.current ? *row.current : row.original.value_or(RowValues());
    // A row may hold fewer values than there are columns; the missing ones become null, so any
    // bound index is in range.
    values.resize(table.columns.size());
    return values;
}

void LoginTable::setValue(int column, const QString& text) {
    const StorageColumnDef& definition = set_.tables.front().columns[column];
    // Cut before comparing, so a 201st character typed after 200 leaves the text equal and starts
    // no edit. A size of 0 or less means no limit.
    const QString typed = definition.size > 0 ? text.left(definition.size) : text;
    // Null and empty compare as equal here: clearing a box that is null starts nothing, while
    // clearing one that shows "ion" stores an empty text.
    if (value(column).value_or(QString()) == typed)
        return; // the box's text did not change
    if (mode_ == Mode::Browse) {
        if (currentRow_ < 0) {
            mode_ = Mode::Insert;
            buffer_.assign(set_.tables.front().columns.size(), std::nullopt);
        } else {
            mode_ = Mode::Edit;
            // The edit starts from a copy of the whole row, so the column not typed into keeps its
            // value when the buffer replaces the row.
            buffer_ = currentRowValues();
        }
    }
    buffer_[column] = typed;
    modified_ = true;
}

void LoginTable::cancel() {
    mode_ = Mode::Browse;
    buffer_.clear();
    modified_ = false;
    emit rowChanged();
}

// Posting registers the change in the journal and commits it at once: the
// row's values move into its original version and its state goes back to
// unchanged, the prior state telling what the row was before.
void LoginTable::post() {
    if (!modified_) {
        cancel();
        return;
    }
    StorageTableDef& table = set_.tables.front();
    if (mode_ == Mode::Insert) {
        TableRow row;
        row.rowId = nextRowId();
        row.priorState = RowState::Detached;
        row.state = RowState::Inserted;
        table.rows.push_back(std::move(row));
        currentRow_ = static_cast<int>(table.rows.size()) - 1;
    } else {
        TableRow& row = table.rows[currentRow_];
        // The prior state is taken before the state changes. A loaded Unchanged row gets Unchanged
        // here, which commit() leaves in place.
        row.priorState = row.state;
        if (row.state != RowState::Inserted)
            row.state = RowState::Modified;
    }
    // Looked up again after the insert, since push_back may move the rows in memory.
    TableRow& row = table.rows[currentRow_];
    row.current = std::move(buffer_);
    row.proposed.reset();
    set_.journal.changes.push_back({0, row.rowId, set_.journal.savePoint});
    // Only a file made by other means gets the counter to the largest value;
    // it stays there rather than wrap round.
    if (set_.journal.savePoint < std::numeric_limits<std::int64_t>::max())
        ++set_.journal.savePoint;
    mode_ = Mode::Browse;
    buffer_.clear();
    modified_ = false;
    commit(row);
}

// Moving from an optional leaves it engaged, so current must be reset, or currentRowValues() would
// prefer the emptied values to the original ones. Journal entries of other rows stay.
void LoginTable::commit(TableRow& row) {
    row.original = std::move(row.current);
    row.current.reset();
    row.proposed.reset();
    row.state = RowState::Unchanged;
    auto& changes = set_.journal.changes;
    std::erase_if(changes, [&](const JournalChange& change) {
        return change.tabId == 0 && change.rowId == row.rowId;
    });
}

// The index counts deleted rows too: with a deleted row at 0 and a live one at 1 the result is 1.
int LoginTable::firstVisibleRow() const {
    const auto& rows = set_.tables.front().rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].state != RowState::Deleted)
            return static_cast<int>(i);
    }
    return -1;
}

// One past the largest id in the table, or 0. When the largest is the
// largest value a file can hold, the lowest id no row has: ids only tell
// rows apart, and every file keeps taking new rows.
std::int64_t LoginTable::nextRowId() const {
    std::vector<std::int64_t> ids;
    for (const TableRow& row : set_.tables.front().rows)
        ids.push_back(row.rowId);
    const auto largest = std::max_element(ids.begin(), ids.end());
    if (largest == ids.end() || *largest < 0)
        return 0;
    if (*largest < std::numeric_limits<std::int64_t>::max())
        return *largest + 1;
    std::sort(ids.begin(), ids.end());
    // With ids 0 and the largest value, free goes from 0 to 1 and the loop stops at the largest.
    // Negative and repeated ids are below free and change nothing.
    std::int64_t free = 0;
    for (const std::int64_t id : ids) {
        if (id == free)
            ++free;
        else if (id > free)
            break;
    }
    return free;
}

} // namespace wtarvel
