#include "labels/ArticleItemModel.h"

#include "platform/EventHandler.h"

#include <QEventLoop>
#include <QThread>

namespace wtarvel {

namespace {

// A cell shows one line of its value, as much as fits its width: the first
// shownBytes bytes are more than the widest column can show, and a longer
// value shows them with an ellipsis. The rest is neither converted nor laid
// out each time the cell is painted or measured (a label may hold megabytes).
constexpr std::size_t shownBytes = 4096;

QString displayText(std::string_view utf8) {
    if (utf8.size() <= shownBytes)
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::size_t end = shownBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)) + QChar(0x2026);
}

} // namespace

class ArticleItemModel::ListEvents : public ArticleListObserver {
  public:
    explicit ListEvents(ArticleItemModel& model) : model_(model) {}

    void rowsAboutToBeReset() override { model_.beginResetModel(); }
    void rowsReset() override { model_.endResetModel(); }
    void rowsAboutToBeAppended(int first, int count) override {
        model_.beginInsertRows({}, first, first + count - 1);
    }
    void rowsAppended() override { model_.endInsertRows(); }
    void recordChanged(RecordId record) override {
        const QModelIndex first = model_.indexOfRecord(record);
        if (first.isValid())
            emit model_.dataChanged(first, first.siblingAtColumn(model_.columnCount() - 1),
                                    {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    }
    void currentRowChanged() override { emit model_.currentRowChanged(); }
    void editStateChanged() override { emit model_.editStateChanged(); }
    void groupsExpansionChanged(int group) override {
        emit model_.groupsExpansionChanged(model_.indexOfGroup(group));
    }
    void loadProgress(RecordId records) override {
        emit model_.loadProgress(static_cast<int>(records));
    }

  private:
    ArticleItemModel& model_;
};

ArticleItemModel::ArticleItemModel(ArticleList& list, QObject* parent)
    : GridItemModel(parent), list_(list), listEvents_(std::make_unique<ListEvents>(*this)) {
    list_.setObserver(listEvents_.get());
    list_.setWriteSender([this](const std::function<void()>& send) { sendWrite(send); });
    showArrivalsTimer_.setSingleShot(true);
    connect(&showArrivalsTimer_, &QTimer::timeout, this,
            [this] { list_.showLoaded(arrivalsShownUpTo_); });
}

ArticleItemModel::~ArticleItemModel() {
    list_.setObserver(nullptr); // nobody is told of a model going away
    list_.setWriteSender({});
    if (!select_)
        return;
    select_.reset();
    list_.abandonLoad();
}

void ArticleItemModel::startLoad() {
    const bool again = isLoading();
    if (again) {
        select_->cancel(); // nothing of it arrives after this
        showArrivalsTimer_.stop();
        list_.restartLoad();
    } else {
        list_.beginLoad();
    }
    try {
        BatchedSelect::Request request = list_.loadRequest();
        request.batchRows = loadBatchRows_;
        select_ = std::make_unique<BatchedSelect>(list_.connection(), std::move(request), [this] {
            if (!takePosted_.exchange(true))
                QMetaObject::invokeMethod(this, &ArticleItemModel::takeLoaded,
                                          Qt::QueuedConnection);
        });
    } catch (...) {
        select_.reset();
        list_.abandonLoad();
        if (again)
            emit loadEnded(nullptr);
        throw;
    }
    if (!again)
        emit loadStarted();
}

void ArticleItemModel::sendWrite(const std::function<void()>& send) {
    std::exception_ptr error;
    const std::unique_ptr<QThread> sender(QThread::create([&] {
        try {
            send();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop sent;
    connect(sender.get(), &QThread::finished, &sent, &QEventLoop::quit);
    writing_ = true;
    emit writingChanged();
    sender->start();
    // Painting, timers and the panel go on; the operator's keys, clicks and
    // closing the window are held until the write is done (Qt delivers them
    // then, in order), so that nothing uses the list or the connection
    // meanwhile. The thread's waits for the server are bounded (see
    // Connection), and so is this one.
    sent.exec(QEventLoop::ExcludeUserInputEvents);
    sender->wait();
    writing_ = false;
    emit writingChanged();
    if (error)
        std::rethrow_exception(error);
}

void ArticleItemModel::cancelLoad() {
    if (!select_)
        return;
    endLoad([this] { list_.abandonLoad(); });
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
        // view lays out all its rows again after each insert, and a sorted
        // or grouped list arranges all its records again.
        const GridViewEngine& view = list_.view();
        const int shown = view.arranges() ? view.totalRecordCount() : view.rowCount();
        if (view.totalRecordCount() == 0)
            list_.showLoaded(arrivalsShownUpTo_);
        else if (shown < arrivalsShownUpTo_ && !showArrivalsTimer_.isActive())
            showArrivalsTimer_.start(showArrivalsEveryMs + shown / rowsShownPerExtraMs);
        return;
    }
    endLoad([&] {
        if (error)
            list_.failLoad(error);
        list_.endLoad(std::move(delivery.keyFields), delivery.tableHasColumn);
    });
}

template <typename Ending> void ArticleItemModel::endLoad(Ending&& ending) {
    select_.reset(); // lets its thread go, never waiting for it: nothing arrives after this
    showArrivalsTimer_.stop();
    std::exception_ptr failure;
    try {
        ending();
    } catch (...) {
        failure = std::current_exception();
    }
    emit loadEnded(failure);
}

QVariant ArticleItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::ToolTipRole) {
        const std::optional<RecordId> record = recordAt(index);
        if (!record || index.column() != list_.barcodeColumn())
            return {};
        const QStringList problems = list_.barcodeProblemTexts(*record);
        return problems.isEmpty() ? QVariant() : QVariant(problems.join(u'\n'));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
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
    if (role == Qt::DisplayRole)
        return displayText(value.utf8);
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
        list_.setCurrentRecord(*record);
        list_.setValue(index.column(), std::move(newValue));
        done = true;
    });
    return done;
}

Qt::ItemFlags ArticleItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const std::optional<RecordId> record = recordAt(index);
    if (!record)
        return flags;
    flags |= Qt::ItemNeverHasChildren;
    if (!list_.isLoading() && list_.cell(*record, index.column()).utf8.size() <= longestInPlace)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ArticleItemModel::canFetchMore(const QModelIndex& parent) const {
    // A sorted or grouped list's arrivals go anywhere among its rows, not
    // after the last one a view scrolls to.
    return !parent.isValid() && !list_.view().arranges() && list_.hasArrivalsNotShown();
}

void ArticleItemModel::fetchMore(const QModelIndex& parent) {
    // Shown on the next turn of the event loop: a view may ask while it is
    // being told of a change.
    if (canFetchMore(parent))
        showArrivalsTimer_.start(0);
}

QVariant ArticleItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= list_.columnCount())
        return GridItemModel::headerData(section, orientation, role);
    return list_.columnName(section);
}

void ArticleItemModel::setFilter(int column, const QString& value) {
    platform::runHandler([&] { list_.setFilter(column, value); });
}

void ArticleItemModel::setSortKeys(std::vector<GridViewEngine::SortKey> keys) {
    list_.setSortKeys(std::move(keys));
}

void ArticleItemModel::setGrouping(std::vector<int> columns) {
    list_.setGrouping(std::move(columns));
}

void ArticleItemModel::setExpanded(int group, bool expanded) {
    list_.setExpanded(group, expanded);
}

void ArticleItemModel::expandAll() {
    list_.expandAll();
}

void ArticleItemModel::collapseAll() {
    list_.collapseAll();
}

void ArticleItemModel::setCurrentRow(int viewRow) {
    list_.setCurrentRow(viewRow);
}

void ArticleItemModel::setCurrentRecord(RecordId record) {
    list_.setCurrentRecord(record);
}

std::optional<GridItemModel::PendingChange> ArticleItemModel::pendingChange() const {
    const UpdatableQuery& query = list_.dsArticole();
    if (query.state() == UpdatableQuery::State::Browse)
        return std::nullopt;
    return PendingChange{query.editRecord(), query.state() == UpdatableQuery::State::Insert};
}

QStringList ArticleItemModel::namedConditions(int column) const {
    if (column != list_.barcodeColumn())
        return {};
    return {ArticleList::ProblemsText.toString()};
}

} // namespace wtarvel
