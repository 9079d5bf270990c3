#pragma once

#include "labels/ArticleList.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

namespace wtarvel {

// The article list as a Qt item model for the grid: a flat list of records,
// or, while the view is grouped, a tree of group rows (their text in every
// column) with the records under the groups of the last level. Values are the
// ones the grid shows, NULL as an empty text; edits go to the list's current
// record. Changes that rearrange the rows reset the model.
//
// Every change goes through the model, which tells its views what changed:
// besides Qt's own signals, currentRowChanged() when the current row may be
// another one (another record or group, or rows made anew) and
// editStateChanged() when the record being edited or its state changed.
class ArticleItemModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit ArticleItemModel(ArticleList& list, QObject* parent = nullptr);
    // Stops a load; the list is left as it was before it.
    ~ArticleItemModel() override;

    ArticleList& list() { return list_; }

    // The record of a data row's index; nullopt for a group row.
    std::optional<RecordId> recordAt(const QModelIndex& index) const;
    // The group of a group row's index, else -1.
    int groupAt(const QModelIndex& index) const;
    // The index of a record or group in column 0 (invalid when filtered
    // out).
    QModelIndex indexOfRecord(RecordId record) const;
    QModelIndex indexOfGroup(int group) const;

    // The list's operations, with the model's signals.
    void cauta();
    // Cauta in the background: the rows arrive in batches while the event
    // loop runs, and each batch's rows are inserted as they come (see
    // ArticleList::beginLoad); loadProgress() tells how many records have
    // arrived, loadEnded() that the load is over: the list is complete, or
    // (failure set) as it was before, the failure with the article list's
    // messages. A failure to begin (a pending change that cannot be posted)
    // throws and nothing starts. cancelLoad() stops the load and brings the
    // list back as it was; so does destroying the model.
    void startLoad();
    void cancelLoad();
    bool isLoading() const { return select_ != nullptr; }
    // How many rows a load fetches at a time: a power of two.
    void setLoadBatchRows(int rows) { loadBatchRows_ = rows; }
    void setFilter(int column, const QString& value);
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys);
    void setGrouping(std::vector<int> columns);
    void insert();
    void deleteCurrent();
    void cancel();
    void post();
    // Moves the current row (see ArticleList::setCurrentRow), posting a
    // pending change of another record first.
    void setCurrentRow(int viewRow);
    void setCurrentRecord(RecordId record);
    // One group expanded or collapsed, as its view shows it already.
    void setExpanded(int group, bool expanded);
    // Every group expanded or collapsed; groupsExpansionChanged() tells the
    // views. Changes made to the engine directly (the export expands every
    // group) are told with expansionChangedInEngine().
    void expandAll();
    void collapseAll();
    void expansionChangedInEngine();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Nothing is editable while a load runs.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  signals:
    void currentRowChanged();
    void editStateChanged();
    void groupsExpansionChanged();
    void loadProgress(int records);
    void loadEnded(std::exception_ptr failure);

  private:
    // What the views hear of besides the rows, compared before and after an
    // operation.
    struct Observed {
        int currentRow = -1;
        std::optional<RecordId> currentRecord;
        std::uint64_t resets = 0;
        UpdatableQuery::State state = UpdatableQuery::State::Browse;
        RecordId editRecord = 0;
        bool operator==(const Observed&) const = default;
    };
    Observed observed() const;
    // Runs an operation and then tells the views what changed, also when it
    // fails half-way.
    template <typename Operation> void announcing(Operation&& operation);

    void cancelChange();
    void postChange();
    void moveToRecord(RecordId record);
    // Takes what the load's thread has delivered; on the model's thread.
    void takeLoaded();
    // The records arrived since the last call, to the view: inserted after
    // the rows shown, or (sorted or grouped view) held until the load ends.
    void showArrivals();
    // Runs a change that may rearrange every row inside a model reset, also
    // when it fails half-way (the rows may have changed before the error).
    template <typename Change> void rearrange(Change&& change);
    // The group whose children an index's children are: -1 for the root.
    int groupOfParent(const QModelIndex& parent) const;
    bool groupHasSubgroups(int group) const;
    void emitRecordChanged(RecordId record);

    ArticleList& list_;
    std::uint64_t resets_ = 0; // model resets so far
    std::unique_ptr<BatchedSelect> select_;
    int loadBatchRows_ = 16384;
    static constexpr int showArrivalsEveryMs = 250;
    QTimer showArrivalsTimer_;
    // Set while a call of takeLoaded() is on its way, so that batches that
    // arrive meanwhile do not queue calls of their own.
    std::atomic<bool> takePosted_ = false;
};

} // namespace wtarvel
