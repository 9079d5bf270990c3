/*
 * Builds a fixed sample workbook, writes workbooks to memory, and checks the result in two ways:
 * by taking the archive apart in C++ and by running a Python tool on it. A test typically fills a
 * builder through buildSampleSheet, passes the workbook to writeWorkbook, then gives the bytes to
 * packageParts and element to look at single XML parts, or to checkPackage for an outside reading.
 * Expected cell values travel to that tool as encoded text, one line per cell. The functions share
 * no mutable state, so tests can call them in any order.
 */
#include "export/xlsx/XlsxTestSupport.h"

#include "base/Utf8.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/Value.h"
#include "export/sheet/Workbook.h"
#include "export/xlsx/XlsxWriter.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace wtarvel::test {

namespace {

// Red goes in the lowest byte, so the number reads backwards next to the usual hex notation:
// rgb(31, 78, 121), or #1F4E79, gives 0x794E1F.
constexpr Color rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

ExportCellStyle look(const char16_t* font, int size, FontStyles style, Color text, Color background,
                     bool borders) {
    ExportCellStyle look;
    look.alignText = TextAlignment::catLeft;
    look.brushBkColor = background;
    look.brushFgColor = 0;
    look.brushStyle = BrushStyle::cbsSolid;
    look.fontCharset = 1;
    look.fontColor = text;
    look.fontName = font;
    look.fontSize = size;
    look.fontStyle = style;
    for (CellBorder& border : look.borders) {
        border.isDefault = !borders;
        border.width = borders ? 1 : 0;
        border.color = borders ? rgb(128, 128, 128) : 0;
    }
    return look;
}

ExportCellStyle sampleDefaultLook() {
    return look(u"Arial", 10, {}, 0, rgb(242, 242, 242), false);
}

ExportCellStyle sampleHeaderLook() {
    return look(u"Arial", 10, {FontStyle::fsBold}, rgb(255, 255, 255), rgb(31, 78, 121), true);
}

// Takes a one-based data row, matching the sheet row under the header: the first record is row 1
// and gets the odd colour.
ExportCellStyle sampleRowLook(int row) {
    return look(u"Georgia", 9, {}, 0, row % 2 == 1 ? rgb(255, 242, 204) : rgb(226, 239, 218), true);
}

} // namespace

UtcTime PinnedEnvironment::pinnedTime() {
    using namespace std::chrono;
    return sys_days(year(2025) / April / 15) + hours(8) + minutes(30) + seconds(5) +
           milliseconds(120);
}

void buildSampleSheet(SheetBuilder& builder, const std::u16string& name,
                      const std::vector<SampleRow>& records) {
    static const std::u16string Captions[] = {u"articol", u"categorie", u"um", u"cod_bare",
                                              u"grupa_articol"};
    static const int Widths[] = {387, 325, 36, 123, 150};
    const int columns = 5;
    const int rows = static_cast<int>(records.size()) + 1;

    builder.setName(name);
    builder.setDefaultStyle(sampleDefaultLook());
    const int defaultIndex = builder.registerStyle(sampleDefaultLook());
    // The style is registered once per column, and the index from the last call then serves the
    // whole header row. Each record below does the same with its row look.
    int headerIndex = 0;
    for (int c = 0; c < columns; ++c)
        headerIndex = builder.registerStyle(sampleHeaderLook());
    std::vector<int> rowIndex;
    for (std::size_t r = 0; r < records.size(); ++r) {
        int index = 0;
        for (int c = 0; c < columns; ++c)
            index = builder.registerStyle(sampleRowLook(static_cast<int>(r) + 1));
        rowIndex.push_back(index);
    }

    builder.setRange(columns, rows, true);
    for (int c = 0; c < columns; ++c)
        builder.setColumnWidth(c, Widths[c]);
    for (int r = 0; r < rows; ++r)
        builder.setRowHeight(r, 19);
    // Every cell gets the default style first; the loops below then put the header or row style
    // over it.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            builder.setCellStyle(c, r, defaultIndex);
    }
    for (int c = 0; c < columns; ++c) {
        builder.setCellValue(c, 0, Value(Captions[c]));
        // The right and bottom bounds lie one past the cell, so {c, 0, c + 1, 1} covers just
        // column c of row 0.
        builder.setCellStyle(CellRect{c, 0, c + 1, 1}, headerIndex);
    }
    for (int r = 1; r < rows; ++r) {
        // Sheet row 1 holds records[0], as row 0 is the header. Each record must have at least
        // five entries, since its columns are read without a bounds check.
        const SampleRow& record = records[static_cast<std::size_t>(r - 1)];
        for (int c = 0; c < columns; ++c) {
            const auto& value = record[static_cast<std::size_t>(c)];
            // The second column comes as display text: a null is an empty text.
            if (value)
                builder.setCellValue(c, r, Value(*value));
            else if (c == 1)
                builder.setCellValue(c, r, Value(u""));
            else
                builder.setCellValue(c, r, Value::null());
            builder.setCellStyle(CellRect{c, r, c + 1, r + 1},
                                 rowIndex[static_cast<std::size_t>(r - 1)]);
        }
    }
    builder.setGridLines(true);
    builder.commit();
}

std::vector<std::pair<std::string, std::string>> readPackage(const std::vector<std::uint8_t>& zip) {
    std::vector<std::pair<std::string, std::string>> entries;
    // 22 bytes is the size of a ZIP end record without a comment. It is looked for only at the
    // very end, so the archive must carry no trailing comment.
    if (zip.size() < 22)
        throw std::runtime_error("not a ZIP archive");
    const std::size_t end = zip.size() - 22;
    const std::uint16_t count = le16(zip, end + 10);
    std::size_t pos = le32(zip, end + 16);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t packed = le32(zip, pos + 20);
        const std::uint16_t nameLength = le16(zip, pos + 28);
        const std::uint16_t extraLength = le16(zip, pos + 30);
        const std::uint16_t commentLength = le16(zip, pos + 32);
        const std::uint32_t local = le32(zip, pos + 42);
        std::string name(zip.begin() + static_cast<std::ptrdiff_t>(pos + 46),
                         zip.begin() + static_cast<std::ptrdiff_t>(pos + 46 + nameLength));
        // The local header repeats the name and has an extra field of its own, whose length may
        // differ from the central one, so both lengths are read again here. The data follows them
        // and the 30 fixed bytes.
        const std::size_t data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const std::vector<std::uint8_t> content =
            inflateBytes(std::span(zip).subspan(data, packed), false);
        entries.emplace_back(std::move(name), std::string(content.begin(), content.end()));
        // Central entries have 46 fixed bytes plus three variable fields: a 19-character name with
        // no extra field or comment moves pos by 65.
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::map<std::string, std::string> packageParts(const std::vector<std::uint8_t>& archive) {
    std::map<std::string, std::string> parts;
    for (auto& [name, content] : readPackage(archive))
        parts[name] = std::move(content);
    return parts;
}

std::string utf8(std::u16string_view text) {
    std::string out;
    utf8::append(text, out, utf8::LoneSurrogate::OwnBytes);
    return out;
}

std::vector<std::uint8_t> writeWorkbook(Workbook& workbook) {
    MemoryStream output;
    {
        // The inner scope destroys the writer before the bytes are taken from the stream it refers
        // to.
        XlsxWriter writer(workbook, output);
        writer.writeData();
        writer.close();
    }
    return output.bytes();
}

std::string element(const std::string& xml, const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        start = xml.find("<" + name, start);
        if (start == std::string::npos)
            return {};
        // The character after the name rules out longer names that begin the same way: a search
        // for "col" passes over "<cols>" and goes on.
        const char next = xml[start + name.size() + 1];
        if (next == ' ' || next == '>' || next == '/')
            break;
        ++start;
    }
    const std::size_t tagEnd = xml.find('>', start);
    if (xml[tagEnd - 1] == '/')
        return xml.substr(start, tagEnd + 1 - start);
    const std::string endTag = "</" + name + ">";
    // The first end tag after the start tag is taken, which is why nesting is ruled out. A missing
    // end tag gives the same empty result as a missing element.
    const std::size_t end = xml.find(endTag, tagEnd);
    return end == std::string::npos ? std::string()
                                    : xml.substr(start, end + endTag.size() - start);
}

// Encodes the UTF-8 bytes as lowercase hex, so "um" becomes 756d. Tabs and line breaks in the text
// thus can't split a line of the values list, and no text can be mistaken for "None" or for a
// value prefixed with "N:", "B:" or "E:".
ExpectedValue ExpectedValue::text(std::u16string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    ExpectedValue value;
    for (unsigned char byte : utf8(text)) {
        value.encoded += Hex[byte >> 4];
        value.encoded += Hex[byte & 0xF];
    }
    return value;
}

ExpectedValue ExpectedValue::number(double number) {
    char text[40];
    // 17 significant digits are enough to bring back the exact double: 0.1 is written as
    // N:0.10000000000000001.
    std::snprintf(text, sizeof text, "N:%.17g", number);
    return {text};
}

CheckResult checkPackage(const std::vector<std::uint8_t>& archive,
                         const std::vector<std::pair<std::string, ExpectedValue>>& values) {
    // The directory object must outlive the check, as the tool reads the package from it.
    TempDir dir;
    writeFile(dir.file("check.xlsx"), archive);
    return runXlsxCheck(dir.file("check.xlsx"), values);
}

CheckResult runXlsxCheck(const std::filesystem::path& package,
                         const std::vector<std::pair<std::string, ExpectedValue>>& values) {
    std::vector<std::string> arguments{package.string()};
    if (!values.empty()) {
        const std::filesystem::path list = package.string() + ".values";
        // The stream is local to this block, so it is flushed and closed before the tool starts.
        // Binary mode keeps line ends as a bare \n on every platform.
        std::ofstream out(list, std::ios::binary);
        for (const auto& [ref, value] : values)
            out << ref << '\t' << value.encoded << '\n';
        arguments.insert(arguments.end(), {"--values", list.string()});
    }
    return runPythonTool("xlsxcheck.py", arguments);
}

} // namespace wtarvel::test
