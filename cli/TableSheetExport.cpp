#include "cli/TableSheetExport.h"

#include "cli/TableSource.h"
#include "export/sheet/CellRect.h"
#include "export/sheet/Sheet.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/Value.h"

#include <array>
#include <optional>
#include <vector>

namespace wtarvel::cli {

namespace {

constexpr Color rgb(unsigned red, unsigned green, unsigned blue) {
    return red | (green << 8) | (blue << 16);
}

// The system button-shadow colour the grid draws its lines in.
constexpr Color GridLineColor = rgb(160, 160, 160);
// The font's default character set.
constexpr int DefaultCharset = 1;

ExportCellStyle look(const char16_t* fontName, int fontSize, FontStyles fontStyle, Color textColor,
                     Color background, bool borders) {
    ExportCellStyle look;
    look.alignText = TextAlignment::catLeft;
    look.alignTextVert = TextAlignmentVert::atvDefault;
    look.brushBkColor = background;
    look.brushFgColor = 0;
    look.brushStyle = BrushStyle::cbsSolid;
    look.fontCharset = DefaultCharset;
    look.fontColor = textColor;
    look.fontName = fontName;
    look.fontSize = fontSize;
    look.fontStyle = fontStyle;
    look.singleLine = false;
    for (CellBorder& border : look.borders) {
        border.isDefault = !borders;
        border.width = borders ? 1 : 0;
        border.color = borders ? GridLineColor : 0;
    }
    return look;
}

} // namespace

ExportCellStyle TableSheetExport::defaultLook() {
    // The Content font and text colour on the Background colour.
    return look(u"MS Sans Serif", 8, {}, rgb(0, 0, 0), rgb(255, 251, 240), false);
}

ExportCellStyle TableSheetExport::headerLook() {
    return look(u"MS Sans Serif", 8, {FontStyle::fsBold}, rgb(255, 255, 255), rgb(49, 106, 197),
                true);
}

ExportCellStyle TableSheetExport::evenRowLook() {
    return look(u"Segoe UI", 9, {}, rgb(0, 0, 0), rgb(217, 234, 247), true);
}

ExportCellStyle TableSheetExport::oddRowLook() {
    return look(u"Segoe UI", 9, {}, rgb(0, 0, 0), rgb(234, 243, 251), true);
}

int TableSheetExport::columnWidth(int column) {
    static constexpr std::array<int, 5> Designed = {387, 325, 36, 123, 150};
    return column < static_cast<int>(Designed.size()) ? Designed[static_cast<std::size_t>(column)]
                                                      : Sheet::DefaultColumnWidth;
}

void TableSheetExport::write(SheetBuilder& builder, const std::u16string& sheetName,
                             TableSource& table) {
    const int columns = table.columnCount();
    const int records = table.rowCount();
    const int rows = records + 1;

    builder.setName(sheetName);
    const ExportCellStyle defaultStyle = defaultLook();
    builder.setDefaultStyle(defaultStyle);
    const int defaultIndex = builder.registerStyle(defaultStyle);

    // The layout pass registers each cell's look as it lays the cell out:
    // the header, then record by record.
    const ExportCellStyle header = headerLook();
    int headerIndex = 0;
    for (int column = 0; column < columns; ++column)
        headerIndex = builder.registerStyle(header);
    const ExportCellStyle even = evenRowLook();
    const ExportCellStyle odd = oddRowLook();
    std::array<int, 2> recordIndex = {0, 0};
    for (int record = 0; record < records; ++record) {
        for (int column = 0; column < columns; ++column)
            recordIndex[record % 2] = builder.registerStyle(record % 2 == 0 ? even : odd);
    }

    builder.setRange(columns, rows, true);
    for (int column = 0; column < columns; ++column)
        builder.setColumnWidth(column, columnWidth(column));
    for (int row = 0; row < rows; ++row)
        builder.setRowHeight(row, RowHeight);

    // The writing pass: the whole area in the default look first.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            builder.setCellStyle(column, row, defaultIndex);
    }
    for (int column = 0; column < columns; ++column) {
        builder.setCellValue(column, 0, Value(table.caption(column)));
        builder.setCellStyle(CellRect{column, 0, column + 1, 1}, headerIndex);
    }
    std::vector<std::optional<std::u16string_view>> values;
    for (int record = 0; record < records; ++record) {
        table.readRow(record, values);
        const int row = record + 1;
        for (int column = 0; column < columns; ++column) {
            const std::optional<std::u16string_view>& value =
                values[static_cast<std::size_t>(column)];
            if (value)
                builder.setCellValue(column, row, *value);
            else
                builder.setCellValue(column, row, Value::null());
            builder.setCellStyle(CellRect{column, row, column + 1, row + 1},
                                 recordIndex[record % 2]);
        }
    }

    builder.setGridLines(true);
    builder.commit();
}

} // namespace wtarvel::cli
