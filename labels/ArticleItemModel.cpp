#include "labels/ArticleItemModel.h"

#include "platform/EventHandler.h"

namespace wtarvel {

namespace {

// An index's internal id is the group whose child it is, plus one (0: a
// top-level row): so parent() needs no search.
quintptr parentId(int group) {
    return static_cast<quintptr>(group + 1);
}

} // namespace

ArticleItemModel::ArticleItemModel(ArticleList& list, QObject* parent)
    : QAbstractItemModel(parent), list_(list) {
    showArrivalsTimer_.setSingleShot(true);
    showArrivalsTimer_.setInterval(showArrivalsEveryMs);
    connect(&showArrivalsTimer_, &QTimer::timeout, this, &ArticleItemModel::showArrivals);
}

ArticleItemModel::Observed ArticleItemModel::observed() const {
    const UpdatableQuery& query = list_.dsArticole();
    return {list_.view().currentRow(), list_.currentRecord(), resets_, query.state(),
            query.state() == UpdatableQuery::State::Browse ? RecordId{0} : query.editRecord()};
}

template <typename Operation> void ArticleItemModel::announcing(Operation&& operation) {
    struct Announce {
        ArticleItemModel& model;
        Observed before;
        ~Announce() {
            const Observed after = model.observed();
            if (after.currentRow != before.currentRow ||
                after.currentRecord != before.currentRecord || after.resets != before.resets)
                emit model.currentRowChanged();
            if (after.state != before.state || after.editRecord != before.editRecord)
                emit model.editStateChanged();
        }
    } announce{*this, observed()};
    operation();
}

template <typename Change> void ArticleItemModel::rearrange(Change&& change) {
    struct Reset {
        ArticleItemModel& model;
        ~Reset() {
            model.endResetModel();
            ++model.resets_;
        }
    };
    beginResetModel();
    Reset reset{*this};
    change();
}

void ArticleItemModel::cauta() {
    announcing([this] { rearrange([this] { list_.cauta(); }); });
}

ArticleItemModel::~ArticleItemModel() {
    if (!select_)
        return;
    select_.reset();
    list_.abandonLoad(); // no signals: nobody is told of a model going away
}

void ArticleItemModel::startLoad() {
    if (select_)
        return;
    announcing([this] { rearrange([this] { list_.beginLoad(); }); });
    BatchedSelect::Request request = list_.loadRequest();
    request.batchRows = loadBatchRows_;
    select_ = std::make_unique<BatchedSelect>(list_.connection(), std::move(request), [this] {
        if (!takePosted_.exchange(true))
            QMetaObject::invokeMethod(this, &ArticleItemModel::takeLoaded, Qt::QueuedConnection);
    });
    emit loadProgress(0);
}

void ArticleItemModel::cancelLoad() {
    if (!select_)
        return;
    select_.reset(); // stops the thread: nothing arrives after this
    showArrivalsTimer_.stop();
    announcing([this] { rearrange([this] { list_.abandonLoad(); }); });
}

void ArticleItemModel::takeLoaded() {
    takePosted_ = false;
    if (!select_)
        return; // cancelled meanwhile
    BatchedSelect::Delivery delivery = select_->take();
    std::exception_ptr error = delivery.error;
    if (!error) {
        try {
            for (RowBatch& batch : delivery.batches)
                list_.appendLoaded(std::move(batch));
        } catch (...) { // rows that do not fit the fields
            error = std::current_exception();
        }
    }
    if (!error && !delivery.finished) {
        // The first rows show at once, later ones a few times a second: the
        // view lays out all its rows again after each insert.
        if (list_.view().totalRecordCount() == 0)
            showArrivals();
        else if (!showArrivalsTimer_.isActive())
            showArrivalsTimer_.start();
        emit loadProgress(list_.dsArticole().recordCount());
        return;
    }
    select_.reset();
    showArrivalsTimer_.stop();
    std::exception_ptr failure;
    announcing([&] {
        if (error) {
            rearrange([&] {
                try {
                    list_.failLoad(error);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            return;
        }
        showArrivals();
        const GridViewEngine& view = list_.view();
        if (view.sortKeys().empty() && view.grouping().empty())
            list_.endLoad(std::move(delivery.keyFields), delivery.tableHasColumn); // in place
        else
            rearrange(
                [&] { list_.endLoad(std::move(delivery.keyFields), delivery.tableHasColumn); });
    });
    emit loadEnded(failure);
}

void ArticleItemModel::showArrivals() {
    GridViewEngine& view = list_.view();
    const auto first = static_cast<RecordId>(view.totalRecordCount());
    const auto end = static_cast<RecordId>(list_.dsArticole().recordCount());
    if (first == end)
        return;
    const std::vector<RecordId> shown = view.arrivingRows(first, end);
    const int row = rowCount();
    announcing([&] {
        if (!shown.empty())
            beginInsertRows({}, row, row + static_cast<int>(shown.size()) - 1);
        view.appendRecords(first, end, shown);
        if (!shown.empty())
            endInsertRows();
    });
}

void ArticleItemModel::setFilter(int column, const QString& value) {
    announcing([&] { rearrange([&] { list_.view().setFilter(column, value); }); });
}

void ArticleItemModel::setSortKeys(std::vector<GridViewEngine::SortKey> keys) {
    announcing([&] { rearrange([&] { list_.view().setSortKeys(std::move(keys)); }); });
}

void ArticleItemModel::setGrouping(std::vector<int> columns) {
    announcing([&] { rearrange([&] { list_.view().setGrouping(std::move(columns)); }); });
}

void ArticleItemModel::insert() {
    announcing([&] { rearrange([this] { list_.insert(); }); });
}

void ArticleItemModel::deleteCurrent() {
    announcing([&] { rearrange([this] { list_.deleteCurrent(); }); });
}

void ArticleItemModel::cancel() {
    announcing([this] { cancelChange(); });
}

void ArticleItemModel::cancelChange() {
    const UpdatableQuery& query = list_.dsArticole();
    if (query.state() == UpdatableQuery::State::Insert) {
        rearrange([this] { list_.cancel(); });
        return;
    }
    const bool editing = query.state() == UpdatableQuery::State::Edit;
    const RecordId record = query.editRecord();
    list_.cancel();
    if (editing)
        emitRecordChanged(record);
}

void ArticleItemModel::post() {
    announcing([this] { postChange(); });
}

void ArticleItemModel::postChange() {
    const RecordId record = list_.dsArticole().editRecord();
    const bool pending = list_.dsArticole().state() != UpdatableQuery::State::Browse;
    list_.post();
    if (pending)
        emitRecordChanged(record);
}

void ArticleItemModel::setCurrentRow(int viewRow) {
    announcing([&] { list_.setCurrentRow(viewRow); });
}

void ArticleItemModel::setCurrentRecord(RecordId record) {
    announcing([&] { moveToRecord(record); });
}

void ArticleItemModel::moveToRecord(RecordId record) {
    const std::optional<RecordId> pending =
        list_.dsArticole().state() != UpdatableQuery::State::Browse
            ? std::optional(list_.dsArticole().editRecord())
            : std::nullopt;
    list_.setCurrentRecord(record);
    if (pending && *pending != record)
        emitRecordChanged(*pending); // posted on leaving it
}

void ArticleItemModel::setExpanded(int group, bool expanded) {
    announcing([&] { list_.view().setExpanded(group, expanded); });
}

void ArticleItemModel::expandAll() {
    announcing([this] { list_.view().expandAll(); });
    emit groupsExpansionChanged();
}

void ArticleItemModel::collapseAll() {
    announcing([this] { list_.view().collapseAll(); });
    emit groupsExpansionChanged();
}

void ArticleItemModel::expansionChangedInEngine() {
    emit groupsExpansionChanged();
}

bool ArticleItemModel::groupHasSubgroups(int group) const {
    const GridViewEngine& view = list_.view();
    return view.groups()[static_cast<std::size_t>(group)].level + 1 <
           static_cast<int>(view.grouping().size());
}

int ArticleItemModel::groupOfParent(const QModelIndex& parent) const {
    return parent.isValid() ? groupAt(parent) : -1;
}

int ArticleItemModel::groupAt(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    const GridViewEngine& view = list_.view();
    const int parentGroup = static_cast<int>(index.internalId()) - 1;
    if (parentGroup < 0)
        return view.grouping().empty() ? -1 : index.row();
    if (!groupHasSubgroups(parentGroup))
        return -1;
    return view.groups()[static_cast<std::size_t>(parentGroup)].firstChild + index.row();
}

std::optional<RecordId> ArticleItemModel::recordAt(const QModelIndex& index) const {
    if (!index.isValid() || groupAt(index) >= 0)
        return std::nullopt;
    const GridViewEngine& view = list_.view();
    const int parentGroup = static_cast<int>(index.internalId()) - 1;
    const int first =
        parentGroup < 0 ? 0 : view.groups()[static_cast<std::size_t>(parentGroup)].firstRecord;
    return view.filteredRecords()[static_cast<std::size_t>(first + index.row())];
}

QModelIndex ArticleItemModel::indexOfGroup(int group) const {
    if (group < 0)
        return {};
    const GridViewEngine::Group& g = list_.view().groups()[static_cast<std::size_t>(group)];
    return createIndex(g.indexInParent, 0, parentId(g.parent));
}

QModelIndex ArticleItemModel::indexOfRecord(RecordId record) const {
    const GridViewEngine& view = list_.view();
    const int position = view.filteredPosition(record);
    if (position < 0)
        return {};
    const int group = view.groupOfRecord(record);
    if (group < 0)
        return createIndex(position, 0, parentId(-1));
    return createIndex(position - view.groups()[static_cast<std::size_t>(group)].firstRecord, 0,
                       parentId(group));
}

QModelIndex ArticleItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, parentId(groupOfParent(parent)));
}

QModelIndex ArticleItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOfGroup(static_cast<int>(child.internalId()) - 1);
}

int ArticleItemModel::rowCount(const QModelIndex& parent) const {
    const GridViewEngine& view = list_.view();
    if (!parent.isValid())
        return view.grouping().empty() ? static_cast<int>(view.filteredRecords().size())
                                       : view.topLevelGroupCount();
    if (parent.column() != 0)
        return 0;
    const int group = groupAt(parent);
    if (group < 0)
        return 0;
    const GridViewEngine::Group& g = view.groups()[static_cast<std::size_t>(group)];
    return groupHasSubgroups(group) ? g.childCount : g.recordCount;
}

int ArticleItemModel::columnCount(const QModelIndex&) const {
    return list_.columnCount();
}

QVariant ArticleItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int group = groupAt(index);
    if (group >= 0) {
        // In every column: the grid spans a group row's first shown column
        // across the row, whichever column that is.
        if (role != Qt::DisplayRole)
            return {};
        const GridViewEngine& view = list_.view();
        const int level = view.groups()[static_cast<std::size_t>(group)].level;
        return view.groupText(group,
                              list_.columnName(view.grouping()[static_cast<std::size_t>(level)]));
    }
    const CellText value = list_.cell(*recordAt(index), index.column());
    if (value.isNull)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    return QString::fromUtf8(value.utf8.data(), static_cast<qsizetype>(value.utf8.size()));
}

bool ArticleItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const std::optional<RecordId> record = recordAt(index);
    if (role != Qt::EditRole || !record)
        return false;
    // A cleared cell holds no value, as the required-value check expects.
    const QString text = value.toString();
    std::optional<QString> newValue = text.isEmpty() ? std::nullopt : std::optional(text);
    bool done = false;
    // Called from the view's editor: an error goes to the error display
    // instead of unwinding through the view.
    platform::runHandler([&] {
        announcing([&] {
            moveToRecord(*record);
            list_.setValue(index.column(), std::move(newValue));
            done = true;
            emitRecordChanged(*record);
        });
    });
    return done;
}

Qt::ItemFlags ArticleItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (groupAt(index) < 0)
        flags |= select_ ? Qt::ItemNeverHasChildren : Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
    return flags;
}

QVariant ArticleItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= list_.columnCount())
        return {};
    return list_.columnName(section);
}

void ArticleItemModel::emitRecordChanged(RecordId record) {
    const QModelIndex first = indexOfRecord(record);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
}

} // namespace wtarvel
