// The remembered-login file as the dialog keeps it, filled from the fuzzer's
// bytes: any texts, nulls, row states, ids and numbers. What the writer
// writes, the reader reads back unchanged.
#include "login/JsonStorageReader.h"
#include "login/JsonStorageWriter.h"
#include "login/LoginTable.h"
#include "tests/fuzz/FuzzInput.h"

using namespace wtarvel;
using wtarvel::fuzz::FuzzInput;

namespace {

// Any UTF-16 text but U+0000, where the storage's texts end.
QString text(FuzzInput& input) {
    std::u16string units = input.flag() ? input.utf16() : input.markedText();
    units = units.substr(0, units.find(u'\0'));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

std::optional<RowValues> values(FuzzInput& input, std::size_t columns) {
    if (input.flag())
        return std::nullopt;
    RowValues row(columns);
    for (std::optional<QString>& value : row)
        if (input.flag())
            value = text(input);
    return row;
}

RowState state(FuzzInput& input) {
    return static_cast<RowState>(input.below(5));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    TableSet set = LoginTable::emptyDefinition();
    set.locale = input.integer<std::int64_t>();
    set.updatesRegistry = input.flag();
    set.journal.savePoint = input.integer<std::int64_t>();
    StorageTableDef& table = set.tables.front();
    table.tabId = input.integer<std::int64_t>();
    table.inlineDataSize = input.integer<std::int64_t>();
    for (StorageColumnDef& column : table.columns) {
        column.size = input.integer<std::int64_t>();
        column.originColName = column.name;
        column.sourceGenerator = text(input);
    }
    for (unsigned rows = input.below(4); rows > 0; --rows) {
        TableRow& row = table.rows.emplace_back();
        row.rowId = input.integer<std::int64_t>();
        row.state = state(input);
        row.priorState = state(input);
        row.original = values(input, table.columns.size());
        row.current = values(input, table.columns.size());
        row.proposed = values(input, table.columns.size());
    }
    if (set.updatesRegistry) {
        for (unsigned changes = input.below(3); changes > 0; --changes)
            set.journal.changes.push_back({input.integer<std::int64_t>(),
                                           input.integer<std::int64_t>(),
                                           input.integer<std::int64_t>()});
    } else {
        set.journal = {}; // the file carries the journal only with the registry
    }
    const QByteArray written = JsonStorageWriter::write(set);
    fuzz::require(JsonStorageReader::read(written) == set, "what is written reads back unchanged");
    return 0;
}
