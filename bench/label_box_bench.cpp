// The article labels window with one long label, shown offscreen: how long
// the window is held
//   show:  from making the long label's row current until the window has
//          painted it (text box and grid);
//   key:   by a key typed at the end of the label in the text box, painting
//          included (the median and the longest of the keys);
//   grid:  by one repaint of the rows with the long label's cell in view;
//   cell:  by F2 on the label's cell, and by a key typed at the end in the
//          cell's editor (the median; none when no editor opens);
//   and the resident memory once the keys were typed;
// for labels of the given sizes, on one line and in lines of 80 characters,
// each in a process of its own.
//
// Usage: scripts/bench wtarvel_bench_label_box [--keys N] [kB...]
//        (default 5 keys, labels of 100 1000 10000 kB)

#include "bench/ChildMeasurement.h"
#include "data/Connection.h"
#include "data/GridStyleSheet.h"
#include "grid/widgets/GridTreeView.h"
#include "labels/TfrmEticheteArticole.h"
#include "platform/EventHandler.h"
#include "tests/support/DataTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

const std::string database = "wt_bench_label_box";
int keys = 5;
enum Column { Articol, Categorie };

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Everything the event loop has to do, painting included.
void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

QModelIndex cellOf(TfrmEticheteArticole& window, const QString& articol, int column) {
    QAbstractItemModel* model = window.gridArticoleView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, Articol).data().toString() == articol)
            return model->index(row, column);
    return {};
}

void measure(int kilobytes, bool lines) {
    // Words of 8 characters, every tenth space a line break when in lines.
    const std::string label =
        "(SELECT string_agg(CASE WHEN " + std::string(lines ? "i % 10 = 0" : "false") +
        " THEN E'\\n' ELSE ' ' END || 'eticheta', '') FROM generate_series(1, " +
        std::to_string(kilobytes * 1000 / 9) + ") AS i)";
    execAsRole(database, "DELETE FROM articol WHERE articol = 'Lung';"
                         "INSERT INTO articol (articol, categorie, um) VALUES ('Lung', " +
                             label + ", 'buc');");

    Connection conTez(QStringLiteral("conTez"));
    pointAtTestDatabase(conTez, database);
    conTez.setSslMode(SslMode::Prefer);
    conTez.setDisconnectedMode(true);
    const GridStyleSheet styles = articleGridStyleSheet();
    TfrmEticheteArticole window(conTez, styles);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.ButtonCautaClick();
    while (window.model().isLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.gridArticoleView->setCurrentIndex(cellOf(window, "Scurt", Articol));
    settle();

    QElapsedTimer timer;
    timer.start();
    window.gridArticoleView->setCurrentIndex(cellOf(window, "Lung", Articol));
    settle();
    const double show = milliseconds(timer);

    QPlainTextEdit* box = window.memoCategorie;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    settle();
    // Keys typed into a widget, each timed until the window has painted.
    const auto typeKeys = [&](QWidget* widget) {
        std::vector<double> typed;
        for (int key = 0; key < keys; ++key) {
            timer.restart();
            QTest::keyClick(widget, Qt::Key_X);
            settle();
            typed.push_back(milliseconds(timer));
        }
        std::sort(typed.begin(), typed.end());
        return typed;
    };
    const std::vector<double> typed = typeKeys(box);
    timer.restart();
    window.gridArticoleView->viewport()->repaint();
    const double grid = milliseconds(timer);

    GridTreeView* view = window.gridArticoleView;
    view->setFocus();
    view->setCurrentIndex(cellOf(window, "Lung", Categorie));
    settle();
    timer.restart();
    QTest::keyClick(view, Qt::Key_F2);
    settle();
    const double open = milliseconds(timer);
    std::string cellKey = "   none";
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QTest::keyClick(editor, Qt::Key_End);
        char figure[32];
        std::snprintf(figure, sizeof figure, "%7.1f ms", typeKeys(editor)[keys / 2]);
        cellKey = figure;
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    std::printf("%8d kB %-8s  show %7.1f ms  key %7.1f ms (longest %7.1f)  grid %6.1f ms  "
                "F2 %7.1f ms, key %s  %5ld MiB%s\n",
                kilobytes, lines ? "lines" : "one line", show, typed[keys / 2], typed.back(), grid,
                open, cellKey.c_str(), bench::residentKiB() / 1024,
                box->isReadOnly() ? "  (read-only)" : "");
    std::fflush(stdout);
    window.articleList().cancel();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!pgTestServer()) {
        std::fprintf(stderr, "usage: scripts/bench %s [--keys N] [kB...]\n", argv[0]);
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keys" && i + 1 < argc)
            keys = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {100, 1000, 10000};
    pgRecreateDatabase(database);
    execAsRole(database, companyArticolTableSql().toStdString() +
                             "INSERT INTO articol (articol, categorie, um) VALUES "
                             "('Scurt', 'Eticheta scurta', 'buc');");
    for (const int kilobytes : sizes)
        for (const bool lines : {false, true}) {
            const pid_t child = ::fork();
            if (child < 0) {
                std::perror("fork");
                return 1;
            }
            if (child == 0) {
                QApplication application(argc, argv);
                platform::setErrorReporter([](const std::exception_ptr& error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "error: %s\n", e.what());
                    }
                });
                measure(kilobytes, lines);
                std::exit(0);
            }
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                return 1;
        }
    return 0;
}
