// The article list at a million articles, against a bare libpq program.
//
// A database of generated articles (tests/support/GeneratedArticles) is made
// once on the server that scripts/bench starts, then:
//   load:   Cauta (dsArticole opened on a connection set up like conTez, and
//           the view filled), and Cauta in the background as the window runs
//           it (the item model on a tree view shown offscreen: when the first
//           rows are painted, and the longest wait of a 10 ms timer while the
//           rows arrive; also with the view taking in every arrival, to show
//           what the model's limit on them saves, and with the list sorted by
//           categorie, its arrivals arranged among themselves), against a
//           bare libpq program that runs the same query and touches every
//           value; each
//           in a child process of its own, alternating run by run, with the
//           resident memory each holds after it;
//   view:   in one loaded list, a filter keystroke ("%ab%" on articol, then
//           clearing it), sorting by categorie, grouping by grupa_articol,
//           and the barcode check that Cauta runs with the load (the index
//           of shared codes made anew, its time and the memory it holds)
//           against the whole Cauta: the load with and without the check;
//   post:   one changed categorie posted, on conTez in disconnected mode (a
//           connection made for every write, as the tool runs) and on a
//           connection kept open (the write alone); and connecting alone.
// A warm-up run comes first; medians are printed with the ratios and the
// targets.
//
// Usage: scripts/bench wtarvel_bench_articles [records [runs]]
//        (default 1000000 records, 5 runs)

#include "bench/BenchArticleDatabase.h"
#include "bench/ChildMeasurement.h"
#include "data/Connection.h"
#include "data/TableDefinitions.h"
#include "labels/ArticleItemModel.h"
#include "labels/ArticleList.h"
#include "labels/BarcodeIndex.h"
#include "tests/support/DataTestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace wtarvel;
using namespace wtarvel::bench;
using namespace wtarvel::test;

namespace {

using Clock = std::chrono::steady_clock;

// The bare program: the same query, every value touched; the result is
// returned, so that it is held when the memory is measured, as the list holds
// its rows.
PGresult* bareFetch() {
    const PgTestServer& server = *pgTestServer();
    const char* keys[] = {"host", "port", "user", "dbname", "sslmode", "passfile", nullptr};
    const char* values[] = {server.host.c_str(),
                            server.port.c_str(),
                            server.role.c_str(),
                            articleDatabase.c_str(),
                            "prefer",
                            server.passFile.c_str(),
                            nullptr};
    PgConnPtr connection(PQconnectdbParams(keys, values, 0));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(connection.get()));
    const std::string sql = dsArticoleSql().join(u'\n').toStdString();
    PGresult* result =
        PQexecParams(connection.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(result));
    connection.reset(); // released, as conTez releases it
    std::size_t touched = 0;
    for (int row = 0; row < PQntuples(result); ++row)
        for (int column = 0; column < PQnfields(result); ++column)
            touched += static_cast<std::size_t>(PQgetlength(result, row, column)) +
                       static_cast<unsigned char>(PQgetvalue(result, row, column)[0]);
    if (touched == 0)
        std::puts("no values");
    return result;
}

// The application and the view of the background load, made in its child.
struct Screen {
    Connection conTez{QStringLiteral("conTez")};
    ArticleList list{conTez};
    ArticleItemModel model{list};
    QTreeView view;
};

std::unique_ptr<Screen> makeScreen(int arrivalsShownUpTo, bool sorted = false) {
    static int argc = 1;
    static char name[] = "wtarvel_bench_articles";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv); // lives as long as the child
    auto screen = std::make_unique<Screen>();
    setUpConTez(screen->conTez);
    if (arrivalsShownUpTo > 0)
        screen->model.setArrivalsShownUpTo(arrivalsShownUpTo);
    if (sorted)
        screen->list.setSortKeys({{1, false}});
    screen->view.setUniformRowHeights(true);
    screen->view.setModel(&screen->model);
    screen->view.resize(1000, 600);
    screen->view.show();
    QApplication::processEvents();
    return screen;
}

// Runs Cauta in the background to its end; reports when the first rows were
// painted (figure 0; the whole load when none were before it ended) and the
// longest gap of a 10 ms timer (figure 1).
void backgroundLoad(Screen& screen) {
    const Clock::time_point start = Clock::now();
    const auto since = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    bool rowsIn = false;
    double firstPainted = 0;
    QObject::connect(&screen.model, &QAbstractItemModel::rowsInserted, [&] { rowsIn = true; });
    // A sorted list's rows are made anew as they arrive.
    QObject::connect(&screen.model, &QAbstractItemModel::modelReset,
                     [&] { rowsIn = screen.model.rowCount() > 0; });
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (rowsIn && firstPainted == 0)
            firstPainted = since(start);
    };
    screen.view.viewport()->installEventFilter(&watch);
    QTimer tick;
    Clock::time_point lastTick = start;
    double longestGap = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, since(lastTick));
        lastTick = Clock::now();
    });
    tick.start(10);
    QEventLoop loop;
    std::exception_ptr failure;
    QObject::connect(&screen.model, &ArticleItemModel::loadEnded, [&](std::exception_ptr error) {
        failure = error;
        loop.quit();
    });
    screen.model.startLoad();
    loop.exec();
    longestGap = std::max(longestGap, since(lastTick));
    if (failure)
        std::rethrow_exception(failure);
    // Rows shown only once the load ended were painted after it at best.
    reportFigure(0, firstPainted > 0 ? firstPainted : since(start));
    reportFigure(1, longestGap);
}

double secondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ViewTimes {
    std::vector<double> filter, clearFilter, sort, group, postDisconnected, postOpen, connect;
    std::vector<double> barcodes, barcodeMiB, listMiB;
};

// The view's operations and posts, in one loaded list.
ViewTimes viewTimes(int runs) {
    Connection conTez(QStringLiteral("conTez"));
    setUpConTez(conTez);
    const long beforeKiB = residentKiB();
    ArticleList list(conTez);
    list.cauta();
    ViewTimes times;
    times.listMiB.push_back((residentKiB() - beforeKiB) / 1024.0);
    for (int run = 0; run < runs; ++run) {
        const long withoutKiB = residentKiB();
        BarcodeIndex index;
        times.barcodes.push_back(secondsOf(
            [&] { index.add(list.cells(), list.barcodeColumn(), list.dsArticole().records()); }));
        // Freed memory may stay with the process: the first index is
        // measured.
        if (run == 0)
            times.barcodeMiB.push_back((residentKiB() - withoutKiB) / 1024.0);
    }
    for (int run = 0; run < runs; ++run) {
        times.filter.push_back(secondsOf([&] { list.setFilter(0, QStringLiteral("%ab%")); }));
        times.clearFilter.push_back(secondsOf([&] { list.setFilter(0, QString()); }));
        times.sort.push_back(secondsOf([&] { list.setSortKeys({{1, false}}); }));
        list.setSortKeys({});
        times.group.push_back(secondsOf([&] { list.setGrouping({4}); }));
        list.setGrouping({});
    }
    list.setCurrentRow(list.view().rowCount() / 2);
    const std::optional<QString> original = list.dsArticole().value(*list.currentRecord(), 1);
    const auto postOnce = [&](int round) {
        list.setValue(1, original.value_or(QString()) + QStringLiteral(" #%1").arg(round));
        list.post();
    };
    for (int round = 0; round < 4 * runs; ++round)
        times.postDisconnected.push_back(secondsOf([&] { postOnce(round); }));
    for (int round = 0; round < 4 * runs; ++round)
        times.connect.push_back(secondsOf([&] {
            conTez.open();
            conTez.close();
        }));
    conTez.setDisconnectedMode(false);
    for (int round = 0; round < 4 * runs; ++round)
        times.postOpen.push_back(secondsOf([&] { postOnce(round); }));
    list.setValue(1, original);
    list.post();
    return times;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<ArticleBenchSize> benchSize = prepareArticleBench(argc, argv);
    if (!benchSize)
        return 2;
    const int records = benchSize->records;
    const int runs = benchSize->runs;

    Series ours, background, backgroundAll, backgroundSorted, bare;
    // Run 0 warms the server's and the system's caches and is not counted.
    for (int run = 0; run <= runs; ++run) {
        Connection* conTez = nullptr;
        ArticleList* list = nullptr;
        ours.add(inChild(
            [&] {
                conTez = new Connection(QStringLiteral("conTez"));
                setUpConTez(*conTez);
                list = new ArticleList(*conTez);
            },
            [&] { list->cauta(); }));
        std::unique_ptr<Screen> screen;
        background.add(inChild([&] { screen = makeScreen(0); }, [&] { backgroundLoad(*screen); }));
        backgroundAll.add(inChild([&] { screen = makeScreen(std::numeric_limits<int>::max()); },
                                  [&] { backgroundLoad(*screen); }));
        backgroundSorted.add(
            inChild([&] { screen = makeScreen(0, true); }, [&] { backgroundLoad(*screen); }));
        PGresult* held = nullptr;
        bare.add(inChild([] {}, [&] { held = bareFetch(); }));
        std::printf("%s %d: Cauta %.2f s, in the background %.2f s (first rows %.3f s, longest "
                    "block %.3f s; every arrival shown: longest block %.3f s; sorted: %.2f s, "
                    "first rows %.3f s, longest block %.3f s), bare fetch %.2f s\n",
                    run ? "run" : "warm-up", run, ours.seconds.back(), background.seconds.back(),
                    background.figures[0].back(), background.figures[1].back(),
                    backgroundAll.figures[1].back(), backgroundSorted.seconds.back(),
                    backgroundSorted.figures[0].back(), backgroundSorted.figures[1].back(),
                    bare.seconds.back());
        if (run == 0)
            ours = background = backgroundAll = backgroundSorted = bare = Series();
        std::fflush(stdout);
    }

    const double cautaSeconds = median(ours.seconds);
    inChild(
        [] {},
        [&] {
            const ViewTimes times = viewTimes(runs);
            const auto ms = [](const std::vector<double>& values) { return median(values) * 1000; };
            std::printf("\n%d records, medians of %d runs (%d posts)\n", records, runs, 4 * runs);
            std::printf("filter keystroke %%ab%% on articol   %8.1f ms   target <= 100 ms\n",
                        ms(times.filter));
            std::printf("clearing that filter               %8.1f ms   target <= 100 ms\n",
                        ms(times.clearFilter));
            std::printf("sort by categorie                  %8.1f ms   target <= 1000 ms\n",
                        ms(times.sort));
            std::printf("group by grupa_articol             %8.1f ms   target <= 1000 ms\n",
                        ms(times.group));
            std::printf("post, disconnected mode            %8.1f ms   target <= 10 ms\n",
                        ms(times.postDisconnected));
            std::printf("post, connection kept open         %8.1f ms\n", ms(times.postOpen));
            std::printf("connecting alone (TLS, password)   %8.1f ms\n", ms(times.connect));
            const double check = median(times.barcodes);
            std::printf("\nCauta with the barcode check %.2f s, without %.2f s: the check %.1f ms, "
                        "%4.1f %% of the load (target <= 10 %%)\n",
                        cautaSeconds, cautaSeconds - check, check * 1000,
                        100 * check / cautaSeconds);
            std::printf("the list held %.0f MiB with the check, %.0f MiB without: the check "
                        "%.1f MiB, %4.1f %% (target <= 10 %%)\n",
                        median(times.listMiB), median(times.listMiB) - median(times.barcodeMiB),
                        median(times.barcodeMiB),
                        100 * median(times.barcodeMiB) / median(times.listMiB));
            std::fflush(stdout);
        });

    std::vector<double> oursHeld, bareHeld;
    std::printf("\nload           time s    CPU s   resident after MiB   held MiB\n");
    const auto line = [](const char* name, const Series& s, std::vector<double>& held,
                         const std::vector<double>& input) {
        for (std::size_t i = 0; i < s.afterMiB.size(); ++i)
            held.push_back(s.afterMiB[i] - input[i]);
        std::printf("%-13s %7.2f %8.2f %20.0f %10.0f\n", name, median(s.seconds),
                    median(s.cpuSeconds), median(s.afterMiB), median(held));
    };
    std::vector<double> backgroundHeld;
    line("Cauta", ours, oursHeld, ours.inputMiB);
    line("background", background, backgroundHeld, background.inputMiB);
    line("bare fetch", bare, bareHeld, bare.inputMiB);
    std::printf("\nCauta / bare fetch time      %5.2f (CPU %5.2f)   target <= 1.5\n",
                median(ours.seconds) / median(bare.seconds),
                median(ours.cpuSeconds) / median(bare.cpuSeconds));
    std::printf("Cauta / bare fetch memory    %5.2f   held after the load; target <= 1.5\n",
                median(oursHeld) / median(bareHeld));
    // A load in the background against the bare fetch, with the targets
    // where it has them.
    const auto backgroundFigures = [&](const char* title, const Series& s, bool firstRows,
                                       bool targets) {
        std::printf("\n%s, against the bare fetch:\n", title);
        if (firstRows)
            std::printf("first rows painted / bare fetch time  %5.2f%s\n",
                        median(s.figures[0]) / median(bare.seconds),
                        targets ? "   target <= 0.2" : "");
        std::printf("whole load / bare fetch time          %5.2f%s\n",
                    median(s.seconds) / median(bare.seconds), targets ? "   target <= 1.05" : "");
        std::printf("longest event loop block              %5.0f ms%s\n",
                    median(s.figures[1]) * 1000, targets ? "   target <= 100 ms" : "");
    };
    backgroundFigures("in the background", background, true, true);
    std::printf("memory held after the load / bare     %5.2f   target <= 1.1\n",
                median(backgroundHeld) / median(bareHeld));
    backgroundFigures("the view taking in every arrival", backgroundAll, false, false);
    backgroundFigures("sorted by categorie", backgroundSorted, true, false);
    return 0;
}
