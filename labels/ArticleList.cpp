#include "labels/ArticleList.h"

#include "data/DataError.h"
#include "data/TableDefinitions.h"
#include "labels/BarcodeCheck.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>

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
      view_(*this, dsArticole_.fieldCount()),
      articolColumn_(columnIndex(QStringLiteral("articol"))),
      barcodeColumn_(columnIndex(QStringLiteral("cod_bare"))) {}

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

BarcodeIndex::Key ArticleList::barcodeKey(RecordId record) const {
    return readBarcode(cell(record, barcodeColumn_)).duplicateKey();
}

ArticleList::BarcodeProblems ArticleList::barcodeProblems(RecordId record) const {
    const BarcodeReading reading = readBarcode(cell(record, barcodeColumn_));
    BarcodeProblems problems;
    problems.checkDigit = reading.expectedCheckDigit;
    if (barcodes_.isDuplicate(record))
        problems.sameAs = barcodes_.sameAs(record, reading.duplicateKey());
    problems.spaces = reading.spacesAround;
    return problems;
}

QStringList ArticleList::barcodeProblemTexts(RecordId record) const {
    const BarcodeProblems problems = barcodeProblems(record);
    QStringList texts;
    if (problems.checkDigit)
        texts << QStringLiteral("Cifra de control gresita: ar trebui sa fie %1")
                     .arg(*problems.checkDigit);
    if (problems.sameAs)
        texts << QStringLiteral("Acelasi cod de bare ca \"%1\"")
                     .arg(dsArticole_.value(*problems.sameAs, articolColumn_).value_or(QString()));
    if (problems.spaces)
        texts << QStringLiteral("Spatii in jurul codului");
    return texts;
}

QStringList ArticleList::namedConditions() const {
    return {ProblemsText.toString()};
}

bool ArticleList::meetsCondition(int condition, RecordId record, int column) const {
    (void)condition;
    return hasProblem(record, column);
}

bool ArticleList::hasProblem(RecordId record, int column) const {
    if (column != barcodeColumn_)
        return false;
    const BarcodeReading reading = readBarcode(cell(record, barcodeColumn_));
    return reading.expectedCheckDigit || reading.spacesAround || barcodes_.isDuplicate(record);
}

template <typename Change> void ArticleList::followingBarcode(RecordId record, Change&& change) {
    const BarcodeIndex::Key before = barcodeKey(record);
    change();
    const BarcodeIndex::Key after =
        dsArticole_.contains(record) ? barcodeKey(record) : BarcodeIndex::Key();
    for (const RecordId other : barcodes_.change(record, before, after))
        announceRecordChanged(other);
}

void ArticleList::rebuildBarcodes() {
    barcodes_.clear();
    barcodes_.add(*this, barcodeColumn_, dsArticole_.records());
}

void ArticleList::requireRecords() const {
    if (!dsArticole_.isOpen() || dsArticole_.recordCount() == 0)
        throw std::runtime_error("Nu aveti inregistrari, apasati butonul \"Cauta\"");
}

CellText ArticleList::cell(RecordId record, int column) const {
    return dsArticole_.cell(record, column);
}

ArticleList::Observed ArticleList::observed() const {
    return {view_.currentRow(), currentRecord(), resets_, dsArticole_.state(),
            dsArticole_.state() == UpdatableQuery::State::Browse ? RecordId{0}
                                                                 : dsArticole_.editRecord()};
}

void ArticleList::setWriteSender(UpdatableQuery::WriteSender sender) {
    if (!sender)
        return dsArticole_.setWriteSender({});
    dsArticole_.setWriteSender(
        [this, sender = std::move(sender)](const std::function<void()>& send) {
            struct Sending {
                bool& sending;
                ~Sending() { sending = false; }
            } sending{sending_};
            sending_ = true;
            sender(send);
        });
}

template <typename Operation> void ArticleList::announcing(Operation&& operation) {
    if (sending_)
        throw std::logic_error("ArticleList: an operation while a write is on its way");
    if (announcing_ > 0 || !observer_)
        return operation();
    struct Announce {
        ArticleList& list;
        Observed before;
        ~Announce() {
            --list.announcing_;
            const Observed after = list.observed();
            if (after.currentRow != before.currentRow ||
                after.currentRecord != before.currentRecord || after.resets != before.resets)
                list.observer_->currentRowChanged();
            if (after.state != before.state || after.editRecord != before.editRecord)
                list.observer_->editStateChanged();
        }
    } announce{*this, observed()};
    ++announcing_;
    operation();
}

template <typename Change> void ArticleList::rearranging(Change&& change) {
    if (rearranging_ > 0)
        return change();
    struct Reset {
        ArticleList& list;
        ~Reset() {
            --list.rearranging_;
            ++list.resets_;
            if (list.observer_)
                list.observer_->rowsReset();
        }
    };
    if (observer_)
        observer_->rowsAboutToBeReset();
    ++rearranging_;
    Reset reset{*this};
    change();
}

void ArticleList::announceRecordChanged(RecordId record) {
    // Rows being made anew are read again as a whole.
    if (observer_ && rearranging_ == 0)
        observer_->recordChanged(record);
}

void ArticleList::cauta() {
    announcing([this] {
        rearranging([this] {
            if (!dsArticole_.isOpen()) {
                withArticleMessages([this] { dsArticole_.open(); });
                view_.reset(dsArticole_.records());
                rebuildBarcodes();
                return;
            }
            // Posted first, so that the key is the one the table now holds.
            postUnless(std::nullopt);
            const std::optional<RecordId> current = currentRecord();
            const std::vector<std::optional<QString>> key =
                current ? keyOf(*current) : std::vector<std::optional<QString>>();
            withArticleMessages([this] { dsArticole_.refresh(); });
            view_.reset(dsArticole_.records());
            rebuildBarcodes();
            if (!key.empty())
                restoreCurrent(key);
        });
    });
}

void ArticleList::setFilter(int column, const QString& value) {
    announcing([&] { rearranging([&] { view_.setFilter(column, value); }); });
}

void ArticleList::setSortKeys(std::vector<GridViewEngine::SortKey> keys) {
    announcing([&] { rearranging([&] { view_.setSortKeys(std::move(keys)); }); });
}

void ArticleList::setGrouping(std::vector<int> columns) {
    announcing([&] { rearranging([&] { view_.setGrouping(std::move(columns)); }); });
}

template <typename Change> void ArticleList::changeExpansion(int group, Change&& change) {
    // The groups are told of before the current row, which may have moved
    // onto a group that closed around it.
    announcing([&] {
        change();
        if (observer_)
            observer_->groupsExpansionChanged(group);
    });
}

void ArticleList::setExpanded(int group, bool expanded) {
    if (view_.groups().at(static_cast<std::size_t>(group)).expanded == expanded)
        return;
    changeExpansion(group, [&] { view_.setExpanded(group, expanded); });
}

void ArticleList::expandAll() {
    changeExpansion(-1, [this] { view_.expandAll(); });
}

void ArticleList::collapseAll() {
    changeExpansion(-1, [this] { view_.collapseAll(); });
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
    announcing([this] {
        postUnless(std::nullopt);
        const std::optional<RecordId> current = currentRecord();
        keyBeforeLoad_ = current ? keyOf(*current) : std::vector<std::optional<QString>>();
        rearranging([this] {
            dsArticole_.beginFetch();
            view_.reset({});
            barcodesBeforeLoad_ = std::exchange(barcodes_, BarcodeIndex());
        });
    });
}

void ArticleList::restartLoad() {
    announcing([this] {
        rearranging([this] {
            dsArticole_.restartFetch();
            view_.reset({});
            barcodes_.clear();
        });
    });
    if (observer_)
        observer_->loadProgress(0);
}

void ArticleList::appendLoaded(RowBatch batch) {
    const RecordId first = dsArticole_.appendFetched(std::move(batch));
    const auto end = static_cast<RecordId>(dsArticole_.recordCount());
    std::vector<RecordId> arrived(end - first);
    std::iota(arrived.begin(), arrived.end(), first);
    barcodes_.add(*this, barcodeColumn_, arrived);
    if (observer_)
        observer_->loadProgress(dsArticole_.recordCount());
}

void ArticleList::showLoaded(int arrangedUpTo) {
    const int held = view_.totalRecordCount();
    const auto first = static_cast<RecordId>(held);
    const auto end = static_cast<RecordId>(
        view_.arranges() ? std::max(held, std::min(dsArticole_.recordCount(), arrangedUpTo))
                         : dsArticole_.recordCount());
    if (first == end)
        return;
    const std::vector<RecordId> shown = view_.arrivingRows(first, end);
    const int row = view_.rowCount();
    announcing([&] {
        // A sorted or grouped view arranges all its rows again.
        if (view_.arranges())
            return rearranging([&] { view_.appendRecords(first, end, shown); });
        if (shown.empty())
            return view_.appendRecords(first, end, shown);
        if (observer_)
            observer_->rowsAboutToBeAppended(row, static_cast<int>(shown.size()));
        view_.appendRecords(first, end, shown);
        if (observer_)
            observer_->rowsAppended();
    });
}

void ArticleList::endLoad(QStringList keyFields, bool tableHasInsertedValueColumn) {
    announcing([&] {
        const auto end = [&] {
            showLoaded();
            dsArticole_.endFetch(std::move(keyFields), tableHasInsertedValueColumn);
            barcodesBeforeLoad_.clear();
            // Every shared code is known now: rows shown as they arrived may
            // have found their twins since.
            for (const RecordId record : barcodes_.duplicates())
                announceRecordChanged(record);
            if (!keyBeforeLoad_.empty())
                restoreCurrent(keyBeforeLoad_);
        };
        // A sorted or grouped view's rows are made anew once, with the last
        // arrivals; a view in query order is told of them as appended.
        if (view_.arranges())
            rearranging(end);
        else
            end();
    });
}

void ArticleList::abandonLoad() {
    if (!isLoading())
        return;
    announcing([this] {
        rearranging([this] {
            dsArticole_.abandonFetch();
            view_.reset(dsArticole_.records());
            barcodes_ = std::exchange(barcodesBeforeLoad_, BarcodeIndex());
            if (!keyBeforeLoad_.empty())
                restoreCurrent(keyBeforeLoad_);
        });
    });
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
    if (columns.size() != key.size())
        return; // the table's key changed since the article was current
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
    announcing([&] {
        postUnless(row.isGroup() ? std::nullopt : std::optional(row.record));
        view_.setCurrentRow(viewRow);
    });
}

void ArticleList::setCurrentRecord(RecordId record) {
    announcing([&] {
        postUnless(record);
        view_.setCurrentRecord(record);
    });
}

void ArticleList::postUnless(std::optional<RecordId> record) {
    if (dsArticole_.state() != UpdatableQuery::State::Browse &&
        (!record || *record != dsArticole_.editRecord()))
        postChange();
}

void ArticleList::setValue(int column, std::optional<QString> value) {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        throw DataError(QStringLiteral("No record to edit"));
    announcing([&] {
        if (dsArticole_.state() == UpdatableQuery::State::Browse)
            refusal_.reset(); // a change of its own
        withArticleMessages([&] { dsArticole_.edit(*record); });
        followingBarcode(*record, [&] { dsArticole_.setValue(column, std::move(value)); });
        announceRecordChanged(*record);
    });
}

void ArticleList::post() {
    announcing([this] { postChange(); });
}

bool ArticleList::tryPost() {
    try {
        post();
        return true;
    } catch (const DataError&) {
        return false;
    }
}

std::optional<QString> ArticleList::refusal() const {
    return dsArticole_.state() == UpdatableQuery::State::Browse ? std::nullopt : refusal_;
}

void ArticleList::postChange() {
    if (dsArticole_.state() == UpdatableQuery::State::Browse)
        return;
    const RecordId record = dsArticole_.editRecord();
    // The table may store other values than those typed (its triggers).
    try {
        followingBarcode(record, [this] { withArticleMessages([this] { dsArticole_.post(); }); });
    } catch (const DataError& refused) {
        refusal_ = refused.message();
        throw;
    }
    // Placed by its new values when the view is next arranged.
    view_.recordChanged(record);
    announceRecordChanged(record);
}

void ArticleList::cancel() {
    announcing([this] {
        const UpdatableQuery::State state = dsArticole_.state();
        const RecordId record = dsArticole_.editRecord();
        if (state == UpdatableQuery::State::Insert) {
            rearranging([&] {
                followingBarcode(record, [this] { dsArticole_.cancel(); });
                view_.removeRecord(record);
            });
            return;
        }
        followingBarcode(record, [this] { dsArticole_.cancel(); });
        if (state == UpdatableQuery::State::Edit)
            announceRecordChanged(record);
    });
}

void ArticleList::insert() {
    announcing([this] {
        postUnless(std::nullopt);
        refusal_.reset();
        rearranging([this] {
            const int current = view_.currentRow();
            const RecordId record = dsArticole_.insert();
            view_.insertRecord(record, current >= 0 ? current : view_.rowCount());
            view_.setCurrentRecord(record);
        });
    });
}

void ArticleList::deleteCurrent() {
    const std::optional<RecordId> record = currentRecord();
    if (!record)
        return;
    announcing([&] {
        rearranging([&] {
            followingBarcode(*record,
                             [&] { withArticleMessages([&] { dsArticole_.remove(*record); }); });
            view_.removeRecord(*record);
        });
    });
}

} // namespace wtarvel
