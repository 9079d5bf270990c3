// The article list and its item model against the throwaway test server:
// Cauta, editing through the current row, and the model's structure checked
// by Qt's model tester through every kind of change.
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/TableDefinitions.h"
#include "grid/RomanianText.h"
#include "labels/ArticleItemModel.h"
#include "labels/ArticleList.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/LoadGate.h"
#include "tests/support/PgQuery.h"
#include "tests/support/StoppedServerProcess.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

enum Column { Articol, Categorie, Um, CodBare, GrupaArticol };

class ArticleListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        database = testDatabaseName("wt_labels");
        pgRecreateDatabase(database);
        execAsRole(database, companyArticolTableSql().toStdString());
        addArticle("Bere blonda", "Bere\nblonda", "buc", "5940000000017", "Bauturi");
        addArticle("apa plata", "Apa", "l", "", "Bauturi");
        addArticle("Ăvădanie", NULL, "kg", "", "Bacanie");
        addArticle("Faina", "Faina alba", "kg", "5940000000031", "Bacanie");
        addArticle("Sare", "Sare iodata", "kg", "", "");
        addArticle("Scos din uz", "x", "buc", "", "Bacanie", "true");
        pointAtTestDatabase(conTez, database);
        conTez.setSslMode(SslMode::Prefer);
        conTez.setDisconnectedMode(true);
    }

    // Empty texts stand for NULL.
    void addArticle(const char* articol, const char* categorie, const char* um, const char* codBare,
                    const char* grupa, const char* discontinued = "false") {
        const auto literal = [](const char* text) {
            return text && *text ? sqlLiteral(QString::fromUtf8(text)).toStdString()
                                 : std::string("NULL");
        };
        execAsRole(database, insertRowSql(articolTable(), {{"articol", literal(articol)},
                                                           {"categorie", literal(categorie)},
                                                           {"um", literal(um)},
                                                           {"cod_bare", literal(codBare)},
                                                           {"grupa_articol", literal(grupa)},
                                                           {"discontinued", discontinued}}));
    }

    std::string categorieInDatabase(const char* articol) {
        return columnInDatabase("categorie", articol);
    }
    std::string umInDatabase(const char* articol) { return columnInDatabase("um", articol); }
    std::string columnInDatabase(const std::string& column, const char* articol) {
        PgConnPtr connection =
            pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
        const char* values[] = {articol};
        const std::string sql =
            "select coalesce(" + column + ", '<null>') from articol where articol = $1";
        PGresult* result =
            PQexecParams(connection.get(), sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
        std::string text = PQntuples(result) == 1 ? PQgetvalue(result, 0, 0) : "<no row>";
        PQclear(result);
        return text;
    }

    // The articol of every visible row, group rows as "[text]".
    std::vector<std::string> shown() const { return shown(list); }
    static std::vector<std::string> shown(const ArticleList& list) {
        std::vector<std::string> rows;
        const GridViewEngine& view = list.view();
        for (int row = 0; row < view.rowCount(); ++row) {
            const GridViewEngine::Row r = view.row(row);
            if (r.isGroup())
                rows.push_back(
                    "[" +
                    view.groupText(r.group,
                                   list.columnName(view.grouping()[static_cast<std::size_t>(
                                       view.groups()[static_cast<std::size_t>(r.group)].level)]))
                        .toStdString() +
                    "]");
            else
                rows.push_back(
                    list.dsArticole().value(r.record, Articol).value_or("").toStdString());
        }
        return rows;
    }

    // The current record's value; "<null>" for NULL.
    static std::string currentValue(const ArticleList& list, Column column) {
        const std::optional<QString> value = list.dsArticole().value(*list.currentRecord(), column);
        return value ? value->toStdString() : "<null>";
    }

    int rowOf(const char* articol) const { return rowOf(list, articol); }
    static int rowOf(const ArticleList& list, const char* articol) {
        const std::vector<std::string> rows = shown(list);
        const auto found = std::find(rows.begin(), rows.end(), articol);
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    }

    std::string database;
    Connection conTez{QStringLiteral("conTez")};
    ArticleList list{conTez};
};

using Rows = std::vector<std::string>;

} // namespace

TEST_F(ArticleListTest, CautaOpensThenRefreshesKeepingTheViewAndTheCurrentArticle) {
    EXPECT_EQ(list.view().rowCount(), 0);
    EXPECT_EQ(list.view().positionText(), u"0 of 0");
    // Only the long text has the memo editor.
    for (int column = 0; column < list.columnCount(); ++column)
        EXPECT_EQ(list.editorKind(column), column == Categorie ? ArticleList::EditorKind::Memo
                                                               : ArticleList::EditorKind::Mask)
            << column;
    list.cauta();
    // The server's order (the test cluster's collation is C); discontinued
    // rows are not listed.
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(list.view().positionText(), u"1 of 5");

    list.setFilter(Um, QStringLiteral("KG"));
    list.setSortKeys({{Articol, true}});
    list.setCurrentRow(rowOf("Faina"));
    addArticle("Fasole", "Fasole", "kg", "", "Bacanie");
    list.cauta();
    EXPECT_EQ(shown(), (Rows{"Sare", "Fasole", "Faina", "Ăvădanie"}));
    EXPECT_EQ(list.view().filter(Um), u"KG");
    EXPECT_EQ(list.view().currentRow(), rowOf("Faina"));
    EXPECT_EQ(list.view().positionText(), u"3 of 4");
}

TEST_F(ArticleListTest, PendingChangesArePostedByMovingOnAndByCauta) {
    list.cauta();
    list.setCurrentRow(rowOf("Faina"));
    list.setValue(Categorie, QStringLiteral("Faina alba\n000"));
    EXPECT_EQ(categorieInDatabase("Faina"), "Faina alba");
    list.setCurrentRow(rowOf("Sare"));
    EXPECT_EQ(categorieInDatabase("Faina"), "Faina alba\n000");

    list.setValue(Categorie, QStringLiteral("Sare grunjoasa"));
    list.cauta();
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare grunjoasa");
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(list.view().currentRow(), rowOf("Sare"));

    // A post that fails keeps the row current, in edit mode, with its text.
    list.setValue(Um, QStringLiteral("bucati"));
    EXPECT_EQ(dataErrorOf([&] { list.setCurrentRow(0); }),
              "ERROR:  value too long for type character varying(5)");
    EXPECT_EQ(list.view().currentRow(), rowOf("Sare"));
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(list.dsArticole().value(*list.currentRecord(), Um), u"bucati");
}

TEST_F(ArticleListTest, InsertWithoutArticolStopsCauta) {
    // Without a default for discontinued an inserted article would be NULL
    // there, and never listed again.
    execAsRole(database, "ALTER TABLE articol ALTER discontinued DROP DEFAULT;");
    list.cauta();
    list.setCurrentRow(rowOf("Sare"));
    list.insert();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "", "Sare", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(list.view().currentRow(), 2);
    list.setValue(Um, QStringLiteral("buc"));
    addArticle("Zahar", "Zahar", "kg", "", "Bacanie");
    EXPECT_EQ(dataErrorOf([&] { list.cauta(); }), "Field 'articol' must have a value");
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "", "Sare", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Insert);

    list.setValue(Articol, QStringLiteral("Orez"));
    list.cauta();
    EXPECT_EQ(rowOf("Orez"), 2);
    EXPECT_EQ(rowOf("Zahar"), 4);
    EXPECT_EQ(list.view().currentRow(), rowOf("Orez"));
}

// Two operators on the same articles, each with a connection of their own:
// neither overwrites nor deletes what the other changed after it was shown,
// while changes to different columns both stay.
TEST_F(ArticleListTest, OperatorsNeverOverwriteEachOther) {
    Connection theirConTez(QStringLiteral("conTez"));
    pointAtTestDatabase(theirConTez, database);
    theirConTez.setDisconnectedMode(true);
    ArticleList theirs(theirConTez);
    const std::string changed =
        "Articolul a fost modificat de alt utilizator. Apasati \"Cauta\" pentru valorile actuale.";
    struct Case {
        const char* what;
        std::optional<std::pair<Column, const char*>> their; // nullopt: they delete "Sare"
        std::optional<std::pair<Column, const char*>> mine;  // nullopt: I delete it
        std::string message;                                 // empty: written
        std::string stored; // categorie and um of "Sare" afterwards, "<no row>" when gone
    } cases[] = {
        {"the same column", std::pair{Categorie, "Sare de mare"},
         std::pair{Categorie, "Sare grunjoasa"}, changed, "Sare de mare|kg"},
        {"another column", std::pair{Um, "g"}, std::pair{Categorie, "Sare fina"}, "",
         "Sare fina|g"},
        {"a delete after a change", std::pair{Um, "t"}, std::nullopt, changed, "Sare fina|t"},
        {"a change after a delete", std::nullopt, std::pair{Categorie, "Sare"},
         "Update failed. Found 0 records", "<no row>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (ArticleList* each : {&list, &theirs}) {
            each->cauta();
            each->setCurrentRow(rowOf(*each, "Sare"));
        }
        if (c.their) {
            theirs.setValue(c.their->first, QString::fromUtf8(c.their->second));
            theirs.post();
        } else {
            theirs.deleteCurrent();
        }
        const auto write = [&] {
            if (c.mine) {
                list.setValue(c.mine->first, QString::fromUtf8(c.mine->second));
                list.post();
            } else {
                list.deleteCurrent();
            }
        };
        if (c.message.empty()) {
            write();
        } else {
            EXPECT_EQ(dataErrorOf(write), c.message);
            // Still shown as typed, in edit mode, until cancelled.
            ASSERT_TRUE(list.currentRecord().has_value());
            EXPECT_EQ(list.view().currentRow(), rowOf("Sare"));
            if (c.mine) {
                EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
                EXPECT_EQ(currentValue(list, c.mine->first), c.mine->second);
            }
            // Cancel, then Cauta shows what the table holds now.
            list.cancel();
            list.cauta();
            if (c.their) {
                list.setCurrentRow(rowOf("Sare"));
                EXPECT_EQ(currentValue(list, c.their->first), c.their->second);
            } else {
                EXPECT_EQ(rowOf("Sare"), -1);
            }
        }
        const std::string stored = categorieInDatabase("Sare");
        EXPECT_EQ(stored == "<no row>" ? stored : stored + "|" + umInDatabase("Sare"), c.stored);
    }
}

// Another connection keeps the articles locked: Cauta, a post and a delete
// each give up after the connection's lock time-out with the message, keep
// the list as it was, and work once the lock is gone.
TEST_F(ArticleListTest, ArticlesLockedByAnotherConnection) {
    conTez.setLockTimeoutSeconds(1);
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    const auto lockedFailure = [&](const char* lock, const std::function<void()>& action) {
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + lock).c_str()));
        const auto start = std::chrono::steady_clock::now();
        try {
            action();
            ADD_FAILURE() << lock << ": no error";
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "Articolele sunt blocate de alt utilizator. Incercati din nou.");
            EXPECT_EQ(e.sqlState(), u"55P03");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << lock;
        PQclear(PQexec(other.get(), "ROLLBACK"));
    };
    const char* const table = "LOCK TABLE articol";
    const char* const sare = "SELECT 1 FROM articol WHERE articol = 'Sare' FOR UPDATE";

    lockedFailure(table, [&] { list.cauta(); });
    EXPECT_FALSE(list.dsArticole().isOpen());
    list.cauta();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"}));

    list.setCurrentRow(rowOf("Sare"));
    list.setValue(Categorie, QStringLiteral("Sare grunjoasa"));
    lockedFailure(sare, [&] { list.post(); });
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare iodata");
    list.post();
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare grunjoasa");

    lockedFailure(sare, [&] { list.deleteCurrent(); });
    EXPECT_EQ(rowOf("Sare"), 2);
    addArticle("Zahar", "Zahar", "kg", "", "Bacanie");
    lockedFailure(table, [&] { list.cauta(); });
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"}));
    list.deleteCurrent();
    list.cauta();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Zahar", "apa plata", "Ăvădanie"}));
}

// The company's server process stops while Cauta or a post waits for it:
// each gives up after the statement time-out and the grace with the
// message, keeps the list as it was and the change pending, and works again
// once the server does.
TEST_F(ArticleListTest, AStoppedServerIsGivenUp) {
    WTARVEL_REQUIRE_SERVER_SIGNALS();
    conTez.setStatementTimeoutSeconds(1);
    const std::string given = "The database server " + pgTestServer()->host + ":" +
                              pgTestServer()->port +
                              " did not answer within 4 seconds; the connection to it was closed";
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    // Runs an action that waits for a lock, whose holder lets it go once the
    // waiting server process is stopped, and returns its error; the process
    // is continued afterwards.
    const auto stalledError = [&](const char* lock, const std::function<void()>& action) {
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + lock).c_str()));
        LockWaiterStopper stopper(database, other.get());
        const auto start = std::chrono::steady_clock::now();
        const std::string error = dataErrorOf(action);
        EXPECT_TRUE(stopper.stopped()) << lock;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << lock;
        return error;
    };
    list.cauta();
    const Rows before{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"};
    addArticle("Zahar", "Zahar", "kg", "", "Bacanie");

    EXPECT_EQ(stalledError("LOCK TABLE articol", [&] { list.cauta(); }), given);
    EXPECT_EQ(shown(), before);

    list.setCurrentRow(rowOf("Sare"));
    list.setValue(Categorie, QStringLiteral("Sare grunjoasa"));
    EXPECT_EQ(stalledError("SELECT 1 FROM articol WHERE articol = 'Sare' FOR UPDATE",
                           [&] { list.post(); }),
              given);
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(currentValue(list, Categorie), "Sare grunjoasa");
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare iodata");
    // Posted again by the operator, once the server answers.
    list.post();
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare grunjoasa");
    list.cauta();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "Zahar", "apa plata", "Ăvădanie"}));
}

// A change that cannot be written, however it was posted, is known as
// refused with the reason until it is written or dropped.
TEST_F(ArticleListTest, ARefusedChangeIsKnownWithItsReasonUntilWrittenOrDropped) {
    list.cauta();
    list.setCurrentRow(rowOf("Sare"));
    EXPECT_EQ(list.refusal(), std::nullopt);
    list.setValue(Um, QStringLiteral("bucati"));
    EXPECT_EQ(list.refusal(), std::nullopt);
    const QString tooLong = QStringLiteral("ERROR:  value too long for type character varying(5)");
    EXPECT_FALSE(list.tryPost());
    EXPECT_EQ(list.refusal(), tooLong);
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    list.setValue(Um, QStringLiteral("buc"));
    EXPECT_EQ(list.refusal(), tooLong); // until it is posted again
    EXPECT_TRUE(list.tryPost());
    EXPECT_EQ(list.refusal(), std::nullopt);
    EXPECT_EQ(umInDatabase("Sare"), "buc");

    list.insert();
    EXPECT_EQ(dataErrorOf([&] { list.setCurrentRow(rowOf("Faina")); }),
              "Field 'articol' must have a value");
    EXPECT_EQ(list.refusal(), u"Field 'articol' must have a value");
    list.cancel();
    EXPECT_EQ(list.refusal(), std::nullopt);
    list.setValue(Um, QStringLiteral("bucati"));
    EXPECT_EQ(list.refusal(), std::nullopt); // a change of its own
}

TEST_F(ArticleListTest, CancelAndDelete) {
    list.cauta();
    list.setCurrentRow(rowOf("Faina"));
    list.insert();
    list.cancel();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"}));

    list.setCurrentRow(rowOf("Sare"));
    list.setValue(Categorie, QStringLiteral("changed"));
    list.cancel();
    EXPECT_EQ(list.dsArticole().value(*list.currentRecord(), Categorie), u"Sare iodata");

    list.deleteCurrent();
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(categorieInDatabase("Sare"), "<no row>");
}

TEST_F(ArticleListTest, WritesGoThroughTheSenderWhichMayRunThemOnAnotherThread) {
    int sent = 0;
    list.setWriteSender([&](const std::function<void()>& send) {
        ++sent;
        // Nothing changes the list while its write is on its way.
        EXPECT_THROW(list.setCurrentRow(0), std::logic_error);
        EXPECT_THROW(list.cancel(), std::logic_error);
        std::exception_ptr error;
        std::thread([&] {
            try {
                send();
            } catch (...) {
                error = std::current_exception();
            }
        }).join();
        if (error)
            std::rethrow_exception(error);
    });
    list.cauta();
    list.setCurrentRow(rowOf("Faina"));
    list.setValue(Categorie, QStringLiteral("Faina neagra"));
    list.setCurrentRow(rowOf("Sare"));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(categorieInDatabase("Faina"), "Faina neagra");
    EXPECT_EQ(list.view().currentRow(), rowOf("Sare"));

    // Refused on the other thread: as when sent on this one.
    list.setValue(Um, QStringLiteral("bucati"));
    EXPECT_EQ(dataErrorOf([&] { list.setCurrentRow(0); }),
              "ERROR:  value too long for type character varying(5)");
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(list.view().currentRow(), rowOf("Sare"));
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(list.refusal(),
              QStringLiteral("ERROR:  value too long for type character varying(5)"));

    list.cancel();
    list.deleteCurrent();
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(categorieInDatabase("Sare"), "<no row>");
}

namespace {

// The list's item model, in an application of its own.
class ArticleModelTest : public ArticleListTest {
  protected:
    static inline int argc = 1;
    static inline char name[] = "labels_test";
    static inline char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    ArticleItemModel model{list};

    // How the model's loads ended: how many, the failures' messages, and
    // whether the last failure lost its connection.
    struct LoadEnds {
        int count = 0;
        std::vector<std::string> failures;
        bool connectionLost = false;
    };
    void listen(LoadEnds& ends) {
        QObject::connect(&model, &ArticleItemModel::loadEnded, [&ends](std::exception_ptr failure) {
            ++ends.count;
            try {
                if (failure)
                    std::rethrow_exception(failure);
            } catch (const DatabaseError& e) {
                ends.failures.push_back(e.what());
                ends.connectionLost = e.connectionLost();
            }
        });
    }
};

} // namespace

TEST_F(ArticleModelTest, ItemModelKeepsItsStructureThroughEveryChange) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model.rowCount(), 0);
    list.cauta();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(GrupaArticol, Qt::Horizontal).toString(), u"grupa_articol");
    EXPECT_EQ(model.index(0, Categorie).data().toString(), u"Bere\nblonda");
    // NULL shows as empty text and edits as no value.
    const QModelIndex nullCell = model.index(4, Categorie);
    EXPECT_EQ(nullCell.data().toString(), u"");
    EXPECT_FALSE(nullCell.data(Qt::EditRole).isValid());

    // An "a" followed by something: every article but "Bere blonda".
    list.setFilter(Articol, QStringLiteral("%a_%"));
    EXPECT_EQ(model.rowCount(), 4);
    list.setSortKeys({{Categorie, false}});
    list.setGrouping({GrupaArticol, Um});
    // Groups: NULL first, then Bacanie and Bauturi; each with its units.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), u"grupa_articol : ");
    const QModelIndex bacanie = model.index(1, 0);
    const QModelIndex bauturi = model.index(2, 0);
    EXPECT_EQ(bauturi.data().toString(), u"grupa_articol : Bauturi");
    ASSERT_EQ(model.rowCount(bauturi), 1);
    const QModelIndex litri = model.index(0, 0, bauturi);
    EXPECT_EQ(litri.data().toString(), u"um : l");
    ASSERT_EQ(model.rowCount(litri), 1);
    const QModelIndex apa = model.index(0, Articol, litri);
    EXPECT_EQ(apa.data().toString(), u"apa plata");
    EXPECT_EQ(model.parent(apa), litri);
    EXPECT_EQ(model.indexOfRecord(*model.recordAt(apa)), apa.siblingAtColumn(0));
    EXPECT_FALSE(model.flags(litri).testFlag(Qt::ItemIsEditable));
    // Sorted by categorie inside the group, NULL first.
    const QModelIndex kilograme = model.index(0, 0, bacanie);
    ASSERT_EQ(model.rowCount(kilograme), 2);
    EXPECT_EQ(model.index(0, Articol, kilograme).data().toString(), u"Ăvădanie");
    const QModelIndex faina = model.index(1, Categorie, kilograme);

    // An edit through the model is posted when another record is edited.
    ASSERT_TRUE(model.setData(apa.siblingAtColumn(Categorie), QStringLiteral("Apa plata 2 l")));
    EXPECT_EQ(apa.siblingAtColumn(Categorie).data().toString(), u"Apa plata 2 l");
    EXPECT_EQ(categorieInDatabase("apa plata"), "Apa");
    ASSERT_TRUE(model.setData(faina, QString()));
    EXPECT_EQ(categorieInDatabase("apa plata"), "Apa plata 2 l");
    list.post();
    EXPECT_EQ(categorieInDatabase("Faina"), "<null>");

    list.insert();
    list.cancel();
    list.setGrouping({});
    list.setFilter(Articol, QString());
    EXPECT_EQ(model.rowCount(), 5);
    list.setCurrentRow(0);
    list.deleteCurrent();
    EXPECT_EQ(model.rowCount(), 4);
    list.cauta();
    EXPECT_EQ(model.rowCount(), 4);
}

// Cauta in the background: the rows come in batches, each announced as
// inserted rows; a sorted view is arranged once they are all in; a load that
// is cancelled, that fails or whose server session ends leaves the list as it
// was. Qt's model tester checks every announcement.
TEST_F(ArticleModelTest, ItemModelThroughBackgroundLoads) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLoadBatchRows(2);

    std::vector<std::pair<int, int>> inserted;
    int resets = 0;
    LoadEnds ends;
    listen(ends);
    std::vector<std::string>& failures = ends.failures;
    bool& connectionLost = ends.connectionLost;
    int& ended = ends.count;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    const auto load = [&] {
        inserted.clear();
        resets = 0;
        failures.clear();
        const int before = ended;
        model.startLoad();
        EXPECT_TRUE(model.isLoading());
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended > before; }, 30000));
        EXPECT_FALSE(model.isLoading());
    };

    // The first load: the rows in the query's order, inserted as they come
    // (batches that arrive close together in one insert).
    load();
    ASSERT_FALSE(inserted.empty());
    EXPECT_EQ(inserted.front().first, 0);
    EXPECT_EQ(inserted.back().second, 4);
    for (std::size_t i = 1; i < inserted.size(); ++i)
        EXPECT_EQ(inserted[i].first, inserted[i - 1].second + 1);
    EXPECT_EQ(resets, 1); // emptied when it began
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(list.view().positionText(), u"1 of 5");

    // Again with a pending change: posted first, and the current article is
    // found again.
    list.setCurrentRow(rowOf("Sare"));
    list.setValue(Categorie, QStringLiteral("Sare grunjoasa"));
    addArticle("Zahar", "Zahar", "kg", "", "Bacanie");
    load();
    EXPECT_EQ(categorieInDatabase("Sare"), "Sare grunjoasa");
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "Zahar", "apa plata", "Ăvădanie"}));
    EXPECT_EQ(currentValue(list, Articol), "Sare");

    // Sorted: the rows are made anew as they arrive, arranged among
    // themselves, never inserted, and once more at the end.
    list.setSortKeys({{Articol, true}});
    load();
    EXPECT_TRUE(inserted.empty());
    EXPECT_GE(resets, 2);
    EXPECT_EQ(shown(), (Rows{"Zahar", "Sare", "Faina", "Bere blonda", "Ăvădanie", "apa plata"}));
    EXPECT_EQ(currentValue(list, Articol), "Sare");
    list.setSortKeys({});

    // While another connection keeps the articles locked the load waits.
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    const auto lockArticles = [&] { PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol")); };
    const auto unlockArticles = [&] { PQclear(PQexec(other.get(), "ROLLBACK")); };
    const auto loaderWaits = [&] {
        return QTest::qWaitFor(
            [&] {
                return pgAdminQuery(database, "SELECT count(*) FROM pg_stat_activity WHERE "
                                              "datname = current_database() AND "
                                              "wait_event_type = 'Lock'") == PgRows{{"1"}};
            },
            30000);
    };
    const Rows before = shown();

    // Cancelled: the list returns as it was, the load ends at once without a
    // failure, and nothing arrives later.
    lockArticles();
    const int endedBefore = ended;
    failures.clear();
    model.startLoad();
    ASSERT_TRUE(loaderWaits());
    const auto start = std::chrono::steady_clock::now();
    model.cancelLoad();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(ended, endedBefore + 1);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(currentValue(list, Articol), "Sare");
    QTest::qWait(100);
    EXPECT_EQ(ended, endedBefore + 1);
    EXPECT_TRUE(failures.empty());
    // So does a model that goes while it loads.
    {
        ArticleItemModel going(list);
        going.startLoad();
        ASSERT_TRUE(loaderWaits());
    }
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(shown(), before);
    unlockArticles();

    // Failed: the lock time-out, then the session ended by the server.
    conTez.setLockTimeoutSeconds(1);
    lockArticles();
    load();
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "Articolele sunt blocate de alt utilizator. Incercati din nou."}));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(currentValue(list, Articol), "Sare");
    unlockArticles();

    conTez.setLockTimeoutSeconds(60);
    lockArticles();
    failures.clear();
    model.startLoad();
    ASSERT_TRUE(loaderWaits());
    pgAdminQuery(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "datname = current_database() AND wait_event_type = 'Lock'");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 30000));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(connectionLost);
    EXPECT_EQ(shown(), before);
    unlockArticles();
}

// Past the rows the model shows by itself, a load's arrivals wait until a
// view asks for them (as it scrolls to its end) or the load ends: each insert
// makes a view lay out all its rows again.
TEST_F(ArticleModelTest, ALoadShowsArrivalsUpToItsLimitThenWhenAskedAndAtTheEnd) {
    // The rows stop coming at Z40000, so that the view asks for more while
    // the rest is still to come.
    execAsRole(database, "INSERT INTO articol (articol, um, discontinued) "
                         "SELECT 'Z' || lpad(g::text, 5, '0'), 'buc', false "
                         "FROM generate_series(1, 65536) g;");
    LoadGate gate(database, {QStringLiteral("Z40000")});
    model.setLoadBatchRows(2);
    model.setArrivalsShownUpTo(2);
    std::vector<std::pair<int, int>> inserted;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    int askedAt = 0; // the rows arrived when more were asked for
    QObject::connect(&model, &ArticleItemModel::loadProgress, [&](int records) {
        if (askedAt > 0 || model.rowCount() == 0 || !model.canFetchMore({}))
            return;
        askedAt = records;
        model.fetchMore({});
    });
    bool ended = false;
    QObject::connect(&model, &ArticleItemModel::loadEnded, [&] { ended = true; });

    model.startLoad();
    // The first rows as they came, then those asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inserted.size() == 2; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(inserted.size(), 2u);
    EXPECT_FALSE(ended);
    gate.open();
    // The rest at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    ASSERT_GT(askedAt, 0);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_GE(inserted[1].second + 1, askedAt);
    EXPECT_EQ(inserted.front().first, 0);
    for (std::size_t i = 1; i < inserted.size(); ++i)
        EXPECT_EQ(inserted[i].first, inserted[i - 1].second + 1);
    EXPECT_EQ(inserted.back().second, 5 + 65536 - 1);
    EXPECT_FALSE(model.canFetchMore({}));
}

// A sorted list arranges the rows that have arrived among themselves, made
// anew each time, until it holds as many records as the model shows by
// itself; the rest join at the end. A view that asks for more meanwhile gets
// nothing: the arrivals would go anywhere among its rows.
TEST_F(ArticleModelTest, ASortedLoadArrangesItsArrivalsUpToItsLimitThenAtTheEnd) {
    execAsRole(database, "INSERT INTO articol (articol, um, discontinued) "
                         "SELECT 'Z' || lpad(g::text, 4, '0'), 'buc', false "
                         "FROM generate_series(1, 4000) g;");
    LoadGate gate(database, {QStringLiteral("Z1000"), QStringLiteral("Z3000")});
    list.setSortKeys({{Articol, true}});
    model.setLoadBatchRows(2);
    model.setArrivalsShownUpTo(500);
    int inserted = 0;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    bool ended = false;
    QObject::connect(&model, &ArticleItemModel::loadEnded, [&] { ended = true; });
    const auto sortedAmongThemselves = [&] {
        Rows rows = shown();
        std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return RomanianText::compare(a, b) > 0;
        });
        return rows == shown();
    };
    const GridViewEngine& view = list.view();

    model.startLoad();
    // Up to Z1000, but for what the server buffers: arranged as they come,
    // the first 500.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.totalRecordCount() == 500; }, 30000));
    EXPECT_GE(resets, 2); // emptied, then the first arrivals, maybe more
    EXPECT_FALSE(shown().empty());
    EXPECT_TRUE(sortedAmongThemselves());
    EXPECT_EQ(view.positionText(),
              QStringLiteral("1 of ") + QString::number(view.totalRecordCount()));
    // Up to Z3000: they arrive, and wait.
    const int resetsBefore = resets;
    gate.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.dsArticole().recordCount() > 2500; }, 30000));
    model.fetchMore({});
    QTest::qWait(400);
    EXPECT_FALSE(ended);
    EXPECT_EQ(view.totalRecordCount(), 500);
    EXPECT_EQ(resets, resetsBefore);
    EXPECT_FALSE(model.canFetchMore({}));
    // The rest at the end, in one arrangement.
    gate.open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_EQ(resets, resetsBefore + 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(shown().size(), 5u + 4000u);
    EXPECT_TRUE(sortedAmongThemselves());
    EXPECT_EQ(shown().front(), "Z4000");
    EXPECT_EQ(view.positionText(), u"1 of 4005");
}

// Starting a load again while it runs drops the rows that arrived and runs
// the select anew: it shows what the server holds now, each article once,
// and the load is told of as one.
TEST_F(ArticleModelTest, ALoadStartedAgainRunsTheSelectAnew) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    execAsRole(database, "INSERT INTO articol (articol, um, discontinued) "
                         "SELECT 'Y' || lpad(g::text, 4, '0'), 'buc', false "
                         "FROM generate_series(1, 1000) g;");
    LoadGate gate(database, {QStringLiteral("Y1000")});
    gate.open();
    list.cauta();
    list.setCurrentRow(rowOf("Sare"));
    gate.close();
    model.setLoadBatchRows(2);
    LoadEnds ends;
    listen(ends);
    int started = 0;
    QObject::connect(&model, &ArticleItemModel::loadStarted, [&] { ++started; });

    model.startLoad();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.dsArticole().recordCount() > 500; }, 30000));
    addArticle("Zahar", "Zahar", "kg", "", "Bacanie");
    model.startLoad();
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(list.dsArticole().recordCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.dsArticole().recordCount() > 500; }, 30000));
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends.count > 0; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(ends.failures.empty());
    EXPECT_EQ(model.rowCount(), 5 + 1000 + 1);
    EXPECT_NE(rowOf("Zahar"), -1);
    EXPECT_EQ(currentValue(list, Articol), "Sare");
}

// What the list tells of each operation, in order, as the model passes it on
// to its views: Qt's model signals as the rows change, then whether the
// current row or the edit state changed.
TEST_F(ArticleModelTest, ListAnnouncesEachChangeInOrder) {
    std::vector<std::string> heard;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { heard.push_back("reset"); });
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex&) {
                         heard.push_back("changed " + std::to_string(first.row()));
                     });
    QObject::connect(&model, &ArticleItemModel::currentRowChanged,
                     [&] { heard.push_back("current"); });
    QObject::connect(&model, &ArticleItemModel::editStateChanged, [&] { heard.push_back("edit"); });
    QObject::connect(&model, &ArticleItemModel::groupsExpansionChanged,
                     [&] { heard.push_back("expansion"); });
    using Heard = std::vector<std::string>;
    const auto sare = [&] { return model.index(rowOf("Sare"), Categorie); };
    const struct {
        const char* what;
        std::function<void()> operation;
        Heard heard;
    } cases[] = {
        {"Cauta", [&] { list.cauta(); }, {"reset", "current"}},
        {"moving", [&] { list.setCurrentRow(2); }, {"current"}},
        {"moving to where it is", [&] { list.setCurrentRow(2); }, {}},
        {"an edit of the current row",
         [&] { model.setData(sare(), QStringLiteral("Sare fina")); },
         {"changed 2", "edit"}},
        {"post", [&] { list.post(); }, {"changed 2", "edit"}},
        {"post with nothing pending", [&] { list.post(); }, {}},
        {"an edit of another row",
         [&] { model.setData(model.index(0, Um), QStringLiteral("l")); },
         {"current", "changed 0", "edit"}},
        {"cancel", [&] { list.cancel(); }, {"changed 0", "edit"}},
        {"insert", [&] { list.insert(); }, {"reset", "current", "edit"}},
        {"cancelling the insert", [&] { list.cancel(); }, {"reset", "current", "edit"}},
        {"filter", [&] { list.setFilter(Um, QStringLiteral("kg")); }, {"reset", "current"}},
        {"sort",
         [&] {
             list.setSortKeys({{Articol, true}});
         },
         {"reset", "current"}},
        {"group", [&] { list.setGrouping({Um}); }, {"reset", "current"}},
        {"expand all", [&] { list.expandAll(); }, {"expansion"}},
        {"ungroup", [&] { list.setGrouping({}); }, {"reset", "current"}},
        {"delete", [&] { list.deleteCurrent(); }, {"reset", "current"}},
    };
    for (const auto& c : cases) {
        heard.clear();
        c.operation();
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

// The barcodes' faults as the grid shows them, through every change of a
// code: a record whose fault comes or goes with another's change is told
// of as changed, and the problems filter keeps the rows at fault.
TEST_F(ArticleModelTest, BarcodeProblemsFollowEveryChange) {
    std::vector<int> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                         EXPECT_TRUE(roles.contains(Qt::ToolTipRole));
                         changed.push_back(first.row());
                     });
    const auto recordOf = [&](const char* articol) {
        return list.view().row(rowOf(articol)).record;
    };
    const auto problems = [&](const char* articol) {
        return list.barcodeProblemTexts(recordOf(articol)).join(u" | ").toStdString();
    };
    const auto tip = [&](const char* articol) {
        return model.index(rowOf(articol), CodBare).data(Qt::ToolTipRole).toString().toStdString();
    };
    const auto setCode = [&](const char* articol, const char* code) {
        changed.clear();
        ASSERT_TRUE(model.setData(model.index(rowOf(articol), CodBare), QString::fromUtf8(code)));
    };

    list.cauta();
    EXPECT_EQ(problems("Bere blonda"), "Cifra de control gresita: ar trebui sa fie 1");
    EXPECT_EQ(tip("Bere blonda"), "Cifra de control gresita: ar trebui sa fie 1");
    EXPECT_EQ(problems("Faina"), "Cifra de control gresita: ar trebui sa fie 5");
    EXPECT_EQ(problems("Sare"), "");
    EXPECT_EQ(tip("Sare"), "");
    EXPECT_EQ(model.index(rowOf("Sare"), Articol).data(Qt::ToolTipRole), QVariant());

    // A second article with Bere's code: both are told of.
    setCode("Sare", "5940000000017");
    EXPECT_EQ(changed, (std::vector<int>{rowOf("Bere blonda"), rowOf("Sare")}));
    EXPECT_EQ(problems("Sare"), "Cifra de control gresita: ar trebui sa fie 1 | "
                                "Acelasi cod de bare ca \"Bere blonda\"");
    EXPECT_EQ(tip("Bere blonda"), "Cifra de control gresita: ar trebui sa fie 1\n"
                                  "Acelasi cod de bare ca \"Sare\"");
    list.post();
    EXPECT_EQ(problems("Bere blonda"),
              "Cifra de control gresita: ar trebui sa fie 1 | Acelasi cod de bare ca \"Sare\"");

    // Bere corrected: no longer shared, so Sare loses its mark too.
    setCode("Bere blonda", "5940000000011");
    EXPECT_EQ(changed, (std::vector<int>{rowOf("Sare"), rowOf("Bere blonda")}));
    list.post();
    EXPECT_EQ(problems("Bere blonda"), "");
    EXPECT_EQ(problems("Sare"), "Cifra de control gresita: ar trebui sa fie 1");
    EXPECT_EQ(columnInDatabase("cod_bare", "Bere blonda"), "5940000000011");

    // A change cancelled takes its fault back with it.
    setCode("Faina", "5940000000011");
    EXPECT_EQ(problems("Bere blonda"), "Acelasi cod de bare ca \"Faina\"");
    changed.clear();
    list.cancel();
    EXPECT_EQ(changed, (std::vector<int>{rowOf("Bere blonda"), rowOf("Faina")}));
    EXPECT_EQ(problems("Bere blonda"), "");

    // A new article with Bere's code, spaces around it; gone again.
    list.setCurrentRow(0);
    list.insert();
    list.setValue(Articol, QStringLiteral("Zmeura"));
    list.setValue(Um, QStringLiteral("kg"));
    list.setValue(CodBare, QStringLiteral(" 5940000000011 "));
    list.post();
    EXPECT_EQ(problems("Zmeura"),
              "Acelasi cod de bare ca \"Bere blonda\" | Spatii in jurul codului");
    EXPECT_EQ(problems("Bere blonda"), "Acelasi cod de bare ca \"Zmeura\"");

    // The problems filter: the rows at fault, whatever the others hold.
    list.setFilter(CodBare, QStringLiteral("(Coduri de bare cu probleme)"));
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Faina", "Sare", "Zmeura"}));
    EXPECT_EQ(list.view().positionText(), u"4 of 4");
    list.setFilter(Articol, QStringLiteral("%e%"));
    EXPECT_EQ(shown(), (Rows{"Bere blonda", "Sare", "Zmeura"}));
    list.setFilter(Articol, QString());
    list.setFilter(CodBare, QString());

    list.setCurrentRow(rowOf("Zmeura"));
    list.deleteCurrent();
    EXPECT_EQ(problems("Bere blonda"), "");

    // Refreshed from the server: the same faults, found anew.
    execAsRole(database, "UPDATE articol SET cod_bare = '5940000000031' WHERE articol = 'Sare'");
    list.cauta();
    EXPECT_EQ(problems("Sare"), "Cifra de control gresita: ar trebui sa fie 5 | "
                                "Acelasi cod de bare ca \"Faina\"");
    EXPECT_EQ(problems("Faina"), "Cifra de control gresita: ar trebui sa fie 5 | "
                                 "Acelasi cod de bare ca \"Sare\"");

    // Loaded in the background: the shared codes are known once every row
    // is in, and the rows shown are told of; a load cancelled leaves them.
    int ended = 0;
    QObject::connect(&model, &ArticleItemModel::loadEnded, [&] { ++ended; });
    execAsRole(database,
               "UPDATE articol SET cod_bare = '5940000000031' WHERE articol = 'apa plata'");
    changed.clear();
    model.startLoad();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 30000));
    EXPECT_EQ(problems("apa plata"), "Cifra de control gresita: ar trebui sa fie 5 | "
                                     "Acelasi cod de bare ca \"Faina\"");
    for (const char* articol : {"Faina", "Sare", "apa plata"})
        EXPECT_NE(std::find(changed.begin(), changed.end(), rowOf(articol)), changed.end())
            << articol;
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol"));
    model.startLoad();
    model.cancelLoad();
    PQclear(PQexec(other.get(), "ROLLBACK"));
    EXPECT_EQ(problems("apa plata"), "Cifra de control gresita: ar trebui sa fie 5 | "
                                     "Acelasi cod de bare ca \"Faina\"");
}

// The company's server process stops while a background load waits for it:
// the load fails after the statement time-out and the grace with the
// message; cancelled, or its model gone, it ends at once, long before that
// bound, while its thread still waits; and the process may end while a
// load's thread waits.
TEST_F(ArticleModelTest, AStoppedServerNeverKeepsTheModelWaiting) {
    WTARVEL_REQUIRE_SERVER_SIGNALS();
    LoadEnds ends;
    listen(ends);
    const std::vector<std::string>& failures = ends.failures;
    const int& ended = ends.count;
    list.cauta();
    const Rows before = shown();
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    const auto lockArticles = [&] { PQclear(PQexec(other.get(), "BEGIN; LOCK TABLE articol")); };

    conTez.setStatementTimeoutSeconds(1);
    {
        lockArticles();
        LockWaiterStopper stopper(database, other.get());
        model.startLoad();
        ASSERT_TRUE(stopper.stopped());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 30000));
        EXPECT_EQ(failures,
                  std::vector<std::string>{
                      "The database server " + pgTestServer()->host + ":" + pgTestServer()->port +
                      " did not answer within 4 seconds; the connection to it was "
                      "closed"});
        EXPECT_TRUE(ends.connectionLost);
        EXPECT_EQ(shown(), before);
    }

    // A bound far off: what ends at once never waited for it.
    conTez.setStatementTimeoutSeconds(600);
    for (const bool modelGoes : {false, true}) {
        SCOPED_TRACE(modelGoes ? "the model goes" : "cancelled");
        lockArticles();
        LockWaiterStopper stopper(database, other.get());
        std::optional<ArticleItemModel> going;
        ArticleItemModel& loading = modelGoes ? going.emplace(list) : model;
        loading.startLoad();
        ASSERT_TRUE(stopper.stopped());
        const auto start = std::chrono::steady_clock::now();
        if (modelGoes)
            going.reset();
        else
            loading.cancelLoad();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(list.isLoading());
        EXPECT_EQ(shown(), before);
    }
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(failures.size(), 1u);

    // The process ends while a load's thread connects or waits, and just
    // after a load was cancelled, its thread dropping its connection.
    lockArticles();
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "waiting");
        for (int i = 0; i < 10; ++i) {
            EXPECT_EXIT(
                {
                    model.startLoad();
                    if (cancelled) {
                        if (backendWaitingForLock(database) == 0)
                            std::exit(1);
                        model.cancelLoad();
                    }
                    std::exit(0);
                },
                ::testing::ExitedWithCode(0), "");
            // The server process of a thread that went with its process
            // waits on: it is not this test's.
            pgAdminQuery(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE datname = current_database() "
                                   "AND wait_event_type = 'Lock'");
        }
    }
    PQclear(PQexec(other.get(), "ROLLBACK"));
    model.startLoad();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, 30000));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(shown(), before);
}
