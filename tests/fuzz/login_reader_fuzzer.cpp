// The remembered-login reader on any bytes: it reads a table set or raises
// its own error, and what it read survives writing and reading again.
#include "login/JsonStorageError.h"
#include "login/JsonStorageReader.h"
#include "login/JsonStorageWriter.h"
#include "tests/fuzz/FuzzInput.h"

#include <optional>

using namespace wtarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<TableSet> set;
    try {
        set = JsonStorageReader::read(document);
    } catch (const JsonStorageError&) {
        return 0;
    }
    // A text read from a "\u0000" escape ends at the writer's U+0000, so the
    // set itself may change once; the document written from it may not.
    const QByteArray written = JsonStorageWriter::write(*set);
    const TableSet again = JsonStorageReader::read(written);
    fuzz::require(JsonStorageWriter::write(again) == written,
                  "a written document reads back to the same document");
    fuzz::require(JsonStorageReader::read(JsonStorageWriter::write(again)) == again,
                  "a read-back set survives another round trip unchanged");
    return 0;
}
