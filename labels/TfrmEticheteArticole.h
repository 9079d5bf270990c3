#pragma once

#include "grid/widgets/RecordNavigator.h"
#include "labels/ArticleItemModel.h"
#include "labels/ArticleList.h"
#include "labels/ExportProgressDialog.h"
#include "labels/LabelText.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

namespace wtarvel {

class Connection;
class GridBinder;
class GridStyleSheet;
class GridTreeView;
class GroupByBox;

// The article labels window: the article list in a grid that filters,
// sorts, groups and edits in place, and the label text of the current
// article in a text box below it. Every posted change is written to the
// company database at once. Closing hides it; rows, filter, sorting,
// grouping and the current row stay for the next showing. Export Excel
// writes the grid as the operator sees it to a workbook and opens it.
class TfrmEticheteArticole : public QWidget {
    Q_OBJECT
  public:
    // The list reads and writes through conTez; the grid takes its looks
    // from the style sheet.
    TfrmEticheteArticole(Connection& conTez, const GridStyleSheet& gridStyleSheet,
                         QWidget* parent = nullptr);

    ArticleList& articleList() { return list_; }
    ArticleItemModel& model() { return model_; }

    QLabel* Label1;
    QPushButton* ButtonCauta;
    QPushButton* ButtonExportExcel;
    QLabel* Label6;
    QLabel* LabelPathSave;
    QWidget* gridArticole; // group-by box, rows, navigator
    GroupByBox* gridArticoleGroupBy;
    GridTreeView* gridArticoleView;
    RecordNavigator* gridArticoleNavigator;
    QLabel* Label2;
    QPlainTextEdit* memoCategorie;
    // Beside Label2 while the text box shows the beginning of a label too
    // long to edit there.
    QLabel* LabelEtichetaLunga;
    QFileDialog* SaveDialog1;

    // What the export asks of the operator and the system; tests replace
    // them. The chooser shows SaveDialog1, set up for the proposed name,
    // and returns the name confirmed (empty when cancelled).
    std::function<QString(const QString& proposal)> chooseExportFile;
    // Asked when the file to be written is not the one confirmed (its
    // extension replaced) and exists already: whether to replace it.
    std::function<bool(const QString& path)> confirmReplace;
    std::function<void(const QString& path)> openExportedFile;
    std::function<QDate()> today;
    ExportProgressDialog::Timing exportProgressTiming;

    // Cauta: loads the list, or posts a pending change and loads it again,
    // in the background: the rows show as they arrive (a sorted or grouped
    // list arranged among themselves) and the navigator's panel counts them.
    // The filter row takes what is typed meanwhile and applies it to the
    // rows as they arrive; sorting, grouping, editing and the export wait.
    // Cauta again starts the load anew, with what the server now holds;
    // Escape (or closing the window) stops it: the list returns as it was,
    // and the panel says "Incarcare anulata: " before the position until the
    // next Cauta. After a pending change was refused, Cauta tries it once
    // more and, refused again, asks whether to drop it and load the current
    // values.
    void ButtonCautaClick();
    // Export Excel: the grid, as shown, to a workbook under a name the
    // operator confirms, which the last-export label then shows and the
    // associated program opens. Fails when the list holds no rows.
    void ButtonExportExcelClick();
    // Opens the file the last-export label names.
    void LabelPathSaveClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing stops a load (the list stays as it was, see ButtonCautaClick)
    // and posts a pending change; one that cannot be written is dropped when
    // the operator says so, else the window stays open with it. The program
    // closes the window before it ends.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void buildGrid(const GridStyleSheet& gridStyleSheet);
    void connectControls();
    void placeControls();

    // The controls that wait for a load, enabled or not.
    void showLoading();
    void loadEnded(std::exception_ptr failure);
    void showMemo();
    void memoEdited(int position);
    // What the navigator's Insert, Delete, Post, Cancel and Refresh do.
    void dataAction(NavigatorButton button);
    // A new article, its name's cell edited.
    void insertArticle();
    // The minimum heights of the grid (five rows) and of the text box (three
    // lines).
    int gridMinimumHeight() const;
    int memoMinimumHeight() const;
    void deleteCurrent();
    void postPendingChange();
    // Posts a pending change; when it cannot be written, asks whether to
    // drop it, with the reason under the question. Whether the change is
    // out of the way: written, dropped, or there was none.
    bool writeOrDropPendingChange();
    QString showSaveDialog(const QString& proposal);
    bool askToReplace(const QString& path);
    // A question of the window, with a detail under it (a name, a reason),
    // both plain text; No unless Yes is chosen.
    bool confirm(const QString& question, const QString& detail = QString());
    QShortcut* cancelLoadKey_ = nullptr;

    const GridStyleSheet& gridStyleSheet_;
    ArticleList list_;
    ArticleItemModel model_;
    // Keeps the grid's widgets in step with model_.
    GridBinder* grid_ = nullptr;
    // The record and label the text box shows.
    std::optional<RecordId> memoRecord_;
    LabelText memoText_;
    bool memoShowsBeginning_ = false;
};

} // namespace wtarvel
