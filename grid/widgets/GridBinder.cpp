#include "grid/widgets/GridBinder.h"

#include "grid/EngineExportGrid.h"
#include "grid/FilterValues.h"
#include "grid/GroupingEdits.h"
#include "grid/SortKeys.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/FilterValuesPopup.h"
#include "grid/widgets/GridHeaderRoles.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridItemModel.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"
#include "grid/widgets/RecordNavigator.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

// A row as spreadsheets take it from the clipboard: fields between tabs, a
// field with a tab, a line break or a quote in quotes (its quotes doubled).
QString tabSeparatedRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        const bool needsQuotes = std::any_of(field.begin(), field.end(), [](QChar c) {
            return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
        });
        quoted << (needsQuotes ? u'"' + QString(field).replace(u'"', u"\"\""_s) + u'"' : field);
    }
    return quoted.join(u'\t');
}

// Whether the filter row hides every record: records loaded, a condition
// set, no row shown.
bool filterHidesEveryRecord(const GridViewEngine& view) {
    if (view.totalRecordCount() == 0 || !view.filteredRecords().empty())
        return false;
    for (int column = 0; column < view.columnCount(); ++column)
        if (!view.filter(column).isEmpty())
            return true;
    return false;
}

} // namespace

GridBinder::GridBinder(GridItemModel& model, const Widgets& widgets, Handler runHandler,
                       QObject* parent)
    : QObject(parent), model_(model), widgets_(widgets), run_(std::move(runHandler)) {
    widgets_.view->setModel(&model_);
    connectWidgets();
    showGrouping();
    showSort();
    showCurrentRow();
}

void GridBinder::setNoMatchText(const QString& text) {
    noMatchText_ = text;
    showRowState();
}

void GridBinder::connectWidgets() {
    const auto handle = [this](auto&& handler) {
        return [this, handler](auto&&... arguments) { run_([&] { handler(arguments...); }); };
    };
    GridTreeView* view = widgets_.view;
    // The navigator's work from the keyboard too: Insert, Ctrl+Delete,
    // Ctrl+F (to the filter row), and (in eventFilter) Escape and Enter on
    // the rows.
    using Button = NavigatorButton;
    for (const auto& [keys, button] :
         {std::pair{QKeySequence(Qt::Key_Insert), Button::Insert},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_Delete), Button::Delete},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_F), Button::Filter}}) {
        auto* shortcut = new QShortcut(keys, widgets_.grid);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const Button pressed = button;
        connect(shortcut, &QShortcut::activated, this,
                [this, pressed] { run_([&] { navigatorClicked(pressed); }); });
    }
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            handle([this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    currentColumn_ = current.column();
                viewCurrentChanged(current);
            }));
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { showRowState(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        showSort();
        showGrouping();
    });
    connect(&model_, &QAbstractItemModel::headerDataChanged, this, [this] { showSort(); });
    connect(&model_, &GridItemModel::groupsExpansionChanged, this,
            [this](const QModelIndex& group) { showExpansion(group); });
    connect(&model_, &GridItemModel::currentRowChanged, this, [this] { showCurrentRow(); });
    connect(&model_, &GridItemModel::editStateChanged, this, [this] { showRowState(); });
    connect(&model_, &GridItemModel::loadStarted, this, [this] {
        loadCancelled_ = false;
        showLoading();
    });
    connect(&model_, &GridItemModel::loadProgress, this, [this] { showRowState(); });
    // While a change is written the rows show the row written, not the one
    // the view was moving to (which it moves to once written).
    connect(&model_, &GridItemModel::writingChanged, this, [this] { showCurrentRow(); });
    connect(&model_, &GridItemModel::loadEnded, this, [this] { showLoading(); });
    connect(view, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { syncExpanded(index, true); });
    connect(view, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { syncExpanded(index, false); });
    connect(widgets_.navigator, &RecordNavigator::buttonClicked, this,
            handle([this](NavigatorButton button) { navigatorClicked(button); }));
    GridHeaderView* header = view->gridHeader();
    connect(header, &GridHeaderView::sortRequested, this,
            handle([this](int column, Qt::KeyboardModifiers modifiers) {
                setSortKeys(sortKeysAfterClick(model_.view().sortKeys(), column, modifiers));
            }));
    // One menu for a column, from its header and from its cells.
    connect(header, &GridHeaderView::contextMenuRequested, this,
            [this](int column, const QPoint& at) { showColumnMenu(column, at); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (model_.isLoading())
            return; // sorting and grouping wait for the rows
        const QModelIndex current = widgets_.view->currentIndex();
        showColumnMenu(current.isValid() ? current.column() : -1,
                       widgets_.view->viewport()->mapToGlobal(at));
    });
    connect(header, &GridHeaderView::filterButtonClicked, this,
            handle([this](int column, const QPoint& at) { showFilterValues(column, at); }));
    connect(widgets_.groupBy, &GroupByBox::groupRequested, this,
            handle([this](int column, int level) {
                setGrouping(groupingWith(model_.view().grouping(), column, level));
            }));
    connect(widgets_.groupBy, &GroupByBox::ungroupRequested, this, handle([this](int column) {
                setGrouping(groupingWithout(model_.view().grouping(), column));
            }));
}

bool GridBinder::eventFilter(QObject* watched, QEvent* event) {
    // Keys that reach the rows themselves, not a cell editor: Enter moves to
    // the next cell, Escape stops a load or drops the pending change, and
    // the clipboard's.
    if (watched == widgets_.view && event->type() == QEvent::KeyPress) {
        const auto& keyEvent = *static_cast<QKeyEvent*>(event);
        const int key = keyEvent.key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            run_([this] { enterPressed(); });
            return true;
        }
        bool handled = false;
        run_([&] { handled = clipboardKey(keyEvent); });
        if (handled)
            return true;
        if (key == Qt::Key_Escape) {
            run_([this] {
                if (model_.isLoading())
                    cancelLoad();
                else
                    navigatorClicked(NavigatorButton::Cancel);
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GridBinder::cancelLoad() {
    if (!model_.isLoading())
        return;
    loadCancelled_ = true;
    model_.cancelLoad();
}

void GridBinder::showLoading() {
    const bool waiting = model_.isLoading();
    widgets_.view->header()->setEnabled(!waiting);
    widgets_.groupBy->setEnabled(!waiting);
    // The navigator waits too, and the panel shows the position again once
    // the rows are in.
    showRowState();
}

void GridBinder::finishCellEditing(bool commit) {
    GridTreeView* view = widgets_.view;
    // A cell editor is the focused child of the rows' viewport.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == view->viewport() || !view->viewport()->isAncestorOf(editor))
        return;
    if (commit)
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(
        view, "closeEditor", Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void GridBinder::showCurrentRow() {
    GridTreeView* view = widgets_.view;
    const GridViewEngine& engine = model_.view();
    const std::optional<RecordId> record = model_.currentRecord();
    QModelIndex index;
    if (record) {
        index = model_.indexOfRecord(*record);
    } else if (engine.currentRow() >= 0) {
        index = model_.indexOfGroup(engine.row(engine.currentRow()).group);
    }
    if (index.isValid()) {
        const QModelIndex shownNow = view->currentIndex();
        const int column = shownNow.isValid() ? shownNow.column() : currentColumn_;
        index = index.siblingAtColumn(
            view->header()->isSectionHidden(column) ? view->header()->logicalIndex(0) : column);
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            view->expand(parent);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        view->scrollTo(index);
    }
    showRowState();
}

void GridBinder::showRowState() {
    const GridViewEngine& view = model_.view();
    const std::optional<RecordId> record = model_.currentRecord();
    const std::optional<GridItemModel::PendingChange> pending = model_.pendingChange();
    const bool editingCurrent = record && pending && pending->record == *record;
    widgets_.view->setCurrentRowState(!editingCurrent     ? GridTreeView::RowState::Browse
                                      : pending->inserted ? GridTreeView::RowState::Insert
                                                          : GridTreeView::RowState::Edit);
    widgets_.navigator->setInfoText(
        model_.isWriting()   ? u"Se salveaza\u2026"_s
        : model_.isLoading() ? u"Se incarca\u2026 "_s + QString::number(model_.loadedRecordCount())
        : loadCancelled_     ? u"Incarcare anulata: "_s + view.positionText()
                             : view.positionText());
    // Said where the rows would be, once the rows are in.
    widgets_.view->setEmptyText(!model_.isLoading() && filterHidesEveryRecord(view) ? noMatchText_
                                                                                    : QString());
    NavigatorState state;
    state.currentRow = view.currentRow();
    state.rowCount = view.rowCount();
    state.listOpen = model_.isOpen();
    state.onRecord = record.has_value();
    state.pendingChange = pending.has_value();
    state.editingCurrent = editingCurrent;
    state.bookmarkListed = bookmark_ && model_.holdsRecord(*bookmark_);
    state.loading = model_.isLoading();
    for (int button = 0; button < RecordNavigator::buttonCount; ++button)
        widgets_.navigator->button(NavigatorButton(button))
            ->setEnabled(canPress(NavigatorButton(button), state));
}

bool GridBinder::showsCurrentRow(const QModelIndex& index) const {
    const GridViewEngine& view = model_.view();
    if (const std::optional<RecordId> record = model_.recordAt(index))
        return record == model_.currentRecord();
    return view.currentRow() >= 0 &&
           view.viewRowOfGroup(model_.groupAt(index)) == view.currentRow();
}

void GridBinder::viewCurrentChanged(const QModelIndex& current) {
    if (!current.isValid() || showsCurrentRow(current))
        return;
    // Moving on may write the pending change. When that fails the grid goes
    // back to the row being edited once the view has finished its move, and
    // only then is the error shown: a message box shown now would let the
    // view select the row it was moving to after the grid went back.
    try {
        if (const std::optional<RecordId> record = model_.recordAt(current))
            model_.setCurrentRecord(*record);
        else
            model_.setCurrentRow(model_.view().viewRowOfGroup(model_.groupAt(current)));
    } catch (...) {
        QTimer::singleShot(0, this, [this, error = std::current_exception()] {
            showCurrentRow();
            run_([&] { std::rethrow_exception(error); });
        });
    }
}

// The marks in the order of the sort keys.
void GridBinder::showSort() {
    std::vector<std::pair<int, QPair<int, Qt::SortOrder>>> keys;
    for (int column = 0; column < model_.columnCount(); ++column) {
        const QVariant key = model_.headerData(column, Qt::Horizontal, SortKeyRole);
        if (key.isValid())
            keys.push_back(
                {key.toInt(),
                 {column, Qt::SortOrder(
                              model_.headerData(column, Qt::Horizontal, SortOrderRole).toInt())}});
    }
    std::sort(keys.begin(), keys.end());
    GridHeaderView::SortColumns marks;
    for (const auto& key : keys)
        marks.append(key.second);
    widgets_.view->gridHeader()->setSortColumns(marks);
}

void GridBinder::setSortKeys(std::vector<GridViewEngine::SortKey> keys) {
    finishCellEditing(true);
    model_.setSortKeys(std::move(keys));
}

void GridBinder::setGrouping(std::vector<int> columns) {
    finishCellEditing(true);
    model_.setGrouping(std::move(columns));
}

// What the header's clicks and drags do to a column, from a menu: over its
// header, or over the rows for the current cell's column (from the keyboard
// too, with the menu key). No column (-1) leaves what is about the grouping.
void GridBinder::showColumnMenu(int column, const QPoint& at) {
    QMenu menu(widgets_.view->window());
    const auto add = [&](const QString& text, bool enabled, auto&& action) {
        QAction* item = menu.addAction(text);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [this, action] { run_([&] { action(); }); });
    };
    const bool grouped = !model_.view().grouping().empty();
    add(QStringLiteral("Sort ascending"), column >= 0, [this, column] {
        setSortKeys({{column, false}});
    });
    add(QStringLiteral("Sort descending"), column >= 0, [this, column] {
        setSortKeys({{column, true}});
    });
    add(QStringLiteral("Group by this column"), column >= 0, [this, column] {
        const std::vector<int>& grouping = model_.view().grouping();
        setGrouping(groupingWith(grouping, column, int(grouping.size())));
    });
    add(QStringLiteral("Ungroup"), grouped, [this] { setGrouping({}); });
    add(QStringLiteral("Expand all"), grouped, [this] { model_.expandAll(); });
    add(QStringLiteral("Collapse all"), grouped, [this] { model_.collapseAll(); });
    menu.exec(at);
}

// Grouped columns leave the header, group rows span the row and show the
// expanded state the view engine keeps.
void GridBinder::showGrouping() {
    const GridViewEngine& view = model_.view();
    GridTreeView* tree = widgets_.view;
    QList<QPair<int, QString>> grouped;
    for (const int column : view.grouping())
        grouped.append({column, model_.headerData(column, Qt::Horizontal).toString()});
    widgets_.groupBy->setGrouping(grouped);
    const std::vector<int> shown = EngineExportGrid::shownColumns(view);
    for (int column = 0; column < model_.columnCount(); ++column)
        tree->header()->setSectionHidden(column, std::find(shown.begin(), shown.end(), column) ==
                                                     shown.end());
    tree->setRootIsDecorated(!view.grouping().empty());
    for (int group = 0; group < int(view.groups().size()); ++group) {
        const QModelIndex index = model_.indexOfGroup(group);
        tree->setFirstColumnSpanned(index.row(), index.parent(), true);
    }
    showExpansion({});
}

// The tree opens and closes a group as the model has it (an invalid index:
// every group). The tree's own signal of it comes back to syncExpanded(),
// which then finds nothing to change.
void GridBinder::showExpansion(const QModelIndex& group) {
    const GridViewEngine& view = model_.view();
    const auto show = [&](const QModelIndex& index) {
        widgets_.view->setExpanded(index,
                                   view.groups()[std::size_t(model_.groupAt(index))].expanded);
    };
    if (group.isValid())
        show(group);
    else
        for (int each = 0; each < int(view.groups().size()); ++each)
            show(model_.indexOfGroup(each));
    showRowState();
}

void GridBinder::syncExpanded(const QModelIndex& index, bool expanded) {
    const int group = model_.groupAt(index);
    if (group >= 0 && model_.view().groups()[std::size_t(group)].expanded != expanded)
        model_.setExpanded(group, expanded);
}

// The column's values in a list to pick the filter from.
void GridBinder::showFilterValues(int column, const QPoint& at) {
    auto* popup = new FilterValuesPopup(filterValues(model_.view(), column),
                                        widgets_.view->window(), model_.namedConditions(column));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &FilterValuesPopup::picked, this, [this, column](const QString& text) {
        run_([&] { widgets_.view->filterRow()->setText(column, text); });
    });
    popup->popup(at);
}

void GridBinder::moveToRow(int viewRow) {
    const int count = model_.view().rowCount();
    if (count == 0)
        return;
    finishCellEditing(true);
    model_.setCurrentRow(std::clamp(viewRow, 0, count - 1));
}

void GridBinder::moveToNextCell() {
    GridTreeView* view = widgets_.view;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    const int column = view->shownColumn(view->header()->visualIndex(current.column()) + 1);
    if (column >= 0) {
        view->setCurrentIndex(current.siblingAtColumn(column));
        return;
    }
    // Past the last column: the first cell of the next row. The last row
    // keeps its cell.
    const int row = model_.view().currentRow();
    if (row + 1 >= model_.view().rowCount())
        return;
    moveToRow(row + 1);
    view->setCurrentIndex(view->currentIndex().siblingAtColumn(view->shownColumn(0)));
}

void GridBinder::enterPressed() {
    GridTreeView* view = widgets_.view;
    const QModelIndex current = view->currentIndex();
    if (model_.groupAt(current) >= 0)
        return view->setExpanded(current, !view->isExpanded(current));
    moveToNextCell();
}

bool GridBinder::clipboardKey(const QKeyEvent& event) {
    GridTreeView* view = widgets_.view;
    const QModelIndex current = view->currentIndex();
    const std::optional<RecordId> record = model_.recordAt(current);
    if (event.key() == Qt::Key_C &&
        event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (record) {
            QStringList fields;
            for (int visual = 0; visual < view->header()->count(); ++visual) {
                const int column = view->header()->logicalIndex(visual);
                if (!view->header()->isSectionHidden(column))
                    fields << current.siblingAtColumn(column).data(Qt::EditRole).toString();
            }
            QApplication::clipboard()->setText(tabSeparatedRow(fields));
        }
        return true;
    }
    if (event.matches(QKeySequence::Copy)) {
        if (current.isValid())
            QApplication::clipboard()->setText(current.data(Qt::EditRole).toString());
        return true;
    }
    if (event.matches(QKeySequence::Paste)) {
        // Into the current cell's editor, as if typed there: the editor's
        // limit applies, and Enter or Escape ends the edit as usual.
        if (!record)
            return true;
        view->edit(current);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor && view->viewport()->isAncestorOf(editor)) {
            editor->selectAll();
            editor->paste();
        }
        return true;
    }
    return false;
}

int GridBinder::rowsPerPage() const {
    const int rowHeight = std::max(1, widgets_.view->sizeHintForRow(0));
    return std::max(1, widgets_.view->viewport()->height() / rowHeight);
}

void GridBinder::navigatorClicked(NavigatorButton button) {
    using Button = NavigatorButton;
    // The keys do what the buttons do, and only when they could be pressed
    // (while the rows arrive, Insert and Ctrl+Delete wait too).
    if (!widgets_.navigator->button(button)->isEnabled())
        return;
    const int row = model_.view().currentRow();
    GridTreeView* view = widgets_.view;
    switch (button) {
    case Button::First:
        return moveToRow(0);
    case Button::PriorPage:
        return moveToRow(row - rowsPerPage());
    case Button::Prior:
        return moveToRow(row - 1);
    case Button::Next:
        return moveToRow(row + 1);
    case Button::NextPage:
        return moveToRow(row + rowsPerPage());
    case Button::Last:
        return moveToRow(model_.view().rowCount() - 1);
    case Button::Edit:
        view->edit(view->currentIndex());
        return;
    case Button::SaveBookmark:
        bookmark_ = model_.currentRecord();
        return showRowState();
    case Button::GotoBookmark:
        if (bookmark_ && model_.holdsRecord(*bookmark_))
            model_.setCurrentRecord(*bookmark_);
        return;
    case Button::Filter: {
        // The filter row's cell of the current column takes the keyboard.
        const int column = std::max(0, view->currentIndex().column());
        if (QLineEdit* editor = view->filterRow()->editor(column))
            editor->setFocus();
        return;
    }
    case Button::Insert:
    case Button::Delete:
    case Button::Post:
    case Button::Cancel:
    case Button::Refresh:
        emit actionRequested(button);
        return;
    }
}

} // namespace wtarvel
