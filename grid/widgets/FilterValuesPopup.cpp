#include "grid/widgets/FilterValuesPopup.h"

#include "grid/FilterPattern.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <numeric>

namespace wtarvel {

namespace {

constexpr int popupWidth = 300;
constexpr int visibleRows = 20;

} // namespace

// The fixed entries, then the values that contain the search text.
class FilterValuesPopup::Model : public QAbstractListModel {
  public:
    Model(std::vector<std::string> values, QStringList conditions, QObject* parent)
        : QAbstractListModel(parent),
          fixed_(QStringList{QString(), FilterPattern::BlanksText.toString(),
                             FilterPattern::NonBlanksText.toString()} +
                 conditions),
          values_(std::move(values)), shown_(values_.size()) {
        std::iota(shown_.begin(), shown_.end(), 0u);
    }

    int fixedRows() const { return int(fixed_.size()); }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : fixedRows() + int(shown_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return index.row() == 0 ? QStringLiteral("(All)") : filterText(index.row());
    }

    // What picking a row sets: nothing for "(All)".
    QString filterText(int row) const {
        if (row < fixedRows())
            return fixed_[row];
        const std::string& value = values_[shown_[std::size_t(row - fixedRows())]];
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    }

    // Keeps the values that contain text; all of them for none.
    void narrow(const QString& text) {
        beginResetModel();
        shown_.clear();
        const FilterPattern contains(QString(u'%') + text + u'%');
        for (std::uint32_t i = 0; i < values_.size(); ++i) {
            if (text.isEmpty() || contains.matches({values_[i], false}))
                shown_.push_back(i);
        }
        endResetModel();
    }

    bool anyValueShown() const { return !shown_.empty(); }

  private:
    QStringList fixed_; // the filter texts of "(All)" (none) and the others
    std::vector<std::string> values_;
    std::vector<std::uint32_t> shown_; // indexes into values_
};

FilterValuesPopup::FilterValuesPopup(std::vector<std::string> values, QWidget* parent,
                                     QStringList conditions)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      model_(new Model(std::move(values), std::move(conditions), this)),
      search_(new QLineEdit(this)), list_(new QListView(this)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    search_->setAccessibleName(tr("Search"));
    search_->installEventFilter(this);
    // The search field keeps the keyboard; the list follows its keys.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setCurrentIndex(model_->index(0));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(search_);
    layout->addWidget(list_);
    connect(search_, &QLineEdit::textEdited, this, &FilterValuesPopup::narrow);
    connect(list_, &QListView::clicked, this, &FilterValuesPopup::pick);
}

void FilterValuesPopup::popup(const QPoint& at) {
    const int rows = std::min(model_->rowCount({}), visibleRows);
    const int height = 2 * frameWidth() + 3 + search_->sizeHint().height() +
                       rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth();
    resize(popupWidth, height);
    const QScreen* screen = QGuiApplication::screenAt(at);
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    move(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())),
         std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
    show();
    search_->setFocus();
}

bool FilterValuesPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(list_, event);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(list_->currentIndex());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FilterValuesPopup::narrow(const QString& text) {
    model_->narrow(text);
    // Enter then picks the first value found.
    const bool found = !text.isEmpty() && model_->anyValueShown();
    list_->setCurrentIndex(model_->index(found ? model_->fixedRows() : 0));
}

void FilterValuesPopup::pick(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString text = model_->filterText(index.row());
    close();
    emit picked(text);
}

} // namespace wtarvel
