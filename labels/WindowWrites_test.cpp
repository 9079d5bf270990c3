// The window's writes go to the server from a thread of their own: the
// event loop keeps turning while the server holds a write back (here on a
// lock another session keeps), the panel says so, and what the write was
// made for waits until it is done or refused.
#include "labels/ArticleWindowFixture.h"
#include "tests/support/StoppedServerProcess.h"

#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace wtarvel::test {

namespace {

// What the event loop showed while a write waited for the server.
struct SeenWhileWriting {
    int turns = 0;            // timer ticks while the model was writing
    bool sawWaiter = false;   // the server held the write back on the lock
    QString info;             // the navigator's panel then
    std::string current;      // the current row's articol then
    std::string shownCurrent; // the one the grid shows as current then
    std::chrono::milliseconds longestStall{0};
};

} // namespace

class WindowWritesTest : public ArticleWindowTest {
  protected:
    // Locks elsewhere what the write needs, runs `write`, and watches the
    // event loop on a 5 ms timer until it returns; once the server holds the
    // write back on the lock, `release` says whether the lock goes (the
    // write then completes) or stays (it runs into the lock time-out).
    SeenWhileWriting writeWhileLocked(const char* lock, const std::function<void()>& write,
                                      bool release) {
        PgConnPtr other =
            pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + lock).c_str()));
        std::atomic<bool> waiting = false;
        std::thread watcher([&] { waiting = backendWaitingForLock(database) != 0; });

        SeenWhileWriting seen;
        auto last = std::chrono::steady_clock::now();
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (window->model().isWriting()) {
                ++seen.turns;
                seen.longestStall =
                    std::max(seen.longestStall,
                             std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
                if (waiting && !seen.sawWaiter) {
                    seen.sawWaiter = true;
                    seen.info = info();
                    const std::optional<RecordId> record = window->model().currentRecord();
                    seen.current = record ? window->model()
                                                .indexOfRecord(*record)
                                                .siblingAtColumn(Articol)
                                                .data()
                                                .toString()
                                                .toStdString()
                                          : "";
                    seen.shownCurrent = window->gridArticoleView->currentIndex()
                                            .siblingAtColumn(Articol)
                                            .data()
                                            .toString()
                                            .toStdString();
                    if (release)
                        PQclear(PQexec(other.get(), "ROLLBACK"));
                }
            }
            last = now;
        });
        ticks.start();
        write();
        QApplication::processEvents(); // a refusal is shown once the grid is back on its row
        ticks.stop();
        watcher.join();
        PQclear(PQexec(other.get(), "ROLLBACK"));
        std::cout << "longest event-loop stall while writing: " << seen.longestStall.count()
                  << " ms over " << seen.turns << " turns\n";
        return seen;
    }

    // Answers the message box that opens nex
    void answerNextBox(QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(answer)->click();
        });
    }
};

namespace {

constexpr const char* lockFaina = "SELECT 1 FROM articol WHERE articol = 'Faina' FOR UPDATE";
constexpr const char* lockTable = "LOCK TABLE articol IN SHARE MODE";

} // namespace

TEST_F(WindowWritesTest, AWriteHeldBackByTheServerLeavesTheEventLoopTurning) {
    struct Case {
        const char* name;
        const char* lock;
        std::function<void()> prepare; // the change to write
        std::function<void()> write;
        const char* currentWhileWriting;
        const char* count; // a query and what it finds once written
        const char* written;
        Rows rowsAfter;
        const char* currentAfter;
    };
    const std::vector<Case> cases = {
        {"an edit, written by moving to another row", lockFaina,
         [this] { typeInCell(cellOf("Faina", CodBare), "5941111111111"); },
         [this] { window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol)); }, "Faina",
         "select cod_bare from articol where articol = 'Faina'", "5941111111111",
         Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}, "Sare"},
        {"an edit, written by Post", lockFaina, [this] { typeInCell(cellOf("Faina", Um), "sac"); },
         [this] { press(RecordNavigator::Button::Post); }, "Faina",
         "select um from articol where articol = 'Faina'", "sac",
         Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}, "Faina"},
        {"an edit, written by Cauta", lockFaina, [this] { typeInCell(cellOf("Faina", Um), "sac"); },
         [this] { clickCauta(); }, "Faina", "select um from articol where articol = 'Faina'", "sac",
         Rows{"Apa plata", "Bere blonda", "Faina", "Sare"}, "Faina"},
        {"a new article, written by Post", lockTable,
         [this] {
             window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
             press(RecordNavigator::Button::Insert);
             // The new row's name is being edited.
             QTest::keyClicks(QApplication::focusWidget(), "Zahar");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             typeInCell(cellOf("Zahar", Um), "kg");
         },
         [this] { press(RecordNavigator::Button::Post); }, "Zahar",
         "select count(*) from articol where articol = 'Zahar'", "1",
         Rows{"Apa plata", "Bere blonda", "Faina", "Zahar", "Sare"}, "Zahar"},
        {"a delete", lockFaina,
         [this] { window->gridArticoleView->setCurrentIndex(cellOf("Faina", Articol)); },
         [this] {
             answerNextBox(QMessageBox::Yes);
             press(RecordNavigator::Button::Delete);
         },
         "Faina", "select count(*) from articol where articol = 'Faina'", "0",
         Rows{"Apa plata", "Bere blonda", "Sare"}, "Sare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        errors.clear();
        clickCauta();
        c.prepare();
        const SeenWhileWriting seen = writeWhileLocked(c.lock, c.write, /*release=*/true);
        EXPECT_TRUE(seen.sawWaiter);
        EXPECT_GT(seen.turns, 0);
        EXPECT_EQ(seen.info, "Se salveaza\u2026");
        EXPECT_EQ(seen.current, c.currentWhileWriting);
        EXPECT_EQ(seen.shownCurrent, c.currentWhileWriting);
        // A generous bound: the window's own share of a write is small.
        EXPECT_LT(seen.longestStall, std::chrono::seconds(1));

        EXPECT_FALSE(window->model().isWriting());
        EXPECT_EQ(inDatabase(c.count), c.written);
        EXPECT_EQ(shown(), c.rowsAfter);
        const std::optional<RecordId> record = window->model().currentRecord();
        ASSERT_TRUE(record);
        EXPECT_EQ(window->model().indexOfRecord(*record).siblingAtColumn(Articol).data(),
                  c.currentAfter);
        EXPECT_FALSE(window->model().pendingChange());
        EXPECT_NE(info(), "Se salveaza\u2026");
        EXPECT_EQ(errors, std::vector<std::string>{});
        TearDown();
    }
}

TEST_F(WindowWritesTest, AWriteRefusedOnTheLockTimeOutKeepsTheChangeAndTheRow) {
    conTez.setLockTimeoutSeconds(1);
    clickCauta();
    typeInCell(cellOf("Faina", CodBare), "5941111111111");
    const SeenWhileWriting seen = writeWhileLocked(
        lockFaina, [&] { window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol)); },
        /*release=*/false);
    EXPECT_TRUE(seen.sawWaiter);
    EXPECT_EQ(seen.info, "Se salveaza\u2026");
    EXPECT_EQ(seen.shownCurrent, "Faina");
    EXPECT_LT(seen.longestStall, std::chrono::seconds(1));

    EXPECT_EQ(errors,
              std::vector<std::string>{"Articolele sunt blocate de alt utilizator. Incercati din "
                                       "nou."});
    // Edit mode kept on the row, nothing typed los
    EXPECT_EQ(window->gridArticoleView->currentIndex().siblingAtColumn(Articol).data(), "Faina");
    ASSERT_TRUE(window->model().pendingChange());
    EXPECT_EQ(cellOf("Faina", CodBare).data().toString(), "5941111111111");
    EXPECT_EQ(window->model().list().refusal(),
              "Articolele sunt blocate de alt utilizator. Incercati din nou.");
    EXPECT_EQ(info(), "3 of 4");
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Faina'"), "5940000000031");

    // Written once the lock is gone.
    errors.clear();
    window->gridArticoleView->setCurrentIndex(cellOf("Sare", Articol));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(inDatabase("select cod_bare from articol where articol = 'Faina'"), "5941111111111");
}

} // namespace wtarvel::test
