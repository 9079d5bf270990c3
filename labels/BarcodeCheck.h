#pragma once

#include "base/CellText.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace wtarvel {

// What a barcode (cod_bare) value is, judged without a window. Set aside any
// white space around it (a fault of its own: a scanner reads the code
// without it), a value of 8, 12, 13 or 14 digits is a GTIN (EAN-8, UPC-A,
// EAN-13, GTIN-14) whose last digit must be the GS1 check digit: the other
// digits weighted 3 and 1 in turn from the right, the sum made up to a
// multiple of 10. Other values (NULL, empty, letters, other lengths) are no
// GTINs and are not judged.
struct BarcodeReading {
    bool spacesAround = false;
    // The GTIN as fourteen digits, zeros in front: a UPC-A and the EAN-13 a
    // scanner reads it as (a 0 in front) are one number. None for no GTIN.
    std::optional<std::uint64_t> gtin;
    // Restricted in-store numbers, which shops give out again on purpose:
    // EAN-13 and UPC-A starting with 2, EAN-8 starting with 0 or 2. Two
    // articles sharing one are no fault.
    bool restricted = false;
    // The check digit the code should end with, when it ends with another.
    std::optional<int> expectedCheckDigit;

    // The number two articles must not share: the GTIN, unless restricted.
    std::optional<std::uint64_t> duplicateKey() const { return restricted ? std::nullopt : gtin; }
};

BarcodeReading readBarcode(CellText value);

// The GS1 check digit that follows these digits (all of them '0' to '9').
int gs1CheckDigit(std::string_view digits);

} // namespace wtarvel
