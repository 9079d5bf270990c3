#pragma once

#include "labels/ArticleList.h"
#include "labels/ArticleListObserver.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>

namespace wtarvel {

// The article list as a Qt item model for the grid: a flat list of records,
// or, while the view is grouped, a tree of group rows (their text in every
// column) with the records under the groups of the last level. Values are the
// ones the grid shows, NULL as an empty text (a long value's display text is
// its beginning, its edit value the whole); edits go to the list. A value
// longer than the grid edits in place is not editable (a label is edited in
// the window's text box then). A barcode at fault has what is wrong with it
// as its tool tip.
//
// The model observes the list: whatever changes the list, the model tells its
// views with Qt's signals (a reset where the rows were made anew, inserted
// rows as a load brings them, dataChanged for a record changed in place) and
// with its own: currentRowChanged(), editStateChanged(),
// groupsExpansionChanged() and loadProgress().
class ArticleItemModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit ArticleItemModel(ArticleList& list, QObject* parent = nullptr);
    // Stops a load; the list is left as it was before it.
    ~ArticleItemModel() override;

    const ArticleList& list() const { return list_; }

    // The longest value the grid edits in place, in bytes as stored
    // (UTF-8): as many as the UTF-16 units a line editor takes by default,
    // which such a value never exceeds, so that an editor holds any value it
    // is given whole. A line editor lays out its whole text again at every
    // key (at 100 kB about 90 ms, see bench/label_box_bench.cpp).
    static constexpr std::size_t longestInPlace = 32767;

    // The record of a data row's index; nullopt for a group row.
    std::optional<RecordId> recordAt(const QModelIndex& index) const;
    // The group of a group row's index, else -1.
    int groupAt(const QModelIndex& index) const;
    // The index of a record or group in column 0 (invalid when filtered
    // out).
    QModelIndex indexOfRecord(RecordId record) const;
    QModelIndex indexOfGroup(int group) const;

    // Cauta in the background: the rows arrive in batches while the event
    // loop runs, and their rows are inserted as they come until the model
    // shows arrivalsShownUpTo rows; later ones join when a view asks for them
    // (fetchMore(), as it scrolls to its end) and when the load ends (see
    // ArticleList::beginLoad). A sorted or grouped list is arranged again
    // with the arrivals (the rows made anew) until it holds
    // arrivalsShownUpTo records, the first that arrived, and the rest join
    // when the load ends.
    // loadStarted() and loadEnded() tell when it runs: it ended with the
    // list complete, or (failure set) as it was before, the failure with the
    // article list's messages; a cancelled load ends without a failure, the
    // list as it was. startLoad() during a load starts it again: the select
    // runs anew and the rows that arrived are dropped, without a signal of
    // its start or end. A failure to begin (a pending change that cannot be
    // posted) throws and nothing starts (a load that was to start again has
    // ended). Destroying the model cancels a load without a word.
    void startLoad();
    void cancelLoad();
    bool isLoading() const { return select_ != nullptr; }
    // How many rows a load fetches at a time: a power of two.
    void setLoadBatchRows(int rows) { loadBatchRows_ = rows; }
    // Up to how many rows a load's arrivals are shown without being asked.
    void setArrivalsShownUpTo(int rows) { arrivalsShownUpTo_ = rows; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Nothing is editable while a load runs.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows of a load that arrived but are not shown yet; fetchMore() shows
    // them soon after.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  signals:
    void currentRowChanged();
    void editStateChanged();
    // A group expanded or collapsed (its index), or every group (invalid).
    void groupsExpansionChanged(const QModelIndex& group);
    void loadStarted();
    void loadProgress(int records);
    void loadEnded(std::exception_ptr failure);

  private:
    // What the list tells, turned into the model's signals.
    class ListEvents;

    // Takes what the load's thread has delivered; on the model's thread.
    void takeLoaded();
    // Lets the load's thread go, then ends the load in the list, and tells
    // how it ended.
    template <typename Ending> void endLoad(Ending&& ending);
    // The group whose children an index's children are: -1 for the root.
    int groupOfParent(const QModelIndex& parent) const;
    bool groupHasSubgroups(int group) const;

    ArticleList& list_;
    std::unique_ptr<ListEvents> listEvents_;
    std::unique_ptr<BatchedSelect> select_;
    int loadBatchRows_ = FetchedRows::BatchRows;
    // A view lays out every row it holds again after an insert, so an insert
    // costs in proportion to the rows shown. Inserts are spaced in the same
    // proportion (at least 250 ms, 1 ms more per 1000 rows shown), and stop
    // at 100,000 rows (a few ms to lay out) unless a view asks for more:
    // at a million rows one layout would hold the event loop for 20 ms on an
    // idle core and over 100 ms while the load keeps the cores busy. A
    // sorted or grouped list counts the records it arranges instead (100,000
    // sorted by a label in some 30 ms).
    static constexpr int showArrivalsEveryMs = 250;
    static constexpr int rowsShownPerExtraMs = 1000;
    int arrivalsShownUpTo_ = 100000;
    QTimer showArrivalsTimer_;
    // Set while a call of takeLoaded() is on its way, so that batches that
    // arrive meanwhile do not queue calls of their own.
    std::atomic<bool> takePosted_ = false;
};

} // namespace wtarvel
