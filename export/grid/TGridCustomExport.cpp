#include "export/grid/TGridCustomExport.h"

#include "export/sheet/ExportProvider.h"
#include "export/sheet/ProgressReporter.h"

#include <cmath>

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
    : m_provider(provider), m_grid(grid), m_options(options),
      m_progress(progress ? progress : &silentProgress), m_layout(provider), m_adapter(m_layout) {}

TGridCustomExport::~TGridCustomExport() = default;

void TGridCustomExport::doExport() {
    {
        // The lists go on every path; the file is the only thing that stays.
        struct Cleanup {
            TGridCustomExport& self;
            ~Cleanup() {
                self.m_items.clear();
                self.m_patterns.clear();
                self.m_records = {};
            }
        } cleanup{*this};
        collectRecords();
        registerDefaultStyle();
        layOut();
        prepareToExport();
        if (!m_adapter.isEmpty())
            writeItems();
    }
    m_provider.setGridLines(true);
    m_layout.columns.clear();
    m_layout.rows.clear();
    m_provider.commit(m_progress);
}

void TGridCustomExport::collectRecords() {
    if (m_options.expand)
        m_grid.expandAllGroups();
    const int rowCount = m_grid.rowCount();
    bool anySelected = false;
    if (!m_options.saveAll) {
        for (int row = 0; row < rowCount && !anySelected; ++row)
            anySelected = m_grid.row(row).selected;
    }
    const ProgressStage stage(*m_progress, rowCount);
    m_records.reserve(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        if (!anySelected || m_grid.row(row).selected)
            m_records.push_back(row);
        m_progress->advance();
    }
}

void TGridCustomExport::registerDefaultStyle() {
    const ExportCellStyle style =
        cellLook(m_grid.defaultLook(), TextAlignment::catLeft, {}, DefaultColor);
    m_provider.setDefaultStyle(style);
    m_defaultStyle = m_provider.registerStyle(style);
}

int TGridCustomExport::registerStyle(const ExportCellStyle& style) {
    return m_provider.registerStyle(style);
}

ExportCellStyle TGridCustomExport::templateLook() const {
    const GridSystemColors system = m_grid.systemColors();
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
    return m_grid.gridLineColor().value_or(m_grid.systemColors().buttonShadow);
}

void TGridCustomExport::prepareToExport() {
    m_layout.columns.arrange();
    m_layout.rows.arrange();
    const int columns = m_layout.columns.intervalCount();
    const int rows = m_layout.rows.intervalCount();
    if (columns <= 0 || rows <= 0)
        return;
    m_provider.setRange(columns, rows, true);
    for (int column = 0; column < columns; ++column)
        m_provider.setColumnWidth(column, m_layout.columns.delta(column));
    for (int row = 0; row < rows; ++row)
        m_provider.setRowHeight(row, m_layout.rows.delta(row));
}

void TGridCustomExport::writeItems() {
    const CellRect area = m_adapter.dimensions();
    for (int row = area.top; row < area.bottom; ++row) {
        for (int column = area.left; column < area.right; ++column)
            m_provider.setCellStyle(column, row, m_defaultStyle);
        if (row % 4096 == 0)
            m_progress->stillWorking();
    }
    const ProgressStage stage(*m_progress, static_cast<int>(m_records.size()));
    int lastRow = -1;
    m_items.forEach(m_patterns, m_defaultRowHeight, [&](const ExportItem& item) {
        writeItem(item);
        if (item.kind == ExportItem::Kind::Data && item.row != lastRow) {
            lastRow = item.row;
            m_progress->advance();
        }
    });
}

void TGridCustomExport::writeItem(const ExportItem& item) {
    if (item.hidden || item.bounds.isEmpty())
        return;
    const CellRect range = m_layout.map(item.bounds);
    switch (item.kind) {
    case ExportItem::Kind::Data:
        writeDataCell(item, range);
        break;
    case ExportItem::Kind::Header:
    case ExportItem::Kind::Text:
        m_provider.setCellText(range.left, range.top, item.text);
        m_provider.setCellStyle(range, item.style);
        break;
    case ExportItem::Kind::Background:
        writeBackground(item, range);
        break;
    }
}

void TGridCustomExport::writeDataCell(const ExportItem& item, const CellRect& range) {
    const GridEditorKind editor = m_grid.editorKind(item.column);
    if (m_options.useNativeFormat && takesNativeValue(editor)) {
        Value value = m_grid.value(item.row, item.column);
        const GridFieldKind field = m_grid.fieldKind(item.column);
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
        const std::u16string format = m_grid.displayFormat(item.column);
        if (value.isText() && format.empty() && !dateKind)
            m_provider.setCellText(range.left, range.top, value.as<std::u16string>());
        else
            m_provider.setCellValue(range.left, range.top, value, format,
                                    dateKind ? DisplayFormatKind::DateTime
                                             : DisplayFormatKind::NotGiven);
    } else {
        m_provider.setCellText(range.left, range.top, m_grid.displayText(item.row, item.column));
    }
    m_provider.setCellStyle(range, item.style);
}

void TGridCustomExport::writeBackground(const ExportItem& item, const CellRect& range) {
    const ExportCellStyle base = m_provider.getStyle(item.style);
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
            m_provider.setCellStyle(column, row, m_provider.registerStyle(style));
        }
    }
}

} // namespace wtarvel
