// Export Excel in the article window: the grid as the operator sees it,
// call by call against a recording target, and whole workbooks written
// through the button, read back by the independent reader.
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/grid/GridExportOptions.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GroupByBox.h"
#include "labels/ArticleWindowFixture.h"
#include "labels/ExportProgressDialog.h"
#include "labels/WindowExportGrid.h"
#include "tests/support/PythonTool.h"
#include "tests/support/RecordingExportProvider.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

using Calls = std::vector<std::string>;
// An article as the grid shows it; nullptr for NULL.
using Article = std::array<const char*, 5>;

const Article apa = {"Apa plata", "Apa", "l", nullptr, "Bauturi"};
const Article bere = {"Bere blonda", "Bere\nblonda", "buc", "5940000000017", "Bauturi"};
const Article faina = {"Faina", "Faina alba", "kg", "5940000000031", "Bacanie"};
const Article sare = {"Sare", "Sare iodata", "kg", nullptr, "Bacanie"};
const char* const captions[] = {"articol", "categorie", "um", "cod_bare", "grupa_articol"};
const QString noRecords = QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"");

// The grid's geometry as its widgets show it.
struct Layout {
    int headerHeight = 0;
    int rowHeight = 0;
    std::vector<int> columns; // shown, in visual order
    std::vector<int> widths;
};

// The sheet name the recorded exports are given.
const std::string sheetName = "Articole_15.04";

// The calls that make the article grid's sheet of these rows for a grid laid
// out so, every cell one sheet cell.
Calls sheetCalls(const Layout& layout, const std::vector<Article>& rows) {
    std::vector<std::vector<std::string>> cells(1);
    for (const int field : layout.columns)
        cells[0].push_back(std::string("text:") + captions[field]);
    for (const Article& row : rows) {
        std::vector<std::string>& values = cells.emplace_back();
        for (const int field : layout.columns) {
            const char* value = row[std::size_t(field)];
            // The memo column gives the text it shows (NULL: empty text), the
            // others their values.
            values.push_back(field == Categorie ? std::string("text:") + (value ? value : "")
                             : value            ? std::string("text:") + value
                                                : std::string("null"));
        }
    }
    return flatGridCalls(sheetName, layout.widths, layout.headerHeight, layout.rowHeight, cells);
}

// The text of a cell for xlsxcheck's --values: its UTF-8 bytes in hex.
std::string hexOf(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class WindowExportTest : public ArticleWindowTest {
  protected:
    void SetUp() override {
        ArticleWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(home.isValid() && scratch.isValid());
        folder.setPath(home.filePath(QStringLiteral("share")));
        // The common application-data folder, and Romanian regional
        // settings on 15 April 2025.
        if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
            oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
        QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
        window->today = [] { return QDate(2025, 4, 15); };
        systemChooser = window->chooseExportFile;
        window->chooseExportFile = [this](const QString& proposal) {
            proposals.push_back(proposal);
            return chosen;
        };
        window->openExportedFile = [this](const QString& path) { opened.push_back(path); };
        window->confirmReplace = [this](const QString& path) {
            replaceAsked.push_back(path);
            return replaceAnswer;
        };
    }

    void TearDown() override {
        ArticleWindowTest::TearDown();
        QLocale::setDefault(QLocale::system());
        if (oldDataHome)
            qputenv("XDG_DATA_HOME", *oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    Layout shownLayout() const {
        GridTreeView* view = window->gridArticoleView;
        const QHeaderView* header = view->header();
        Layout layout;
        layout.headerHeight = header->height();
        // A row's height: from one row's top to the next one's.
        const QModelIndex first = view->model()->index(0, 0);
        const QModelIndex second = view->indexBelow(first);
        if (second.isValid())
            layout.rowHeight = view->visualRect(second).top() - view->visualRect(first).top();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int section = header->logicalIndex(visual);
            if (!header->isSectionHidden(section)) {
                layout.columns.push_back(section);
                layout.widths.push_back(header->sectionSize(section));
            }
        }
        return layout;
    }

    // The window's grid exported to a recording target.
    Calls recordedCalls() {
        WindowExportGrid grid(window->articleList(), *window->gridArticole,
                              *window->gridArticoleView, styles);
        RecordingExportProvider target;
        exportGridTo(target, QString::fromStdString(sheetName).toStdU16String(), grid,
                     GridExportOptions{}, nullptr);
        expectGridRestored();
        return target.calls();
    }

    QString inFolder(const QString& name) const {
        return QDir::toNativeSeparators(folder.filePath(name));
    }

    // Export Excel pressed, the dialog confirming `name`.
    void exportAs(const QString& name) {
        chosen = name;
        QTest::mouseClick(window->ButtonExportExcel, Qt::LeftButton);
    }

    // The independent reader's view of a workbook; every listed cell must
    // hold the text given (nullopt: no value).
    std::string
    readBack(const QString& path,
             const std::vector<std::pair<std::string, std::optional<std::string>>>& cells) {
        const QString valuesPath = scratch.filePath(QStringLiteral("values.txt"));
        QFile values(valuesPath);
        EXPECT_TRUE(values.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto& [ref, text] : cells)
            values.write(
                QByteArray::fromStdString(ref + "\t" + (text ? hexOf(*text) : "None") + "\n"));
        values.close();
        const CheckResult result = runPythonTool(
            "xlsxcheck.py", {path.toStdString(), "--values", valuesPath.toStdString()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    void expectGridRestored() {
        EXPECT_TRUE(window->gridArticole->isEnabled());
        EXPECT_TRUE(window->gridArticole->updatesEnabled());
    }

    QTemporaryDir home;
    QDir folder;           // the common application-data folder, not made yet
    QTemporaryDir scratch; // the tests' own files
    std::optional<QByteArray> oldDataHome;
    std::function<QString(const QString&)> systemChooser;
    QString chosen; // what the dialog confirms; empty: cancelled
    std::vector<QString> proposals;
    std::vector<QString> opened;
    // The overwrite question: the files asked about, and the answer.
    std::vector<QString> replaceAsked;
    bool replaceAnswer = false;
};

} // namespace

TEST_F(WindowExportTest, TwoRecordsShownGiveTheSheetCallByCall) {
    clickCauta();
    QTest::keyClicks(window->gridArticoleView->filterRow()->editor(Um), "kg");
    ASSERT_EQ(shown(), (Rows{"Faina", "Sare"}));
    const Layout layout = shownLayout();
    ASSERT_GT(layout.rowHeight, 0);
    EXPECT_EQ(recordedCalls(), sheetCalls(layout, {faina, sare}));
}

// Whatever the operator does to the grid's layout and order, the sheet is
// the grid as shown: columns in their visual order and current widths, the
// first one at sheet column 0 however far the grid is scrolled, rows in view
// order with the looks by position.
TEST_F(WindowExportTest, TheSheetFollowsTheGridAsShown) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    QHeaderView* header = view->header();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Article> rows;
    } steps[] = {
        {"as designed", [] {}, {apa, bere, faina, sare}},
        {"narrowed columns",
         [&] {
             header->resizeSection(Articol, 180);
             header->resizeSection(CodBare, 60);
         },
         {apa, bere, faina, sare}},
        {"scrolled to the right",
         [&] {
             window->resize(520, 522);
             QApplication::processEvents();
             view->horizontalScrollBar()->setValue(130);
             ASSERT_EQ(header->offset(), 130);
         },
         {apa, bere, faina, sare}},
        {"a column moved first",
         [&] { header->moveSection(header->visualIndex(Um), 0); },
         {apa, bere, faina, sare}},
        {"sorted by categorie descending",
         [&] {
             emit view->gridHeader()->sortRequested(Categorie, Qt::NoModifier);
             emit view->gridHeader()->sortRequested(Categorie, Qt::NoModifier);
         },
         {sare, faina, bere, apa}},
        {"a filter hiding every row",
         [&] { QTest::keyClicks(view->filterRow()->editor(Articol), "zzz"); },
         {}},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(recordedCalls(), sheetCalls(shownLayout(), step.rows));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowExportTest, GroupedGridGetsTheIndentColumnAndGroupRowsAndStaysExpanded) {
    clickCauta();
    GridTreeView* view = window->gridArticoleView;
    emit window->gridArticoleGroupBy->groupRequested(GrupaArticol, 0);
    ASSERT_EQ(shown(), (Rows{"[grupa_articol : Bacanie]", "[grupa_articol : Bauturi]"}));
    const QHeaderView* header = view->header();
    const int indent = view->indentation();
    EXPECT_EQ(indent, 20);

    const Calls calls = recordedCalls();
    const auto has = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    // An indent column, then the four columns left; the first one starts
    // where the indent ends.
    const Calls sizes = {
        "setRange 5 7",
        "setColumnWidth 0 " + std::to_string(indent),
        "setColumnWidth 1 " + std::to_string(header->sectionSize(Articol) - indent),
        "setColumnWidth 2 " + std::to_string(header->sectionSize(Categorie)),
        "setColumnWidth 3 " + std::to_string(header->sectionSize(Um)),
        "setColumnWidth 4 " + std::to_string(header->sectionSize(CodBare)),
    };
    for (const std::string& call : sizes)
        EXPECT_TRUE(has(call)) << call;
    Calls values;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(values),
                 [](const std::string& call) { return call.starts_with("setCellValue"); });
    EXPECT_EQ(values, (Calls{
                          "setCellValue 1 0 text:articol",
                          "setCellValue 2 0 text:categorie",
                          "setCellValue 3 0 text:um",
                          "setCellValue 4 0 text:cod_bare",
                          "setCellValue 0 1 text:-",
                          "setCellValue 1 1 text:grupa_articol : Bacanie",
                          "setCellValue 0 2 text:",
                          "setCellValue 1 2 text:Faina",
                          "setCellValue 2 2 text:Faina alba",
                          "setCellValue 3 2 text:kg",
                          "setCellValue 4 2 text:5940000000031",
                          "setCellValue 0 3 text:",
                          "setCellValue 1 3 text:Sare",
                          "setCellValue 2 3 text:Sare iodata",
                          "setCellValue 3 3 text:kg",
                          "setCellValue 4 3 null",
                          "setCellValue 0 4 text:-",
                          "setCellValue 1 4 text:grupa_articol : Bauturi",
                          "setCellValue 0 5 text:",
                          "setCellValue 1 5 text:Apa plata",
                          "setCellValue 2 5 text:Apa",
                          "setCellValue 3 5 text:l",
                          "setCellValue 4 5 null",
                          "setCellValue 0 6 text:",
                          "setCellValue 1 6 text:Bere blonda",
                          "setCellValue 2 6 text:Bere\nblonda",
                          "setCellValue 3 6 text:buc",
                          "setCellValue 4 6 text:5940000000017",
                      }));
    // Group rows are merged across the data columns.
    for (const char* merge : {"setCellStyle 1 1 5 2 ", "setCellStyle 1 4 5 5 "})
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.starts_with(merge);
        })) << merge;

    // The window shows every group expanded, as exported.
    EXPECT_EQ(shown(), (Rows{"[grupa_articol : Bacanie]", "Faina", "Sare",
                             "[grupa_articol : Bauturi]", "Apa plata", "Bere blonda"}));
    EXPECT_TRUE(errors.empty());

    // The same through the button, as a workbook.
    // Collapsed again by a new grouping.
    emit window->gridArticoleGroupBy->groupRequested(GrupaArticol, 0);
    for (const int group : {0, 1})
        view->collapse(window->model().indexOfGroup(group));
    exportAs(inFolder(QStringLiteral("Grupat.xlsx")));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string output =
        readBack(inFolder(QStringLiteral("Grupat.xlsx")), {{"A1", std::nullopt},
                                                           {"B1", "articol"},
                                                           {"E1", "cod_bare"},
                                                           {"A2", "-"},
                                                           {"B2", "grupa_articol : Bacanie"},
                                                           {"B3", "Faina"},
                                                           {"E4", std::nullopt},
                                                           {"B5", "grupa_articol : Bauturi"},
                                                           {"C7", "Bere\nblonda"}});
    EXPECT_NE(output.find("merged: B2:E2 B5:E5"), std::string::npos) << output;
    EXPECT_EQ(shown().size(), 6u);
    expectGridRestored();
}

// A short date format with slashes would make folders of the proposal.
TEST_F(WindowExportTest, DateSeparatorsThatSeparatePathsBecomeDashes) {
    clickCauta();
    struct Case {
        QLocale locale;
        const char* name;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "Articole_4-15-25.xlsx"},
                 {QLocale(QLocale::German, QLocale::Germany), "Articole_15.04.25.xlsx"}};
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        proposals.clear();
        window->chooseExportFile = [&](const QString& proposal) {
            proposals.push_back(proposal);
            return QString();
        };
        QTest::mouseClick(window->ButtonExportExcel, Qt::LeftButton);
        EXPECT_EQ(proposals, std::vector<QString>{inFolder(QString::fromLatin1(c.name))});
    }
}

TEST_F(WindowExportTest, TheProposalIsTodaysWorkbookInTheCommonDataFolder) {
    clickCauta();
    QStringList filters;
    QString folderShown;
    QFileDialog::Options options;
    QString suffix;
    window->chooseExportFile = [&](const QString& proposal) {
        proposals.push_back(proposal);
        filters = window->SaveDialog1->nameFilters();
        folderShown = window->SaveDialog1->directory().absolutePath();
        options = window->SaveDialog1->options();
        suffix = window->SaveDialog1->defaultSuffix();
        return QString();
    };
    QTest::mouseClick(window->ButtonExportExcel, Qt::LeftButton);
    const QString proposal = inFolder(QStringLiteral("Articole_15.04.2025.xlsx"));
    EXPECT_EQ(proposals, std::vector<QString>{proposal});
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.xlsx")});
    // The folder is made, as the XDG rules have it, for the dialog to open
    // in.
    EXPECT_EQ(folderShown, folder.path());
    EXPECT_TRUE(options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(window->SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(suffix.isEmpty());
    // Cancelled: nothing written, nothing shown.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(window->LabelPathSave->text().isEmpty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errors.empty());
}

// The name confirmed has its extension replaced by ".xlsx", the last-export
// label shows what was written, and the associated program gets it; a
// second export under the same name replaces the first without a question.
TEST_F(WindowExportTest, TheWorkbookIsWrittenUnderTheConfirmedNameWithItsExtensionReplaced) {
    clickCauta();
    struct Case {
        const char* chosen;
        const char* written;
        const char* sheet;
        const char* umFilter;
        const char* dimensions;
    } cases[] = {
        {"Articole_15.04.2025.xlsx", "Articole_15.04.2025.xlsx", "Articole_15.04.2025", "",
         "A1:E5"},
        {"Articole.txt", "Articole.xlsx", "Articole", "", "A1:E5"},
        {"Articole_15.04.2025", "Articole_15.04.xlsx", "Articole_15.04", "", "A1:E5"},
        {"Articole_15.04.2025.xlsx", "Articole_15.04.2025.xlsx", "Articole_15.04.2025", "kg",
         "A1:E3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        QLineEdit* filter = window->gridArticoleView->filterRow()->editor(Um);
        filter->selectAll();
        QTest::keyClicks(filter, c.umFilter);
        if (!*c.umFilter)
            QTest::keyClick(filter, Qt::Key_Delete);
        exportAs(inFolder(QString::fromUtf8(c.chosen)));
        ASSERT_TRUE(errors.empty()) << errors.front();
        const QString written = inFolder(QString::fromUtf8(c.written));
        EXPECT_EQ(window->LabelPathSave->text(), written);
        EXPECT_EQ(opened.back(), written);
        const bool filtered = *c.umFilter != 0;
        const std::string output = readBack(
            written, {{"A1", "articol"},
                      {"E1", "grupa_articol"},
                      {"A2", filtered ? "Faina" : "Apa plata"},
                      {"D2", filtered ? std::optional<std::string>("5940000000031") : std::nullopt},
                      {"B3", filtered ? "Sare iodata" : "Bere\nblonda"}});
        EXPECT_NE(output.find("sheet \"" + std::string(c.sheet) +
                              "\" state=visible dimensions=" + c.dimensions),
                  std::string::npos)
            << output;
        expectGridRestored();
    }
    EXPECT_EQ(opened.size(), std::size(cases));
    QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files,
              (QStringList{"Articole.xlsx", "Articole_15.04.2025.xlsx", "Articole_15.04.xlsx"}));

    // A click on the label opens its file again.
    opened.clear();
    QTest::mouseClick(window->LabelPathSave, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QString>{window->LabelPathSave->text()});
}

// A file of another name than the one confirmed (the extension replaced)
// that exists already is replaced only when the operator says Yes; No writes
// nothing and leaves the label as it was. A confirmed name that exists is not
// asked about again: the dialog's choice is the confirmation.
TEST_F(WindowExportTest, ReplacingAFileTheOperatorDidNotConfirmIsAskedFirst) {
    clickCauta();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QString keep = inFolder(QStringLiteral("keep.xlsx"));
    const struct {
        const char* chosen;
        bool answer;
        bool asked;
        bool replaced;
    } cases[] = {
        {"keep.txt", false, true, false},
        {"keep.txt", true, true, true},
        {"keep.xlsx", false, false, true},
        {"new.txt", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + (c.answer ? " Yes" : " No"));
        QFile::remove(keep);
        {
            QFile old(keep);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("not a workbook");
        }
        window->LabelPathSave->setText(QStringLiteral("before"));
        replaceAsked.clear();
        opened.clear();
        replaceAnswer = c.answer;
        exportAs(inFolder(QString::fromUtf8(c.chosen)));
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(replaceAsked, c.asked ? std::vector<QString>{keep} : std::vector<QString>{});
        QFile file(keep);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() != "not a workbook", c.replaced);
        const bool written = c.replaced || !c.asked;
        EXPECT_EQ(opened.size(), written ? 1u : 0u);
        EXPECT_EQ(window->LabelPathSave->text() == u"before", !written);
    }
}

// File names are shown as they are, never as markup: in the last export's
// label and in a message that quotes one.
TEST_F(WindowExportTest, FileNamesWithMarkupShowAsTheyAre) {
    clickCauta();
    const QString name = inFolder(QStringLiteral("a<i>b&lt;.xlsx"));
    exportAs(name);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(window->LabelPathSave->text(), name);
    EXPECT_EQ(window->LabelPathSave->textFormat(), Qt::PlainText);
    // Shown whole: as wide as its text in the label's font.
    EXPECT_GE(window->LabelPathSave->sizeHint().width(),
              window->LabelPathSave->fontMetrics().horizontalAdvance(name));
}

TEST_F(WindowExportTest, AClickOnTheEmptyLabelOpensNothing) {
    QTest::mouseClick(window->LabelPathSave, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowExportTest, AFileThatCannotBeCreatedFailsAndChangesNothing) {
    clickCauta();
    exportAs(inFolder(QStringLiteral("Articole.xlsx")));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const QString before = window->LabelPathSave->text();

    const QString missing = inFolder(QStringLiteral("lipsa/Articole.txt"));
    exportAs(missing);
    ASSERT_EQ(errors.size(), 1u);
    const std::string prefix = "Cannot create file \"" +
                               inFolder(QStringLiteral("lipsa/Articole.xlsx")).toStdString() +
                               "\". ";
    EXPECT_TRUE(errors[0].starts_with(prefix) && errors[0].size() > prefix.size()) << errors[0];
    EXPECT_EQ(window->LabelPathSave->text(), before);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("lipsa"))));
    expectGridRestored();
}

// The name confirmed goes through the written-name rule of the export: a
// name that starts with a dot keeps it, and a folder's name (one ending in
// a separator, "." or "..") is refused with the system's reason, the label
// and the files as they were.
TEST_F(WindowExportTest, NamesOfFoldersAreRefusedAndLeadingDotsKept) {
    clickCauta();
    ASSERT_TRUE(folder.mkpath(QStringLiteral("sub")));
    const struct {
        const char* chosen;
        const char* written; // nullptr: refused
    } cases[] = {
        {".ascuns", ".ascuns.xlsx"},
        {"sub/.ascuns.txt", "sub/.ascuns.xlsx"},
        {".", nullptr},
        {"sub/", nullptr},
        {"sub/.", nullptr},
        {"sub/..", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        errors.clear();
        opened.clear();
        window->LabelPathSave->setText(QStringLiteral("before"));
        const QString chosenName = inFolder(QString::fromUtf8(c.chosen));
        exportAs(chosenName);
        if (c.written) {
            ASSERT_TRUE(errors.empty()) << errors.front();
            const QString written = inFolder(QString::fromUtf8(c.written));
            EXPECT_EQ(window->LabelPathSave->text(), written);
            EXPECT_EQ(opened, std::vector<QString>{written});
            readBack(written, {{"A2", "Apa plata"}});
        } else {
            EXPECT_EQ(errors,
                      std::vector<std::string>{"Cannot create file \"" + chosenName.toStdString() +
                                               "\". Is a directory"});
            EXPECT_EQ(window->LabelPathSave->text(), u"before");
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_TRUE(replaceAsked.empty());
        expectGridRestored();
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".ascuns.xlsx")});
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".ascuns.xlsx")});
}

// No rows in the query: the message and no dialog. A filter that hides every
// row leaves the rows in the query, so the dialog shows.
TEST_F(WindowExportTest, NoRecordsGivesTheMessageAndNoDialog) {
    struct Case {
        const char* what;
        std::function<void()> before;
        bool message;
    } cases[] = {
        {"before Cauta", [] {}, true},
        {"a filter hiding every row",
         [&] {
             clickCauta();
             QTest::keyClicks(window->gridArticoleView->filterRow()->editor(Articol), "zzz");
         },
         false},
        {"an empty table",
         [&] {
             execAsRole(database, "DELETE FROM articol;");
             clickCauta();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        errors.clear();
        proposals.clear();
        QTest::mouseClick(window->ButtonExportExcel, Qt::LeftButton);
        EXPECT_EQ(errors, c.message ? std::vector<std::string>{noRecords.toStdString()}
                                    : std::vector<std::string>{});
        EXPECT_EQ(proposals.size(), c.message ? 0u : 1u);
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The system's save dialog itself: confirmed, it exports under the name
// typed; cancelled, nothing happens.
TEST_F(WindowExportTest, TheSaveDialogConfirmsOrCancels) {
    clickCauta();
    window->chooseExportFile = systemChooser;
    struct Case {
        const char* typed; // nullptr: Cancel
        const char* label;
    } cases[] = {
        {nullptr, ""},
        {"Ales.txt", "Ales.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancel");
        bool shown = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            shown = dialog == window->SaveDialog1;
            if (c.typed) {
                // Typed over the proposal in the dialog's name box.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->selectAll();
                QTest::keyClicks(name, QString::fromUtf8(c.typed));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        answer.start();
        QTest::mouseClick(window->ButtonExportExcel, Qt::LeftButton);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(errors.empty());
        const QString label = *c.label ? inFolder(QString::fromUtf8(c.label)) : QString();
        EXPECT_EQ(window->LabelPathSave->text().toStdString(), label.toStdString());
        EXPECT_EQ(opened, *c.label ? std::vector<QString>{label} : std::vector<QString>{});
    }
    readBack(inFolder(QStringLiteral("Ales.xlsx")), {{"A2", "Apa plata"}});
}

// Cancel in the progress dialog: no message, the label as it was, the older
// workbook of that name untouched and no file left beside it. While the
// export runs the grid is disabled and does not repaint; the window does.
TEST_F(WindowExportTest, CancelledExportKeepsTheOlderFile) {
    clickCauta();
    const QString path = inFolder(QStringLiteral("Articole_15.04.2025.xlsx"));
    const QByteArray older("not a workbook, but the older file's bytes");
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    window->exportProgressTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    QString stage;
    bool gridEnabled = true;
    bool gridRepaints = true;
    bool windowRepaints = false;
    bool hourglass = false;
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        cancel.stop();
        stage = dialog->labelText();
        gridEnabled = window->gridArticole->isEnabled();
        gridRepaints = window->gridArticoleView->viewport()->updatesEnabled();
        windowRepaints = window->updatesEnabled() && window->memoCategorie->updatesEnabled();
        hourglass = QGuiApplication::overrideCursor() &&
                    QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        dialog->findChild<QPushButton*>()->click();
    });
    cancel.start();
    exportAs(path);
    EXPECT_EQ(stage, "Se pregatesc inregistrarile");
    EXPECT_FALSE(gridEnabled);
    EXPECT_FALSE(gridRepaints);
    EXPECT_TRUE(windowRepaints);
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(window->LabelPathSave->text().isEmpty());
    EXPECT_TRUE(opened.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), older);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Articole_15.04.2025.xlsx")});
    expectGridRestored();
}

TEST(ExportProgressDialog, ShowsOnlyAfterTheDelayWithEachStagesTextAndCancelStops) {
    QWidget owner;
    ExportProgressDialog progress(&owner,
                                  {std::chrono::milliseconds(150), std::chrono::milliseconds(0)});
    progress.beginStage(10);
    progress.advance();
    EXPECT_EQ(progress.dialog(), nullptr);
    QThread::msleep(200);
    progress.advance();
    ASSERT_NE(progress.dialog(), nullptr);
    QProgressDialog* dialog = progress.dialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->labelText(), "Se pregatesc inregistrarile");
    progress.endStage();
    // The writer's own stages count as writing.
    for (const char* text : {"Se aseaza celulele", "Se scrie fisierul", "Se scrie fisierul"}) {
        progress.beginStage(100);
        progress.advance();
        EXPECT_EQ(dialog->labelText(), text);
        EXPECT_TRUE(dialog->isVisible());
        progress.endStage();
    }
    progress.beginStage(5);
    dialog->findChild<QPushButton*>()->click();
    EXPECT_THROW(progress.advance(), ExportCancelled);
}

TEST(ExportProgressDialog, LetsEventsThroughOnlyEverySoOften) {
    QWidget owner;
    ExportProgressDialog progress(
        &owner, {std::chrono::milliseconds(60000), std::chrono::milliseconds(100)});
    int handled = 0;
    QTimer::singleShot(0, [&] { ++handled; });
    progress.beginStage(1000);
    for (int step = 0; step < 1000; ++step)
        progress.advance();
    EXPECT_EQ(handled, 0);
    QThread::msleep(120);
    progress.advance();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(progress.dialog(), nullptr);
}
