// The program's windows as the operator uses them, against the test
// PostgreSQL server: Login, the dialog, the menu panel, the article window.
#include "app/ApplicationWindows.h"
#include "app/ErrorDisplayApplication.h"
#include "data/TableDefinitions.h"
#include "grid/widgets/WidgetTestSupport.h"
#include "login/LoginFile.h"
#include "tests/support/PgQuery.h"
#include "tests/support/SignInTestDatabases.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

struct ShownError {
    QString caption;
    QString text;
};

ErrorDisplayApplication* application = nullptr;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Ends the program's event loop with 1 after a while, unless it ended
// before: the timer goes with the scope, so that it cannot end a loop of a
// later test.
class ExitAfter {
  public:
    explicit ExitAfter(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { QApplication::exit(1); });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

class AppWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(dir.isValid());
        databases = createSignInTestDatabases(testDatabaseName("wt_app_reg"),
                                              testDatabaseName("wt_app_sha"),
                                              testDatabaseName("wt_app_plain"));
        loginFile = dir.filePath(LoginFile::fileName());
        application->setErrorBox([this](const QString& caption, const QString& text) {
            errors.push_back({caption, text});
        });
    }

    void TearDown() override { windows.reset(); }

    // Starts the program's objects; the registry connection uses this test's
    // registry database instead of the shared "tez_mob".
    void start() {
        windows = std::make_unique<ApplicationWindows>(testServerSettings(),
                                                       application->applicationKey(), loginFile);
        windows->dmCon().conTezMob.setDatabase(q(databases.registry));
        windows->frmMenuTarvel().show();
    }

    // Presses Login; `whileOpen` runs inside the modal dialog's own loop.
    void pressLogin(const std::function<void(TfrmLogin&)>& whileOpen) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            whileOpen(windows->frmLogin());
            if (windows->frmLogin().isVisible()) // never leave a modal loop running
                windows->frmLogin().reject();
        });
        QTest::mouseClick(windows->frmMenuTarvel().ButtonLogin, Qt::LeftButton);
        ASSERT_TRUE(ran);
    }

    // Key presses carrying each character, as a keyboard sends them (the
    // test library's own helper only knows ASCII).
    static void typeText(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }

    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }

    // Starts the program and signs in as the remembered operator of the
    // company that keeps SHA-256 passwords.
    void startSignedIn() {
        LoginFile::set(loginFile, q(sample::shaCompany), q(sample::shaUser));
        start();
        pressLogin([&](TfrmLogin& dialog) {
            typeText(dialog.Edit3, q(sample::shaPassword));
            QTest::keyClick(dialog.Edit3, Qt::Key_Return);
        });
    }

    bool signedIn() {
        return windows->frmMenuTarvel().PanelMenu->isVisible() &&
               !windows->frmMenuTarvel().PanelLogin->isVisible();
    }

    QTemporaryDir dir;
    SignInTestDatabases databases;
    QString loginFile;
    std::vector<ShownError> errors;
    std::unique_ptr<ApplicationWindows> windows;
};

TEST_F(AppWindowTest, StartsSignedOutWithOnlyTheMainWindowVisible) {
    start();
    TfrmMenuTarvel& menu = windows->frmMenuTarvel();
    EXPECT_EQ(menu.windowTitle(), "frmMenuTarvel");
    EXPECT_EQ(menu.size(), QSize(379, 298));
    EXPECT_TRUE(menu.PanelLogin->isVisible());
    EXPECT_FALSE(menu.PanelMenu->isVisible());
    EXPECT_EQ(menu.Label1->text(), "wTarvel v.2025.04.15");
    EXPECT_EQ(menu.ButtonLogin->text(), "Login");
    EXPECT_FALSE(windows->frmLogin().isVisible());
    EXPECT_FALSE(windows->frmEticheteArticole().isVisible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AppWindowTest, TheMenuCaptionsFitTheirDesignedPlacesInTheFontAtHand) {
    start();
    TfrmMenuTarvel& menu = windows->frmMenuTarvel();
    struct Case {
        const char* name;
        QWidget* widget;
        QString text;
        int room;
    };
    const Case cases[] = {
        {"Login", menu.ButtonLogin, menu.ButtonLogin->text(), captionRoom(*menu.ButtonLogin)},
        {"Etichete Articole", menu.ButtonEticheteArt, menu.ButtonEticheteArt->text(),
         captionRoom(*menu.ButtonEticheteArt)},
        {"version", menu.Label1, menu.Label1->text(), 182}, // its designed width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.isEmpty());
        EXPECT_LE(QFontMetrics(c.widget->font()).horizontalAdvance(c.text), c.room);
    }
    // The menu and the article window draw with the same family.
    EXPECT_EQ(QFontInfo(menu.font()).family(),
              QFontInfo(windows->frmEticheteArticole().font()).family());
}

TEST_F(AppWindowTest, TheLoginCaptionsEndBeforeTheirBoxes) {
    start();
    pressLogin([&](TfrmLogin& dialog) {
        const std::pair<QLabel*, QLineEdit*> rows[] = {{dialog.Label1, dialog.Edit1},
                                                       {dialog.Label2, dialog.Edit2},
                                                       {dialog.Label3, dialog.Edit3}};
        for (const auto& [caption, box] : rows) {
            SCOPED_TRACE(caption->text().toStdString());
            const int textRight =
                caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->text());
            EXPECT_LT(textRight, box->x());
        }
    });
}

TEST_F(AppWindowTest, RememberedNamesPasswordAndEnterSignIn) {
    LoginFile::set(loginFile, q(sample::shaCompany), q(sample::shaUser));
    start();
    pressLogin([&](TfrmLogin& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "frmLogin");
        EXPECT_EQ(dialog.Edit1->text(), q(sample::shaCompany));
        EXPECT_EQ(dialog.Edit2->text(), q(sample::shaUser));
        EXPECT_EQ(dialog.focusWidget(), dialog.Edit3);
        EXPECT_EQ(dialog.Edit3->echoMode(), QLineEdit::Password);
        typeText(dialog.Edit3, q(sample::shaPassword));
        QTest::keyClick(dialog.Edit3, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.Edit3->text().isEmpty());
    });
    EXPECT_TRUE(errors.empty()) << errors.front().text.toStdString();
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(windows->frmMenuTarvel().LabelDataBase->text(), q(databases.shaCompany));
    EXPECT_EQ(windows->frmMenuTarvel().LabelUser->text(), q(sample::shaUser));
    EXPECT_EQ(windows->dmCon().glUserPass, q(sample::shaPassword));
}

TEST_F(AppWindowTest, FailedSignInShowsTheMessageAndKeepsTheDialog) {
    start();
    const struct {
        std::string company, user, password, shown;
        bool byEnter; // Enter in the password box, else a click on Login
    } cases[] = {
        {"Nimeni SRL", "ana", "x", "Companie inexistenta.", false},
        {sample::shaCompany, sample::shaUser, "gresit", "User, Password eronate.", true},
        {sample::shaCompany, sample::shaUser, "gresit", "User, Password eronate.", false},
        {sample::plainCompany, sample::quoteEndingUser, sample::quoteEndingPassword,
         "Aplicatia wtarvel nu este disponibila pentru user-ul Ana\"", true},
    };
    for (const auto& c : cases) {
        errors.clear();
        pressLogin([&](TfrmLogin& dialog) {
            typeInto(dialog.Edit1, q(c.company));
            typeInto(dialog.Edit2, q(c.user));
            typeInto(dialog.Edit3, q(c.password));
            if (c.byEnter)
                QTest::keyClick(dialog.Edit3, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.Edit1->text(), q(c.company));
            EXPECT_EQ(dialog.Edit2->text(), q(c.user));
            EXPECT_EQ(dialog.Edit3->text(), q(c.password));
            // The password is selected in its box, which has the keyboard:
            // what is typed next replaces it.
            ASSERT_EQ(dialog.focusWidget(), dialog.Edit3);
            EXPECT_EQ(dialog.Edit3->selectedText(), q(c.password));
            QTest::keyClicks(dialog.focusWidget(), "nou");
            EXPECT_EQ(dialog.Edit3->text(), "nou");
        });
        ASSERT_EQ(errors.size(), 1u) << c.company;
        EXPECT_EQ(errors[0].caption, application->applicationKey());
        EXPECT_EQ(errors[0].text.toStdString(), c.shown);
        EXPECT_FALSE(signedIn());
        // What was typed is remembered whatever the outcome.
        const LoginValues remembered = LoginFile::show(loginFile);
        EXPECT_EQ(remembered.company, q(c.company));
        EXPECT_EQ(remembered.username, q(c.user));
    }
}

TEST_F(AppWindowTest, ClosingTheDialogLeavesTheWindowSignedOutAndLoginShowsItAgain) {
    start();
    pressLogin([&](TfrmLogin& dialog) {
        typeInto(dialog.Edit1, "Prima SRL");
        dialog.close();
    });
    EXPECT_FALSE(signedIn());
    // Typing went into the table but was never saved; there is no file to
    // reload yet, so showing again keeps the typed text.
    bool shownAgain = false;
    pressLogin([&](TfrmLogin& dialog) {
        shownAgain = dialog.isVisible();
        EXPECT_EQ(dialog.Edit1->text(), "Prima SRL");
        EXPECT_EQ(dialog.focusWidget(), dialog.Edit3);
    });
    EXPECT_FALSE(QFile::exists(loginFile));
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AppWindowTest, TheWindowSystemShowingTheDialogAgainKeepsWhatWasTypedAndEscapeKeepsIt) {
    LoginFile::set(loginFile, QStringLiteral("Remembered SRL"), QStringLiteral("ana"));
    start();
    pressLogin([&](TfrmLogin& dialog) {
        EXPECT_EQ(dialog.Edit1->text(), "Remembered SRL");
        typeInto(dialog.Edit1, QStringLiteral("Typed SRL"));
        // After a minimise, or as after a desktop switch.
        dialog.showMinimized();
        dialog.showNormal();
        QShowEvent shownAgain;
        QApplication::sendEvent(&dialog, &shownAgain);
        EXPECT_EQ(dialog.Edit1->text(), "Typed SRL");
        QTest::keyClick(dialog.Edit1, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Edit1->text(), "Typed SRL");
    });
    EXPECT_TRUE(errors.empty());
    // Shown by Login again, it reads the file again.
    pressLogin([&](TfrmLogin& dialog) { EXPECT_EQ(dialog.Edit1->text(), "Remembered SRL"); });
}

TEST_F(AppWindowTest, ClosingTheMainWindowEndsTheProgramWhileTheArticleWindowIsOpen) {
    startSignedIn();
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    ASSERT_TRUE(windows->frmEticheteArticole().isVisible());
    // The program's event loop ends (0) when the main window closes; a loop
    // still running after a while is ended with 1.
    QTimer::singleShot(0, [&] { windows->frmMenuTarvel().close(); });
    const ExitAfter giveUp(3000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(AppWindowTest, EndingTheProgramWritesAPendingChangeOrAsksToDropIt) {
    execAsRole(databases.shaCompany,
               createTableSql(articolTable()).toStdString() + ";\n" +
                   insertRowSql(articolTable(), {{"articol", "'Sare'"},
                                                 {"categorie", "'Sare iodata'"},
                                                 {"um", "'kg'"},
                                                 {"discontinued", "false"}}));
    startSignedIn();
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    TfrmEticheteArticole& window = windows->frmEticheteArticole();
    QTest::mouseClick(window.ButtonCauta, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.model().isLoading(); }, 30000));
    ArticleList& list = window.articleList();
    const int um = list.columnIndex(QStringLiteral("um"));
    const int categorie = list.columnIndex(QStringLiteral("categorie"));

    // Each time the main window is closed inside the program's event loop,
    // which returns 0 when the program ends and is ended with 1 otherwise.
    const auto closeMainWindow = [&] {
        QTimer::singleShot(0, [&] { windows->frmMenuTarvel().close(); });
        const ExitAfter giveUp(3000);
        return QApplication::exec();
    };
    // A change the server refuses: asked about, never refused with an
    // error; on No the program goes on with it, on Yes it ends without it.
    MessageBoxAnswers answers(QMessageBox::No);
    list.setValue(um, QStringLiteral("bucati"));
    EXPECT_EQ(closeMainWindow(), 1);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, "Renuntati la modificare si reincarcati?");
    EXPECT_EQ(answers.asked[0].detail, "ERROR:  value too long for type character varying(5)");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(windows->frmMenuTarvel().isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);

    answers.answer = QMessageBox::Yes;
    EXPECT_EQ(closeMainWindow(), 0);
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(pgAdminQuery(databases.shaCompany, "select um, categorie from articol"),
              (PgRows{{"kg", "Sare iodata"}}));

    // A change that can be written is, before the program ends.
    windows->frmMenuTarvel().show();
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    list.setValue(um, QStringLiteral("buc"));
    list.setValue(categorie, QStringLiteral("Sare grunjoasa"));
    EXPECT_EQ(closeMainWindow(), 0);
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pgAdminQuery(databases.shaCompany, "select um, categorie from articol"),
              (PgRows{{"buc", "Sare grunjoasa"}}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(AppWindowTest, AnUnreadableLoginFileIsReportedAndTheBoxesStayUsable) {
    QFile file(loginFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    start();
    pressLogin([&](TfrmLogin& dialog) {
        EXPECT_TRUE(dialog.Edit1->text().isEmpty());
        typeInto(dialog.Edit1, q(sample::plainCompany));
        typeInto(dialog.Edit2, q(sample::plainUser));
        typeInto(dialog.Edit3, q(sample::plainPassword));
        QTest::keyClick(dialog.Edit3, Qt::Key_Return);
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "[wTarvel][Storage]-719. Invalid JSON storage format. Position [2].");
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(LoginFile::show(loginFile).company, q(sample::plainCompany));
}

TEST_F(AppWindowTest, EticheteArticoleTwiceShowsOneWindow) {
    startSignedIn();
    ASSERT_TRUE(signedIn());
    const int windowsBefore = QApplication::topLevelWidgets().size();
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    EXPECT_TRUE(windows->frmEticheteArticole().isVisible());
    EXPECT_EQ(windows->frmEticheteArticole().windowTitle(), "frmEticheteArticole");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    windows->frmEticheteArticole().close();
    QTest::mouseClick(windows->frmMenuTarvel().ButtonEticheteArt, Qt::LeftButton);
    EXPECT_TRUE(windows->frmEticheteArticole().isVisible());
}

// Messages quote file names and database values: the error box shows them as
// they are, never as markup.
TEST(ErrorBox, ShowsTheMessageAsPlainText) {
    const QString text = QStringLiteral("Cannot create file \"/tmp/a<i>b</i>.xlsx\".");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shown = label->text();
                format = label->textFormat();
            }
            box->accept();
        }
    });
    showCriticalBox(QStringLiteral("wtarvel"), text);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

} // namespace

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the binary at build time, without ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application name comes from the program file, as in the product.
    char programName[] = "/opt/tez/wTarvel";
    char* appArgv[] = {programName, nullptr};
    int appArgc = 1;
    ErrorDisplayApplication app(appArgc, appArgv);
    application = &app;
    return RUN_ALL_TESTS();
}
