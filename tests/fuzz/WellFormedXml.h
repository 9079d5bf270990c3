#pragma once
// The independent XML reader's verdict on written bytes, for the fuzz
// targets that write XML.
#include "tests/fuzz/FuzzInput.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace wtarvel::fuzz {

// The bytes are one well-formed XML document in UTF-8; otherwise says what
// is wrong, shows the start of the document and stops.
inline void requireWellFormedXml(const std::vector<std::uint8_t>& bytes) {
    QXmlStreamReader reader(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::fprintf(stderr, "%s\n%.*s\n", qPrintable(reader.errorString()),
                     static_cast<int>(std::min<std::size_t>(bytes.size(), 4000)),
                     reinterpret_cast<const char*>(bytes.data()));
    require(!reader.hasError(), "the XML is well-formed");
}

} // namespace wtarvel::fuzz
