#include "labels/BarcodeCheck.h"

#include <string_view>

namespace wtarvel {

namespace {

// The white space a value may carry around it unseen: ASCII's, and the
// no-break space that codes pasted from a spreadsheet bring along.
std::size_t spaceAt(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    return c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0' ? 2 : 0;
}

std::size_t spaceBefore(std::string_view text, std::size_t end) {
    if (end == 0)
        return 0;
    if (spaceAt(text, end - 1) == 1)
        return 1;
    return end >= 2 && spaceAt(text, end - 2) == 2 ? 2 : 0;
}

} // namespace

int gs1CheckDigit(std::string_view digits) {
    // Weights 3, 1, 3, ... leftwards from the last digit.
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[i] - '0') * ((digits.size() - i) % 2 == 1 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

BarcodeReading readBarcode(CellText value) {
    BarcodeReading reading;
    std::string_view code = value.utf8;
    std::size_t begin = 0;
    std::size_t end = code.size();
    while (begin < end && spaceAt(code, begin) > 0)
        begin += spaceAt(code, begin);
    while (end > begin && spaceBefore(code, end) > 0)
        end -= spaceBefore(code, end);
    reading.spacesAround = begin > 0 || end < code.size();
    code = code.substr(begin, end - begin);
    if (code.empty())
        reading.spacesAround = false; // only white space: a blank value

    const std::size_t length = code.size();
    if (length != 8 && length != 12 && length != 13 && length != 14)
        return reading;
    std::uint64_t number = 0;
    for (const char c : code) {
        if (c < '0' || c > '9')
            return reading;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    reading.gtin = number;
    const char first = code.front();
    reading.restricted = ((length == 13 || length == 12) && first == '2') ||
                         (length == 8 && (first == '0' || first == '2'));
    const int expected = gs1CheckDigit(code.substr(0, length - 1));
    if (code.back() - '0' != expected)
        reading.expectedCheckDigit = expected;
    return reading;
}

} // namespace wtarvel
