// The binder between a grid model and the grid's widgets, over a small model
// of its own: what the model changes shows in the widgets, and what is done
// in the widgets reaches the model.
#include "grid/TestRecordSource.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/GridBinder.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridItemModel.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"
#include "grid/widgets/RecordNavigator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace wtarvel;

namespace {

const QStringList captions = {"name", "kind", "size"};

// Fruit and vegetables in a view engine, every change told as a grid model
// tells it: the rows made anew, the current row, the groups' expansion.
class TestGridModel : public GridItemModel {
  public:
    TestGridModel()
        : source_({{"Apple", "fruit", "big"},
                   {"Pear", "fruit", "small"},
                   {"Leek", "vegetable", "big"},
                   {"Fig", "fruit \"ripe\"", "small"}}),
          view_(source_, int(captions.size())) {
        view_.reset(source_.records());
    }

    const GridViewEngine& view() const override { return view_; }

    void setFilter(int column, const QString& value) override {
        rearranging([&] { view_.setFilter(column, value); });
    }
    void setSortKeys(std::vector<GridViewEngine::SortKey> keys) override {
        rearranging([&] { view_.setSortKeys(std::move(keys)); });
    }
    void setGrouping(std::vector<int> columns) override {
        rearranging([&] { view_.setGrouping(std::move(columns)); });
    }
    void setExpanded(int group, bool expanded) override {
        view_.setExpanded(group, expanded);
        emit groupsExpansionChanged(indexOfGroup(group));
        emit currentRowChanged();
    }
    void expandAll() override {
        view_.expandAll();
        emit groupsExpansionChanged({});
    }
    void collapseAll() override {
        view_.collapseAll();
        emit groupsExpansionChanged({});
        emit currentRowChanged();
    }
    void setCurrentRow(int viewRow) override {
        view_.setCurrentRow(viewRow);
        emit currentRowChanged();
    }
    void setCurrentRecord(RecordId record) override {
        view_.setCurrentRecord(record);
        emit currentRowChanged();
    }
    bool isOpen() const override { return true; }
    bool holdsRecord(RecordId record) const override {
        return record < RecordId(source_.records().size());
    }
    std::optional<PendingChange> pendingChange() const override { return std::nullopt; }
    bool isLoading() const override { return false; }
    int loadedRecordCount() const override { return 0; }
    void cancelLoad() override {}
    bool isWriting() const override { return writing_; }
    void setWriting(bool writing) {
        writing_ = writing;
        emit writingChanged();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const int group = groupAt(index);
        if (group >= 0) {
            const int level = view_.groups()[std::size_t(group)].level;
            return view_.groupText(group, captions[view_.grouping()[std::size_t(level)]]);
        }
        const std::string_view text = source_.cell(*recordAt(index), index.column()).utf8;
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return GridItemModel::headerData(section, orientation, role);
    }

  private:
    template <typename Change> void rearranging(Change&& change) {
        beginResetModel();
        change();
        endResetModel();
        emit currentRowChanged();
    }

    test::TestRecordSource source_;
    GridViewEngine view_;
    bool writing_ = false;
};

class GridBinderTest : public ::testing::Test {
  public:
    // Also starts a case of a table afresh.
    void SetUp() override {
        grid.reset();
        model = std::make_unique<TestGridModel>();
        grid = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(grid.get());
        groupBy = new GroupByBox(grid.get());
        view = new GridTreeView(grid.get());
        navigator = new RecordNavigator(grid.get());
        layout->addWidget(groupBy);
        layout->addWidget(view, 1);
        layout->addWidget(navigator);
        binder = new GridBinder(
            *model, {grid.get(), groupBy, view, navigator},
            [this](const std::function<void()>& handler) {
                try {
                    handler();
                } catch (const std::exception& e) {
                    errors.push_back(e.what());
                }
            },
            grid.get());
        grid->resize(600, 400);
        grid->show();
        QApplication::processEvents();
    }

    void TearDown() override { EXPECT_TRUE(errors.empty()) << errors.front(); }

    GridHeaderView* header() const { return view->gridHeader(); }
    // The names of the rows shown, group rows as "[text]".
    std::vector<std::string> shown() const {
        std::vector<std::string> rows;
        for (QModelIndex index = model->index(0, 0); index.isValid();
             index = view->indexBelow(index))
            rows.push_back(model->groupAt(index) >= 0
                               ? "[" + index.data().toString().toStdString() + "]"
                               : index.data().toString().toStdString());
        return rows;
    }

    std::unique_ptr<TestGridModel> model;
    std::unique_ptr<QWidget> grid;
    GroupByBox* groupBy = nullptr;
    GridTreeView* view = nullptr;
    RecordNavigator* navigator = nullptr;
    GridBinder* binder = nullptr;
    std::vector<std::string> errors;
};

using Rows = std::vector<std::string>;

TEST_F(GridBinderTest, WhatTheModelChangesShowsInTheWidgets) {
    struct Case {
        const char* name;
        std::function<void(TestGridModel&)> change;
        std::function<void(GridBinderTest&)> check;
    };
    const std::vector<Case> cases = {
        {"a sort: its marks in the header, key by key",
         [](TestGridModel& m) {
             m.setSortKeys({{2, false}, {0, true}});
         },
         [](GridBinderTest& t) {
             EXPECT_EQ(
                 t.header()->sortColumns(),
                 (GridHeaderView::SortColumns{{2, Qt::AscendingOrder}, {0, Qt::DescendingOrder}}));
             EXPECT_EQ(t.shown(), (Rows{"Leek", "Apple", "Pear", "Fig"}));
         }},
        {"a filter: in its filter cell, the column filtered",
         [](TestGridModel& m) { m.setFilter(2, "small"); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.view->filterRow()->editor(2)->text(), "small");
             EXPECT_EQ(t.view->filterRow()->editor(1)->text(), "");
             EXPECT_EQ(t.shown(), (Rows{"Pear", "Fig"}));
             EXPECT_EQ(t.navigator->infoText(), "1 of 2");
             // A narrow section shows its filter button while filtered.
             t.view->setColumnWidth(2, 30);
             t.view->setColumnWidth(1, 30);
             EXPECT_FALSE(t.header()->filterButtonRect(2).isEmpty());
             EXPECT_TRUE(t.header()->filterButtonRect(1).isEmpty());
         }},
        {"a grouping: its columns out of the header, into the group-by box",
         [](TestGridModel& m) { m.setGrouping({1}); },
         [](GridBinderTest& t) {
             EXPECT_TRUE(t.header()->isSectionHidden(1));
             EXPECT_FALSE(t.header()->isSectionHidden(0));
             EXPECT_FALSE(t.groupBy->chipRect(0).isEmpty());
             EXPECT_TRUE(t.groupBy->chipRect(1).isEmpty());
             EXPECT_TRUE(t.view->rootIsDecorated());
             EXPECT_EQ(t.shown(),
                       (Rows{"[kind : fruit]", "[kind : fruit \"ripe\"]", "[kind : vegetable]"}));
         }},
        {"groups expanded: open in the rows",
         [](TestGridModel& m) {
             m.setGrouping({1});
             m.setExpanded(2, true);
         },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.shown(), (Rows{"[kind : fruit]", "[kind : fruit \"ripe\"]",
                                        "[kind : vegetable]", "Leek"}));
         }},
        {"the current row: current in the rows, its position in the panel",
         [](TestGridModel& m) { m.setCurrentRow(2); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.view->currentIndex().row(), 2);
             EXPECT_EQ(t.navigator->infoText(), "3 of 4");
             EXPECT_TRUE(t.navigator->button(NavigatorButton::Prior)->isEnabled());
         }},
        {"a change being written: said in the panel, the position again once written",
         [](TestGridModel& m) { m.setWriting(true); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.navigator->infoText(), "Se salveaza\u2026");
             t.model->setWriting(false);
             EXPECT_EQ(t.navigator->infoText(), "1 of 4");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change(*model);
        QApplication::processEvents();
        c.check(*this);
    }
}

TEST_F(GridBinderTest, WhatIsDoneInTheWidgetsReachesTheModel) {
    struct Case {
        const char* name;
        std::function<void(GridBinderTest&)> action;
        std::function<void(GridBinderTest&)> check;
    };
    const auto clickSection = [](GridBinderTest& t, int column, Qt::KeyboardModifiers keys) {
        const QPoint middle(t.header()->sectionViewportPosition(column) + 10,
                            t.header()->viewport()->height() / 2);
        QTest::mouseClick(t.header()->viewport(), Qt::LeftButton, keys, middle);
    };
    const std::vector<Case> cases = {
        {"header clicks: a sort, Shift adds a key",
         [&](GridBinderTest& t) {
             clickSection(t, 1, Qt::NoModifier);
             clickSection(t, 0, Qt::ShiftModifier);
         },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().sortKeys(),
                       (std::vector<GridViewEngine::SortKey>{{1, false}, {0, false}}));
             EXPECT_EQ(
                 t.header()->sortColumns(),
                 (GridHeaderView::SortColumns{{1, Qt::AscendingOrder}, {0, Qt::AscendingOrder}}));
         }},
        {"typed in a filter cell",
         [](GridBinderTest& t) { QTest::keyClicks(t.view->filterRow()->editor(0), "%e%"); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().filter(0), "%e%");
             EXPECT_EQ(t.shown(), (Rows{"Apple", "Pear", "Leek"}));
         }},
        {"a column dropped on the group-by box",
         [](GridBinderTest& t) { emit t.groupBy->groupRequested(2, 0); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().grouping(), std::vector<int>{2});
             EXPECT_TRUE(t.header()->isSectionHidden(2));
         }},
        {"a group expanded and collapsed in the rows",
         [](GridBinderTest& t) {
             t.model->setGrouping({2});
             t.view->expand(t.model->indexOfGroup(0));
             t.view->expand(t.model->indexOfGroup(1));
             t.view->collapse(t.model->indexOfGroup(1));
         },
         [](GridBinderTest& t) {
             EXPECT_TRUE(t.model->view().groups()[0].expanded);
             EXPECT_FALSE(t.model->view().groups()[1].expanded);
             EXPECT_EQ(t.shown(), (Rows{"[size : big]", "Apple", "Leek", "[size : small]"}));
         }},
        {"a row made current in the view",
         [](GridBinderTest& t) { t.view->setCurrentIndex(t.model->index(3, 1)); },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().currentRow(), 3);
             EXPECT_EQ(t.navigator->infoText(), "4 of 4");
         }},
        {"the navigator's Last, then Prior",
         [](GridBinderTest& t) {
             t.navigator->button(NavigatorButton::Last)->click();
             t.navigator->button(NavigatorButton::Prior)->click();
         },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().currentRow(), 2);
             EXPECT_EQ(t.view->currentIndex().row(), 2);
         }},
        {"Enter past the last column: the next row's first cell",
         [](GridBinderTest& t) {
             t.view->setCurrentIndex(t.model->index(0, 2));
             QTest::keyClick(t.view, Qt::Key_Return);
         },
         [](GridBinderTest& t) {
             EXPECT_EQ(t.model->view().currentRow(), 1);
             EXPECT_EQ(t.view->currentIndex().column(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.action(*this);
        QApplication::processEvents();
        c.check(*this);
    }
}

TEST_F(GridBinderTest, TheRowGoesToTheClipboardAsTabSeparatedFieldsQuotedWhereNeeded) {
    model->setCurrentRow(3);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Fig\t\"fruit \"\"ripe\"\"\"\tsmall");
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Fig");
}

TEST_F(GridBinderTest, TheDataActionsAreAskedForWhenTheyCanBePressed) {
    QSignalSpy asked(binder, &GridBinder::actionRequested);
    navigator->button(NavigatorButton::Insert)->click();
    navigator->button(NavigatorButton::Refresh)->click();
    // Nothing to post or cancel: the key asks for nothing.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked[0][0].value<NavigatorButton>(), NavigatorButton::Insert);
    EXPECT_EQ(asked[1][0].value<NavigatorButton>(), NavigatorButton::Refresh);
}

} // namespace
