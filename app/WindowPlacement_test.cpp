// Where the program's windows open, on an offscreen desktop of two screens
// side by side: a large one and one smaller than the article window.
#include "app/ApplicationWindows.h"
#include "app/ErrorDisplayApplication.h"
#include "app/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << point.x() << "," << point.y();
}
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << "x" << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
    PrintTo(rect.size(), out);
    *out << " at ";
    PrintTo(rect.topLeft(), out);
}
QT_END_NAMESPACE

using namespace wtarvel;

namespace {

const QRect largeScreen(0, 0, 1600, 1000);
const QRect smallScreen(1600, 0, 1024, 500);

TEST(WindowPlacement, AFrameMovesIntoTheAreaByTheLeast) {
    const QRect area(100, 50, 800, 600);
    const struct {
        const char* name;
        QRect frame, moved;
    } cases[] = {
        {"inside", {200, 100, 300, 200}, {200, 100, 300, 200}},
        {"below", {200, 500, 300, 200}, {200, 450, 300, 200}},
        {"right and above", {700, 0, 300, 200}, {600, 50, 300, 200}},
        {"left", {0, 100, 300, 200}, {100, 100, 300, 200}},
        {"larger: its top left in the area", {0, 0, 900, 700}, {100, 50, 900, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::movedInto(c.frame, area), c.moved);
    }
}

class WindowPlacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Settings settings; // no connection is made here
        settings.registryHost = QStringLiteral("127.0.0.1");
        windows = std::make_unique<ApplicationWindows>(settings, QStringLiteral("wtarvel"),
                                                       dir.filePath(QStringLiteral("login.json")));
    }

    // The main window shown with its frame's top left corner there.
    void showMainWindowAt(const QPoint& at) {
        TfrmMenuTarvel& menu = windows->frmMenuTarvel();
        menu.move(at);
        menu.show();
        menu.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        ASSERT_EQ(menu.screen()->geometry(), screenAt(at));
    }

    static QRect screenAt(const QPoint& at) {
        return largeScreen.contains(at) ? largeScreen : smallScreen;
    }

    QTemporaryDir dir;
    std::unique_ptr<ApplicationWindows> windows;
};

// The article window opens whole on the main window's screen, wherever it
// stood before and however large it was: on a smaller screen it is as
// large as the screen holds.
TEST_F(WindowPlacementTest, TheArticleWindowOpensWholeOnTheMainWindowsScreen) {
    const QSize designed(1082, 522);
    const struct {
        const char* name;
        QPoint mainWindow;
        std::function<void(QWidget&)> before; // what was done with the window before
    } cases[] = {
        {"first showing, the main window low on the right", {1200, 680}, [](QWidget&) {}},
        {"left low before", {100, 100}, [](QWidget& w) { w.move(300, 493); }},
        {"left past the right edge before", {100, 100}, [](QWidget& w) { w.move(1000, 200); }},
        {"on the other screen before", {1700, 20}, [](QWidget& w) { w.move(100, 100); }},
        {"first showing on the small screen", {2000, 300}, [](QWidget&) {}},
        {"shown on the large screen, then on the small one",
         {1700, 100},
         [](QWidget& w) {
             w.show();
             w.hide();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TfrmEticheteArticole& window = windows->frmEticheteArticole();
        c.before(window);
        showMainWindowAt(c.mainWindow);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect screen = screenAt(c.mainWindow);
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << testing::PrintToString(window.frameGeometry());
        EXPECT_EQ(window.screen()->geometry(), screen);
        const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                             window.geometry().top() - window.frameGeometry().top(),
                             window.frameGeometry().right() - window.geometry().right(),
                             window.frameGeometry().bottom() - window.geometry().bottom());
        EXPECT_EQ(window.size(), designed.boundedTo(screen.marginsRemoved(frame).size()));
    }
}

// A window placed before keeps its place, moved in by the least: the
// window of the report (1082 x 522 from y = 493 on a 1600 x 1000 screen)
// moves up to the screen's bottom edge and no further.
TEST_F(WindowPlacementTest, AWindowPlacedBeforeMovesInByTheLeast) {
    showMainWindowAt({100, 100});
    TfrmEticheteArticole& window = windows->frmEticheteArticole();
    window.move(300, 493);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().left(), 300);
    EXPECT_EQ(window.frameGeometry().bottom(), largeScreen.bottom());
    // The operator moves it partly off the screen; shown again, it is whole.
    window.hide();
    window.move(-200, 900);
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              QPoint(0, largeScreen.bottom() + 1 - window.frameGeometry().height()));
}

// The login dialog and an error box open over the main window, whole on
// its screen.
TEST_F(WindowPlacementTest, DialogsOpenOverTheMainWindowWholeOnItsScreen) {
    for (const QPoint& at : {QPoint(2200, 380), QPoint(1400, 850), QPoint(700, 400)}) {
        SCOPED_TRACE(testing::PrintToString(at));
        SetUp();
        showMainWindowAt(at);
        const QRect screen = screenAt(at);
        const QRect mainWindow = windows->frmMenuTarvel().frameGeometry();
        const auto expectPlaced = [&](QWidget& dialog) {
            const QRect placed = dialog.frameGeometry();
            EXPECT_TRUE(screen.contains(placed)) << testing::PrintToString(placed);
            // Centred over the main window, unless the screen's edge is near.
            QRect centred = placed;
            centred.moveCenter(mainWindow.center());
            EXPECT_EQ(placed, WindowPlacement::movedInto(centred, screen));
        };
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            expectPlaced(windows->frmLogin());
            windows->frmLogin().reject();
        });
        windows->frmLogin().exec();
        ASSERT_TRUE(ran);

        ran = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible()) {
                    ran = true;
                    expectPlaced(*box);
                    box->accept();
                }
        });
        showCriticalBox(QStringLiteral("wtarvel"), QStringLiteral("Companie inexistenta."));
        ASSERT_TRUE(ran);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // Two screens side by side, the offscreen platform's way of having them.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "large", "x": 0, "y": 0, "width": 1600, "height": 1000},
        {"name": "small", "x": 1600, "y": 0, "width": 1024, "height": 500}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    char programName[] = "wTarvel";
    char* appArgv[] = {programName, nullptr};
    int appArgc = 1;
    QApplication application(appArgc, appArgv);
    return RUN_ALL_TESTS();
}
