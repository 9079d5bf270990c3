#pragma once

#include "grid/widgets/GridItemModel.h"
#include "labels/ArticleList.h"
#include "labels/ArticleListObserver.h"

#include <QTimer>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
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
// with the grid model's own (see GridItemModel). The view's operations go to
// the list.
class ArticleItemModel : public GridItemModel {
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

    const GridViewEngine& view() const override { return list_.view(); }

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
    void cancelLoad() override;
    bool isLoading() const override { return select_ != nullptr; }
    int loadedRecordCount() const override { return list_.dsArticole().recordCount(); }
    // How many rows a load fetches at a time: a power of two.
    void setLoadBatchRows(int rows) { loadBatchRows_ = rows; }
    // Up to how many rows a load's arrivals are shown without being asked.
    void setArrivalsShownUpTo(int rows) { arrivalsShownUpTo_ = rows; }

    // A post or a delete (also one that moving to another row, Cauta,
    // inserting or closing the window makes) is sent to the server from a
    // thread of its own while the event loop keeps turning (the grid paints,
    // the panel says so: isWriting()); what the operator does meanwhile
    // waits until the write is done or refused, then happens as it would
    // have, and the operation that wrote goes on or fails as it would have.
    // The connection is the write's alone meanwhile.
    bool isWriting() const override { return writing_; }

    // Changes of the view go to the list; a filter set from the filter row
    // that fails goes to the error display.
    void setFilter(int column, const QString& value) override;
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys) override;
    void setGrouping(std::vector<int> columns) override;
    void setExpanded(int group, bool expanded) override;
    void expandAll() override;
    void collapseAll() override;
    void setCurrentRow(int viewRow) override;
    void setCurrentRecord(RecordId record) override;
    bool isOpen() const override { return list_.dsArticole().isOpen(); }
    bool holdsRecord(RecordId record) const override { return list_.dsArticole().contains(record); }
    std::optional<PendingChange> pendingChange() const override;
    // The barcode column offers its named condition.
    QStringList namedConditions(int column) const override;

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

  private:
    // What the list tells, turned into the model's signals.
    class ListEvents;

    // Runs a write's trip to the server on a thread of its own and returns
    // when it is done, passing its error on.
    void sendWrite(const std::function<void()>& send);

    // Takes what the load's thread has delivered; on the model's thread.
    void takeLoaded();
    // Lets the load's thread go, then ends the load in the list, and tells
    // how it ended.
    template <typename Ending> void endLoad(Ending&& ending);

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
    bool writing_ = false;
};

} // namespace wtarvel
