#pragma once

#include <cstdint>
#include <string_view>

namespace wtarvel {

// A record of a fetched data set, stable while the data set holds its rows:
// records are never renumbered by edits, inserts or deletes, only by the next
// open or refresh.
using RecordId = std::uint32_t;

// One value of a record as it is held: UTF-8 text, or NULL. The view stays
// valid until the record or the data set changes.
struct CellText {
    std::string_view utf8;
    bool isNull = true;
};

} // namespace wtarvel
