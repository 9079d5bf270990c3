#pragma once

#include "login/TableSet.h"

#include <QByteArray>
#include <QStringView>

namespace wtarvel {

// Serialises a table set as the remembered-login document: a UTF-8 byte-order
// mark, then compact JSON with every member that equals its default left out
// and the rest in a fixed order, so that equal tables give equal bytes.
class JsonStorageWriter {
  public:
    static QByteArray write(const TableSet& set);

    // Appends text as a quoted JSON string, one UTF-16 code unit at a time:
    // a surrogate becomes its own three-byte sequence and U+0000 ends the text.
    static void appendString(QByteArray& out, QStringView text);
};

} // namespace wtarvel
