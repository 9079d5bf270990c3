#pragma once

#include <cstddef>
#include <string>

namespace wtarvel {

// A number format of the format pool: its code and, for one of the
// predefined formats, that format's id (-1 for any other code). A
// value-initialised NumberFormat is the general format, id 0.
struct NumberFormat {
    std::u16string formatCode = u"General";
    int formatCodeId = 0;

    bool operator==(const NumberFormat&) const = default;
    std::size_t hash() const;
};

} // namespace wtarvel
