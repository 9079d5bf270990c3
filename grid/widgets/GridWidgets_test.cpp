// The article grid's widgets on their own, over a small model with the
// article list's columns: the filter row kept over its sections, the
// header's clicks, sort marks, drags and menu request, the group-by box's
// drops and the rows' margins with the indicator column.
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace wtarvel;

namespace {

const QStringList captions = {"articol", "categorie", "um", "cod_bare", "grupa_articol"};

class GridWidgetsTest : public ::testing::Test {
  public:
    // Also starts a case of a table afresh.
    void SetUp() override {
        view.reset();
        model.clear();
        model.setColumnCount(int(captions.size()));
        model.setHorizontalHeaderLabels(captions);
        for (int row = 0; row < 40; ++row) {
            QList<QStandardItem*> items;
            for (int column = 0; column < captions.size(); ++column)
                items.append(new QStandardItem(QString("r%1c%2").arg(row).arg(column)));
            model.appendRow(items);
        }
        view = std::make_unique<GridTreeView>();
        view->setModel(&model);
        view->resize(700, 300);
        for (int column = 0; column < captions.size(); ++column)
            view->setColumnWidth(column, 110);
        view->show();
        settle();
    }

    static void settle() { QApplication::processEvents(); }

    GridHeaderView* header() const { return view->gridHeader(); }
    QWidget* headerViewport() const { return header()->viewport(); }

    // The middle of a section, in the header's viewport.
    QPoint sectionMiddle(int logicalIndex) const {
        return {header()->sectionViewportPosition(logicalIndex) +
                    header()->sectionSize(logicalIndex) / 3,
                headerViewport()->height() / 2};
    }

    void sendMouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, headerViewport()->mapToGlobal(pos), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(headerViewport(), &event);
    }

    // Each editor over its section, in the view's coordinates.
    void expectEditorsOverSections() const {
        ASSERT_EQ(header()->count(), model.columnCount());
        EXPECT_EQ(view->filterRow()->editor(header()->count()), nullptr);
        for (int logicalIndex = 0; logicalIndex < header()->count(); ++logicalIndex) {
            SCOPED_TRACE(logicalIndex);
            QLineEdit* edit = view->filterRow()->editor(logicalIndex);
            ASSERT_NE(edit, nullptr);
            if (header()->isSectionHidden(logicalIndex)) {
                EXPECT_FALSE(edit->isVisible());
                continue;
            }
            EXPECT_TRUE(edit->isVisible());
            const QPoint section = headerViewport()->mapTo(
                view.get(), QPoint(header()->sectionViewportPosition(logicalIndex), 0));
            const QRect editor(edit->mapTo(view.get(), QPoint(0, 0)), edit->size());
            EXPECT_EQ(editor.left(), section.x());
            EXPECT_EQ(editor.width(), header()->sectionSize(logicalIndex));
            EXPECT_EQ(editor.top(), header()->geometry().bottom() + 1);
        }
    }

    QStandardItemModel model;
    std::unique_ptr<GridTreeView> view;
};

TEST_F(GridWidgetsTest, FilterEditorsStayOverTheirSections) {
    struct Case {
        const char* name;
        std::function<void(GridWidgetsTest&)> change;
    };
    const std::vector<Case> cases = {
        {"as shown", [](GridWidgetsTest&) {}},
        {"section resized", [](GridWidgetsTest& t) { t.header()->resizeSection(1, 170); }},
        {"section moved", [](GridWidgetsTest& t) { t.header()->moveSection(0, 3); }},
        {"section hidden", [](GridWidgetsTest& t) { t.header()->hideSection(2); }},
        {"scrolled",
         [](GridWidgetsTest& t) {
             t.view->resize(260, 300);
             settle();
             ASSERT_GT(t.view->horizontalScrollBar()->maximum(), 150);
             t.view->horizontalScrollBar()->setValue(150);
         }},
        {"column inserted",
         [](GridWidgetsTest& t) {
             t.model.insertColumn(1);
             t.model.setHeaderData(1, Qt::Horizontal, "extra");
         }},
        {"model reset",
         [](GridWidgetsTest& t) {
             t.model.clear();
             t.model.setHorizontalHeaderLabels({"a", "b"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change(*this);
        settle();
        expectEditorsOverSections();
    }
}

TEST_F(GridWidgetsTest, TypingReportsTheLogicalColumnAndSetTextDoesNot) {
    header()->moveSection(3, 0); // visual and logical indexes differ
    settle();
    FilterRow* row = view->filterRow();
    QSignalSpy edited(row, &FilterRow::filterEdited);
    QLineEdit* edit = row->editor(3);
    edit->setFocus();
    QTest::keyClicks(edit, "59%");
    ASSERT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.last().at(0).toInt(), 3);
    EXPECT_EQ(edited.last().at(1).toString(), "59%");

    row->setText(1, "kg");
    row->setText(3, QString());
    EXPECT_EQ(edited.count(), 3);
    EXPECT_EQ(row->editor(1)->text(), "kg");
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(GridWidgetsTest, EscapeClearsAFilterEditorAsIfItsTextWereDeleted) {
    const struct {
        const char* typed;
        int reports; // of Escape
    } cases[] = {{"kg", 1}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = view->filterRow()->editor(2);
        edit->setFocus();
        QTest::keyClicks(edit, c.typed);
        QSignalSpy edited(view->filterRow(), &FilterRow::filterEdited);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text(), QString());
        ASSERT_EQ(edited.count(), c.reports);
        if (c.reports) {
            EXPECT_EQ(edited.last().at(0).toInt(), 2);
            EXPECT_EQ(edited.last().at(1).toString(), QString());
        }
    }
}

// A filter cell narrower than its text shows the text's start once it no
// longer has the keyboard, whichever way the text came; its tool tip tells
// the rules and the whole text. Back in the cell, typing goes on at the end.
TEST_F(GridWidgetsTest, ANarrowFilterCellShowsItsTextsStartAndTheWholeTextAsItsToolTip) {
    const QString text = QStringLiteral("(Coduri de bare cu probleme)");
    const QString rules = QStringLiteral("% orice text, _ un caracter; (Blanks), (NonBlanks)");
    const std::vector<std::pair<const char*, std::function<void(QLineEdit*)>>> ways = {
        {"set", [&](QLineEdit*) { view->filterRow()->setText(1, text); }},
        {"typed, then Tab",
         [&](QLineEdit* edit) {
             edit->setFocus();
             QTest::keyClicks(edit, text);
             QTest::keyClick(edit, Qt::Key_Tab);
         }},
        {"typed, then a click on the rows",
         [&](QLineEdit* edit) {
             edit->setFocus();
             QTest::keyClicks(edit, text);
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
         }},
    };
    for (const auto& [how, give] : ways) {
        SCOPED_TRACE(how);
        SetUp();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QLineEdit* edit = view->filterRow()->editor(1);
        EXPECT_EQ(edit->toolTip().toStdString(), rules.toStdString());
        give(edit);
        ASSERT_EQ(edit->text(), text);
        ASSERT_FALSE(edit->hasFocus());
        const QFontMetrics metrics(edit->font());
        ASSERT_GT(metrics.horizontalAdvance(text), edit->width());

        // The start it shows, drawn as the cell draws a start that fits.
        const QImage shown = edit->grab().toImage();
        QString start = text;
        while (metrics.horizontalAdvance(start) > edit->width() / 2)
            start.chop(1);
        view->filterRow()->setText(1, start);
        const QImage alone = edit->grab().toImage();
        ASSERT_EQ(shown.size(), alone.size());
        const int compared =
            metrics.horizontalAdvance(start.chopped(1)) * shown.width() / edit->width();
        bool same = true;
        for (int y = 0; y < shown.height() && same; ++y)
            for (int x = 0; x < compared && same; ++x)
                same = shown.pixel(x, y) == alone.pixel(x, y);
        EXPECT_TRUE(same);
        view->filterRow()->setText(1, text);

        // The tool tip: the rules, then the whole text, never read as markup.
        EXPECT_EQ(edit->toolTip().toStdString(), (rules + u'\n' + text).toStdString());
        const QPoint middle = edit->rect().center();
        QHelpEvent help(QEvent::ToolTip, middle, edit->mapToGlobal(middle));
        QApplication::sendEvent(edit, &help);
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
        EXPECT_EQ(QToolTip::text().toStdString(), (rules + u'\n' + text).toStdString());
        QToolTip::hideText();
        view->filterRow()->setText(1, QStringLiteral("<b>kg</b>"));
        EXPECT_FALSE(Qt::mightBeRichText(edit->toolTip()));

        // Taken again, the cell types at the end; Tab selects the whole text.
        view->filterRow()->setText(1, text);
        edit->setFocus();
        QTest::keyClicks(edit, "%");
        EXPECT_EQ(edit->text(), text + u'%');
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClick(view->filterRow()->editor(2), Qt::Key_Backtab);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, "kg");
        EXPECT_EQ(edit->text(), "kg");
    }
}

TEST_F(GridWidgetsTest, FilterEditorsAreNamedAfterTheirColumnsInTheFilterBoxLook) {
    QPalette look = view->filterRow()->palette();
    look.setColor(QPalette::Base, QColor(255, 255, 225));
    view->filterRow()->setPalette(look);
    for (int logicalIndex = 0; logicalIndex < captions.size(); ++logicalIndex) {
        QLineEdit* edit = view->filterRow()->editor(logicalIndex);
        EXPECT_EQ(edit->accessibleName(), "Filter " + captions[logicalIndex]);
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 225));
    }
    model.setHeaderData(2, Qt::Horizontal, "unitate");
    EXPECT_EQ(view->filterRow()->editor(2)->accessibleName(), "Filter unitate");
}

TEST_F(GridWidgetsTest, AClickAsksForASortWithTheKeysHeldOrOpensTheFilter) {
    const GridHeaderView::SortColumns sorted = {{1, Qt::AscendingOrder}, {3, Qt::DescendingOrder}};
    header()->setSortColumns(sorted);
    settle();
    struct Case {
        const char* name;
        QPoint pos;
        Qt::KeyboardModifiers modifiers;
        int sorts;
        int filters;
    };
    const QPoint button = header()->filterButtonRect(1).center();
    const QPoint mark = header()->sortMarkRect(1).center();
    ASSERT_FALSE(button.isNull());
    ASSERT_FALSE(mark.isNull());
    const std::vector<Case> cases = {
        {"section middle", sectionMiddle(1), Qt::NoModifier, 1, 0},
        {"with shift", sectionMiddle(1), Qt::ShiftModifier, 1, 0},
        {"with ctrl", sectionMiddle(1), Qt::ControlModifier, 1, 0},
        {"sort mark", mark, Qt::ShiftModifier, 1, 0},
        {"filter button", button, Qt::NoModifier, 0, 1},
        {"filter button with ctrl", button, Qt::ControlModifier, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy sorts(header(), &GridHeaderView::sortRequested);
        QSignalSpy filters(header(), &GridHeaderView::filterButtonClicked);
        QTest::mouseClick(headerViewport(), Qt::LeftButton, c.modifiers, c.pos);
        ASSERT_EQ(sorts.count(), c.sorts);
        ASSERT_EQ(filters.count(), c.filters);
        if (c.sorts) {
            EXPECT_EQ(sorts.first().at(0).toInt(), 1);
            EXPECT_EQ(sorts.first().at(1).value<Qt::KeyboardModifiers>(), c.modifiers);
        }
        if (c.filters) {
            EXPECT_EQ(filters.first().at(0).toInt(), 1);
            const QPoint corner(header()->sectionViewportPosition(1), headerViewport()->height());
            EXPECT_EQ(filters.first().at(1).toPoint(), headerViewport()->mapToGlobal(corner));
        }
        // The grid decides the sort; the header shows it once told.
        EXPECT_EQ(header()->sortColumns(), sorted);
        EXPECT_EQ(header()->visualIndex(1), 1);
    }
}

// The ink of a sort mark: for each row of the mark that holds any, how many
// of its pixels are nearer the captions' colour than the mark's background
// at its left edge.
std::vector<int> inkRows(const QImage& image, const QRect& mark, const QColor& ink) {
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    std::vector<int> rows;
    for (int y = mark.top(); y <= mark.bottom(); ++y) {
        const QColor background = image.pixelColor(mark.left(), y);
        int inked = 0;
        for (int x = mark.left(); x <= mark.right(); ++x)
            if (distance(image.pixelColor(x, y), ink) <
                distance(image.pixelColor(x, y), background))
                ++inked;
        if (inked > 0)
            rows.push_back(inked);
    }
    return rows;
}

// The caption's width as the header measures it (bold, as the grid's
// captions are drawn).
int boldCaptionWidth(const GridHeaderView& header, const QString& caption) {
    QFont bold = header.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption);
}

TEST_F(GridWidgetsTest, ANarrowSectionShowsItsFilterButtonUnderThePointerOrWhileFiltered) {
    constexpr int narrow = 2, wide = 1;
    view->setColumnWidth(narrow, 36); // the um column's designed width
    settle();
    ASSERT_FALSE(header()->filterButtonRect(wide).isEmpty());
    const int captionWidth = boldCaptionWidth(*header(), captions[narrow]);
    FilterRow* row = view->filterRow();
    const QPoint outside(header()->sectionViewportPosition(wide) + 5, 5);
    // Clear of the resize handle at the section's left edge and of the button.
    const QPoint over(header()->sectionViewportPosition(narrow) + 10, 5);
    const auto leave = [this] {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(headerViewport(), &leave);
    };
    struct Case {
        const char* name;
        std::function<void()> step;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"as the grid starts", [] {}, false},
        {"pointer over another section",
         [&] { sendMouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::NoButton); }, false},
        {"pointer over the section",
         [&] { sendMouse(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton); }, true},
        {"pointer gone from the header", leave, false},
        {"a filter typed", [&] { QTest::keyClicks(row->editor(narrow), "buc"); }, true},
        {"the pointer passing by",
         [&] {
             sendMouse(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
             leave();
         },
         true},
        {"the filter cleared with Escape",
         [&] { QTest::keyClick(row->editor(narrow), Qt::Key_Escape); }, false},
        {"a value picked from the list", [&] { row->setText(narrow, "kg"); }, true},
        {"the picked value cleared", [&] { row->setText(narrow, QString()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        settle();
        const QRect button = header()->filterButtonRect(narrow);
        EXPECT_EQ(!button.isEmpty(), c.shown);
        // The other sections keep their buttons whatever happens here.
        EXPECT_FALSE(header()->filterButtonRect(wide).isEmpty());
        if (!c.shown) {
            EXPECT_LE(captionWidth, header()->captionRect(narrow).width());
        }
    }

    // Shown under the pointer, the button works as everywhere: it opens the
    // filter list, and a click beside it still sorts.
    sendMouse(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
    const QRect button = header()->filterButtonRect(narrow);
    ASSERT_FALSE(button.isEmpty());
    QSignalSpy filters(header(), &GridHeaderView::filterButtonClicked);
    QSignalSpy sorts(header(), &GridHeaderView::sortRequested);
    QTest::mouseClick(headerViewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(filters.first().at(0).toInt(), narrow);
    EXPECT_EQ(sorts.count(), 0);
    QTest::mouseClick(headerViewport(), Qt::LeftButton, Qt::NoModifier, over);
    ASSERT_EQ(sorts.count(), 1);
    EXPECT_EQ(sorts.first().at(0).toInt(), narrow);
    EXPECT_EQ(filters.count(), 1);
}

TEST_F(GridWidgetsTest, EverySortedSectionShowsItsDirectionLeftOfTheFilterButton) {
    enum Mark { None, Up, Down };
    struct Case {
        const char* name;
        GridHeaderView::SortColumns sorted;
        std::vector<Mark> marks; // section by section
    };
    const std::vector<Case> cases = {
        {"unsorted", {}, {None, None, None, None, None}},
        {"ascending", {{1, Qt::AscendingOrder}}, {None, Up, None, None, None}},
        {"descending", {{1, Qt::DescendingOrder}}, {None, Down, None, None, None}},
        {"three keys",
         {{3, Qt::DescendingOrder}, {0, Qt::AscendingOrder}, {4, Qt::DescendingOrder}},
         {Up, None, None, Down, Down}},
    };
    header()->moveSection(4, 0); // the marks follow their sections
    // Wide enough for every caption beside its button: the buttons show.
    for (int column = 0; column < captions.size(); ++column)
        view->setColumnWidth(column, 140);
    const QColor ink = header()->palette().color(QPalette::ButtonText);
    int singleMarkWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        header()->setSortColumns(c.sorted);
        settle();
        const QImage image = headerViewport()->grab().toImage();
        for (int logicalIndex = 0; logicalIndex < header()->count(); ++logicalIndex) {
            SCOPED_TRACE(logicalIndex);
            const QRect mark = header()->sortMarkRect(logicalIndex);
            const Mark expected = c.marks[std::size_t(logicalIndex)];
            ASSERT_EQ(mark.isEmpty(), expected == None);
            if (expected == None)
                continue;
            const QRect button = header()->filterButtonRect(logicalIndex);
            EXPECT_EQ(mark.right() + 1, button.left());
            EXPECT_GT(mark.left(), header()->sectionViewportPosition(logicalIndex));
            const std::vector<int> rows = inkRows(image, mark, ink);
            ASSERT_GE(rows.size(), 3u);
            if (c.sorted.size() == 1) {
                // A triangle: narrow at its point, wide at its base.
                if (expected == Up)
                    EXPECT_LT(rows.front(), rows.back());
                else
                    EXPECT_GT(rows.front(), rows.back());
                singleMarkWidth = mark.width();
            } else {
                EXPECT_GT(mark.width(), singleMarkWidth); // with its place among the keys
            }
        }
    }
    // Hidden (grouped) sections show no mark.
    header()->hideSection(0);
    EXPECT_TRUE(header()->sortMarkRect(0).isEmpty());
}

TEST_F(GridWidgetsTest, DraggingASectionMovesItAndDraggingItOutLeavesTheHeaderAsItWas) {
    struct Case {
        const char* name;
        QPoint to;
        int visualAfter; // of the dragged section; 1: not moved, dragged out
    };
    const int out = headerViewport()->height() + 3 * QApplication::startDragDistance();
    const std::vector<Case> cases = {
        {"along the header", sectionMiddle(3) + QPoint(header()->sectionSize(3) / 2, 0), 3},
        {"out below", sectionMiddle(1) + QPoint(0, out), 1},
        {"out above", sectionMiddle(1) - QPoint(0, out), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QSignalSpy sorts(header(), &GridHeaderView::sortRequested);
        QSignalSpy moves(header(), &QHeaderView::sectionMoved);
        const QPoint from = sectionMiddle(1);
        sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Step by step, as a hand moves: first past the drag distance.
        const QPoint step = (c.to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            sendMouse(QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, c.to, Qt::LeftButton, Qt::NoButton);
        // A drag out carries the column (the platform here ends it at once;
        // the finished drag lives until the event loop runs).
        const auto* drag = header()->findChild<QDrag*>();
        ASSERT_EQ(drag != nullptr, c.visualAfter == 1);
        if (drag) {
            EXPECT_EQ(GridHeaderView::columnFromMimeData(drag->mimeData()), 1);
        }
        EXPECT_EQ(header()->visualIndex(1), c.visualAfter);
        EXPECT_EQ(moves.count(), c.visualAfter == 1 ? 0 : 1);
        EXPECT_EQ(sorts.count(), 0);
        // The header takes plain clicks again.
        QTest::mouseClick(headerViewport(), Qt::LeftButton, Qt::NoModifier, sectionMiddle(2));
        EXPECT_EQ(sorts.count(), 1);
    }
}

TEST_F(GridWidgetsTest, TheContextMenuIsAskedForTheSectionUnderThePointer) {
    header()->moveSection(2, 0);
    for (int logicalIndex = 0; logicalIndex < header()->count(); ++logicalIndex)
        header()->resizeSection(logicalIndex, 80); // the last ends before the header does
    // The pointer over section 1, whose button may show only then.
    sendMouse(QEvent::MouseMove, sectionMiddle(1), Qt::NoButton, Qt::NoButton);
    settle();
    struct Case {
        const char* name;
        QPoint pos;
        int logicalIndex;
    };
    const std::vector<Case> cases = {
        {"first shown", sectionMiddle(2), 2},
        {"moved right of it", sectionMiddle(0), 0},
        {"next to its filter button", header()->filterButtonRect(1).topLeft() + QPoint(-3, 5), 1},
        {"past the last section", QPoint(headerViewport()->width() - 2, 5), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy menus(header(), &GridHeaderView::contextMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.pos,
                                headerViewport()->mapToGlobal(c.pos));
        QApplication::sendEvent(headerViewport(), &event);
        ASSERT_EQ(menus.count(), 1);
        EXPECT_EQ(menus.first().at(0).toInt(), c.logicalIndex);
        EXPECT_EQ(menus.first().at(1).toPoint(), headerViewport()->mapToGlobal(c.pos));
    }
}

TEST_F(GridWidgetsTest, ColumnMimeDataCarriesTheLogicalColumn) {
    const std::unique_ptr<QMimeData> data(GridHeaderView::createColumnMimeData(4));
    EXPECT_EQ(data->formats(), QStringList({"application/x-wtarvel-grid-column"}));
    EXPECT_EQ(GridHeaderView::columnFromMimeData(data.get()), 4);
    QMimeData text;
    text.setText("4");
    EXPECT_EQ(GridHeaderView::columnFromMimeData(&text), -1);
}

class GroupByBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        box.resize(500, box.sizeHint().height());
        box.show();
        QApplication::processEvents();
    }

    // Drags data over the box and drops it at x; whether the box took it.
    bool drop(const QMimeData& data, int x) {
        const QPoint pos(x, box.height() / 2);
        QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        QDropEvent dropped(QPointF(pos), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &dropped);
        return dropped.isAccepted();
    }

    GroupByBox box;
};

TEST_F(GroupByBoxTest, ADroppedHeaderTakesTheLevelWhereItFalls) {
    const QList<QPair<int, QString>> grouped = {{0, "articol"}, {2, "um"}};
    struct Case {
        const char* name;
        QList<QPair<int, QString>> grouping;
        int column;
        std::function<int(const GroupByBox&)> x;
        int level;
    };
    const std::vector<Case> cases = {
        {"empty box", {}, 3, [](const GroupByBox&) { return 100; }, 0},
        {"before the first", grouped, 3, [](const GroupByBox& b) { return b.chipRect(0).left(); },
         0},
        {"between", grouped, 3, [](const GroupByBox& b) { return b.chipRect(0).right() + 3; }, 1},
        {"on the second's right half", grouped, 3,
         [](const GroupByBox& b) { return b.chipRect(1).right() - 1; }, 2},
        {"after the last", grouped, 4, [](const GroupByBox& b) { return b.width() - 5; }, 2},
        {"first chip moved to the end", grouped, 0,
         [](const GroupByBox& b) { return b.width() - 5; }, 1},
        {"second chip moved to the front", grouped, 2, [](const GroupByBox&) { return 1; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setGrouping(c.grouping);
        QSignalSpy groups(&box, &GroupByBox::groupRequested);
        const std::unique_ptr<QMimeData> data(GridHeaderView::createColumnMimeData(c.column));
        EXPECT_TRUE(drop(*data, c.x(box)));
        ASSERT_EQ(groups.count(), 1);
        EXPECT_EQ(groups.first().at(0).toInt(), c.column);
        EXPECT_EQ(groups.first().at(1).toInt(), c.level);
    }
}

TEST_F(GroupByBoxTest, OtherDataIsRefused) {
    QSignalSpy groups(&box, &GroupByBox::groupRequested);
    QMimeData text;
    text.setText("1");
    EXPECT_FALSE(drop(text, 50));
    EXPECT_EQ(groups.count(), 0);
}

TEST_F(GroupByBoxTest, AChipLetGoOutsideTheBoxIsUngrouped) {
    struct Case {
        const char* name;
        QPoint end; // where the pointer is when the drag ends
        bool ungrouped;
    };
    const std::vector<Case> cases = {
        {"below the box", QPoint(100, 3 * 28), true},
        {"left of the box", QPoint(-40, 10), true},
        {"back in the box", QPoint(300, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setGrouping({{0, "articol"}, {3, "cod_bare"}});
        QSignalSpy ungroups(&box, &GroupByBox::ungroupRequested);
        const QPoint chip = box.chipRect(1).center();
        QCursor::setPos(box.mapToGlobal(c.end));
        QMouseEvent press(QEvent::MouseButtonPress, chip, box.mapToGlobal(chip), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
        const QPoint moved = chip + QPoint(0, 2 * QApplication::startDragDistance());
        QMouseEvent move(QEvent::MouseMove, moved, box.mapToGlobal(moved), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        ASSERT_EQ(ungroups.count(), c.ungrouped ? 1 : 0);
        if (c.ungrouped) {
            EXPECT_EQ(ungroups.first().at(0).toInt(), 3);
        }
    }
}

TEST_F(GroupByBoxTest, ChipsStandInGroupingOrderWithoutOverlapping) {
    box.setGrouping({{4, "grupa_articol"}, {0, "articol"}, {1, "categorie"}});
    EXPECT_TRUE(box.chipRect(3).isNull());
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const QRect chip = box.chipRect(level);
        EXPECT_TRUE(box.rect().contains(chip));
        if (level > 0) {
            EXPECT_GT(chip.left(), box.chipRect(level - 1).right());
            EXPECT_GE(chip.top(), box.chipRect(level - 1).top());
        }
    }
}

TEST_F(GridWidgetsTest, FilterRowAndIndicatorColumnSitBetweenHeaderAndRows) {
    const QRect rows = view->viewport()->geometry();
    const QRect headerRect = header()->geometry();
    const QRect filter = view->filterRow()->geometry();
    EXPECT_EQ(headerRect.left(), rows.left());
    EXPECT_EQ(headerRect.width(), rows.width());
    EXPECT_EQ(filter.top(), headerRect.bottom() + 1);
    EXPECT_EQ(filter.height(), view->filterRow()->editor(0)->sizeHint().height());
    EXPECT_EQ(rows.top(), filter.bottom() + 1);
    EXPECT_EQ(rows.left(), view->frameWidth() + GridTreeView::indicatorWidth());
    auto* indicator = view->findChild<QWidget*>("indicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->geometry().right() + 1, rows.left());
    EXPECT_EQ(indicator->geometry().bottom(), rows.bottom());
}

TEST_F(GridWidgetsTest, ScrollingReachesTheLastRowAndTheLastColumn) {
    view->resize(260, 200);
    settle();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    settle();
    const QRect last = view->visualRect(model.index(model.rowCount() - 1, captions.size() - 1));
    EXPECT_LE(last.bottom(), view->viewport()->height() - 1);
    EXPECT_LE(last.right(), view->viewport()->width() - 1);
    EXPECT_GE(last.right(), view->viewport()->width() - 2);
}

TEST_F(GridWidgetsTest, TheIndicatorMarksTheCurrentRowInEachState) {
    auto* indicator = view->findChild<QWidget*>("indicator");
    ASSERT_NE(indicator, nullptr);
    const QColor background(164, 196, 235);
    view->setIndicatorColor(background);
    // The rows of the indicator's image with any pixel other than its look.
    const auto markedRows = [&] {
        const QImage image = indicator->grab().toImage();
        std::vector<int> marked;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != background) {
                    marked.push_back(y);
                    break;
                }
            }
        }
        return marked;
    };
    view->setCurrentIndex(QModelIndex());
    settle();
    EXPECT_TRUE(markedRows().empty());

    const std::vector<std::pair<const char*, GridTreeView::RowState>> states = {
        {"browse", GridTreeView::RowState::Browse},
        {"edit", GridTreeView::RowState::Edit},
        {"insert", GridTreeView::RowState::Insert},
    };
    std::vector<QImage> marks;
    for (const int row : {3, 25}) {
        for (const auto& [name, state] : states) {
            SCOPED_TRACE(std::string(name) + " row " + std::to_string(row));
            view->setCurrentIndex(model.index(row, 1));
            view->scrollTo(view->currentIndex());
            view->setCurrentRowState(state);
            settle();
            const QRect band = view->visualRect(view->currentIndex());
            const QPoint inView = view->viewport()->mapTo(view.get(), QPoint(0, band.top()));
            const int top = indicator->mapFrom(view.get(), inView).y();
            const std::vector<int> marked = markedRows();
            ASSERT_FALSE(marked.empty());
            EXPECT_GE(marked.front(), top);
            EXPECT_LE(marked.back(), top + band.height() - 1);
            if (row == 3)
                marks.push_back(indicator->grab().toImage());
        }
    }
    EXPECT_NE(marks[0], marks[1]);
    EXPECT_NE(marks[1], marks[2]);
    EXPECT_NE(marks[0], marks[2]);
}

// Lines separate the cells across and down, in the grid line colour; a row
// spanned across the columns has none between its cells.
// The empty text shows where the rows would be, only while there are none.
TEST_F(GridWidgetsTest, TheEmptyTextShowsOnlyWhileThereAreNoRows) {
    const auto rowsArea = [&] { return view->viewport()->grab().toImage(); };
    const int rowHeight = view->sizeHintForRow(0);
    const QImage withRows = rowsArea();
    view->setEmptyText(QStringLiteral("Nimic de aratat"));
    EXPECT_EQ(rowsArea(), withRows);

    model.removeRows(0, model.rowCount());
    settle();
    const QImage told = rowsArea();
    view->setEmptyText(QString());
    const QImage untold = rowsArea();
    const QColor background = view->palette().color(QPalette::Base);
    int drawn = 0; // pixels of the text, all in the band of the first rows
    for (int y = 0; y < told.height(); ++y)
        for (int x = 0; x < told.width(); ++x)
            if (told.pixelColor(x, y) != untold.pixelColor(x, y)) {
                ++drawn;
                EXPECT_LT(y * view->viewport()->height() / told.height(), 2 * rowHeight);
            }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(untold.pixelColor(untold.width() / 2, untold.height() / 4), background);
}

TEST_F(GridWidgetsTest, GridLinesSeparateTheCells) {
    const QColor line(200, 0, 0);
    view->setGridLineColor(line);
    view->setFirstColumnSpanned(2, QModelIndex(), true);
    settle();
    const QImage image = view->viewport()->grab().toImage();
    const auto pixel = [&](int x, int y) {
        return image.pixelColor(x * image.width() / view->viewport()->width(),
                                y * image.height() / view->viewport()->height());
    };
    for (const int row : {0, 2}) {
        SCOPED_TRACE(row);
        const QRect first = view->visualRect(model.index(row, 1));
        const int firstRight = header()->sectionViewportPosition(1) + header()->sectionSize(1) - 1;
        EXPECT_EQ(pixel(first.center().x(), first.bottom()), line);
        EXPECT_EQ(pixel(firstRight, first.center().y()) == line, row != 2);
        EXPECT_NE(pixel(first.center().x() - 20, first.center().y()), line);
    }
}

// A click beside a row, in the indicator column, makes that row current and
// keeps the current column.
TEST_F(GridWidgetsTest, AClickInTheIndicatorColumnMakesItsRowCurrent) {
    auto* indicator = view->findChild<QWidget*>("indicator");
    ASSERT_NE(indicator, nullptr);
    view->setCurrentIndex(model.index(1, 2));
    const QRect row = view->visualRect(model.index(5, 0));
    const QPoint inView = view->viewport()->mapTo(view.get(), row.center());
    QTest::mouseClick(indicator, Qt::LeftButton, {},
                      QPoint(3, indicator->mapFrom(view.get(), inView).y()));
    EXPECT_EQ(view->currentIndex(), model.index(5, 2));
}

// Tab goes through the filter editors in the columns' order as they stand,
// also after a column was moved.
TEST_F(GridWidgetsTest, TabThroughTheFilterEditorsFollowsTheColumnsAsMoved) {
    header()->moveSection(3, 0);
    header()->moveSection(4, 2);
    settle();
    std::vector<int> order;
    QWidget* editor = view->filterRow()->editor(header()->logicalIndex(0));
    for (int visual = 0; visual < header()->count(); ++visual) {
        const auto* filter = view->filterRow();
        for (int column = 0; column < captions.size(); ++column)
            if (filter->editor(column) == editor)
                order.push_back(column);
        editor = editor->nextInFocusChain();
    }
    std::vector<int> shown;
    for (int visual = 0; visual < header()->count(); ++visual)
        shown.push_back(header()->logicalIndex(visual));
    EXPECT_EQ(order, shown);
}

} // namespace

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the binary at build time, without ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
