#pragma once

#include "labels/ArticleList.h"

#include <QAbstractItemModel>

namespace wtarvel {

// The article list as a Qt item model for the grid: a flat list of records,
// or, while the view is grouped, a tree of group rows (their text in every
// column) with the records under the groups of the last level. Values are the
// ones the grid shows, NULL as an empty text; edits go to the list's current
// record. Changes that rearrange the rows reset the model.
class ArticleItemModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit ArticleItemModel(ArticleList& list, QObject* parent = nullptr);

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
    void setFilter(int column, const QString& value);
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys);
    void setGrouping(std::vector<int> columns);
    void insert();
    void deleteCurrent();
    void cancel();
    void post();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    // Runs a change that may rearrange every row inside a model reset, also
    // when it fails half-way (the rows may have changed before the error).
    template <typename Change> void rearrange(Change&& change);
    // The group whose children an index's children are: -1 for the root.
    int groupOfParent(const QModelIndex& parent) const;
    bool groupHasSubgroups(int group) const;
    void emitRecordChanged(RecordId record);

    ArticleList& list_;
};

} // namespace wtarvel
