#include "tests/support/RecordingExportProvider.h"

#include "export/sheet/SheetRowFeed.h"
#include "export/xlsx/XlsxTestSupport.h"

#include <stdexcept>
#include <string_view>

namespace wtarvel {

namespace {

using test::utf8;

std::string valueText(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Empty:
        return "empty";
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Text:
        return "text:" + utf8(value.as<std::u16string>());
    case Value::Kind::Int64:
        return "int64:" + std::to_string(value.as<std::int64_t>());
    case Value::Kind::Double:
        return "double:" + std::to_string(value.as<double>());
    case Value::Kind::Currency:
        return "currency:" + std::to_string(value.as<Currency>().scaled);
    case Value::Kind::DateTime:
        return "date:" + std::to_string(value.as<DateTime>().days);
    default:
        return "kind" + std::to_string(static_cast<int>(value.kind()));
    }
}

} // namespace

bool sameLook(const ExportCellStyle& a, const ExportCellStyle& b) {
    auto sameBorder = [](const CellBorder& x, const CellBorder& y) {
        return x.isDefault == y.isDefault && x.width == y.width && x.color == y.color;
    };
    for (std::size_t side = 0; side < a.borders.size(); ++side) {
        if (!sameBorder(a.borders[side], b.borders[side]))
            return false;
    }
    return a.alignText == b.alignText && a.alignTextVert == b.alignTextVert &&
           a.brushBkColor == b.brushBkColor && a.brushFgColor == b.brushFgColor &&
           a.brushStyle == b.brushStyle && a.fontCharset == b.fontCharset &&
           a.fontColor == b.fontColor && a.fontName == b.fontName && a.fontSize == b.fontSize &&
           a.fontStyle == b.fontStyle && a.singleLine == b.singleLine;
}

std::vector<std::string> flatGridCalls(const std::string& sheetName, const std::vector<int>& widths,
                                       int headerHeight, int rowHeight,
                                       const std::vector<std::vector<std::string>>& cells) {
    const int columns = static_cast<int>(widths.size());
    const int rows = static_cast<int>(cells.size());
    const auto look = [](int row) { return row == 0 ? 1 : 2 + (row - 1) % 2; };
    std::vector<std::string> calls = {"setName " + sheetName, "setDefaultStyle", "registerStyle 0"};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            calls.push_back("registerStyle " + std::to_string(look(row)));
    }
    calls.push_back("setRange " + std::to_string(columns) + " " + std::to_string(rows));
    for (int column = 0; column < columns; ++column)
        calls.push_back("setColumnWidth " + std::to_string(column) + " " +
                        std::to_string(widths[static_cast<std::size_t>(column)]));
    calls.push_back("setGridLines 1");
    for (int row = 0; row < rows; ++row) {
        const std::string r = std::to_string(row);
        calls.push_back("setRowHeight " + r + " " +
                        std::to_string(row == 0 ? headerHeight : rowHeight));
        for (int column = 0; column < columns; ++column)
            calls.push_back("setCellStyle " + std::to_string(column) + " " + r + " 0");
        for (int column = 0; column < columns; ++column) {
            const std::string c = std::to_string(column);
            calls.push_back("setCellValue " + c + " " + r + " " +
                            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
            calls.push_back("setCellStyle " + c + " " + r + " " + std::to_string(column + 1) + " " +
                            std::to_string(row + 1) + " " + std::to_string(look(row)));
        }
    }
    calls.push_back("commit");
    return calls;
}

void RecordingExportProvider::setName(const std::u16string& name) {
    record("setName " + utf8(name));
}

void RecordingExportProvider::setDefaultStyle(const ExportCellStyle& style) {
    default_ = style;
    record("setDefaultStyle");
}

int RecordingExportProvider::registerStyle(const ExportCellStyle& style) {
    int index = 0;
    while (index < static_cast<int>(looks_.size()) &&
           !sameLook(looks_[static_cast<std::size_t>(index)], style))
        ++index;
    if (index == static_cast<int>(looks_.size()))
        looks_.push_back(style);
    record("registerStyle " + std::to_string(index));
    return index;
}

ExportCellStyle RecordingExportProvider::getStyle(int index) const {
    if (index < 0 || index >= static_cast<int>(looks_.size()))
        throw std::out_of_range("no registered look " + std::to_string(index));
    return looks_[static_cast<std::size_t>(index)];
}

void RecordingExportProvider::setRange(int columnCount, int rowCount, bool) {
    record("setRange " + std::to_string(columnCount) + " " + std::to_string(rowCount));
}

void RecordingExportProvider::setColumnWidth(int column, int pixels) {
    record("setColumnWidth " + std::to_string(column) + " " + std::to_string(pixels));
}

void RecordingExportProvider::setRowHeight(int row, int pixels) {
    record("setRowHeight " + std::to_string(row) + " " + std::to_string(pixels));
}

void RecordingExportProvider::setCellValue(int column, int row, const Value& value,
                                           const std::u16string& displayFormat,
                                           DisplayFormatKind kind) {
    std::string line = "setCellValue " + std::to_string(column) + " " + std::to_string(row) + " " +
                       valueText(value);
    if (!displayFormat.empty() || kind != DisplayFormatKind::NotGiven)
        line +=
            " format:" + utf8(displayFormat) + " kind:" + std::to_string(static_cast<int>(kind));
    record(std::move(line));
}

void RecordingExportProvider::setCellText(int column, int row, std::u16string_view text) {
    record("setCellValue " + std::to_string(column) + " " + std::to_string(row) +
           " text:" + utf8(text));
}

void RecordingExportProvider::setCellStyle(int column, int row, int styleIndex) {
    record("setCellStyle " + std::to_string(column) + " " + std::to_string(row) + " " +
           std::to_string(styleIndex));
}

void RecordingExportProvider::setCellStyle(const CellRect& area, int styleIndex) {
    record("setCellStyle " + std::to_string(area.left) + " " + std::to_string(area.top) + " " +
           std::to_string(area.right) + " " + std::to_string(area.bottom) + " " +
           std::to_string(styleIndex));
}

void RecordingExportProvider::setGridLines(bool on) {
    record(std::string("setGridLines ") + (on ? "1" : "0"));
}

void RecordingExportProvider::commit(ProgressReporter*, const std::function<void(Workbook&)>&,
                                     SheetRowFeed* rows) {
    while (rows && rows->makeMoreRows()) {
    }
    record("commit");
}

} // namespace wtarvel
