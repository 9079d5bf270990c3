#pragma once

#include "grid/GridViewEngine.h"

#include <QAbstractItemModel>
#include <exception>
#include <optional>
#include <vector>

namespace wtarvel {

// A grid's records as a Qt item model, for GridBinder and the grid's
// widgets: a flat list of records, or, while the view is grouped, a tree of
// group rows with the records under the groups of the last level, all read
// from the view engine. The horizontal header tells each column's filter
// value and sort key (GridHeaderRole); a filter value set there filters the
// records.
//
// The records' owner does every change (the view's filter, sorting,
// grouping, expanded groups and current row, the edits and the loading) and
// tells of it through the model: Qt's signals for the rows (a reset where
// they were made anew, inserted rows as a load brings them, dataChanged for
// a record changed in place) and the model's own below.
class GridItemModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;

    virtual const GridViewEngine& view() const = 0;

    // The record of a data row's index; nullopt for a group row.
    std::optional<RecordId> recordAt(const QModelIndex& index) const;
    // The group of a group row's index, else -1.
    int groupAt(const QModelIndex& index) const;
    // The index of a record or group in column 0 (invalid when filtered
    // out).
    QModelIndex indexOfRecord(RecordId record) const;
    QModelIndex indexOfGroup(int group) const;
    // The record of the view's current row; nullopt for none or a group row.
    std::optional<RecordId> currentRecord() const;

    // The view's filter, sorting, grouping, expanded groups and current row
    // (see GridViewEngine). Moving the current row may write a pending
    // change first, and throws when that fails.
    virtual void setFilter(int column, const QString& value) = 0;
    virtual void setSortKeys(std::vector<GridViewEngine::SortKey> keys) = 0;
    virtual void setGrouping(std::vector<int> columns) = 0;
    virtual void setExpanded(int group, bool expanded) = 0;
    virtual void expandAll() = 0;
    virtual void collapseAll() = 0;
    virtual void setCurrentRow(int viewRow) = 0;
    virtual void setCurrentRecord(RecordId record) = 0;

    // Whether the records were loaded at all.
    virtual bool isOpen() const = 0;
    // Whether a record is still held (not deleted), filtered out or not.
    virtual bool holdsRecord(RecordId record) const = 0;
    // The record with a change not written yet, and whether it is a new one.
    struct PendingChange {
        RecordId record;
        bool inserted = false;
    };
    virtual std::optional<PendingChange> pendingChange() const = 0;

    // A load in the background: whether it runs, how many records have
    // arrived, and stopping it (the records as they were before it).
    virtual bool isLoading() const = 0;
    virtual int loadedRecordCount() const = 0;
    virtual void cancelLoad() = 0;
    // Whether a change is being written (writingChanged() tells when that
    // starts and ends).
    virtual bool isWriting() const = 0;

    // The filter values a column's filter button offers beside the column's
    // values: the named conditions that apply to it. None here.
    virtual QStringList namedConditions(int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The filter and sort roles; the captions are the subclass's.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // FilterTextRole: the column's filter.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

  signals:
    // The current row may show something else.
    void currentRowChanged();
    // The record with a pending change, or its state, changed.
    void editStateChanged();
    // A group expanded or collapsed (its index), or every group (invalid).
    void groupsExpansionChanged(const QModelIndex& group);
    void loadStarted();
    void loadProgress(int records);
    // The load ended: complete, cancelled, or (failure set) failed, the
    // records as they were before it.
    void loadEnded(std::exception_ptr failure);
    void writingChanged();

  private:
    // The group whose children an index's children are: -1 for the root.
    int groupOfParent(const QModelIndex& parent) const;
    bool groupHasSubgroups(int group) const;
};

} // namespace wtarvel
