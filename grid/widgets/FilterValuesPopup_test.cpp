// The list of a filter button's values on its own, offscreen: the search
// narrows it, the keys and a click pick, and it sits whole on the screen.
#include "grid/widgets/FilterValuesPopup.h"
#include "grid/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

const QStringList fixedEntries = {"(All)", "(Blanks)", "(NonBlanks)"};

std::vector<std::string> someValues() {
    return {"Ana", "Bere blonda", "Braț", "Dan", "Ştefan", "Zoe"};
}

} // namespace

TEST(FilterValuesPopup, TheSearchNarrowsTheValuesAsTheFilterComparesAndKeepsTheConditions) {
    const struct {
        const char* typed;
        QStringList values;
    } cases[] = {
        {"", {"Ana", "Bere blonda", "Braț", "Dan", "Ştefan", "Zoe"}},
        {"AN", {"Ana", "Dan", "Ştefan"}},
        {"șt", {"Ştefan"}},
        {"braţ", {"Braț"}},
        {"e b", {"Bere blonda"}},
        {"a_a", {"Ana"}},
        {"x", {}},
    };
    FilterValuesPopup popup(someValues(), nullptr);
    popup.popup(QPoint(10, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        popup.searchField()->selectAll();
        QTest::keyClick(popup.searchField(), Qt::Key_Delete);
        typeText(popup.searchField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(rowTexts(*popup.list()->model()), fixedEntries + c.values);
    }
}

TEST(FilterValuesPopup, KeysAndClicksPickAndEscapeCloses) {
    using Action = std::function<void(FilterValuesPopup&)>;
    const auto keys = [](std::vector<Qt::Key> keys) {
        return [keys](FilterValuesPopup& popup) {
            for (const Qt::Key key : keys)
                QTest::keyClick(popup.searchField(), key);
        };
    };
    const auto typeThenEnter = [](const char* text) {
        return [text](FilterValuesPopup& popup) {
            QTest::keyClicks(popup.searchField(), QString::fromUtf8(text));
            QTest::keyClick(popup.searchField(), Qt::Key_Return);
        };
    };
    const auto click = [](int row) {
        return [row](FilterValuesPopup& popup) {
            QListView* list = popup.list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(row, 0)).center());
        };
    };
    const struct {
        const char* what;
        Action action;
        std::optional<QString> picked; // nullopt: closed without a pick
    } cases[] = {
        {"Enter at once: (All)", keys({Qt::Key_Return}), QString()},
        {"Down, Enter", keys({Qt::Key_Down, Qt::Key_Enter}), "(Blanks)"},
        {"Down twice, Enter", keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}), "(NonBlanks)"},
        {"Page Down to the last", keys({Qt::Key_PageDown, Qt::Key_Return}), "Zoe"},
        {"the first value found", typeThenEnter("a"), "Ana"},
        {"nothing found: (All)", typeThenEnter("xyz"), QString()},
        {"found, then Up",
         [&](FilterValuesPopup& popup) {
             QTest::keyClicks(popup.searchField(), "fan");
             keys({Qt::Key_Up, Qt::Key_Return})(popup);
         },
         "(NonBlanks)"},
        {"a click on a value", click(5), "Braț"},
        {"a click on (Blanks)", click(1), "(Blanks)"},
        {"Escape", keys({Qt::Key_Escape}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilterValuesPopup popup(someValues(), nullptr);
        QSignalSpy picked(&popup, &FilterValuesPopup::picked);
        popup.popup(QPoint(10, 10));
        ASSERT_TRUE(popup.isVisible());
        c.action(popup);
        EXPECT_FALSE(popup.isVisible());
        ASSERT_EQ(picked.count(), c.picked ? 1 : 0);
        if (c.picked) {
            EXPECT_EQ(picked.first().at(0).toString(), *c.picked);
        }
    }
}

TEST(FilterValuesPopup, ShowsUpToTwentyRowsWholeOnTheScreen) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back("valoare " + std::to_string(i));
    const struct {
        const char* what;
        std::vector<std::string> values;
        QPoint at;
        bool whereAsked; // else moved onto the screen
        int rows;
    } cases[] = {
        {"a few values", someValues(), screen.topLeft() + QPoint(20, 30), true, 9},
        {"many values", many, screen.topLeft() + QPoint(20, 30), true, 20},
        {"at the bottom right corner", many, screen.bottomRight(), false, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilterValuesPopup popup(c.values, nullptr);
        popup.popup(c.at);
        EXPECT_EQ(popup.width(), 300);
        EXPECT_TRUE(screen.contains(popup.frameGeometry()));
        EXPECT_EQ(popup.pos() == c.at, c.whereAsked);
        QListView* list = popup.list();
        EXPECT_EQ(list->viewport()->height() / list->sizeHintForRow(0), c.rows);
    }
}
