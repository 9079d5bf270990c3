#include "labels/TfrmEticheteArticole.h"

#include "data/ArticleColumns.h"
#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/GridBinder.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"
#include "labels/ArticleGridDesign.h"
#include "labels/ArticleRowDelegate.h"
#include "labels/DesignedFont.h"
#include "labels/ExportProposal.h"
#include "labels/LookColor.h"
#include "labels/WindowExportGrid.h"
#include "platform/EventHandler.h"
#include "platform/KnownFolders.h"
#include "platform/SaveFileStream.h"
#include "platform/ShellOpen.h"
#include "platform/ShortDate.h"
#include "platform/SystemColors.h"
#include "platform/SystemWorkbookEnvironment.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

constexpr int designedWidth = 1082;
constexpr int designedHeight = 522;
// The columns the window reads itself: the article's name and its label.
const int articolColumn = articleColumnIndex(u"articol");
const int categorieColumn = articleColumnIndex(u"categorie");

// Plain text: the last export's label shows a file name, which may hold
// what Qt's automatic format would take for markup.
QLabel* label(const QString& text, int left, int top, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void setBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// The longest label the text box edits, in bytes as stored (UTF-8): up to
// this the window keeps up with typing (see bench/label_box_bench.cpp).
constexpr std::size_t longestEditableLabel = 1 << 20;

// The beginning the text box shows of a longer label: its first 65,536
// UTF-16 units, never ending inside a character, and fewer than any such
// label shows (three bytes of UTF-8 show as one unit at the least).
QString beginningShown(const QString& shown) {
    constexpr qsizetype units = longestEditableLabel / 16;
    return shown.left(shown.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

// A text layout drops its glyphs after laying its block out, and the text box
// then shapes the block again for the cursor and for painting: kept, a line
// is shaped once a key.
void keepGlyphs(const QTextBlock& block) {
    if (block.isValid())
        block.layout()->setCacheEnabled(true);
}

} // namespace

TfrmEticheteArticole::TfrmEticheteArticole(Connection& conTez, const GridStyleSheet& gridStyleSheet,
                                           QWidget* parent)
    : QWidget(parent), gridStyleSheet_(gridStyleSheet), list_(conTez), model_(list_) {
    setObjectName("frmEticheteArticole");
    setWindowTitle("frmEticheteArticole");
    setFont(designedFont());

    Label1 = label(QStringLiteral("Etichete articole"), 8, 8, this);
    Label1->setObjectName("Label1");
    QFont heading = Label1->font();
    heading.setPixelSize(15);
    heading.setBold(true);
    Label1->setFont(heading);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    Label1->adjustSize();

    ButtonCauta = new QPushButton(QStringLiteral("Cauta"), this);
    ButtonCauta->setObjectName("ButtonCauta");
    ButtonCauta->setGeometry(152, 8, 75, 25);
    ButtonExportExcel = new QPushButton(QStringLiteral("Export Excel"), this);
    ButtonExportExcel->setObjectName("ButtonExportExcel");
    ButtonExportExcel->setGeometry(265, 8, 75, 25);
    Label6 = label(QStringLiteral("Ultimul fisier exportat: "), 346, 13, this);
    Label6->setObjectName("Label6");
    // Where it was designed, unless the caption before it is wider in the
    // font at hand.
    LabelPathSave = label(QString(), std::max(472, Label6->geometry().right() + 1), 13, this);
    LabelPathSave->setObjectName("LabelPathSave");
    QFont underlined = LabelPathSave->font();
    underlined.setUnderline(true);
    LabelPathSave->setFont(underlined);
    LabelPathSave->setCursor(Qt::PointingHandCursor);
    LabelPathSave->installEventFilter(this);

    buildGrid(gridStyleSheet);

    Label2 = label(QStringLiteral("Categorie (eticheta)"), 8, 296, this);
    Label2->setObjectName("Label2");
    setBold(Label2);
    Label2->adjustSize();
    memoCategorie = new QPlainTextEdit(this);
    memoCategorie->setObjectName("memoCategorie");
    memoCategorie->setAccessibleName(QStringLiteral("Categorie (eticheta)"));
    memoCategorie->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoCategorie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoCategorie->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoCategorie->setTabChangesFocus(true);
    // Without the font's shaping (kerning, ligatures), as plain system edit
    // boxes draw: the box lays out a line again at every key, and a line of
    // a megabyte unshaped in a third of the time.
    QFont unshaped = memoCategorie->font();
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    memoCategorie->setFont(unshaped);
    LabelEtichetaLunga =
        label(QStringLiteral("Eticheta este prea lunga pentru a fi modificata aici: se arata doar "
                             "inceputul ei."),
              0, 296, this);
    LabelEtichetaLunga->setObjectName("LabelEtichetaLunga");
    LabelEtichetaLunga->setPalette(red);
    LabelEtichetaLunga->hide();

    // The system's save dialog, set up anew for every export; an existing
    // file is replaced without a question.
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setDefaultSuffix(QString());
    chooseExportFile = [this](const QString& proposal) { return showSaveDialog(proposal); };
    confirmReplace = [this](const QString& path) { return askToReplace(path); };
    openExportedFile = &platform::openWithAssociatedProgram;
    today = &QDate::currentDate;

    setTabOrder(ButtonCauta, gridArticoleView);
    setTabOrder(gridArticoleView, memoCategorie);
    setTabOrder(memoCategorie, ButtonExportExcel);

    connectControls();
    resize(designedWidth, designedHeight);
    FormCreate();
}

void TfrmEticheteArticole::FormCreate() {
    LabelPathSave->setText(QString());
    showMemo();
}

void TfrmEticheteArticole::buildGrid(const GridStyleSheet& sheet) {
    gridArticole = new QWidget(this);
    gridArticole->setObjectName("gridArticole");
    auto* layout = new QVBoxLayout(gridArticole);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    gridArticoleGroupBy = new GroupByBox(gridArticole);
    gridArticoleGroupBy->setObjectName("gridArticoleGroupBy");
    gridArticoleView = new GridTreeView(gridArticole);
    gridArticoleView->setObjectName("gridArticoleView");
    gridArticoleView->setAccessibleName(QStringLiteral("gridArticole"));
    gridArticoleNavigator = new RecordNavigator(gridArticole);
    grid_ = new GridBinder(
        model_, {gridArticole, gridArticoleGroupBy, gridArticoleView, gridArticoleNavigator},
        &platform::runHandler, this);
    grid_->setNoMatchText(QStringLiteral("Niciun articol nu se potriveste filtrului"));
    gridArticoleView->setItemDelegate(new ArticleRowDelegate(
        model_, sheet, [this] { platform::runHandler([this] { grid_->moveToNextCell(); }); },
        gridArticoleView));
    gridArticoleView->setIndentation(articleGridDesign::levelIndent);
    QHeaderView* header = gridArticoleView->header();
    for (int column = 0; column < model_.columnCount(); ++column)
        header->resizeSection(column, articleGridDesign::columnWidth(column));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(gridArticoleGroupBy);
    layout->addWidget(gridArticoleView, 1);
    layout->addWidget(gridArticoleNavigator);

    // The looks of the style sheet: the cream background where there are no
    // rows, the selection, the headers.
    QPalette palette = gridArticoleView->palette();
    palette.setColor(QPalette::Base, lookColor(sheet, GridStyleSlot::Background));
    palette.setColor(QPalette::Highlight, lookColor(sheet, GridStyleSlot::Selection));
    palette.setColor(QPalette::HighlightedText,
                     lookColor(sheet.look(GridStyleSlot::Selection).textColor.value_or(0xFFFFFF)));
    gridArticoleView->setPalette(palette);
    gridArticoleView->setIndicatorColor(lookColor(sheet, GridStyleSlot::Indicator));
    const QColor gridLine = lookColor(platform::colorValue(platform::SystemColor::BtnShadow));
    gridArticoleView->setGridLineColor(gridLine);
    QPalette filterBox = gridArticoleView->filterRow()->palette();
    filterBox.setColor(QPalette::Base, lookColor(sheet, GridStyleSlot::FilterBox));
    gridArticoleView->filterRow()->setPalette(filterBox);
    QPalette groupByBox = gridArticoleGroupBy->palette();
    groupByBox.setColor(QPalette::Window, lookColor(sheet, GridStyleSlot::GroupByBox));
    gridArticoleGroupBy->setPalette(groupByBox);
    const QColor headerColor = lookColor(sheet, GridStyleSlot::Header);
    const QColor headerText = lookColor(sheet.look(GridStyleSlot::Header).textColor.value_or(0));
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; "
                       "font-weight: bold; border: 1px solid %3; padding-left: 3px; }")
            .arg(headerColor.name(), headerText.name(), gridLine.name()));
}

void TfrmEticheteArticole::connectControls() {
    connect(ButtonCauta, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonCautaClick(); }); });
    connect(ButtonExportExcel, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonExportExcelClick(); }); });
    connect(grid_, &GridBinder::actionRequested, this,
            [this](NavigatorButton button) { platform::runHandler([&] { dataAction(button); }); });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { showMemo(); });
    connect(&model_, &GridItemModel::currentRowChanged, this, [this] { showMemo(); });
    connect(&model_, &GridItemModel::loadStarted, this, [this] { showLoading(); });
    connect(&model_, &GridItemModel::loadEnded, this, [this](std::exception_ptr failure) {
        platform::runHandler([&] { loadEnded(failure); });
    });
    cancelLoadKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelLoadKey_->setEnabled(false);
    connect(cancelLoadKey_, &QShortcut::activated, this,
            [this] { platform::runHandler([this] { grid_->cancelLoad(); }); });
    connect(memoCategorie->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) {
                platform::runHandler([this, position] { memoEdited(position); });
            });
}

bool TfrmEticheteArticole::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelPathSave && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        LabelPathSave->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        platform::runHandler([this] { LabelPathSaveClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEticheteArticole::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// The grid grows with the window on all four sides; the caption and the
// text box keep their distance from the bottom edge, the text box stretches
// with the width. Below the designed height the grid keeps five rows: the
// text box gives up height for them, down to three lines, and the window
// goes no smaller.
void TfrmEticheteArticole::placeControls() {
    constexpr int gridTop = 40;
    constexpr int memoHeight = 196;
    constexpr int belowGrid = 320 - 242 - gridTop; // to the text box
    constexpr int belowMemo = designedHeight - 320 - memoHeight;
    const int gridMinimum = gridMinimumHeight();
    const int memoMinimum = std::min(memoHeight, memoMinimumHeight());
    setMinimumHeight(gridTop + gridMinimum + belowGrid + memoMinimum + belowMemo);

    const int w = width();
    const int h = height();
    const int gridHeight = h - (designedHeight - 242);
    const int shortBy = std::max(0, gridMinimum - gridHeight);
    gridArticole->setGeometry(8, gridTop, std::max(0, w - (designedWidth - 1054)),
                              std::max(gridHeight, gridMinimum));
    const int memoTop = gridTop + gridArticole->height() + belowGrid;
    Label2->move(8, memoTop - (320 - 296));
    LabelEtichetaLunga->move(Label2->geometry().right() + 16, Label2->y());
    memoCategorie->setGeometry(8, memoTop, std::max(0, w - (designedWidth - 1058)),
                               std::max(memoMinimum, memoHeight - shortBy));
}

int TfrmEticheteArticole::gridMinimumHeight() const {
    return gridArticoleGroupBy->sizeHint().height() + gridArticoleView->heightForRows(5) +
           gridArticoleNavigator->sizeHint().height();
}

int TfrmEticheteArticole::memoMinimumHeight() const {
    const int margin = int(std::ceil(memoCategorie->document()->documentMargin()));
    return 2 * memoCategorie->frameWidth() + 2 * margin +
           memoCategorie->horizontalScrollBar()->sizeHint().height() +
           3 * memoCategorie->fontMetrics().lineSpacing();
}

void TfrmEticheteArticole::ButtonCautaClick() {
    grid_->finishCellEditing(true);
    // The way out of a refused change: dropped, the list shows what the
    // table holds now.
    if (list_.refusal() && !writeOrDropPendingChange())
        return;
    model_.startLoad();
}

void TfrmEticheteArticole::loadEnded(std::exception_ptr failure) {
    showLoading();
    if (failure)
        std::rethrow_exception(failure);
}

void TfrmEticheteArticole::showLoading() {
    const bool waiting = model_.isLoading();
    ButtonExportExcel->setEnabled(!waiting);
    cancelLoadKey_->setEnabled(waiting);
    // The text box waits too (the grid's widgets wait with the binder).
    showMemo();
}

void TfrmEticheteArticole::closeEvent(QCloseEvent* event) {
    grid_->cancelLoad();
    bool mayClose = false;
    platform::runHandler([&] { mayClose = writeOrDropPendingChange(); });
    if (!mayClose)
        return event->ignore();
    QWidget::closeEvent(event);
}

bool TfrmEticheteArticole::writeOrDropPendingChange() {
    grid_->finishCellEditing(true);
    if (list_.tryPost())
        return true;
    if (!confirm(QStringLiteral("Renuntati la modificare si reincarcati?"),
                 list_.refusal().value_or(QString())))
        return false;
    list_.cancel();
    return true;
}

void TfrmEticheteArticole::ButtonExportExcelClick() {
    list_.requireRecords();
    const QString proposal = exportProposal(platform::commonAppDataFolder(), platform::homeFolder(),
                                            platform::shortDateText(today()));
    // The dialog opens in the proposal's folder, which a data folder of the
    // XDG rules may not be yet; they have it made when a file goes there.
    const QString folder = QFileInfo(proposal).absolutePath();
    QDir().mkpath(folder);
    SaveDialog1->setNameFilter(QStringLiteral("*.xlsx"));
    SaveDialog1->setDirectory(folder);
    SaveDialog1->selectFile(proposal);
    const QString chosen = chooseExportFile(proposal);
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name it was given; a file of another name
    // is replaced only when the operator says so.
    const QString willWrite =
        QString::fromStdU16String(writtenFileName(chosen.toStdU16String(), u"xlsx"));
    if (willWrite != chosen && QFileInfo::exists(willWrite) && !confirmReplace(willWrite))
        return;

    QString written;
    {
        const platform::WaitCursor wait;
        WindowExportGrid grid(list_, *gridArticole, *gridArticoleView, gridStyleSheet_);
        const platform::SystemWorkbookEnvironment environment;
        ExportProgressDialog progress(this, exportProgressTiming);
        const GridExportContext context{environment, platform::SaveFileStream::factory(),
                                        &progress};
        try {
            written = QString::fromStdU16String(
                ExportGridAsWorkbook(&grid, chosen.toStdU16String(), u"xlsx", context));
        } catch (const ExportCancelled&) {
            return; // the operator's choice: nothing written, nothing said
        }
    }
    LabelPathSave->setText(written);
    LabelPathSave->adjustSize();
    openExportedFile(LabelPathSave->text());
}

void TfrmEticheteArticole::LabelPathSaveClick() {
    if (!LabelPathSave->text().isEmpty())
        openExportedFile(LabelPathSave->text());
}

bool TfrmEticheteArticole::askToReplace(const QString& path) {
    return confirm(QStringLiteral("Fisierul \"%1\" exista deja. Il inlocuiti?")
                       .arg(QDir::toNativeSeparators(path)));
}

// Names and reasons are the database's or a file system's text, never
// markup (the box's own text format leaves its informative label alone).
bool TfrmEticheteArticole::confirm(const QString& question, const QString& detail) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString TfrmEticheteArticole::showSaveDialog(const QString&) {
    if (SaveDialog1->exec() != QDialog::Accepted)
        return QString();
    return SaveDialog1->selectedFiles().value(0);
}

void TfrmEticheteArticole::postPendingChange() {
    grid_->finishCellEditing(true);
    list_.post();
}

// The text box is set again only when it shows another record, or the label
// changed elsewhere (in the cell, by Cancel or Cauta): while the operator
// types, the cursor and the undo steps stay. A label longer than the window
// edits shows its beginning, read-only, with a message saying so.
void TfrmEticheteArticole::showMemo() {
    const std::optional<RecordId> record = list_.currentRecord();
    const QString text =
        record ? list_.dsArticole().value(*record, categorieColumn).value_or(QString()) : QString();
    if (record != memoRecord_ || text != memoText_.text()) {
        memoRecord_ = record;
        memoText_ = LabelText(text);
        memoShowsBeginning_ =
            record && list_.cell(*record, categorieColumn).utf8.size() > longestEditableLabel;
        LabelEtichetaLunga->setVisible(memoShowsBeginning_);
        // Replaced in one edit block: the box tells of one change, to the
        // text memoEdited() then finds unchanged (setPlainText() would tell
        // of an empty box first). The operator's undo steps were for another
        // text.
        QTextCursor whole(memoCategorie->document());
        whole.beginEditBlock();
        whole.select(QTextCursor::Document);
        whole.insertText(memoShowsBeginning_ ? beginningShown(memoText_.shown())
                                             : memoText_.shown());
        whole.endEditBlock();
        memoCategorie->document()->clearUndoRedoStacks();
        memoCategorie->moveCursor(QTextCursor::Start);
        for (QTextBlock block = memoCategorie->document()->begin(); block.isValid();
             block = block.next())
            keepGlyphs(block);
    }
    memoCategorie->setReadOnly(!record || model_.isLoading() || memoShowsBeginning_);
}

// The box's own text is never written back: its change is applied to the
// label as stored (see LabelText).
void TfrmEticheteArticole::memoEdited(int position) {
    if (!memoRecord_ || memoShowsBeginning_)
        return;
    keepGlyphs(memoCategorie->document()->findBlock(position));
    if (!memoText_.apply(memoCategorie->document()->toRawText(), position))
        return;
    model_.setData(model_.indexOfRecord(*memoRecord_).siblingAtColumn(categorieColumn),
                   memoText_.text());
}

void TfrmEticheteArticole::dataAction(NavigatorButton button) {
    switch (button) {
    case NavigatorButton::Insert:
        return insertArticle();
    case NavigatorButton::Delete:
        return deleteCurrent();
    case NavigatorButton::Post:
        return postPendingChange();
    case NavigatorButton::Cancel:
        grid_->finishCellEditing(false);
        list_.cancel();
        return;
    case NavigatorButton::Refresh:
        return ButtonCautaClick();
    default:
        return;
    }
}

void TfrmEticheteArticole::insertArticle() {
    grid_->finishCellEditing(true);
    list_.insert();
    // A new row is filled in from its name, whichever cell was current: the
    // cell edited is the current one, so that Enter goes on from it.
    const QModelIndex name = gridArticoleView->currentIndex().siblingAtColumn(articolColumn);
    gridArticoleView->setCurrentIndex(name);
    gridArticoleView->edit(name);
}

void TfrmEticheteArticole::deleteCurrent() {
    if (!list_.currentRecord())
        return;
    grid_->finishCellEditing(true);
    // The article's name under the question.
    if (!confirm(
            QStringLiteral("Delete record?"),
            list_.dsArticole().value(*list_.currentRecord(), articolColumn).value_or(QString())))
        return;
    list_.deleteCurrent();
}

} // namespace wtarvel
