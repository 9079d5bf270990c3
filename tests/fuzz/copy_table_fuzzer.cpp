// The COPY text reader of table-to-xlsx on any bytes: it reads a table or
// raises its own error. A table it read, written again as COPY text, reads
// back to the same captions and values.
#include "cli/table/CopyTextTable.h"
#include "cli/table/TableFormatError.h"
#include "tests/fuzz/FuzzInput.h"

#include <QString>

using namespace wtarvel::cli;

namespace {

using Row = std::vector<std::optional<std::u16string>>;

struct Table {
    std::vector<std::u16string> captions;
    std::vector<Row> rows;
    bool operator==(const Table&) const = default;
};

Table contents(CopyTextTable& table) {
    Table result;
    for (int column = 0; column < table.columnCount(); ++column)
        result.captions.push_back(table.caption(column));
    std::vector<std::optional<std::u16string_view>> values;
    for (int row = 0; row < table.rowCount(); ++row) {
        table.readRow(row, values);
        wtarvel::fuzz::require(values.size() == result.captions.size(),
                               "every row has a value for each column");
        Row& copy = result.rows.emplace_back();
        for (const auto& value : values)
            copy.push_back(value ? std::optional<std::u16string>(*value) : std::nullopt);
    }
    return result;
}

void appendField(std::string& out, const std::optional<std::u16string>& value) {
    if (!value) {
        out += "\\N";
        return;
    }
    const QByteArray utf8 =
        QString::fromUtf16(value->data(), static_cast<qsizetype>(value->size())).toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

std::string copyText(const Table& table) {
    std::string out;
    auto appendLine = [&out](const auto& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += '\t';
            appendField(out, fields[i]);
        }
        out += '\n';
    };
    appendLine(table.captions);
    for (const Row& row : table.rows)
        appendLine(row);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Table read;
    try {
        CopyTextTable table(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
        read = contents(table);
    } catch (const TableFormatError&) {
        return 0;
    }
    CopyTextTable again(copyText(read), "again.txt");
    wtarvel::fuzz::require(contents(again) == read, "a table written again reads the same");
    return 0;
}
