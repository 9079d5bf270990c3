#include "grid/widgets/GridItemModel.h"

#include "grid/widgets/GridHeaderRoles.h"

namespace wtarvel {

namespace {

// An index's internal id is the group whose child it is, plus one (0: a
// top-level row): so parent() needs no search.
quintptr parentId(int group) {
    return static_cast<quintptr>(group + 1);
}

} // namespace

QStringList GridItemModel::namedConditions(int) const {
    return {};
}

std::optional<RecordId> GridItemModel::currentRecord() const {
    const int row = view().currentRow();
    if (row < 0 || view().row(row).isGroup())
        return std::nullopt;
    return view().row(row).record;
}

bool GridItemModel::groupHasSubgroups(int group) const {
    return view().groups()[static_cast<std::size_t>(group)].level + 1 <
           static_cast<int>(view().grouping().size());
}

int GridItemModel::groupOfParent(const QModelIndex& parent) const {
    return parent.isValid() ? groupAt(parent) : -1;
}

int GridItemModel::groupAt(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    const GridViewEngine& view = this->view();
    const int parentGroup = static_cast<int>(index.internalId()) - 1;
    if (parentGroup < 0)
        return view.grouping().empty() ? -1 : index.row();
    if (!groupHasSubgroups(parentGroup))
        return -1;
    return view.groups()[static_cast<std::size_t>(parentGroup)].firstChild + index.row();
}

std::optional<RecordId> GridItemModel::recordAt(const QModelIndex& index) const {
    if (!index.isValid() || groupAt(index) >= 0)
        return std::nullopt;
    const GridViewEngine& view = this->view();
    const int parentGroup = static_cast<int>(index.internalId()) - 1;
    const int first =
        parentGroup < 0 ? 0 : view.groups()[static_cast<std::size_t>(parentGroup)].firstRecord;
    return view.filteredRecords()[static_cast<std::size_t>(first + index.row())];
}

QModelIndex GridItemModel::indexOfGroup(int group) const {
    if (group < 0)
        return {};
    const GridViewEngine::Group& g = view().groups()[static_cast<std::size_t>(group)];
    return createIndex(g.indexInParent, 0, parentId(g.parent));
}

QModelIndex GridItemModel::indexOfRecord(RecordId record) const {
    const GridViewEngine& view = this->view();
    const int position = view.filteredPosition(record);
    if (position < 0)
        return {};
    const int group = view.groupOfRecord(record);
    if (group < 0)
        return createIndex(position, 0, parentId(-1));
    return createIndex(position - view.groups()[static_cast<std::size_t>(group)].firstRecord, 0,
                       parentId(group));
}

QModelIndex GridItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, parentId(groupOfParent(parent)));
}

QModelIndex GridItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOfGroup(static_cast<int>(child.internalId()) - 1);
}

int GridItemModel::rowCount(const QModelIndex& parent) const {
    const GridViewEngine& view = this->view();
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

int GridItemModel::columnCount(const QModelIndex&) const {
    return view().columnCount();
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == FilterTextRole)
        return view().filter(section);
    if (role != SortOrderRole && role != SortKeyRole)
        return {};
    const std::vector<GridViewEngine::SortKey>& keys = view().sortKeys();
    for (std::size_t key = 0; key < keys.size(); ++key) {
        if (keys[key].column != section)
            continue;
        if (role == SortKeyRole)
            return int(key);
        return keys[key].descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    return {};
}

bool GridItemModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || role != FilterTextRole || section < 0 ||
        section >= columnCount())
        return false;
    setFilter(section, value.toString());
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

} // namespace wtarvel
