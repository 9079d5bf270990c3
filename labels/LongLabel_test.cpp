// The article labels window with values longer than its editors hold by
// default, offscreen, against the test server: opening and leaving an editor
// keeps every value as stored.
#include "grid/widgets/WidgetTestSupport.h"
#include "labels/ArticleWindowFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// A long text in a failure's message: its size and its ends.
std::string summary(const QString& text) {
    return std::to_string(text.size()) + " units: " + text.left(8).toStdString() + "..." +
           text.right(8).toStdString();
}

// Opens the current cell's editor as the operator does and returns it.
using OpenEditor = std::function<QWidget*(GridTreeView*)>;

QWidget* byF2(GridTreeView* view) {
    QTest::keyClick(view, Qt::Key_F2);
    return QApplication::focusWidget();
}

QWidget* byDoubleClick(GridTreeView* view) {
    doubleClick(view->viewport(), view->visualRect(view->currentIndex()).center());
    return QApplication::focusWidget();
}

} // namespace

// A cell's editor opened and left (Enter, Tab) with nothing typed, then the
// row posted: the stored value is the one the editor was given, also when it
// is longer than the column's declared size (a company whose column is
// wider). A value longer than a line editor takes by default (32767 UTF-16
// units) opens no editor: a label is edited in the text box then.
TEST_F(ArticleWindowTest, OpeningAndLeavingACellEditorChangesNoValue) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* column;
        const char* widenedTo; // the column's type in this company, or nullptr
        QString stored;
        bool inPlace; // whether the cell opens an editor
    } cases[] = {
        {"categorie", nullptr, QString(32767, u'e'), true},
        {"categorie", nullptr, QString(32768, u'e'), false},
        {"categorie", nullptr, QString(100003, u'e'), false},
        {"categorie", nullptr, emoji.repeated(16384), false},
        {"um", "varchar(12)", QStringLiteral("kilograme"), true},
        {"cod_bare", "varchar(50000)", QString(40000, u'7'), false},
    };
    const std::pair<OpenEditor, Qt::Key> ways[] = {{byF2, Qt::Key_Return},
                                                   {byDoubleClick, Qt::Key_Tab}};
    GridTreeView* view = window->gridArticoleView;
    for (const Case& c : cases) {
        const std::string column = c.column;
        if (c.widenedTo)
            execAsRole(database,
                       "ALTER TABLE articol ALTER " + column + " TYPE " + c.widenedTo + ";");
        execAsRole(database, "UPDATE articol SET " + column + " = " +
                                 sqlLiteral(c.stored).toStdString() + " WHERE articol = 'Sare';");
        const int field = window->articleList().columnIndex(QString::fromUtf8(c.column));
        for (const auto& [open, leave] : ways) {
            clickCauta();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            view->setFocus();
            view->setCurrentIndex(cellOf("Sare", field));
            QWidget* focused = open(view);
            if (c.inPlace) {
                auto* editor = qobject_cast<QLineEdit*>(focused);
                ASSERT_NE(editor, nullptr) << c.column;
                EXPECT_TRUE(editor->text() == c.stored)
                    << c.column << " " << summary(editor->text());
            } else {
                EXPECT_EQ(focused, view) << c.column << " " << c.stored.size();
            }
            QTest::keyClick(focused, leave);
            press(RecordNavigator::Button::Post);
            const QString written = QString::fromStdString(
                inDatabase("select " + column + " from articol where articol = 'Sare'"));
            EXPECT_TRUE(written == c.stored) << c.column << " " << summary(written);
        }
    }
    EXPECT_TRUE(errors.empty());
}

// A value longer than its column's declared size is held whole, and what is
// typed makes it no longer than it was.
TEST_F(ArticleWindowTest, AValueLongerThanItsColumnGrowsNoFurtherByTyping) {
    execAsRole(database, "ALTER TABLE articol ALTER um TYPE varchar(12);"
                         "UPDATE articol SET um = 'kilograme' WHERE articol = 'Sare';");
    clickCauta();
    QLineEdit* editor = typeInCellEditor(cellOf("Sare", Um), QString());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "kilograme");
    QTest::keyClick(editor, Qt::Key_End);
    typeText(editor, "x");
    EXPECT_EQ(editor->text(), "kilograme");
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, "xy");
    EXPECT_EQ(editor->text(), "kilogramx");
    QTest::keyClick(editor, Qt::Key_Return);
    press(RecordNavigator::Button::Post);
    EXPECT_EQ(inDatabase("select um from articol where articol = 'Sare'"), "kilogramx");
    EXPECT_TRUE(errors.empty());
}

// Labels of up to 1 MiB (as stored) are edited in the text box, and the
// window keeps up with typing; a longer one shows its beginning read-only,
// with a message, and is written back unchanged. How long the window is held
// is timed here only against a generous bound: before, a 1 MiB label on one
// line held it for 2.4 s a key, a 10 MB one for 19 s until it showed.
TEST_F(ArticleWindowTest, TheTextBoxKeepsUpWithLongLabelsAndShowsTooLongOnesReadOnly) {
    constexpr qint64 boundMs = 1000;
    const auto timed = [](const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        QApplication::processEvents(); // and what it left to do, painting too
        QApplication::processEvents();
        return timer.elapsed();
    };
    struct Case {
        int bytes;
        bool editable;
    } cases[] = {{1 << 20, true}, {(1 << 20) + 1, false}, {10 << 20, false}};
    GridTreeView* view = window->gridArticoleView;
    QPlainTextEdit* box = window->memoCategorie;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // One line of words, as the operator would not break it.
        const std::string label = "rpad('', " + std::to_string(c.bytes) + ", 'eticheta ')";
        execAsRole(database,
                   "UPDATE articol SET categorie = " + label + " WHERE articol = 'Sare';");
        clickCauta();
        view->setCurrentIndex(cellOf("Faina", Articol));
        QApplication::processEvents();
        EXPECT_LT(timed([&] { view->setCurrentIndex(cellOf("Sare", Articol)); }), boundMs);
        EXPECT_EQ(box->isReadOnly(), !c.editable);
        EXPECT_EQ(window->LabelEtichetaLunga->isVisible(), !c.editable);
        EXPECT_EQ(window->LabelEtichetaLunga->text(),
                  "Eticheta este prea lunga pentru a fi modificata aici: se arata doar "
                  "inceputul ei.");
        const QString shown = box->toPlainText();
        EXPECT_EQ(shown.size(), c.editable ? c.bytes : 65536);
        EXPECT_TRUE(shown.startsWith("eticheta eticheta ")) << shown.left(20).toStdString();
        // The grid's cell shows as much as it can, and that there is more.
        const QString cell = cellOf("Sare", Categorie).data().toString();
        EXPECT_TRUE(cell.startsWith("eticheta eticheta ") && cell.endsWith(u'\u2026'));
        EXPECT_LE(cell.size(), 4097);

        box->setFocus();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z})
            EXPECT_LT(timed([&] { QTest::keyClick(box, key); }), boundMs);
        // The cell opens no editor for such a label either.
        view->setFocus();
        view->setCurrentIndex(cellOf("Sare", Categorie));
        QTest::keyClick(view, Qt::Key_F2);
        EXPECT_EQ(QApplication::focusWidget(), view);
        clickCauta();
        EXPECT_EQ(inDatabase("select categorie = " + label + (c.editable ? " || 'xyz'" : "") +
                             " from articol where articol = 'Sare'"),
                  "t");
    }
    EXPECT_TRUE(errors.empty());
}
