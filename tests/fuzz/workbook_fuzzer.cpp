// A small sheet built through the sheet builder from the fuzzer's bytes: any
// name, looks, values of every kind with display formats, merged areas and
// frozen panes. The builder and the writer succeed or raise their own
// errors; a written workbook is a readable ZIP archive (sizes and CRCs
// right) whose every part is well-formed XML.
#include "export/sheet/ArgumentOutOfRangeError.h"
#include "export/sheet/ConvertError.h"
#include "export/sheet/SheetBuilder.h"
#include "export/stream/Stream.h"
#include "export/xlsx/XlsxError.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "export/xml/XmlWriterError.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/WellFormedXml.h"

#include <string>

using namespace wtarvel;
using wtarvel::fuzz::FuzzInput;

namespace {

std::u16string text(FuzzInput& input, std::size_t maxLength = 40) {
    return input.flag() ? input.utf16(maxLength) : input.markedText(maxLength);
}

ExportCellStyle look(FuzzInput& input) {
    ExportCellStyle style;
    style.alignText = static_cast<TextAlignment>(input.below(3));
    style.alignTextVert = static_cast<TextAlignmentVert>(input.below(4));
    for (CellBorder& border : style.borders)
        border = {input.flag(), static_cast<int>(input.below(5)), input.integer<Color>()};
    style.brushBkColor = input.integer<Color>();
    style.brushStyle = static_cast<BrushStyle>(input.below(2));
    style.fontColor = input.integer<Color>();
    style.fontName = input.flag() ? std::u16string(u"Arial") : text(input, 12);
    style.fontSize = input.integer<std::int8_t>();
    style.singleLine = input.flag();
    return style;
}

Value value(FuzzInput& input) {
    switch (input.below(12)) {
    case 0:
        return Value();
    case 1:
        return Value::null();
    case 2:
        return Value(input.flag());
    case 3:
        return Value(input.integer<std::int32_t>());
    case 4:
        return Value(input.integer<std::uint64_t>());
    case 5:
        return Value(static_cast<float>(input.real()));
    case 6:
        return Value(input.real());
    case 7:
        return Value(Currency{input.integer<std::int64_t>()});
    case 8:
        return Value(DateTime{input.real()});
    case 9: {
        SqlTimeStamp stamp;
        for (int* part : {&stamp.year, &stamp.month, &stamp.day, &stamp.hour, &stamp.minute,
                          &stamp.second, &stamp.fractions})
            *part = input.integer<std::int16_t>();
        return Value(stamp);
    }
    case 10: {
        const std::u16string digits = input.markedText(24);
        return Value(Decimal::fromText(std::string(digits.begin(), digits.end())));
    }
    default:
        return Value(text(input));
    }
}

void buildSheet(SheetBuilder& builder, FuzzInput& input) {
    builder.setName(text(input, 40));
    builder.setDefaultStyle(look(input));
    const int styles = static_cast<int>(input.below(3)) + 1;
    for (int i = 0; i < styles; ++i)
        builder.registerStyle(look(input));
    const int columns = static_cast<int>(input.below(6)) + 1;
    const int rows = static_cast<int>(input.below(8)) + 1;
    builder.setRange(columns, rows, input.flag());
    for (int c = 0; c < columns; ++c)
        builder.setColumnWidth(c, input.integer<std::int16_t>());
    for (int r = 0; r < rows; ++r)
        builder.setRowHeight(r, input.integer<std::int16_t>());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (input.below(4) == 0)
                continue;
            const Value cellValue = value(input);
            const std::u16string format = input.flag() ? text(input, 16) : std::u16string();
            builder.setCellValue(c, r, cellValue, format,
                                 static_cast<DisplayFormatKind>(input.below(3)));
            builder.setCellStyle(c, r, static_cast<int>(input.below(styles)));
        }
    }
    for (unsigned areas = input.below(4); areas > 0; --areas) {
        const int left = static_cast<int>(input.below(columns));
        const int top = static_cast<int>(input.below(rows));
        const int right = left + 1 + static_cast<int>(input.below(columns - left));
        const int bottom = top + 1 + static_cast<int>(input.below(rows - top));
        builder.setCellStyle(CellRect{left, top, right, bottom},
                             static_cast<int>(input.below(styles)));
    }
    if (input.flag()) {
        const int frozenColumn = static_cast<int>(input.below(columns + 1)) - 1;
        builder.freezePanes(frozenColumn, static_cast<int>(input.below(rows + 1)) - 1);
    }
    builder.setGridLines(input.flag());
    builder.commit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    test::PinnedEnvironment environment;
    MemoryStream output;
    try {
        XlsxWorkbookWriter writer(output);
        SheetBuilder builder(writer, environment);
        buildSheet(builder, input);
    } catch (const ConvertError&) {
        return 0;
    } catch (const ArgumentOutOfRangeError&) {
        return 0;
    } catch (const XmlWriterError&) {
        return 0;
    } catch (const XlsxError&) {
        return 0;
    }
    std::vector<test::ArchiveEntry> entries;
    try {
        entries = test::archiveEntries(output.bytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::require(false, "the workbook is a readable archive");
    }
    fuzz::require(!entries.empty(), "the archive holds the parts");
    for (const test::ArchiveEntry& entry : entries) {
        fuzz::require(entry.crc32 == test::crcOf(entry.content), "each entry's CRC is right");
        fuzz::require(entry.originalSize == entry.content.size(), "each entry's size is right");
        fuzz::requireWellFormedXml(entry.content);
    }
    return 0;
}
