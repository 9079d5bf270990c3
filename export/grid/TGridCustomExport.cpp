#include "export/grid/TGridCustomExport.h"

#include "base/ProgressReporter.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/sheet/ExportProvider.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wtarvel {

namespace {

class SilentProgress : public ProgressReporter {
  public:
    void beginStage(int) override {}
    void advance() override {}
    void endStage() override {}
};

SilentProgress silentProgress;

bool takesNativeValue(GridEditorKind editor) {
    switch (editor) {
    case GridEditorKind::Date:
    case GridEditorKind::Spin:
    case GridEditorKind::Time:
    case GridEditorKind::Mask:
    case GridEditorKind::Calc:
    case GridEditorKind::Currency:
        return true;
    default:
        return false;
    }
}

bool isCurrencyLikeEditor(GridEditorKind editor) {
    return editor == GridEditorKind::Mask || editor == GridEditorKind::Calc ||
           editor == GridEditorKind::Currency;
}

std::optional<double> numberOf(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::optional<double> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, Currency>)
                return static_cast<double>(v.scaled) / 10000.0;
            else if constexpr (std::is_same_v<T, DateTime>)
                return v.days;
            else
                return std::nullopt;
        },
        value.storage());
}

// The casts of a native value; one that cannot be made leaves the value as
// it is.
Value toCurrency(const Value& value) {
    if (value.kind() == Value::Kind::Currency)
        return value;
    if (value.kind() == Value::Kind::Decimal) {
        const Decimal& d = value.as<Decimal>();
        const double number = std::stod((d.negative ? "-" : "") + d.digits) / std::pow(10, d.scale);
        return Currency{std::llround(number * 10000.0)};
    }
    if (const std::optional<double> number = numberOf(value))
        return Currency{std::llround(*number * 10000.0)};
    return value;
}

Value toDate(const Value& value) {
    if (value.kind() == Value::Kind::SqlTimeStamp)
        return value.as<SqlTimeStamp>().toDateTime();
    if (value.kind() == Value::Kind::Boolean || value.isText())
        return value;
    if (const std::optional<double> number = numberOf(value))
        return DateTime{*number};
    return value;
}

// A list that a sheet cannot hold is refused, never cut short.
[[noreturn]] void refuseTooManyRows(std::size_t rows, int sheetRows, int headerRows) {
    throw GridExportError("Too many rows for one sheet: the list has " + std::to_string(rows) +
                          " rows; a sheet holds at most " + std::to_string(sheetRows) +
                          (headerRows ? " (with its header)" : "") + ". Filter the list to " +
                          std::to_string(sheetRows - headerRows) + " rows or fewer");
}

Value decimalNumber(const Decimal& d) {
    if (d.scale == 0 && d.digits.size() <= 18) {
        const std::int64_t magnitude = std::stoll(d.digits);
        return d.negative ? -magnitude : magnitude;
    }
    return std::stod(d.text());
}

} // namespace

TGridCustomExport::TGridCustomExport(ExportProvider& provider, ExportGridView& grid,
                                     GridExportOptions options, ProgressReporter* progress)
    : provider_(provider), grid_(grid), options_(options),
      progress_(progress ? progress : &silentProgress), layout_(provider), adapter_(layout_) {}

TGridCustomExport::~TGridCustomExport() = default;

void TGridCustomExport::doExport() {
    // The lists go on every path; the file is the only thing that stays.
    struct Cleanup {
        TGridCustomExport& self;
        ~Cleanup() {
            self.cursor_.reset();
            self.items_.clear();
            self.patterns_.clear();
            self.records_ = {};
            self.layout_.columns.clear();
            self.layout_.rows.clear();
        }
    } cleanup{*this};
    collectRecords();
    registerDefaultStyle();
    layOut();
    prepareToExport();
    provider_.setGridLines(true);
    if (adapter_.isEmpty()) {
        makeRowsBefore(layout_.rows.intervalCount());
        provider_.commit(progress_);
        return;
    }
    area_ = adapter_.dimensions();
    cursor_.emplace(items_, patterns_, defaultRowHeight_);
    provider_.commit(progress_, {}, this);
}

void TGridCustomExport::collectRecords() {
    if (options_.expand)
        grid_.expandAllGroups();
    const int rowCount = grid_.rowCount();
    bool anySelected = false;
    if (!options_.saveAll) {
        for (int row = 0; row < rowCount && !anySelected; ++row)
            anySelected = grid_.row(row).selected;
    }
    const ProgressStage stage(*progress_, rowCount);
    records_.reserve(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        if (!anySelected || grid_.row(row).selected)
            records_.push_back(row);
        progress_->advance();
    }
    // Every row takes one sheet row, below the header's; known before
    // anything is laid out or given to the target.
    const int headerRows = grid_.headerShown() ? 1 : 0;
    if (records_.size() > static_cast<std::size_t>(options_.sheetRows - headerRows))
        refuseTooManyRows(records_.size(), options_.sheetRows, headerRows);
}

void TGridCustomExport::registerDefaultStyle() {
    const ExportCellStyle style =
        cellLook(grid_.defaultLook(), TextAlignment::catLeft, {}, DefaultColor);
    provider_.setDefaultStyle(style);
    defaultStyle_ = provider_.registerStyle(style);
}

int TGridCustomExport::registerStyle(const ExportCellStyle& style) {
    return provider_.registerStyle(style);
}

ExportCellStyle TGridCustomExport::templateLook() const {
    const GridSystemColors system = grid_.systemColors();
    ExportCellStyle look;
    look.alignText = TextAlignment::catCenter;
    look.alignTextVert = TextAlignmentVert::atvDefault;
    look.fontName = u"Tahoma";
    look.fontSize = 8;
    look.fontCharset = 0;
    look.fontStyle = {};
    look.fontColor = system.buttonText;
    look.brushBkColor = system.window;
    look.brushFgColor = 0;
    look.brushStyle = BrushStyle::cbsSolid;
    look.singleLine = false;
    for (CellBorder& border : look.borders)
        border = CellBorder{false, 1, system.buttonShadow};
    return look;
}

ExportCellStyle TGridCustomExport::cellLook(const GridCellLook& look, TextAlignment alignment,
                                            const std::array<bool, 4>& borderSides,
                                            Color borderColor) const {
    ExportCellStyle style = templateLook();
    style.brushBkColor = look.color;
    style.fontColor = look.textColor;
    style.fontName = look.fontName;
    style.fontStyle = look.fontStyle;
    style.fontSize = look.fontSize;
    style.fontCharset = look.fontCharset;
    style.alignText = alignment;
    setBorders(style, borderSides, borderColor);
    return style;
}

void TGridCustomExport::setBorders(ExportCellStyle& style, const std::array<bool, 4>& sides,
                                   Color color) {
    for (std::size_t side = 0; side < style.borders.size(); ++side) {
        CellBorder& border = style.borders[side];
        if (color != DefaultColor && sides[side]) {
            border.isDefault = false;
            border.width = 1;
            border.color = color;
        } else {
            border.isDefault = true;
            border.width = 0;
        }
    }
}

Color TGridCustomExport::gridLineColor() const {
    return grid_.gridLineColor().value_or(grid_.systemColors().buttonShadow);
}

void TGridCustomExport::prepareToExport() {
    layout_.columns.arrange();
    layout_.rows.arrange();
    const int columns = layout_.columns.intervalCount();
    const int rows = layout_.rows.intervalCount();
    if (columns <= 0 || rows <= 0)
        return;
    provider_.setRange(columns, rows, true);
    for (int column = 0; column < columns; ++column)
        provider_.setColumnWidth(column, layout_.columns.delta(column));
}

CellArea TGridCustomExport::usedArea() const {
    // Every row of the scale gets its size, every cell of the area its look
    // (A1 is there from the start).
    return CellArea{0, 0, std::max(area_.right - 1, 0),
                    std::max({layout_.rows.intervalCount() - 1, area_.bottom - 1, 0})};
}

bool TGridCustomExport::makeMoreRows() {
    // Some thousand rows at a time, stopped before a record: the items
    // after it lie below every row made.
    constexpr int RowsPerCall = 1024;
    const int enough = rowsMade_ + RowsPerCall;
    while (nextItem_ || (nextItem_ = cursor_->next())) {
        if (rowsMade_ >= enough && layout_.rows.indexOf(nextItem_->recordTop) >= rowsMade_)
            return true;
        writeItem(*nextItem_);
        nextItem_ = nullptr;
    }
    makeRowsBefore(layout_.rows.intervalCount());
    return false;
}

void TGridCustomExport::makeRowsBefore(int end) {
    for (; rowsMade_ < end; ++rowsMade_) {
        provider_.setRowHeight(rowsMade_, layout_.rows.delta(rowsMade_));
        if (rowsMade_ >= area_.top && rowsMade_ < area_.bottom) {
            for (int column = area_.left; column < area_.right; ++column)
                provider_.setCellStyle(column, rowsMade_, defaultStyle_);
        }
    }
}

void TGridCustomExport::writeItem(const ExportItem& item) {
    if (item.hidden || item.bounds.isEmpty())
        return;
    const CellRect range = layout_.map(item.bounds);
    makeRowsBefore(range.bottom);
    switch (item.kind) {
    case ExportItem::Kind::Data:
        writeDataCell(item, range);
        break;
    case ExportItem::Kind::Header:
    case ExportItem::Kind::Text:
        provider_.setCellText(range.left, range.top, item.text);
        provider_.setCellStyle(range, item.style);
        break;
    case ExportItem::Kind::Background:
        writeBackground(item, range);
        break;
    }
}

void TGridCustomExport::writeDataCell(const ExportItem& item, const CellRect& range) {
    const GridEditorKind editor = grid_.editorKind(item.column);
    if (options_.useNativeFormat && takesNativeValue(editor)) {
        Value value = grid_.value(item.row, item.column);
        const GridFieldKind field = grid_.fieldKind(item.column);
        if (value.isEmptyOrNull()) {
            value = Value::null();
        } else {
            if (value.kind() == Value::Kind::Decimal) {
                value = field == GridFieldKind::Currency && isCurrencyLikeEditor(editor)
                            ? toCurrency(value)
                            : decimalNumber(value.as<Decimal>());
            }
            if ((field == GridFieldKind::Currency && isCurrencyLikeEditor(editor)) ||
                editor == GridEditorKind::Currency)
                value = toCurrency(value);
            else if (editor == GridEditorKind::Date)
                value = toDate(value);
            else if (value.kind() == Value::Kind::Currency && field != GridFieldKind::Currency)
                value = *numberOf(value);
        }
        const bool dateKind = editor == GridEditorKind::Date || editor == GridEditorKind::Time ||
                              field == GridFieldKind::DateTime;
        const std::u16string format = grid_.displayFormat(item.column);
        if (value.isText() && format.empty() && !dateKind)
            provider_.setCellText(range.left, range.top, value.as<std::u16string>());
        else
            provider_.setCellValue(range.left, range.top, value, format,
                                   dateKind ? DisplayFormatKind::DateTime
                                            : DisplayFormatKind::NotGiven);
    } else {
        provider_.setCellText(range.left, range.top, grid_.displayText(item.row, item.column));
    }
    provider_.setCellStyle(range, item.style);
}

void TGridCustomExport::writeBackground(const ExportItem& item, const CellRect& range) {
    const ExportCellStyle base = provider_.getStyle(item.style);
    for (int row = range.top; row < range.bottom; ++row) {
        for (int column = range.left; column < range.right; ++column) {
            ExportCellStyle style = base;
            style.reference = {};
            const std::array<bool, 4> outer = {column == range.left, row == range.top,
                                               column == range.right - 1, row == range.bottom - 1};
            for (std::size_t side = 0; side < outer.size(); ++side) {
                if (outer[side] && item.borders[side])
                    style.borders[side] = CellBorder{false, 1, item.borderColor};
            }
            provider_.setCellStyle(column, row, provider_.registerStyle(style));
        }
    }
}

} // namespace wtarvel
