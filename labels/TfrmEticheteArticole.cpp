#include "labels/TfrmEticheteArticole.h"

#include "data/ArticleColumns.h"
#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "grid/EngineExportGrid.h"
#include "grid/FilterValues.h"
#include "grid/GroupingEdits.h"
#include "grid/SortKeys.h"
#include "grid/widgets/CharacterLimit.h"
#include "grid/widgets/FilterRow.h"
#include "grid/widgets/FilterValuesPopup.h"
#include "grid/widgets/GridHeaderView.h"
#include "grid/widgets/GridTreeView.h"
#include "grid/widgets/GroupByBox.h"
#include "labels/ArticleGridDesign.h"
#include "labels/DesignedFont.h"
#include "labels/ExportProposal.h"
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
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

constexpr int designedWidth = 1082;
constexpr int designedHeight = 522;
// The columns the window reads itself: the article's name and its label.
const int Articol = articleColumnIndex(u"articol");
const int Categorie = articleColumnIndex(u"categorie");

QColor lookColor(std::uint32_t value) {
    const std::uint32_t rgb = platform::resolveColor(value); // 0x00BBGGRR
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QColor lookColor(const GridStyleSheet& sheet, GridStyleSlot slot) {
    return lookColor(sheet.look(slot).color.value_or(0xFFFFFF));
}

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

// A row as spreadsheets take it from the clipboard: fields between tabs, a
// field with a tab, a line break or a quote in quotes (its quotes doubled).
QString tabSeparatedRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        const bool needsQuotes = std::any_of(field.begin(), field.end(), [](QChar c) {
            return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
        });
        quoted << (needsQuotes ? u'"' + QString(field).replace(u'"', u"\"\""_s) + u'"' : field);
    }
    return quoted.join(u'\t');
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

// Whether the filter row hides every article of the list: a list loaded
// with articles, a condition set, no row shown.
bool filterHidesEveryArticle(const GridViewEngine& view) {
    if (view.totalRecordCount() == 0 || !view.filteredRecords().empty())
        return false;
    for (int column = 0; column < view.columnCount(); ++column)
        if (!view.filter(column).isEmpty())
            return true;
    return false;
}

// A text layout drops its glyphs after laying its block out, and the text box
// then shapes the block again for the cursor and for painting: kept, a line
// is shaped once a key.
void keepGlyphs(const QTextBlock& block) {
    if (block.isValid())
        block.layout()->setCacheEnabled(true);
}

// Paints the rows in the grid's looks: data rows by their position in the
// view (even and odd), group rows in the group look, a barcode at fault in
// the warning look's text colour. Enter in a cell editor commits it and asks
// the grid to move on.
class ArticleRowDelegate : public QStyledItemDelegate {
  public:
    ArticleRowDelegate(ArticleItemModel& model, const GridStyleSheet& sheet,
                       std::function<void()> enterPressed, QObject* parent)
        : QStyledItemDelegate(parent), model_(model),
          even_(lookColor(sheet, GridStyleSlot::ContentEven)),
          odd_(lookColor(sheet, GridStyleSlot::ContentOdd)),
          group_(lookColor(sheet, GridStyleSlot::Group)),
          warningText_(lookColor(sheet.look(GridStyleSlot::Warning).textColor.value_or(0))),
          enterPressed_(std::move(enterPressed)) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (model_.groupAt(index) >= 0) {
            option->backgroundBrush = group_;
            return;
        }
        const std::optional<RecordId> record = model_.recordAt(index);
        const int row = record ? model_.list().view().viewRowOfRecord(*record) : 0;
        option->backgroundBrush = row % 2 == 0 ? even_ : odd_;
        if (record && index.column() == model_.list().barcodeColumn() &&
            model_.list().barcodeProblems(*record).any())
            option->palette.setColor(QPalette::Text, warningText_);
    }

    // One line a row: each line break of a label (CR LF, CR or LF, as the
    // filter row reads them) shows as one space here, and whole in the text
    // box.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        QString text = QStyledItemDelegate::displayText(value, locale);
        text.replace(QChar::LineSeparator, u'\n'); // how the base shows a line feed
        text.replace(u"\r\n"_s, u" "_s);
        for (const QChar lineBreak : {u'\r', u'\n', u'\u2029'})
            text.replace(lineBreak, u' ');
        return text;
    }

    // An editor takes the value it is given whole (ArticleItemModel has only
    // values it can hold edited in place). What is typed or pasted into a
    // bounded column's editor makes it no longer than the column holds, or
    // than the value given.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const int limit = model_.list().maxLength(index.column());
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit > 0)
            line->setValidator(new CharacterLimit(limit, line));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* limit = editor->findChild<CharacterLimit*>())
            limit->setGiven(index.data(Qt::EditRole).toString());
        QStyledItemDelegate::setEditorData(editor, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(option.fontMetrics.height() + 4);
        return size;
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* editor = qobject_cast<QWidget*>(object);
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, parent(), enterPressed_);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    ArticleItemModel& model_;
    QColor even_;
    QColor odd_;
    QColor group_;
    QColor warningText_;
    std::function<void()> enterPressed_;
};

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

    connectGrid();
    resize(designedWidth, designedHeight);
    FormCreate();
}

void TfrmEticheteArticole::FormCreate() {
    LabelPathSave->setText(QString());
    showCurrentRow();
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
    gridArticoleView->setModel(&model_);
    gridArticoleView->setItemDelegate(new ArticleRowDelegate(
        model_, sheet, [this] { platform::runHandler([this] { moveToNextCell(); }); },
        gridArticoleView));
    gridArticoleView->setIndentation(articleGridDesign::levelIndent);
    QHeaderView* header = gridArticoleView->header();
    for (int column = 0; column < model_.columnCount(); ++column)
        header->resizeSection(column, articleGridDesign::columnWidth(column));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gridArticoleNavigator = new RecordNavigator(gridArticole);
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

void TfrmEticheteArticole::connectGrid() {
    const auto handle = [](auto&& handler) {
        return [handler](auto&&... arguments) {
            platform::runHandler([&] { handler(arguments...); });
        };
    };
    // The navigator's work from the keyboard too: Insert, Ctrl+Delete,
    // Ctrl+F (to the filter row), and (in eventFilter) Escape and Enter on
    // the rows.
    using Button = RecordNavigator::Button;
    for (const auto& [keys, button] :
         {std::pair{QKeySequence(Qt::Key_Insert), Button::Insert},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_Delete), Button::Delete},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_F), Button::Filter}}) {
        auto* shortcut = new QShortcut(keys, gridArticole);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const Button pressed = button;
        connect(shortcut, &QShortcut::activated, this,
                [this, pressed] { platform::runHandler([&] { navigatorClicked(pressed); }); });
    }
    gridArticoleView->installEventFilter(this);
    connect(ButtonCauta, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonCautaClick(); }); });
    connect(ButtonExportExcel, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { ButtonExportExcelClick(); }); });
    connect(gridArticoleView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            handle([this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    currentColumn_ = current.column();
                viewCurrentChanged(current);
            }));
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] {
        showMemo();
        showRowState();
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { showGrouping(); });
    connect(&model_, &ArticleItemModel::groupsExpansionChanged, this,
            [this](const QModelIndex& group) { showExpansion(group); });
    connect(&model_, &ArticleItemModel::currentRowChanged, this, [this] { showCurrentRow(); });
    connect(&model_, &ArticleItemModel::editStateChanged, this, [this] { showRowState(); });
    connect(&model_, &ArticleItemModel::loadStarted, this, [this] { showLoading(); });
    connect(&model_, &ArticleItemModel::loadProgress, this, [this] { showRowState(); });
    connect(&model_, &ArticleItemModel::loadEnded, this,
            handle([this](std::exception_ptr failure) { loadEnded(failure); }));
    cancelLoadKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelLoadKey_->setEnabled(false);
    connect(cancelLoadKey_, &QShortcut::activated, this,
            [this] { platform::runHandler([this] { cancelLoad(); }); });
    connect(gridArticoleView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { syncExpanded(index, true); });
    connect(gridArticoleView, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { syncExpanded(index, false); });
    connect(memoCategorie->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) {
                platform::runHandler([this, position] { memoEdited(position); });
            });
    connect(gridArticoleNavigator, &RecordNavigator::buttonClicked, this,
            handle([this](RecordNavigator::Button button) { navigatorClicked(button); }));
    GridHeaderView* header = gridArticoleView->gridHeader();
    connect(header, &GridHeaderView::sortRequested, this,
            handle([this](int column, Qt::KeyboardModifiers modifiers) {
                setSortKeys(sortKeysAfterClick(list_.view().sortKeys(), column, modifiers));
            }));
    // One menu for a column, from its header and from its cells.
    connect(header, &GridHeaderView::contextMenuRequested, this,
            [this](int column, const QPoint& at) { showColumnMenu(column, at); });
    gridArticoleView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridArticoleView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (model_.isLoading())
            return; // sorting and grouping wait for the rows
        const QModelIndex current = gridArticoleView->currentIndex();
        showColumnMenu(current.isValid() ? current.column() : -1,
                       gridArticoleView->viewport()->mapToGlobal(at));
    });
    connect(header, &GridHeaderView::filterButtonClicked, this,
            handle([this](int column, const QPoint& at) { showFilterValues(column, at); }));
    connect(gridArticoleView->filterRow(), &FilterRow::filterEdited, this,
            handle([this](int column, const QString& text) { list_.setFilter(column, text); }));
    connect(gridArticoleGroupBy, &GroupByBox::groupRequested, this,
            handle([this](int column, int level) {
                setGrouping(groupingWith(list_.view().grouping(), column, level));
            }));
    connect(gridArticoleGroupBy, &GroupByBox::ungroupRequested, this, handle([this](int column) {
                setGrouping(groupingWithout(list_.view().grouping(), column));
            }));
}

bool TfrmEticheteArticole::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelPathSave && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        LabelPathSave->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        platform::runHandler([this] { LabelPathSaveClick(); });
        return true;
    }
    // Keys that reach the rows themselves, not a cell editor: Enter moves to
    // the next cell, Escape drops the pending change, and the clipboard's.
    if (watched == gridArticoleView && event->type() == QEvent::KeyPress) {
        const auto& keyEvent = *static_cast<QKeyEvent*>(event);
        const int key = keyEvent.key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            platform::runHandler([this] { enterPressed(); });
            return true;
        }
        bool handled = false;
        platform::runHandler([&] { handled = clipboardKey(keyEvent); });
        if (handled)
            return true;
        if (key == Qt::Key_Escape) {
            platform::runHandler([this] {
                if (model_.isLoading())
                    cancelLoad();
                else
                    navigatorClicked(RecordNavigator::Button::Cancel);
            });
            return true;
        }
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
    finishCellEditing(true);
    // The way out of a refused change: dropped, the list shows what the
    // table holds now.
    if (list_.refusal() && !writeOrDropPendingChange())
        return;
    model_.startLoad();
    loadCancelled_ = false;
}

void TfrmEticheteArticole::cancelLoad() {
    if (!model_.isLoading())
        return;
    loadCancelled_ = true;
    model_.cancelLoad();
}

void TfrmEticheteArticole::loadEnded(std::exception_ptr failure) {
    showLoading();
    if (failure)
        std::rethrow_exception(failure);
}

void TfrmEticheteArticole::showLoading() {
    const bool waiting = model_.isLoading();
    for (QWidget* control : std::initializer_list<QWidget*>{gridArticoleView->header(),
                                                            gridArticoleGroupBy, ButtonExportExcel})
        control->setEnabled(!waiting);
    cancelLoadKey_->setEnabled(waiting);
    // The text box and the navigator wait too, and the panel shows the
    // position again once the rows are in.
    showMemo();
    showRowState();
}

void TfrmEticheteArticole::closeEvent(QCloseEvent* event) {
    cancelLoad();
    bool mayClose = false;
    platform::runHandler([&] { mayClose = writeOrDropPendingChange(); });
    if (!mayClose)
        return event->ignore();
    QWidget::closeEvent(event);
}

bool TfrmEticheteArticole::writeOrDropPendingChange() {
    finishCellEditing(true);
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
    finishCellEditing(true);
    list_.post();
}

// Ends a cell editor: its text goes to the record (commit) or is dropped.
void TfrmEticheteArticole::finishCellEditing(bool commit) {
    // A cell editor is the focused child of the rows' viewport.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == gridArticoleView->viewport() ||
        !gridArticoleView->viewport()->isAncestorOf(editor))
        return;
    if (commit)
        QMetaObject::invokeMethod(gridArticoleView, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(
        gridArticoleView, "closeEditor", Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TfrmEticheteArticole::showCurrentRow() {
    const GridViewEngine& view = list_.view();
    const std::optional<RecordId> record = list_.currentRecord();
    QModelIndex index;
    if (record) {
        index = model_.indexOfRecord(*record);
    } else if (view.currentRow() >= 0) {
        index = model_.indexOfGroup(view.row(view.currentRow()).group);
    }
    if (index.isValid()) {
        const QModelIndex shownNow = gridArticoleView->currentIndex();
        const int column = shownNow.isValid() ? shownNow.column() : currentColumn_;
        index = index.siblingAtColumn(gridArticoleView->header()->isSectionHidden(column)
                                          ? gridArticoleView->header()->logicalIndex(0)
                                          : column);
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            gridArticoleView->expand(parent);
        gridArticoleView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        gridArticoleView->scrollTo(index);
    }
    showMemo();
    showRowState();
}

// The text box is set again only when it shows another record, or the label
// changed elsewhere (in the cell, by Cancel or Cauta): while the operator
// types, the cursor and the undo steps stay. A label longer than the window
// edits shows its beginning, read-only, with a message saying so.
void TfrmEticheteArticole::showMemo() {
    const std::optional<RecordId> record = list_.currentRecord();
    const QString text =
        record ? list_.dsArticole().value(*record, Categorie).value_or(QString()) : QString();
    if (record != memoRecord_ || text != memoText_.text()) {
        memoRecord_ = record;
        memoText_ = LabelText(text);
        memoShowsBeginning_ =
            record && list_.cell(*record, Categorie).utf8.size() > longestEditableLabel;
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

void TfrmEticheteArticole::showRowState() {
    const UpdatableQuery& query = list_.dsArticole();
    const GridViewEngine& view = list_.view();
    const std::optional<RecordId> record = list_.currentRecord();
    const bool editingCurrent =
        record && query.state() != UpdatableQuery::State::Browse && query.editRecord() == *record;
    gridArticoleView->setCurrentRowState(!editingCurrent ? GridTreeView::RowState::Browse
                                         : query.state() == UpdatableQuery::State::Insert
                                             ? GridTreeView::RowState::Insert
                                             : GridTreeView::RowState::Edit);
    gridArticoleNavigator->setInfoText(
        model_.isLoading() ? u"Se incarca\u2026 "_s + QString::number(query.recordCount())
        : loadCancelled_   ? u"Incarcare anulata: "_s + view.positionText()
                           : view.positionText());
    // Said where the rows would be, once the rows are in.
    gridArticoleView->setEmptyText(!model_.isLoading() && filterHidesEveryArticle(view)
                                       ? u"Niciun articol nu se potriveste filtrului"_s
                                       : QString());
    NavigatorState state;
    state.currentRow = view.currentRow();
    state.rowCount = view.rowCount();
    state.listOpen = query.isOpen();
    state.onRecord = record.has_value();
    state.pendingChange = query.state() != UpdatableQuery::State::Browse;
    state.editingCurrent = editingCurrent;
    state.bookmarkListed = bookmark_ && query.contains(*bookmark_);
    state.loading = model_.isLoading();
    for (int button = 0; button < RecordNavigator::buttonCount; ++button)
        gridArticoleNavigator->button(NavigatorButton(button))
            ->setEnabled(canPress(NavigatorButton(button), state));
}

void TfrmEticheteArticole::viewCurrentChanged(const QModelIndex& current) {
    if (!current.isValid() || showsCurrentRow(current))
        return;
    // Moving on posts the pending change. When that fails the grid goes back
    // to the row being edited once the view has finished its move, and only
    // then is the error shown: a message box shown now would let the view
    // select the row it was moving to after the grid went back.
    try {
        if (const std::optional<RecordId> record = model_.recordAt(current))
            list_.setCurrentRecord(*record);
        else
            list_.setCurrentRow(list_.view().viewRowOfGroup(model_.groupAt(current)));
    } catch (...) {
        QTimer::singleShot(0, this, [this, error = std::current_exception()] {
            showCurrentRow();
            platform::runHandler([&] { std::rethrow_exception(error); });
        });
        return;
    }
}

// The box's own text is never written back: its change is applied to the
// label as stored (see LabelText).
void TfrmEticheteArticole::memoEdited(int position) {
    if (!memoRecord_ || memoShowsBeginning_)
        return;
    keepGlyphs(memoCategorie->document()->findBlock(position));
    if (!memoText_.apply(memoCategorie->document()->toRawText(), position))
        return;
    model_.setData(model_.indexOfRecord(*memoRecord_).siblingAtColumn(Categorie), memoText_.text());
}

void TfrmEticheteArticole::moveToRow(int viewRow) {
    const int count = list_.view().rowCount();
    if (count == 0)
        return;
    finishCellEditing(true);
    list_.setCurrentRow(std::clamp(viewRow, 0, count - 1));
}

void TfrmEticheteArticole::moveToNextCell() {
    const QModelIndex current = gridArticoleView->currentIndex();
    if (!current.isValid())
        return;
    const int column = gridArticoleView->shownColumn(
        gridArticoleView->header()->visualIndex(current.column()) + 1);
    if (column >= 0) {
        gridArticoleView->setCurrentIndex(current.siblingAtColumn(column));
        return;
    }
    // Past the last column: the first cell of the next row. The last row
    // keeps its cell.
    const int row = list_.view().currentRow();
    if (row + 1 >= list_.view().rowCount())
        return;
    moveToRow(row + 1);
    gridArticoleView->setCurrentIndex(
        gridArticoleView->currentIndex().siblingAtColumn(gridArticoleView->shownColumn(0)));
}

void TfrmEticheteArticole::enterPressed() {
    const QModelIndex current = gridArticoleView->currentIndex();
    if (model_.groupAt(current) >= 0)
        return gridArticoleView->setExpanded(current, !gridArticoleView->isExpanded(current));
    moveToNextCell();
}

bool TfrmEticheteArticole::clipboardKey(const QKeyEvent& event) {
    const QModelIndex current = gridArticoleView->currentIndex();
    const std::optional<RecordId> record = model_.recordAt(current);
    if (event.key() == Qt::Key_C &&
        event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (record) {
            QStringList fields;
            for (int visual = 0; visual < gridArticoleView->header()->count(); ++visual) {
                const int column = gridArticoleView->header()->logicalIndex(visual);
                if (!gridArticoleView->header()->isSectionHidden(column))
                    fields << current.siblingAtColumn(column).data(Qt::EditRole).toString();
            }
            QApplication::clipboard()->setText(tabSeparatedRow(fields));
        }
        return true;
    }
    if (event.matches(QKeySequence::Copy)) {
        if (current.isValid())
            QApplication::clipboard()->setText(current.data(Qt::EditRole).toString());
        return true;
    }
    if (event.matches(QKeySequence::Paste)) {
        // Into the current cell's editor, as if typed there: the editor's
        // limit applies, and Enter or Escape ends the edit as usual.
        if (!record)
            return true;
        gridArticoleView->edit(current);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor && gridArticoleView->viewport()->isAncestorOf(editor)) {
            editor->selectAll();
            editor->paste();
        }
        return true;
    }
    return false;
}

int TfrmEticheteArticole::rowsPerPage() const {
    const int rowHeight = std::max(1, gridArticoleView->sizeHintForRow(0));
    return std::max(1, gridArticoleView->viewport()->height() / rowHeight);
}

void TfrmEticheteArticole::navigatorClicked(RecordNavigator::Button button) {
    using Button = RecordNavigator::Button;
    // The keys do what the buttons do, and only when they could be pressed
    // (while the rows arrive, Insert and Ctrl+Delete wait too).
    if (!gridArticoleNavigator->button(button)->isEnabled())
        return;
    const int row = list_.view().currentRow();
    switch (button) {
    case Button::First:
        return moveToRow(0);
    case Button::PriorPage:
        return moveToRow(row - rowsPerPage());
    case Button::Prior:
        return moveToRow(row - 1);
    case Button::Next:
        return moveToRow(row + 1);
    case Button::NextPage:
        return moveToRow(row + rowsPerPage());
    case Button::Last:
        return moveToRow(list_.view().rowCount() - 1);
    case Button::Insert: {
        finishCellEditing(true);
        list_.insert();
        // A new row is filled in from its name, whichever cell was current:
        // the cell edited is the current one, so that Enter goes on from it.
        const QModelIndex name = gridArticoleView->currentIndex().siblingAtColumn(Articol);
        gridArticoleView->setCurrentIndex(name);
        gridArticoleView->edit(name);
        return;
    }
    case Button::Delete:
        return deleteCurrent();
    case Button::Edit:
        gridArticoleView->edit(gridArticoleView->currentIndex());
        return;
    case Button::Post:
        return postPendingChange();
    case Button::Cancel:
        finishCellEditing(false);
        list_.cancel();
        return;
    case Button::Refresh:
        return ButtonCautaClick();
    case Button::SaveBookmark:
        bookmark_ = list_.currentRecord();
        return showRowState();
    case Button::GotoBookmark:
        if (bookmark_ && list_.dsArticole().contains(*bookmark_))
            list_.setCurrentRecord(*bookmark_);
        return;
    case Button::Filter: {
        // The filter row's cell of the current column takes the keyboard.
        const int column = std::max(0, gridArticoleView->currentIndex().column());
        if (QLineEdit* editor = gridArticoleView->filterRow()->editor(column))
            editor->setFocus();
        return;
    }
    }
}

void TfrmEticheteArticole::deleteCurrent() {
    if (!list_.currentRecord())
        return;
    finishCellEditing(true);
    // The article's name under the question.
    if (!confirm(QStringLiteral("Delete record?"),
                 list_.dsArticole().value(*list_.currentRecord(), Articol).value_or(QString())))
        return;
    list_.deleteCurrent();
}

void TfrmEticheteArticole::setSortKeys(std::vector<GridViewEngine::SortKey> keys) {
    finishCellEditing(true);
    GridHeaderView::SortColumns marks;
    for (const GridViewEngine::SortKey& key : keys)
        marks.append({key.column, key.descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    list_.setSortKeys(std::move(keys));
    gridArticoleView->gridHeader()->setSortColumns(marks);
}

// What the header's clicks and drags do to a column, from a menu: over its
// header, or over the rows for the current cell's column (from the keyboard
// too, with the menu key). No column (-1) leaves what is about the grouping.
void TfrmEticheteArticole::showColumnMenu(int column, const QPoint& at) {
    QMenu menu(this);
    const auto add = [&](const QString& text, bool enabled, auto&& action) {
        QAction* item = menu.addAction(text);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this,
                [action] { platform::runHandler([&] { action(); }); });
    };
    const bool grouped = !list_.view().grouping().empty();
    add(QStringLiteral("Sort ascending"), column >= 0, [this, column] {
        setSortKeys({{column, false}});
    });
    add(QStringLiteral("Sort descending"), column >= 0, [this, column] {
        setSortKeys({{column, true}});
    });
    add(QStringLiteral("Group by this column"), column >= 0, [this, column] {
        setGrouping(
            groupingWith(list_.view().grouping(), column, int(list_.view().grouping().size())));
    });
    add(QStringLiteral("Ungroup"), grouped, [this] { setGrouping({}); });
    add(QStringLiteral("Expand all"), grouped, [this] { list_.expandAll(); });
    add(QStringLiteral("Collapse all"), grouped, [this] { list_.collapseAll(); });
    menu.exec(at);
}

void TfrmEticheteArticole::setGrouping(std::vector<int> columns) {
    finishCellEditing(true);
    list_.setGrouping(std::move(columns));
}

// After the rows were rearranged, or groups expanded or collapsed: grouped
// columns leave the header, group rows span the row and show the expanded
// state the view engine keeps.
void TfrmEticheteArticole::showGrouping() {
    const GridViewEngine& view = list_.view();
    QList<QPair<int, QString>> grouped;
    for (const int column : view.grouping())
        grouped.append({column, list_.columnName(column)});
    gridArticoleGroupBy->setGrouping(grouped);
    const std::vector<int> shown = EngineExportGrid::shownColumns(view);
    for (int column = 0; column < model_.columnCount(); ++column)
        gridArticoleView->header()->setSectionHidden(
            column, std::find(shown.begin(), shown.end(), column) == shown.end());
    gridArticoleView->setRootIsDecorated(!view.grouping().empty());
    for (int group = 0; group < int(view.groups().size()); ++group) {
        const QModelIndex index = model_.indexOfGroup(group);
        gridArticoleView->setFirstColumnSpanned(index.row(), index.parent(), true);
    }
    showExpansion({});
}

// The tree opens and closes a group as the list has it (an invalid index:
// every group). The tree's own signal of it comes back to syncExpanded(),
// which then finds nothing to change.
void TfrmEticheteArticole::showExpansion(const QModelIndex& group) {
    const GridViewEngine& view = list_.view();
    const auto show = [&](const QModelIndex& index) {
        gridArticoleView->setExpanded(index,
                                      view.groups()[std::size_t(model_.groupAt(index))].expanded);
    };
    if (group.isValid())
        show(group);
    else
        for (int each = 0; each < int(view.groups().size()); ++each)
            show(model_.indexOfGroup(each));
    showRowState();
}

void TfrmEticheteArticole::syncExpanded(const QModelIndex& index, bool expanded) {
    const int group = model_.groupAt(index);
    if (group >= 0)
        list_.setExpanded(group, expanded);
}

bool TfrmEticheteArticole::showsCurrentRow(const QModelIndex& index) const {
    const GridViewEngine& view = list_.view();
    if (const std::optional<RecordId> record = model_.recordAt(index))
        return record == list_.currentRecord();
    return view.currentRow() >= 0 &&
           view.viewRowOfGroup(model_.groupAt(index)) == view.currentRow();
}

// The column's values in a list to pick the filter from.
void TfrmEticheteArticole::showFilterValues(int column, const QPoint& at) {
    QStringList conditions;
    if (column == list_.barcodeColumn())
        conditions << ArticleList::ProblemsText.toString();
    auto* popup = new FilterValuesPopup(filterValues(list_.view(), column), this, conditions);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &FilterValuesPopup::picked, this, [this, column](const QString& text) {
        platform::runHandler([&] { setFilterText(column, text); });
    });
    popup->popup(at);
}

void TfrmEticheteArticole::setFilterText(int column, const QString& text) {
    gridArticoleView->filterRow()->setText(column, text);
    list_.setFilter(column, text);
}

} // namespace wtarvel
