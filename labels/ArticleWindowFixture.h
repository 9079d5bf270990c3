#pragma once

// The article labels window against a database of its own on the test
// server, shown offscreen, with four articles in two groups; errors that
// leave its handlers are collected in `errors`.
#include "data/Connection.h"
#include "data/GridStyleSheet.h"
#include "data/TableDefinitions.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/RecordNavigator.h"
#include "grid/widgets/WidgetTestSupport.h"
#include "labels/TfrmEticheteArticole.h"
#include "platform/EventHandler.h"
#include "tests/support/DataTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failures: texts as UTF-8, cells as "row/column".
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QModelIndex& index, std::ostream* out) {
    *out << index.row() << "/" << index.column();
}

namespace wtarvel::test {

enum Column { Articol, Categorie, Um, CodBare, GrupaArticol };

class ArticleWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        database = testDatabaseName("wt_window");
        pgRecreateDatabase(database);
        execAsRole(database, companyArticolTableSql().toStdString());
        const char* rows[][5] = {
            {"Bere blonda", "Bere\nblonda", "buc", "5940000000017", "Bauturi"},
            {"Apa plata", "Apa", "l", nullptr, "Bauturi"},
            {"Faina", "Faina alba", "kg", "5940000000031", "Bacanie"},
            {"Sare", "Sare iodata", "kg", nullptr, "Bacanie"},
        };
        for (const auto& row : rows) {
            std::map<std::string, std::string> values;
            const char* names[] = {"articol", "categorie", "um", "cod_bare", "grupa_articol"};
            for (int i = 0; i < 5; ++i)
                values[names[i]] =
                    row[i] ? sqlLiteral(QString::fromUtf8(row[i])).toStdString() : "NULL";
            execAsRole(database, insertRowSql(articolTable(), values));
        }
        pointAtTestDatabase(conTez, database);
        conTez.setSslMode(SslMode::Prefer);
        conTez.setDisconnectedMode(true);
        window = std::make_unique<TfrmEticheteArticole>(conTez, styles);
        platform::setErrorReporter([this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        });
        showWindow();
    }

    // Shown and active, as after a click on it: the offscreen platform
    // activates no window of its own accord (after a closed message box,
    // say).
    void showWindow() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        window.reset();
        platform::setErrorReporter(nullptr);
    }

    std::string inDatabase(const std::string& sql) {
        PgConnPtr connection =
            pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
        PGresult* result = PQexec(connection.get(), sql.c_str());
        std::string text = PQntuples(result) == 1 ? PQgetvalue(result, 0, 0) : "<no row>";
        PQclear(result);
        return text;
    }

    // The articol column of the rows the grid shows, group rows as
    // "[text]".
    std::vector<std::string> shown() {
        std::vector<std::string> rows;
        GridTreeView* view = window->gridArticoleView;
        for (QModelIndex index = view->model()->index(0, 0); index.isValid();
             index = view->indexBelow(index)) {
            if (window->model().groupAt(index) >= 0)
                rows.push_back("[" + index.data().toString().toStdString() + "]");
            else
                rows.push_back(index.siblingAtColumn(Articol).data().toString().toStdString());
        }
        return rows;
    }

    QModelIndex cellOf(const char* articol, int column) {
        GridTreeView* view = window->gridArticoleView;
        for (QModelIndex index = view->model()->index(0, 0); index.isValid();
             index = view->indexBelow(index))
            if (index.siblingAtColumn(Articol).data().toString() == QString::fromUtf8(articol))
                return index.siblingAtColumn(column);
        return {};
    }

    // Cauta, and the rows as they all arrived.
    void clickCauta() {
        QTest::mouseClick(window->ButtonCauta, Qt::LeftButton);
        waitForLoad();
    }
    void waitForLoad() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->model().isLoading(); }, 30000));
    }

    QString info() { return window->gridArticoleNavigator->infoText(); }

    void press(RecordNavigator::Button button) {
        window->gridArticoleNavigator->button(button)->click();
    }

    // Types into a cell's editor, which stays open.
    QLineEdit* typeInCellEditor(const QModelIndex& cell, const QString& text) {
        GridTreeView* view = window->gridArticoleView;
        view->setCurrentIndex(cell);
        // Editors closed before are gone, so that the one found is this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->edit(cell);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        if (!editor) {
            ADD_FAILURE() << "no cell editor";
            return nullptr;
        }
        EXPECT_EQ(QApplication::focusWidget(), editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }

    // A click into a cell, as the mouse gives it.
    void clickCell(const QModelIndex& cell) {
        GridTreeView* view = window->gridArticoleView;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(cell).center());
    }

    // Typing on the rows: the current cell's editor opens with the first
    // key and takes the rest; Enter leaves it.
    void typeIntoCurrentCell(const QString& text) {
        QTest::keyClicks(window->gridArticoleView, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // Types into a cell's editor and leaves it with Enter.
    void typeInCell(const QModelIndex& cell, const QString& text) {
        if (QLineEdit* editor = typeInCellEditor(cell, text))
            QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    std::string database;
    Connection conTez{QStringLiteral("conTez")};
    // The grid's looks as the program gives them.
    GridStyleSheet styles = articleGridStyleSheet();
    std::unique_ptr<TfrmEticheteArticole> window;
    std::vector<std::string> errors;
};

using Rows = std::vector<std::string>;

} // namespace wtarvel::test
