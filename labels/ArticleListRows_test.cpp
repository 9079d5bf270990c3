// The article list over rows made in the client, handed over as a load hands
// over the rows it reads: what the list does with its rows once they are
// there (the barcode check through loads and edits, finding the current
// article again, loads given up or started again) needs no server. The
// connection points at a closed loopback port, so a trip to a server would
// fail.
#include "data/ArticleColumns.h"
#include "data/Connection.h"
#include "data/TableDefinitions.h"
#include "labels/ArticleList.h"
#include "tests/support/ClientRows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

using Lines = std::vector<std::string>;

// What the list tells, one line a call; a record by its articol.
class RecordingObserver : public ArticleListObserver {
  public:
    explicit RecordingObserver(const ArticleList& list) : list_(list) {}

    Lines take() { return std::exchange(lines_, {}); }

    void rowsAboutToBeReset() override { lines_.push_back("about to reset"); }
    void rowsReset() override { lines_.push_back("reset"); }
    void rowsAboutToBeAppended(int first, int count) override {
        lines_.push_back("append " + std::to_string(first) + " " + std::to_string(count));
    }
    void rowsAppended() override { lines_.push_back("appended"); }
    void recordChanged(RecordId record) override {
        lines_.push_back("changed " + list_.dsArticole()
                                          .value(record, articleColumnIndex(u"articol"))
                                          .value_or(QString())
                                          .toStdString());
    }
    void currentRowChanged() override { lines_.push_back("current"); }
    void editStateChanged() override { lines_.push_back("edit state"); }
    void groupsExpansionChanged(int group) override {
        lines_.push_back("groups " + std::to_string(group));
    }
    void loadProgress(RecordId records) override {
        lines_.push_back("progress " + std::to_string(records));
    }

  private:
    const ArticleList& list_;
    Lines lines_;
};

// An article: articol, categorie, um, cod_bare, grupa_articol.
ClientRow article(const char* articol, const char* categorie, const char* codBare) {
    return {articol, categorie, std::string("buc"), std::string(codBare), std::nullopt};
}

class ArticleListRowsTest : public ::testing::Test {
  protected:
    ArticleListRowsTest() {
        conTez.setServer(QStringLiteral("127.0.0.1"));
        conTez.setPort(1); // nothing listens there
        list.setObserver(&observer);
    }

    // A load of the batches, each shown as it arrives; the table's key as
    // the load's catalog look-up would find it.
    void load(const std::vector<std::vector<ClientRow>>& batches,
              const QStringList& key = {QStringLiteral("articol")}) {
        list.beginLoad();
        append(batches);
        list.endLoad(key, true);
    }
    void append(const std::vector<std::vector<ClientRow>>& batches) {
        for (const std::vector<ClientRow>& batch : batches) {
            list.appendLoaded(clientRows(articolTable(), batch));
            list.showLoaded();
        }
    }

    // The articol of every row in view order.
    Lines shown() const {
        Lines rows;
        for (int row = 0; row < list.view().rowCount(); ++row)
            rows.push_back(value(list.view().row(row).record, u"articol"));
        return rows;
    }
    std::string value(RecordId record, QStringView column) const {
        return list.dsArticole()
            .value(record, articleColumnIndex(column))
            .value_or(QStringLiteral("<null>"))
            .toStdString();
    }
    std::string current() const {
        return list.currentRecord() ? value(*list.currentRecord(), u"articol") : "<none>";
    }
    RecordId recordOf(const char* articol) const {
        for (int row = 0; row < list.view().rowCount(); ++row)
            if (value(list.view().row(row).record, u"articol") == articol)
                return list.view().row(row).record;
        throw std::logic_error(std::string("not listed: ") + articol);
    }
    // Each article's barcode problems as the operator reads them.
    Lines problems() const {
        Lines lines;
        for (RecordId record : list.dsArticole().records()) {
            const QStringList texts = list.barcodeProblemTexts(record);
            if (!texts.isEmpty())
                lines.push_back(value(record, u"articol") + ": " +
                                texts.join(QStringLiteral("; ")).toStdString());
        }
        return lines;
    }

    Connection conTez{QStringLiteral("conTez")};
    ArticleList list{conTez};
    RecordingObserver observer{list};
    const int codBare = articleColumnIndex(u"cod_bare");
};

} // namespace

// Two articles of the same code in different batches are twins only once
// the second arrives; the end of the load tells of both (rows shown before
// their twin came are drawn again). An edit of a code, and its cancel, tell
// of the twin whose fault comes or goes with it.
TEST_F(ArticleListRowsTest, BarcodeTwinsAcrossBatchesAndEdits) {
    list.beginLoad();
    observer.take();
    append({{article("Surub M4", "Surub", "5940000000011"),
             article("Piulita", "Piulita", "5940000000035")}});
    EXPECT_EQ(problems(), Lines{});
    append({{article("Saiba", "Saiba", "5940000000011"),
             article("Diblu", "Diblu", " 5940000000042")}});
    EXPECT_EQ(problems(), (Lines{"Surub M4: Acelasi cod de bare ca \"Saiba\"",
                                 "Saiba: Acelasi cod de bare ca \"Surub M4\"",
                                 "Diblu: Spatii in jurul codului"}));
    observer.take();
    list.endLoad({QStringLiteral("articol")}, true);
    EXPECT_EQ(observer.take(), (Lines{"changed Surub M4", "changed Saiba"}));

    list.setFilter(codBare, ArticleList::ProblemsText.toString());
    EXPECT_EQ(shown(), (Lines{"Surub M4", "Saiba", "Diblu"}));
    list.setFilter(codBare, QString());

    list.setCurrentRecord(recordOf("Saiba"));
    observer.take();
    list.setValue(codBare, QStringLiteral("5940000000050"));
    EXPECT_EQ(problems(), (Lines{"Saiba: Cifra de control gresita: ar trebui sa fie 9",
                                 "Diblu: Spatii in jurul codului"}));
    EXPECT_EQ(observer.take(), (Lines{"changed Surub M4", "changed Saiba", "edit state"}));
    list.cancel();
    EXPECT_EQ(problems()[0], "Surub M4: Acelasi cod de bare ca \"Saiba\"");
    EXPECT_EQ(observer.take(), (Lines{"changed Surub M4", "changed Saiba", "edit state"}));
}

// Loaded again, the list stays on the current article when the rows still
// hold it, as the table's key tells it (no key, or a key the query lacks:
// all its values); else on the first row.
TEST_F(ArticleListRowsTest, ALoadFindsTheCurrentArticleAgain) {
    struct Case {
        const char* name;
        QStringList key;
        std::vector<ClientRow> next;
        const char* current;
    } cases[] = {
        {"by its key, changed",
         {QStringLiteral("articol")},
         {article("Diblu", "Diblu", ""), article("Saiba", "Saiba noua", "")},
         "Saiba"},
        {"by all its values",
         {},
         {article("Diblu", "Diblu", ""), article("Saiba", "Saiba", "")},
         "Saiba"},
        {"by all its values, changed",
         {},
         {article("Diblu", "Diblu", ""), article("Saiba", "Saiba noua", "")},
         "Diblu"},
        {"a key the query lacks",
         {QStringLiteral("id")},
         {article("Diblu", "Diblu", ""), article("Saiba", "Saiba noua", "")},
         "Diblu"},
        {"gone", {QStringLiteral("articol")}, {article("Diblu", "Diblu", "")}, "Diblu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load({{article("Surub M4", "Surub", ""), article("Saiba", "Saiba", "")}}, c.key);
        list.setCurrentRecord(recordOf("Saiba"));
        load({c.next}, c.key);
        EXPECT_EQ(current(), c.current);
    }
}

// A load given up brings the list back as it was: its rows in their order,
// the current article and the barcodes' twins. A load started again drops
// what arrived and counts from none.
TEST_F(ArticleListRowsTest, ALoadGivenUpOrStartedAgain) {
    load({{article("Surub M4", "Surub", "5940000000011"), article("Saiba", "Saiba", ""),
           article("Piulita", "Piulita", "5940000000011")}});
    list.setSortKeys({{articleColumnIndex(u"articol"), false}});
    list.setCurrentRecord(recordOf("Saiba"));
    const Lines before = problems();
    ASSERT_EQ(before.size(), 2u);

    list.beginLoad();
    append({{article("Diblu", "Diblu", "5940000000011")}});
    EXPECT_EQ(shown(), Lines{"Diblu"});
    EXPECT_EQ(problems(), Lines{});
    list.abandonLoad();
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(shown(), (Lines{"Piulita", "Saiba", "Surub M4"}));
    EXPECT_EQ(current(), "Saiba");
    EXPECT_EQ(problems(), before);

    list.beginLoad();
    append({{article("Diblu", "Diblu", "5940000000011")}});
    observer.take();
    list.restartLoad();
    EXPECT_EQ(observer.take(), (Lines{"about to reset", "reset", "current", "progress 0"}));
    append({{article("Cui", "Cui", "5940000000011")}});
    list.endLoad({QStringLiteral("articol")}, true);
    EXPECT_EQ(shown(), Lines{"Cui"});
    EXPECT_EQ(problems(), Lines{});
}
