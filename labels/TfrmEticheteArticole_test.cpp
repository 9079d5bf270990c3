// The article labels window as the operator uses it, offscreen, against the
// test server: its layout, Cauta, the filter row, sorting, grouping, editing
// in the grid and in the text box, insert and delete, closing and showing
// again.
#include "data/Connection.h"
#include "data/GridStyleSheet.h"
#include "data/TableDefinitions.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/FilterValuesPopup.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"
#include "labels/ArticleGridDesign.h"
#include "labels/ArticleWindowFixture.h"
#include "labels/TfrmEticheteArticole.h"
#include "platform/EventHandler.h"
#include "platform/FontFallback.h"
#include "platform/SystemColors.h"
#include "tests/support/LoadGate.h"
#include "tests/support/StoppedServerProcess.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

TEST_F(ArticleWindowTest, LayoutAsDesignedAndAnchoredOnResize) {
    struct Place {
        QWidget* widget;
        QRect rect;
    } places[] = {
        {window->ButtonCauta, {152, 8, 75, 25}},
        {window->ButtonExportExcel, {265, 8, 75, 25}},
        {window->gridArticole, {8, 40, 1054, 242}},
        {window->memoCategorie, {8, 320, 1058, 196}},
    };
    EXPECT_EQ(window->size(), QSize(1082, 522));
    for (const Place& place : places)
        EXPECT_EQ(window->findChild<QWidget*>(place.widget->objectName())->geometry(), place.rect)
            << place.widget->objectName().toStdString();
    EXPECT_EQ(window->Label1->pos(), QPoint(8, 8));
    EXPECT_EQ(window->Label1->text(), "Etichete articole");
    EXPECT_EQ(window->Label6->pos(), QPoint(346, 13));
    // At 472 as designed, or right after the caption when the font at hand
    // makes that wider: the two never overlap.
    EXPECT_EQ(window->LabelPathSave->pos(),
              QPoint(std::max(472, window->Label6->geometry().right() + 1), 13));
    EXPECT_TRUE(window->LabelPathSave->text().isEmpty());
    EXPECT_EQ(window->Label2->pos(), QPoint(8, 296));

    // 100 wider and 50 taller: the grid grows, the bottom controls move down.
    window->resize(1182, 572);
    EXPECT_EQ(window->gridArticole->geometry(), QRect(8, 40, 1154, 292));
    EXPECT_EQ(window->Label2->pos(), QPoint(8, 346));
    EXPECT_EQ(window->memoCategorie->geometry(), QRect(8, 370, 1158, 196));

    // Tab order: Cauta, the grid (its rows, then its filter cells), the text
    // box, Export Excel.
    EXPECT_TRUE(window->ButtonExportExcel->isEnabled());
    window->ButtonCauta->setFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 10; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const std::string name = window->gridArticole->isAncestorOf(focused)
                                     ? "gridArticole"
                                     : focused->objectName().toStdString();
        if (order.empty() || order.back() != name)
            order.push_back(name);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"ButtonCauta", "gridArticole", "memoCategorie",
                                        "ButtonExportExcel"}));
}

TEST_F(ArticleWindowTest, EveryCaptionFitsItsDesignedPlaceInTheFontAtHand) {
    // The designed family, or where it is missing the fallback chosen for
    // its widths, never whatever the system would pick.
    const QString family = QFontInfo(window->font()).family();
    EXPECT_TRUE(family == QString::fromStdU16String(std::u16string(articleGridDesign::fontName)) ||
                family == platform::fallbackFontFamily)
        << family.toStdString();

    struct Case {
        std::string name;
        QFont font;
        QString text;
        int room;
    };
    std::vector<Case> cases = {
        {"Cauta", window->ButtonCauta->font(), window->ButtonCauta->text(),
         test::captionRoom(*window->ButtonCauta)},
        {"Export Excel", window->ButtonExportExcel->font(), window->ButtonExportExcel->text(),
         test::captionRoom(*window->ButtonExportExcel)},
        // The heading ends before Cauta; the last export's caption before
        // the file name's designed place.
        {"heading", window->Label1->font(), window->Label1->text(),
         window->ButtonCauta->x() - window->Label1->x()},
        {"last export", window->Label6->font(), window->Label6->text(), 472 - window->Label6->x()},
    };
    // The header's captions at the designed column widths, beside their
    // filter buttons where there is room for them, or alone.
    GridHeaderView* header = window->gridArticoleView->gridHeader();
    QFont bold = header->font();
    bold.setBold(true);
    for (int column = 0; column < header->count(); ++column) {
        ASSERT_EQ(header->sectionSize(column), articleGridDesign::columnWidth(column));
        const QString caption = window->model().headerData(column, Qt::Horizontal).toString();
        cases.push_back({"header " + caption.toStdString(), bold, caption,
                         header->captionRect(column).width()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.isEmpty());
        EXPECT_LE(QFontMetrics(c.font).horizontalAdvance(c.text), c.room);
    }
}

TEST_F(ArticleWindowTest, CautaFillsTheGridAndTheFilterRowNarrowsIt) {
    EXPECT_EQ(window->model().rowCount(), 0);
    EXPECT_EQ(info(), "0 of 0");
    clickCauta();
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
    EXPECT_EQ(info(), "1 of 4");
    EXPECT_EQ(window->memoCategorie->toPlainText(), "Apa");

    QLineEdit* filter = window->gridArticoleView->filterRow()->editor(Um);
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, "KG");
    EXPECT_EQ(shown(), (Rows{"Faina", "Sare"}));
    EXPECT_EQ(info(), "1 of 2");
    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_Delete);
    EXPECT_EQ(shown().size(), 4u);
    EXPECT_TRUE(errors.empty());
}

// The filter row keeps its rule (no wildcards of its own) and tells it: its
// cells' tool tips give the rules, and a filter that finds none of the
// listed articles says so where the rows would be, the panel counting as
// before. A list still arriving, or one without articles, says nothing of
// the filter.
TEST_F(ArticleWindowTest, AFilterThatFindsNothingSaysSoWhereTheRowsWouldBe) {
    const QString nothing = QStringLiteral("Niciun articol nu se potriveste filtrului");
    const QString rules = QStringLiteral("% orice text, _ un caracter; (Blanks), (NonBlanks)");
    GridTreeView* view = window->gridArticoleView;
    int rowHeight = 0; // as the listed rows show it
    // Whether anything but the background is drawn in the band of the first
    // two rows.
    const auto drawnAtTop = [&] {
        const QImage image = view->viewport()->grab().toImage();
        const QColor background = view->palette().color(QPalette::Base);
        const int band = 2 * rowHeight * image.height() / view->viewport()->height();
        for (int y = 0; y < std::min(band, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    };
    QLineEdit* filter = view->filterRow()->editor(Articol);
    for (int column : {Articol, Categorie, Um, CodBare, GrupaArticol})
        EXPECT_EQ(view->filterRow()->editor(column)->toolTip(), rules);
    EXPECT_EQ(view->emptyText(), QString());

    clickCauta();
    rowHeight = view->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    QTest::keyClicks(filter, "bere");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(info(), "0 of 0");
    EXPECT_EQ(view->emptyText(), nothing);
    EXPECT_EQ(filter->toolTip(), rules + "\nbere");
    EXPECT_TRUE(drawnAtTop());
    QTest::keyClicks(filter, "%");
    EXPECT_EQ(shown(), (Rows{"Bere blonda"}));
    EXPECT_EQ(view->emptyText(), QString());
    QTest::keyClick(filter, Qt::Key_Backspace);
    EXPECT_EQ(view->emptyText(), nothing);

    // While the rows arrive (held before the first by a lock), nothing is
    // said; when they are in, the filter's outcome is.
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol"));
    QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
    EXPECT_TRUE(window->model().isLoading());
    EXPECT_EQ(view->emptyText(), QString());
    EXPECT_FALSE(drawnAtTop());
    PQclear(PQexec(other.get(), "ROLLBACK"));
    waitForLoad();
    EXPECT_EQ(view->emptyText(), nothing);

    // A company without articles: no filter finds any.
    PQclear(PQexec(other.get(), "DELETE FROM articol"));
    clickCauta();
    EXPECT_EQ(filter->text(), "bere");
    EXPECT_EQ(info(), "0 of 0");
    EXPECT_EQ(view->emptyText(), QString());
    EXPECT_FALSE(drawnAtTop());
    EXPECT_TRUE(errors.empty());
}

// A screen reader reads the navigator's panel as it reads: its text is its
// accessible name.
TEST_F(ArticleWindowTest, TheNavigatorPanelReadsAsItShows) {
    auto* panel =
        window->gridArticoleNavigator->findChild<QLabel*>(QStringLiteral("NavigatorInfo"));
    ASSERT_NE(panel, nullptr);
    const auto readOut = [&] {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(panel);
        return spoken ? spoken->text(QAccessible::Name).toStdString() : std::string("(none)");
    };
    EXPECT_EQ(readOut(), "0 of 0");
    clickCauta();
    EXPECT_EQ(readOut(), "1 of 4");
}

// A load that comes in many deliveries ends with the window as a finished
// list shows it, also when the current row stayed the same since the first
// rows arrived: the panel's position, the navigator and a writable text box.
TEST_F(ArticleWindowTest, ALoadInManyBatchesEndsWithThePanelAndTheTextBoxReady) {
    execAsRole(database, "INSERT INTO articol (articol, um, discontinued) "
                         "SELECT 'Z' || lpad(g::text, 4, '0'), 'buc', false "
                         "FROM generate_series(1, 2000) g;");
    window->model().setLoadBatchRows(8);
    clickCauta();
    EXPECT_EQ(info(), "1 of 2004");
    EXPECT_FALSE(window->memoCategorie->isReadOnly());
    EXPECT_TRUE(
        window->gridArticoleNavigator->button(RecordNavigator::Button::Insert)->isEnabled());
    EXPECT_TRUE(errors.empty());
}

// While the rows arrive the panel counts them and what must wait for them is
// disabled; Escape or closing the window stops the load: the list is back as
// it was, on the same row, and the panel says that the load was cancelled
// until the next Cauta.
TEST_F(ArticleWindowTest, WhileTheRowsArriveTheControlsWaitAndEscapeOrClosingCancelsTheLoad) {
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Faina", Um));
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"Escape", [&] { QTest::keyClick(window->gridArticoleView, Qt::Key_Escape); }},
        {"Escape in the text box", [&] { QTest::keyClick(window->memoCategorie, Qt::Key_Escape); }},
        {"closing the window",
         [&] {
             window->close();
             window->show();
         }},
    };
    const std::vector<QWidget*> waiting = {window->gridArticoleView->header(),
                                           window->gridArticoleGroupBy, window->ButtonExportExcel};
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        // The articles locked elsewhere: the load waits before any row.
        PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol"));
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        EXPECT_TRUE(window->model().isLoading());
        EXPECT_EQ(info(), "Se incarca\u2026 0");
        EXPECT_TRUE(shown().empty());
        for (QWidget* control : waiting)
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        EXPECT_TRUE(window->gridArticoleView->filterRow()->isEnabled());
        using Button = RecordNavigator::Button;
        for (const Button button : {Button::Insert, Button::Edit})
            EXPECT_FALSE(window->gridArticoleNavigator->button(button)->isEnabled());
        for (const Button button : {Button::Refresh, Button::Filter})
            EXPECT_TRUE(window->gridArticoleNavigator->button(button)->isEnabled());
        // Their keys wait as well.
        QTest::keyClick(window->gridArticoleView, Qt::Key_Insert);
        QTest::keyClick(window->gridArticoleView, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(window->model().isLoading());
        EXPECT_TRUE(errors.empty());

        stop();
        EXPECT_FALSE(window->model().isLoading());
        EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
        EXPECT_EQ(info(), "Incarcare anulata: 3 of 4");
        EXPECT_EQ(window->gridArticoleView->currentIndex(), cellOf("Faina", Um));
        for (QWidget* control : waiting)
            EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
        PQclear(PQexec(other.get(), "ROLLBACK"));
    }
    // Said until the next Cauta, wherever the current row goes.
    QTest::keyClick(window->gridArticoleView, Qt::Key_Down);
    EXPECT_EQ(info(), "Incarcare anulata: 4 of 4");
    clickCauta();
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
    EXPECT_EQ(info(), "4 of 4");
    EXPECT_TRUE(errors.empty());
}

// Cauta while the rows arrive loads the list again, as the server holds it
// now: an article another operator added meanwhile is listed once the rows
// are in, and the current row stays on its article.
TEST_F(ArticleWindowTest, CautaWhileTheRowsArriveLoadsTheListAgain) {
    LoadGate gate(database, {QStringLiteral("Sare")});
    gate.open();
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Faina", Um));
    gate.close();
    QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 30000));
    execAsRole(database, insertRowSql(articolTable(), {{"articol", "'Ceai verde'"},
                                                       {"um", "'buc'"},
                                                       {"discontinued", "false"}}));
    QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
    EXPECT_TRUE(window->model().isLoading());
    EXPECT_EQ(info(), "Se incarca\u2026 0");
    gate.open();
    waitForLoad();
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Ceai verde", "Faina", "Sare"}));
    EXPECT_EQ(info(), "4 of 5");
    EXPECT_EQ(window->gridArticoleView->currentIndex(), cellOf("Faina", Um));
    EXPECT_TRUE(errors.empty());
}

// The company's server process stops while the window loads: Escape, Cauta
// or closing the window ends the load at once, long before the statement
// time-out, while the load's thread still waits (Cauta starting another). A post it keeps waiting
// gives up after that bound with the message, and the change stays to be
// posted again.
TEST_F(ArticleWindowTest, AStoppedServerNeverFreezesTheWindow) {
    WTARVEL_REQUIRE_SERVER_SIGNALS();
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Faina", Um));
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    const auto lockArticles = [&](const char* lock) {
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + lock).c_str()));
    };
    conTez.setStatementTimeoutSeconds(600);
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"Escape", [&] { QTest::keyClick(window->gridArticoleView, Qt::Key_Escape); }},
        {"Cauta, which loads the list again",
         [&] {
             QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
             waitForLoad();
         }},
        {"closing the window", [&] { window->close(); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        window->show();
        lockArticles("LOCK TABLE articol");
        LockWaiterStopper stopper(database, other.get());
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        ASSERT_TRUE(stopper.stopped());
        EXPECT_TRUE(window->model().isLoading());
        const auto start = std::chrono::steady_clock::now();
        stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(window->model().isLoading());
        EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
        EXPECT_EQ(window->gridArticoleView->currentIndex(), cellOf("Faina", Um));
    }
    window->show();
    EXPECT_TRUE(errors.empty());

    conTez.setStatementTimeoutSeconds(1);
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
    window->memoCategorie->setFocus();
    window->memoCategorie->selectAll();
    QTest::keyClicks(window->memoCategorie, "Sare grunjoasa");
    {
        lockArticles("SELECT 1 FROM articol WHERE articol = 'Sare' FOR UPDATE");
        LockWaiterStopper stopper(database, other.get());
        const auto start = std::chrono::steady_clock::now();
        press(RecordNavigator::Button::Post);
        ASSERT_TRUE(stopper.stopped());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(errors,
                  std::vector<std::string>{
                      "The database server " + pgTestServer()->host + ":" + pgTestServer()->port +
                      " did not answer within 4 seconds; the connection to it was "
                      "closed"});
        EXPECT_EQ(window->memoCategorie->toPlainText(), "Sare grunjoasa");
        EXPECT_EQ(cellOf("Sare", Categorie).data().toString(), "Sare grunjoasa");
    }
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"), "Sare iodata");
    press(RecordNavigator::Button::Post);
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"), "Sare grunjoasa");
    EXPECT_EQ(errors.size(), 1u);
}

namespace {

// Where a section can be clicked or its menu asked for: near its left edge,
// clear of its filter button.
QPoint inSection(GridHeaderView* header, int column) {
    return {header->sectionViewportPosition(column) + 10, header->viewport()->height() / 2};
}

// Sends a context-menu event to a widget, picks an item of the menu that
// opens (when it is enabled) and returns the texts the menu offered.
QStringList pickFromMenu(QWidget* target, const QPoint& at, const QString& item,
                         QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    QStringList offered;
    bool picked = false;
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        for (QAction* action : popup->actions())
            offered << action->text();
        for (QAction* action : popup->actions())
            if (action->text() == item && action->isEnabled()) {
                popup->close();
                action->trigger();
                picked = true;
            }
    });
    QContextMenuEvent event(reason, at, target->mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    EXPECT_TRUE(picked) << item.toStdString();
    return offered;
}

} // namespace

TEST_F(ArticleWindowTest, HeaderClicksSortByOneColumnOrSeveralAndTheHeaderShowsIt) {
    clickCauta();
    GridHeaderView* header = window->gridArticoleView->gridHeader();
    constexpr auto up = Qt::AscendingOrder, down = Qt::DescendingOrder;
    const Qt::KeyboardModifiers plain = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    struct Click {
        int column;
        Qt::KeyboardModifiers modifiers;
        Rows rows;
        GridHeaderView::SortColumns marks;
    };
    const Click clicks[] = {
        {Categorie, plain, {"Apa plata", "Bere blonda", "Faina", "Sare"}, {{Categorie, up}}},
        {Categorie, plain, {"Sare", "Faina", "Bere blonda", "Apa plata"}, {{Categorie, down}}},
        {Um, plain, {"Bere blonda", "Faina", "Sare", "Apa plata"}, {{Um, up}}},
        {Articol, shift, {"Bere blonda", "Faina", "Sare", "Apa plata"}, {{Um, up}, {Articol, up}}},
        {Articol,
         shift,
         {"Bere blonda", "Sare", "Faina", "Apa plata"},
         {{Um, up}, {Articol, down}}},
        {GrupaArticol,
         shift,
         {"Bere blonda", "Sare", "Faina", "Apa plata"},
         {{Um, up}, {Articol, down}, {GrupaArticol, up}}},
        {Um,
         ctrl,
         {"Sare", "Faina", "Bere blonda", "Apa plata"},
         {{Articol, down}, {GrupaArticol, up}}},
        {Articol, ctrl, {"Faina", "Sare", "Apa plata", "Bere blonda"}, {{GrupaArticol, up}}},
        {Categorie,
         shift,
         {"Faina", "Sare", "Apa plata", "Bere blonda"},
         {{GrupaArticol, up}, {Categorie, up}}},
        {Articol, plain, {"Apa plata", "Bere blonda", "Faina", "Sare"}, {{Articol, up}}},
        {GrupaArticol,
         shift,
         {"Apa plata", "Bere blonda", "Faina", "Sare"},
         {{Articol, up}, {GrupaArticol, up}}},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(testing::Message()
                     << "column " << click.column << " modifiers " << int(click.modifiers));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, click.modifiers,
                          inSection(header, click.column));
        EXPECT_EQ(shown(), click.rows);
        EXPECT_EQ(header->sortColumns(), click.marks);
    }

    // The marks show in the captions' colour on the header's own.
    const auto color = [](std::uint32_t value) {
        const std::uint32_t rgb = platform::resolveColor(value); // 0x00BBGGRR
        return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    };
    const GridLook look = styles.look(GridStyleSlot::Header);
    const QImage image = header->viewport()->grab().toImage();
    for (const int column : {Articol, GrupaArticol}) {
        SCOPED_TRACE(column);
        const QRect mark = header->sortMarkRect(column);
        ASSERT_FALSE(mark.isEmpty());
        int inked = 0;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                inked += image.pixelColor(x, y) == color(look.textColor.value_or(0));
        EXPECT_GE(inked, 8);
        EXPECT_EQ(image.pixelColor(mark.left(), mark.center().y()), color(look.color.value_or(0)));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, TheHeaderMenuActsOnItsColumnAndADropOnTheGroupByBoxGroups) {
    clickCauta();
    GridHeaderView* header = window->gridArticoleView->gridHeader();
    const QStringList items = {"Sort ascending", "Sort descending", "Group by this column",
                               "Ungroup",        "Expand all",      "Collapse all"};
    struct Step {
        const char* item;
        int column;
        Rows rows;
    };
    const Step steps[] = {
        {"Sort descending", Categorie, {"Sare", "Faina", "Bere blonda", "Apa plata"}},
        {"Sort ascending", Um, {"Bere blonda", "Faina", "Sare", "Apa plata"}},
        {"Group by this column",
         GrupaArticol,
         {"[grupa_articol : Bacanie]", "[grupa_articol : Bauturi]"}},
        {"Expand all",
         Articol,
         {"[grupa_articol : Bacanie]", "Faina", "Sare", "[grupa_articol : Bauturi]", "Bere blonda",
          "Apa plata"}},
        {"Collapse all", Um, {"[grupa_articol : Bacanie]", "[grupa_articol : Bauturi]"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        EXPECT_EQ(pickFromMenu(header->viewport(), inSection(header, step.column), step.item),
                  items);
        EXPECT_EQ(shown(), step.rows);
    }
    EXPECT_EQ(header->sortColumns(), (GridHeaderView::SortColumns{{Um, Qt::AscendingOrder}}));
    EXPECT_TRUE(header->isSectionHidden(GrupaArticol));

    // A header dropped on the group-by box before the first level.
    QMimeData data;
    data.setData(GridHeaderView::columnMimeType(), QByteArray::number(Um));
    QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->gridArticoleGroupBy, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->gridArticoleGroupBy, &drop);
    EXPECT_EQ(window->articleList().view().grouping(), (std::vector<int>{Um, GrupaArticol}));
    EXPECT_EQ(shown(), (Rows{"[um : buc]", "[um : kg]", "[um : l]"}));

    // Past the last section: only what is about the grouping.
    const QPoint outside(header->viewport()->width() - 2, header->viewport()->height() / 2);
    ASSERT_EQ(header->logicalIndexAt(outside), -1);
    pickFromMenu(header->viewport(), outside, "Ungroup");
    EXPECT_TRUE(window->articleList().view().grouping().empty());
    EXPECT_FALSE(header->isSectionHidden(GrupaArticol));
    EXPECT_TRUE(errors.empty());
}

namespace {

// A thousand articles after the four (T0001 to T1000, in "Diverse"), and the
// rows of a load stopping at the last of them: the four and most of the
// others arrive, then the load waits for the gate.
std::unique_ptr<LoadGate> stopLoadsAtTheLastOfAThousandMore(const std::string& database) {
    execAsRole(database, "INSERT INTO articol (articol, um, grupa_articol, discontinued) "
                         "SELECT 'T' || lpad(g::text, 4, '0'), 'buc', 'Diverse', false "
                         "FROM generate_series(1, 1000) g;");
    return std::make_unique<LoadGate>(database, QStringList{QStringLiteral("T1000")});
}

} // namespace

// With a sort or a grouping, the rows that have arrived show arranged among
// themselves while the rest is still to come, the first row current; all of
// them once they are in.
TEST_F(ArticleWindowTest, WhileTheRowsArriveASortedOrGroupedListShowsThemArranged) {
    const std::unique_ptr<LoadGate> gate = stopLoadsAtTheLastOfAThousandMore(database);
    window->model().setLoadBatchRows(2);
    GridHeaderView* header = window->gridArticoleView->gridHeader();
    const auto descending = [](Rows rows) {
        std::sort(rows.begin(), rows.end(), std::greater<>());
        return rows;
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<void(const Rows&)> whileArriving;
        std::function<void(const Rows&)> atTheEnd;
    } cases[] = {
        {"sorted",
         [&] {
             for (int click = 0; click < 2; ++click)
                 QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                   inSection(header, Articol));
         },
         [&](const Rows& rows) {
             EXPECT_EQ(rows, descending(rows));
             EXPECT_EQ(rows.back(), "Apa plata");
             EXPECT_EQ(std::count(rows.begin(), rows.end(), "T1000"), 0);
         },
         [&](const Rows& rows) {
             EXPECT_EQ(rows, descending(rows));
             EXPECT_EQ(rows.size(), 1004u);
             EXPECT_EQ(rows.front(), "T1000");
         }},
        {"grouped",
         [&] {
             pickFromMenu(header->viewport(), inSection(header, GrupaArticol),
                          "Group by this column");
         },
         [&](const Rows& rows) {
             EXPECT_EQ(rows, (Rows{"[grupa_articol : Bacanie]", "[grupa_articol : Bauturi]",
                                   "[grupa_articol : Diverse]"}));
         },
         [&](const Rows& rows) {
             EXPECT_EQ(rows, (Rows{"[grupa_articol : Bacanie]", "[grupa_articol : Bauturi]",
                                   "[grupa_articol : Diverse]"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        // Sare and the first of the others are in.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->articleList().view().totalRecordCount() > 500; }, 30000));
        ASSERT_TRUE(window->model().isLoading());
        EXPECT_TRUE(info().startsWith(u"Se incarca\u2026 "));
        c.whileArriving(shown());
        EXPECT_EQ(window->articleList().view().currentRow(), 0);
        EXPECT_EQ(window->gridArticoleView->currentIndex().row(), 0);
        gate->open();
        waitForLoad();
        c.atTheEnd(shown());
        EXPECT_TRUE(info().startsWith(u"1 of 1004"));
        gate->close();
    }
    EXPECT_TRUE(errors.empty());
}

// What is typed into the filter row while the rows arrive filters them as
// they come, sorted or not, and stays when the load has ended.
TEST_F(ArticleWindowTest, WhatIsTypedIntoTheFilterRowWhileTheRowsArriveFiltersThem) {
    const std::unique_ptr<LoadGate> gate = stopLoadsAtTheLastOfAThousandMore(database);
    window->model().setLoadBatchRows(2);
    GridHeaderView* header = window->gridArticoleView->gridHeader();
    QLineEdit* filter = window->gridArticoleView->filterRow()->editor(Um);
    ASSERT_NE(filter, nullptr);
    // The first load ends on the first row, the second on the article
    // current before it.
    const struct {
        const char* name;
        std::function<void()> arrange;
        Rows rows;
        const char* position;
    } cases[] = {
        {"as fetched", [] {}, {"Faina", "Sare"}, "1 of 2"},
        {"sorted",
         [&] {
             for (int click = 0; click < 2; ++click)
                 QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                   inSection(header, Articol));
         },
         {"Sare", "Faina"},
         "2 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cellOf("Sare", Articol).isValid(); }, 30000));
        QTest::mouseClick(filter, Qt::LeftButton);
        QTest::keyClicks(filter, "KG");
        ASSERT_TRUE(window->model().isLoading());
        EXPECT_EQ(shown(), c.rows);
        gate->open();
        waitForLoad();
        EXPECT_EQ(filter->text(), "KG");
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(info(), c.position);
        // Cleared for the next case.
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_Delete);
        EXPECT_EQ(shown().size(), 1004u);
        gate->close();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, AnEditedCellIsWrittenWhenAnotherRowBecomesCurrent) {
    clickCauta();
    typeInCell(cellOf("Faina", CodBare), "5941111111111");
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Faina'"), "5940000000031");
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Faina'"), "5941111111111");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, TheTextBoxFollowsTheCurrentRowAndCautaWritesItsChangeFirst) {
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
    EXPECT_EQ(window->memoCategorie->toPlainText(), "Sare iodata");
    window->memoCategorie->setFocus();
    window->memoCategorie->selectAll();
    QTest::keyClicks(window->memoCategorie, "Sare grunjoasa");
    EXPECT_EQ(cellOf("Sare", Categorie).data().toString(), "Sare grunjoasa");
    clickCauta();
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"), "Sare grunjoasa");
    EXPECT_EQ(window->memoCategorie->toPlainText(), "Sare grunjoasa");
    EXPECT_TRUE(errors.empty());
}

// Keys typed into the text box, with the label it held and the label
// written when Cauta posts the change.
TEST_F(ArticleWindowTest, TheTextBoxWritesBackOnlyWhatTheOperatorChanged) {
    using Keys = std::function<void(QPlainTextEdit*)>;
    const auto atEnd = [](const char* typed) {
        return Keys([typed](QPlainTextEdit* box) {
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromUtf8(typed));
        });
    };
    const auto enterAtEnd = [](QPlainTextEdit* box) {
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
    };
    struct Case {
        const char* stored;
        Keys keys;
        const char* written;
    } cases[] = {
        {"Bere\r\nblonda\u00A0 \t", atEnd("!"), "Bere\r\nblonda\u00A0 \t!"},
        {"a\rb\u2028c\u2029d", atEnd("e"), "a\rb\u2028c\u2029de"},
        {"Bere\r\nblonda", enterAtEnd, "Bere\r\nblonda\r\n"},
        {"a\nb", enterAtEnd, "a\nb\n"},
        {"ab", enterAtEnd, "ab\r\n"},
        {"Bere\r\nblonda",
         [](QPlainTextEdit* box) {
             QTest::keyClick(box, Qt::Key_End);
             QTest::keyClick(box, Qt::Key_Delete); // the line break
             QTest::keyClick(box, Qt::Key_Return);
         },
         "Bere\r\nblonda"},
    };
    for (const Case& c : cases) {
        execAsRole(database, "UPDATE articol SET categorie = " +
                                 sqlLiteral(QString::fromUtf8(c.stored)).toStdString() +
                                 " WHERE articol = 'Sare';");
        clickCauta();
        window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
        window->memoCategorie->setFocus();
        c.keys(window->memoCategorie);
        clickCauta();
        EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"), c.written)
            << c.stored;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, TypingAndDeletingBackInTheTextBoxWritesNothing) {
    execAsRole(database,
               "UPDATE articol SET categorie = E'Sare\\r\\niodata' WHERE articol = 'Sare';");
    const std::string version = "select xmin::text from articol where articol = 'Sare'";
    const std::string before = inDatabase(version);
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
    window->memoCategorie->setFocus();
    QTest::keyClicks(window->memoCategorie, "xy");
    QTest::keyClick(window->memoCategorie, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window->memoCategorie, Qt::Key_Backspace);
    EXPECT_FALSE(window->articleList().dsArticole().isModified(Categorie));
    window->gridArticoleView->setCurrentIndex(cellOf("Faina", Articol));
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(inDatabase(version), before);
    EXPECT_TRUE(errors.empty());
}

// The cell and the text box show one value: an edit in either is what the
// other goes on from.
TEST_F(ArticleWindowTest, ACellEditShowsInTheTextBoxAndTypingThereKeepsIt) {
    clickCauta();
    QPlainTextEdit* box = window->memoCategorie;
    // The cell's editor left with a click into the text box, then typing
    // there.
    const auto typeInCellThenInTheBox = [&](const char* inCell, const char* inBox) {
        typeInCellEditor(cellOf("Sare", Categorie), QString::fromUtf8(inCell));
        QTest::mouseClick(box->viewport(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8(inCell));
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromUtf8(inBox));
    };
    typeInCellThenInTheBox("Sare de mare", "!");
    EXPECT_EQ(cellOf("Sare", Categorie).data().toString(), "Sare de mare!");
    press(RecordNavigator::Button::Cancel);
    EXPECT_EQ(box->toPlainText(), "Sare iodata");
    typeInCellThenInTheBox("Sare grunjoasa", " 1kg");
    clickCauta();
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"),
              "Sare grunjoasa 1kg");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, InsertWithoutArticolStopsCautaAndKeepsTheRow) {
    clickCauta();
    press(RecordNavigator::Button::Insert);
    QApplication::processEvents();
    window->gridArticoleView->setFocus(); // leaves the articol editor empty
    typeInCell(window->gridArticoleView->currentIndex().siblingAtColumn(Um), "buc");
    execAsRole(database, "INSERT INTO articol (articol, um) VALUES ('Zahar', 'kg');");
    clickCauta();
    ASSERT_EQ(errors, std::vector<std::string>{"Field 'articol' must have a value"});
    EXPECT_EQ(shown().size(), 5u); // the new row, and not yet Zahar
    EXPECT_EQ(window->gridArticoleView->currentRowState(), GridTreeView::RowState::Insert);
}

// The question names the article and keeps it unless Yes is chosen: Enter
// answers No.
TEST_F(ArticleWindowTest, DeleteAsksFirst) {
    clickCauta();
    window->gridArticoleView->setCurrentIndex(cellOf("Faina", Articol));
    for (const bool enter : {true, false}) {
        QString question;
        QString article;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            article = box->informativeText();
            // The name is the database's text, never markup.
            const auto* name = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            if (enter)
                QTest::keyClick(box, Qt::Key_Return);
            if (box->isVisible())
                box->button(QMessageBox::Yes)->click();
        });
        press(RecordNavigator::Button::Delete);
        EXPECT_EQ(question, "Delete record?");
        EXPECT_EQ(article, "Faina");
        if (enter) {
            EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
        }
    }
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Sare"}));
    EXPECT_EQ(inDatabase("select count(*) from articol where articol = 'Faina'"), "0");
}

TEST_F(ArticleWindowTest, TheKeyboardMovesInsertsCancelsAndDeletes) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setFocus();
    view->setCurrentIndex(cellOf("Faina", Articol));
    QTest::keyClick(view, Qt::Key_Return); // the next cell
    EXPECT_EQ(view->currentIndex(), cellOf("Faina", Categorie));
    // From the last column to the first cell of the next row; the last row
    // keeps its cell.
    view->setCurrentIndex(cellOf("Faina", GrupaArticol));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex(), cellOf("Sare", Articol));
    view->setCurrentIndex(cellOf("Sare", GrupaArticol));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex(), cellOf("Sare", GrupaArticol));
    view->setCurrentIndex(cellOf("Faina", Categorie));

    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Insert);
    EXPECT_EQ(shown().size(), 5u);
    // Escape leaves the cell editor, a second one drops the new row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));

    view->setCurrentIndex(cellOf("Sare", Articol));
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina"}));
    EXPECT_TRUE(errors.empty());
}

// Keys pressed on the rows from a starting cell, and the cell then current.
TEST_F(ArticleWindowTest, KeysMoveTheCurrentCell) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        int column;
        std::vector<Key> keys;
        const char* row;
        int current;
    } cases[] = {
        {Articol, {{Qt::Key_Right}, {Qt::Key_Right}}, "Faina", Um},
        {Articol, {{Qt::Key_Right}, {Qt::Key_Left}}, "Faina", Articol},
        {Articol, {{Qt::Key_Left}}, "Faina", Articol},
        {GrupaArticol, {{Qt::Key_Right}}, "Faina", GrupaArticol},
        {Articol, {{Qt::Key_End}}, "Faina", GrupaArticol},
        {Um, {{Qt::Key_Home}}, "Faina", Articol},
        {Um, {{Qt::Key_Down}}, "Sare", Um},
        {Um, {{Qt::Key_Up}}, "Bere blonda", Um},
        {Um, {{Qt::Key_Home, Qt::ControlModifier}}, "Apa plata", Um},
        {Um, {{Qt::Key_End, Qt::ControlModifier}}, "Sare", Um},
        {Um, {{Qt::Key_PageUp}}, "Apa plata", Um},
        {Um, {{Qt::Key_PageDown}}, "Sare", Um},
        {Articol, {{Qt::Key_Return}}, "Faina", Categorie},
        {GrupaArticol, {{Qt::Key_Return}}, "Sare", Articol},
        {GrupaArticol, {{Qt::Key_Return}, {Qt::Key_Right}}, "Sare", Categorie},
    };
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setFocus();
    for (const Case& c : cases) {
        view->setCurrentIndex(cellOf("Faina", c.column));
        for (const Key& key : c.keys)
            QTest::keyClick(view, key.key, key.modifiers);
        EXPECT_EQ(view->currentIndex(), cellOf(c.row, c.current))
            << c.column << " then " << c.keys.size() << " keys: "
            << view->currentIndex().siblingAtColumn(Articol).data().toString().toStdString() << " "
            << view->currentIndex().column();
    }
    // Moved columns are walked in the order shown.
    view->header()->moveSection(view->header()->visualIndex(CodBare), 0);
    view->setCurrentIndex(cellOf("Faina", CodBare));
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentIndex(), cellOf("Faina", Articol));
    EXPECT_TRUE(errors.empty());
}

// A click on articol, Right, Right and an edit: it is um that changes, by
// F2, by typing or by a double click.
TEST_F(ArticleWindowTest, TheCurrentCellIsTheOneEdited) {
    using Edit = std::function<void(GridTreeView*, const QModelIndex&)>;
    const Edit f2 = [](GridTreeView* view, const QModelIndex&) {
        QTest::keyClick(view, Qt::Key_F2);
        QLineEdit* editor = view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "sac");
    };
    const Edit typing = [](GridTreeView* view, const QModelIndex&) {
        QTest::keyClicks(view, "s");
        QTest::keyClicks(QApplication::focusWidget(), "ac");
    };
    const Edit doubleClick = [](GridTreeView* view, const QModelIndex& cell) {
        test::doubleClick(view->viewport(), view->visualRect(cell).center());
        QLineEdit* editor = view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "sac");
    };
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    for (const Edit& edit : {f2, typing, doubleClick}) {
        execAsRole(database, "UPDATE articol SET um = 'kg' WHERE articol = 'Faina';");
        clickCauta();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(cellOf("Faina", Articol)).center());
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        edit(view, view->currentIndex());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        press(RecordNavigator::Button::Post);
        EXPECT_EQ(inDatabase("select articol || '/' || um from articol where cod_bare = "
                             "'5940000000031'"),
                  "Faina/sac");
    }
    EXPECT_TRUE(errors.empty());
}

// The current cell keeps a frame of its own inside the selected row, also
// while the grid does not have the keyboard.
TEST_F(ArticleWindowTest, TheCurrentCellIsFramedInsideTheSelectedRow) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setCurrentIndex(cellOf("Faina", Categorie));
    window->memoCategorie->setFocus();
    const QImage rows = view->viewport()->grab().toImage();
    const auto pixel = [&](int column) {
        const QRect cell = view->visualRect(cellOf("Faina", column));
        return rows.pixelColor(cell.left() + 1, cell.center().y()).name().toStdString();
    };
    const std::string selection = view->palette().color(QPalette::Highlight).name().toStdString();
    EXPECT_EQ(pixel(Um), selection);
    EXPECT_NE(pixel(Categorie), selection);
}

// What a cell editor ends up holding when its column's text is replaced by
// typing or by pasting: never more characters than the column holds.
TEST_F(ArticleWindowTest, CellEditorsTakeNoMoreThanTheirColumnHolds) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        int column;
        bool paste;
        QString text;
        QString held;
    } cases[] = {
        {Um, false, "kilogram", "kilog"},
        {Um, true, "kilogram", "kilog"},
        {Um, false, QString::fromUtf8("ăâîșțăâ"), QString::fromUtf8("ăâîșț")},
        {Um, true, emoji.repeated(7), emoji.repeated(5)},
        {Um, false, emoji.repeated(7), emoji.repeated(5)},
        {CodBare, true, QString(25, u'7'), QString(20, u'7')},
        {GrupaArticol, false, QString(31, u'g'), QString(30, u'g')},
        {Articol, true, QString(250, u'a'), QString(200, u'a')},
        {Categorie, true, QString(300, u'c'), QString(300, u'c')},
    };
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    for (const Case& c : cases) {
        QLineEdit* editor = typeInCellEditor(cellOf("Faina", c.column), QString());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (c.paste) {
            QApplication::clipboard()->setText(c.text);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeText(editor, c.text);
        }
        EXPECT_EQ(editor->text(), c.held) << c.column << (c.paste ? " pasted" : " typed");
        QTest::keyClick(editor, Qt::Key_Escape);
        view->setFocus();
        press(RecordNavigator::Button::Cancel);
    }
    // What a paste adds is cut, what the cell held stays.
    QLineEdit* editor = typeInCellEditor(cellOf("Faina", Um), QString());
    ASSERT_NE(editor, nullptr);
    editor->setText("kg");
    editor->setCursorPosition(1);
    QApplication::clipboard()->setText("bucata");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "kbucg");
    QTest::keyClick(editor, Qt::Key_Return);
    press(RecordNavigator::Button::Post);
    EXPECT_EQ(inDatabase("select um from articol where articol = 'Faina'"), "kbucg");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, TheClipboardCopiesACellOrARowAndPastesIntoTheCurrentCell) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setFocus();
    view->setCurrentIndex(cellOf("Faina", CodBare));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "5940000000031");
    // The row as shown, one field a column; a field with a line break, a tab
    // or a quote is quoted as spreadsheets read it.
    view->header()->moveSection(view->header()->visualIndex(Um), 0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kg\tFaina\tFaina alba\t5940000000031\tBacanie");
    view->setCurrentIndex(cellOf("Bere blonda", Categorie));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "buc\tBere blonda\t\"Bere\nblonda\"\t5940000000017\tBauturi");

    // Ctrl+V on the rows starts the current cell's edit with the text.
    view->setCurrentIndex(cellOf("Sare", CodBare));
    QApplication::clipboard()->setText("5940000000048");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "5940000000048");
    QTest::keyClick(editor, Qt::Key_Return);
    press(RecordNavigator::Button::Post);
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Sare'"), "5940000000048");
    EXPECT_TRUE(errors.empty());
}

// A new row whose post fails stays the current, selected row: Down tries
// the post again, Escape drops the row.
TEST_F(ArticleWindowTest, ANewRowThatFailsToPostStaysCurrent) {
    // As the program shows an error: in a box with an event loop of its own.
    platform::setErrorReporter([this](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
        QEventLoop box;
        QTimer::singleShot(0, &box, &QEventLoop::quit);
        box.exec();
    });
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setCurrentIndex(cellOf("Faina", Articol));
    press(RecordNavigator::Button::Insert);
    QApplication::processEvents();
    QLineEdit* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Zahar");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    const auto newRowIsCurrent = [&] {
        QApplication::processEvents();
        EXPECT_EQ(view->currentIndex().siblingAtColumn(Articol).data().toString(), "Zahar");
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().siblingAtColumn(Articol).data().toString(), "Zahar");
        EXPECT_EQ(view->currentRowState(), GridTreeView::RowState::Insert);
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        newRowIsCurrent();
        EXPECT_EQ(errors.size(), std::size_t(attempt));
    }
    EXPECT_EQ(errors.back(), "Field 'um' must have a value");
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
}

// A change that cannot be written, made with keys and clicks while another
// operator adds an article: moving on shows why; then Cauta asks whether to
// drop it, with the reason under the question. No keeps the change and the
// list; Yes drops it and loads what the table holds now.
TEST_F(ArticleWindowTest, AfterARefusalCautaAsksToDropTheChangeAndLoadTheCurrentValues) {
    GridTreeView* view = window->gridArticoleView;
    const auto insertNamed = [&](const char* name) {
        clickCell(cellOf("Faina", Articol));
        QTest::keyClick(view, Qt::Key_Insert);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* meanwhile; // what the other operator writes besides
        const char* reason;    // how the refusal's message begins
        const char* faina;     // the categorie of Faina, in the end
    } cases[] = {
        {"changed by another operator",
         [&] {
             clickCell(cellOf("Faina", Categorie));
             typeIntoCurrentCell(QStringLiteral("Faina neagra"));
         },
         "UPDATE articol SET categorie = 'Faina integrala' WHERE articol = 'Faina';",
         "Articolul a fost modificat de alt utilizator. Apasati \"Cauta\" pentru valorile "
         "actuale.",
         "Faina integrala"},
        {"a required value missing", [&] { insertNamed("Zahar"); }, "",
         "Field 'um' must have a value", "Faina alba"},
        {"a value the server refuses",
         [&] {
             insertNamed("Sare");
             QTest::keyClick(view, Qt::Key_Return); // on to um
             typeIntoCurrentCell(QStringLiteral("kg"));
         },
         "", "ERROR:  duplicate key value violates unique constraint", "Faina alba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showWindow();
        execAsRole(database,
                   "DELETE FROM articol WHERE articol = 'Orez';"
                   "UPDATE articol SET categorie = 'Faina alba' WHERE articol = 'Faina';");
        clickCauta();
        errors.clear();
        c.change();
        execAsRole(database, std::string(c.meanwhile) +
                                 "INSERT INTO articol (articol, um) VALUES ('Orez', 'kg');");
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(c.reason, 0), 0u) << errors[0];
        const UpdatableQuery::State pending = window->articleList().dsArticole().state();
        EXPECT_NE(pending, UpdatableQuery::State::Browse);

        MessageBoxAnswers answers(QMessageBox::No);
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].text, "Renuntati la modificare si reincarcati?");
        EXPECT_EQ(answers.asked[0].detail.toStdString(), errors[0]);
        EXPECT_FALSE(window->model().isLoading());
        EXPECT_EQ(window->articleList().dsArticole().state(), pending);
        EXPECT_EQ(cellOf("Orez", Articol), QModelIndex());

        answers.answer = QMessageBox::Yes;
        clickCauta();
        EXPECT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
        EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Orez", "Sare"}));
        EXPECT_EQ(cellOf("Faina", Categorie).data().toString(), QString::fromUtf8(c.faina));
        EXPECT_EQ(inDatabase("select count(*) || '/' || string_agg(um || categorie, '') from "
                             "articol where articol in ('Sare', 'Zahar')"),
                  "1/kgSare iodata");
        EXPECT_EQ(errors.size(), 1u);
    }
}

// A change refused once and then completed is written by Cauta as any
// other: nothing is asked.
TEST_F(ArticleWindowTest, ACompletedChangeIsWrittenByCautaWithoutAQuestion) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    clickCell(cellOf("Faina", Articol));
    QTest::keyClick(view, Qt::Key_Insert);
    QTest::keyClicks(QApplication::focusWidget(), "Zahar");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClick(view, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(errors, std::vector<std::string>{"Field 'um' must have a value"});
    clickCell(cellOf("Zahar", Um));
    typeIntoCurrentCell(QStringLiteral("kg"));
    const MessageBoxAnswers answers(QMessageBox::No);
    clickCauta();
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(inDatabase("select um from articol where articol = 'Zahar'"), "kg");
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare", "Zahar"}));
    EXPECT_EQ(errors.size(), 1u);
}

// Closing writes a pending change, also one still in the cell's editor. One
// that cannot be written is asked about, never refused with an error: No
// keeps the window open with the change, Yes drops it and closes.
TEST_F(ArticleWindowTest, ClosingWritesAPendingChangeOrAsksToDropOneThatCannotBeWritten) {
    MessageBoxAnswers answers(QMessageBox::No);
    clickCauta();
    typeInCellEditor(cellOf("Sare", Categorie), QStringLiteral("Sare grunjoasa"));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Sare'"), "Sare grunjoasa");

    showWindow();
    clickCell(cellOf("Faina", Categorie));
    typeIntoCurrentCell(QStringLiteral("Faina neagra"));
    execAsRole(database,
               "UPDATE articol SET categorie = 'Faina integrala' WHERE articol = 'Faina';");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, "Renuntati la modificare si reincarcati?");
    EXPECT_EQ(answers.asked[0].detail, "Articolul a fost modificat de alt utilizator. Apasati "
                                       "\"Cauta\" pentru valorile actuale.");
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(cellOf("Faina", Categorie).data().toString(), "Faina neagra");

    answers.answer = QMessageBox::Yes;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(window->articleList().dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(cellOf("Faina", Categorie).data().toString(), "Faina alba");
    EXPECT_EQ(inDatabase("select categorie from articol where articol = 'Faina'"),
              "Faina integrala");
    EXPECT_TRUE(errors.empty());
}

// Insert from any cell, by key or button: the new row's name is edited and
// is its current cell, so that Enter goes on from there, to categorie, then
// um.
TEST_F(ArticleWindowTest, InsertFromAnyColumnEditsTheNameAndEnterGoesOnFromIt) {
    struct Case {
        int column;
        bool key; // else the navigator's button
        const char* name;
    } cases[] = {
        {Articol, true, "Orez"},  {Categorie, true, "Zahar"},    {Categorie, false, "Ulei"},
        {CodBare, false, "Otet"}, {GrupaArticol, true, "Piper"},
    };
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(cellOf("Faina", c.column));
        if (c.key)
            QTest::keyClick(view, Qt::Key_Insert);
        else
            QTest::mouseClick(
                window->gridArticoleNavigator->button(RecordNavigator::Button::Insert),
                Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(view->currentIndex(), cellOf("", Articol));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(view->viewport()->isAncestorOf(editor));
        QTest::keyClicks(editor, QString::fromUtf8(c.name));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(view->currentIndex(), cellOf(c.name, Categorie));
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(view->currentIndex(), cellOf(c.name, Um));
        typeIntoCurrentCell(QStringLiteral("kg"));
        press(RecordNavigator::Button::Post);
        EXPECT_EQ(inDatabase("select um || '/' || coalesce(categorie, cod_bare, '-') from articol "
                             "where articol = '" +
                             std::string(c.name) + "'"),
                  "kg/-");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, TheMenuKeySortsAndGroupsByTheCurrentColumn) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    view->setFocus();
    // Opens the rows' menu with the menu key and picks one of its items.
    const auto pick = [&](const QString& item) {
        pickFromMenu(view->viewport(), view->visualRect(view->currentIndex()).center(), item,
                     QContextMenuEvent::Keyboard);
    };
    view->setCurrentIndex(cellOf("Faina", Categorie));
    pick(QStringLiteral("Sort descending"));
    EXPECT_EQ(shown(), (Rows{"Sare", "Faina", "Bere blonda", "Apa plata"}));
    view->setCurrentIndex(cellOf("Faina", GrupaArticol));
    pick(QStringLiteral("Group by this column"));
    pick(QStringLiteral("Expand all"));
    EXPECT_EQ(shown(), (Rows{"[grupa_articol : Bacanie]", "Sare", "Faina",
                             "[grupa_articol : Bauturi]", "Bere blonda", "Apa plata"}));
    pick(QStringLiteral("Ungroup"));
    EXPECT_TRUE(window->articleList().view().grouping().empty());
    EXPECT_TRUE(errors.empty());
}

// Enter on a group row opens or closes it; "Expand all" keeps the current
// row where the operator sees it.
// Grouped by every column, the last grouping column stays in the grid, so
// that the group rows have a cell to show their text in and the data rows a
// value; the others leave the header as usual.
TEST_F(ArticleWindowTest, GroupingByEveryColumnKeepsTheLastOneShown) {
    clickCauta();
    window->articleList().setGrouping({GrupaArticol, Um, CodBare, Categorie, Articol});
    QHeaderView* header = window->gridArticoleView->header();
    std::vector<int> shown;
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            shown.push_back(column);
    EXPECT_EQ(shown, std::vector<int>{Articol});
    const QModelIndex group = window->model().indexOfGroup(0);
    ASSERT_TRUE(group.isValid());
    EXPECT_GT(window->gridArticoleView->visualRect(group).width(), 0);
    EXPECT_EQ(group.data().toString().toStdString().rfind("grupa_articol : ", 0), 0u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, EnterTogglesAGroupAndExpandAllKeepsTheCurrentRowInView) {
    for (int i = 0; i < 30; ++i)
        execAsRole(database, "INSERT INTO articol (articol, um, grupa_articol) VALUES ('Art " +
                                 std::to_string(i) + "', 'buc', 'G" + std::to_string(10 + i) +
                                 "');");
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    emit window->gridArticoleGroupBy->groupRequested(GrupaArticol, 0);
    view->setFocus();
    const QModelIndex first = window->model().indexOfGroup(0);
    view->setCurrentIndex(first);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(view->isExpanded(first));
    EXPECT_TRUE(window->articleList().view().groups()[0].expanded);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(view->isExpanded(first));
    EXPECT_FALSE(window->articleList().view().groups()[0].expanded);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const QModelIndex last = view->currentIndex();
    pickFromMenu(view->viewport(), view->visualRect(last).center(), QStringLiteral("Expand all"),
                 QContextMenuEvent::Keyboard);
    EXPECT_EQ(view->currentIndex(), last);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(last)));
    EXPECT_TRUE(errors.empty());
}

// Made small, the window keeps five rows of the grid: the text box gives up
// height first, down to three lines, and the window goes no smaller.
TEST_F(ArticleWindowTest, ASmallWindowKeepsFiveRowsAndThreeLines) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    const int rowHeight = view->sizeHintForRow(0);
    const int lineHeight = window->memoCategorie->fontMetrics().lineSpacing();
    const auto linesShown = [&] {
        return window->memoCategorie->viewport()->height() / lineHeight;
    };
    EXPECT_GT(view->viewport()->height() / rowHeight, 5); // as designed
    EXPECT_EQ(window->memoCategorie->height(), 196);

    window->resize(1082, 420);
    EXPECT_EQ(view->viewport()->height() / rowHeight, 5);
    EXPECT_LT(window->memoCategorie->height(), 196);
    EXPECT_GT(linesShown(), 3);

    window->resize(1082, 100);
    QApplication::processEvents();
    EXPECT_GE(window->height(), window->minimumHeight());
    EXPECT_GT(window->minimumHeight(), 100);
    window->resize(1082, window->minimumHeight());
    EXPECT_EQ(view->viewport()->height() / rowHeight, 5);
    EXPECT_EQ(linesShown(), 3);
    EXPECT_LE(window->memoCategorie->geometry().bottom(), window->height());
}

namespace {

// The list a filter button opened, and its entries.
FilterValuesPopup* openFilterValues(TfrmEticheteArticole& window, int column) {
    emit window.gridArticoleView->gridHeader()->filterButtonClicked(column, QPoint(100, 100));
    return qobject_cast<FilterValuesPopup*>(QApplication::activePopupWidget());
}

} // namespace

TEST_F(ArticleWindowTest, AFilterButtonListsTheColumnsValuesAndTheSearchNarrowsThem) {
    clickCauta();
    const struct {
        int column;
        const char* typed;
        QStringList values;
    } cases[] = {
        {Um, "", {"buc", "kg", "l"}},
        {Um, "K", {"kg"}},
        {Categorie, "", {"Apa", "Bere blonda", "Faina alba", "Sare iodata"}},
        {Categorie, "A A", {"Faina alba"}},
        {CodBare, "3", {"5940000000031"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FilterValuesPopup* popup = openFilterValues(*window, c.column);
        ASSERT_NE(popup, nullptr);
        QTest::keyClicks(popup->searchField(), c.typed);
        // The barcodes' own condition comes above their values.
        QStringList fixed = {"(All)", "(Blanks)", "(NonBlanks)"};
        if (c.column == CodBare)
            fixed << "(Coduri de bare cu probleme)";
        EXPECT_EQ(rowTexts(*popup->list()->model()), fixed + c.values);
        QTest::keyClick(popup->searchField(), Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
    }
    EXPECT_EQ(shown().size(), 4u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, APickFromAFilterButtonsListFiltersTheGrid) {
    clickCauta();
    const struct {
        int column;
        const char* entry;
        const char* filterText;
        Rows rows;
    } picks[] = {
        // applied in order
        {CodBare,
         "(Coduri de bare cu probleme)",
         "(Coduri de bare cu probleme)",
         {"Bere blonda", "Faina"}},
        {CodBare, "(Blanks)", "(Blanks)", {"Apa plata", "Sare"}},
        {CodBare, "(NonBlanks)", "(NonBlanks)", {"Bere blonda", "Faina"}},
        {Um, "kg", "kg", {"Faina"}},
        {CodBare, "(All)", "", {"Faina", "Sare"}},
        {Um, "(All)", "", {"Apa plata", "Bere blonda", "Faina", "Sare"}},
        {Categorie, "Bere blonda", "Bere blonda", {"Bere blonda"}},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.entry);
        FilterValuesPopup* popup = openFilterValues(*window, pick.column);
        ASSERT_NE(popup, nullptr);
        const int row = int(rowTexts(*popup->list()->model()).indexOf(pick.entry));
        ASSERT_GE(row, 0);
        QListView* list = popup->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_EQ(shown(), pick.rows);
        EXPECT_EQ(window->gridArticoleView->filterRow()->editor(pick.column)->text(),
                  pick.filterText);
    }
    EXPECT_TRUE(errors.empty());
}

// Each kind of line break shows as one space, and the label typed as shown
// finds its article.
TEST_F(ArticleWindowTest, ALabelTypedAsTheGridShowsItFindsItsArticle) {
    GridTreeView* view = window->gridArticoleView;
    QLineEdit* filter = view->filterRow()->editor(Categorie);
    for (const char* stored : {"E'Bere\\nblonda'", "E'Bere\\r\\nblonda'", "E'Bere\\rblonda'"}) {
        execAsRole(database, std::string("UPDATE articol SET categorie = ") + stored +
                                 " WHERE articol = 'Bere blonda';");
        filter->clear();
        clickCauta();
        const QModelIndex cell = cellOf("Bere blonda", Categorie);
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->displayText(cell.data(), QLocale()), "Bere blonda") << stored;
        QTest::keyClicks(filter, "bere blonda");
        EXPECT_EQ(shown(), (Rows{"Bere blonda"})) << stored;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, CtrlFTakesTheCurrentColumnsFilterCellAndEscapeThereUnfilters) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    for (const int column : {Um, CodBare}) {
        SCOPED_TRACE(column);
        view->setCurrentIndex(cellOf("Faina", column));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), view->filterRow()->editor(column));
    }
    QLineEdit* filter = view->filterRow()->editor(CodBare);
    QTest::keyClicks(filter, "%1");
    EXPECT_EQ(shown(), (Rows{"Faina"}));
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(filter->text(), QString());
    EXPECT_EQ(shown(), (Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ArticleWindowTest, ClosingAndShowingAgainKeepsRowsFilterAndCurrentRow) {
    clickCauta();
    QTest::keyClicks(window->gridArticoleView->filterRow()->editor(Articol), "%a%");
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Um));
    window->close();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_EQ(window->gridArticoleView->filterRow()->editor(Articol)->text(), "%a%");
    EXPECT_EQ(window->gridArticoleView->currentIndex(), cellOf("Sare", Um));
    EXPECT_EQ(window->memoCategorie->toPlainText(), "Sare iodata");
}

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// A barcode at fault is drawn in the style sheet's warning look, with what
// is wrong as its tool tip; corrected, it is drawn as any other cell.
TEST_F(ArticleWindowTest, ABarcodeAtFaultShowsTheWarningLookAndWhatIsWrong) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    // Another row is current: a selected row is drawn in the selection's
    // colours.
    view->setCurrentIndex(cellOf("Sare", Articol));
    const std::uint32_t rgb = platform::resolveColor(
        styles.look(GridStyleSlot::Warning).textColor.value_or(0)); // 0x00BBGGRR
    const QColor warning(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    ASSERT_EQ(warning, QColor(Qt::red));
    const auto warned = [&](const char* articol, int column) {
        const QImage rows = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(cellOf(articol, column));
        int inked = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                inked += rows.pixelColor(x, y) == warning;
        return inked > 8;
    };
    const auto tip = [&](const char* articol) {
        QToolTip::hideText(); // the tip of a cell before goes first
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QRect cell = view->visualRect(cellOf(articol, CodBare));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        return (QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString();
    };
    EXPECT_TRUE(warned("Bere blonda", CodBare));
    EXPECT_TRUE(warned("Faina", CodBare));
    EXPECT_FALSE(warned("Bere blonda", Categorie));
    EXPECT_FALSE(warned("Apa plata", CodBare));
    EXPECT_EQ(tip("Bere blonda"), "Cifra de control gresita: ar trebui sa fie 1");
    EXPECT_EQ(tip("Apa plata"), "");

    typeInCell(cellOf("Bere blonda", CodBare), QStringLiteral("5940000000011"));
    view->setCurrentIndex(cellOf("Sare", Articol));
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Bere blonda'"),
              "5940000000011");
    EXPECT_FALSE(warned("Bere blonda", CodBare));
    EXPECT_EQ(tip("Bere blonda"), "");

    // A code shared with another article marks both.
    typeInCell(cellOf("Apa plata", CodBare), QStringLiteral("5940000000011"));
    view->setCurrentIndex(cellOf("Sare", Articol));
    EXPECT_TRUE(warned("Bere blonda", CodBare));
    EXPECT_EQ(tip("Bere blonda"), "Acelasi cod de bare ca \"Apa plata\"");
    EXPECT_EQ(tip("Apa plata"), "Acelasi cod de bare ca \"Bere blonda\"");
    EXPECT_TRUE(errors.empty());
}
