#include "export/xlsx/GeneralNumberText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace wtarvel {

std::string GeneralNumberText::format(double value) {
    std::string out;
    append(out, value);
    return out;
}

void GeneralNumberText::append(std::string& out, double value) {
    if (value == 0) { // also -0
        out += '0';
        return;
    }
    char text[64];
    // Same rule as printf's %.15g, but locale-free: scientific when the
    // rounded exponent is below -4 or 15 and above.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    const std::string_view digits(text, static_cast<std::size_t>(result.ptr - text));
    const std::size_t e = digits.find('e');
    if (e == std::string_view::npos) {
        out += digits;
        return;
    }
    // "1.2e-05" becomes "1.2E-5", "1e+20" becomes "1E20".
    out += digits.substr(0, e);
    out += 'E';
    std::size_t pos = e + 1;
    if (digits[pos] == '-')
        out += '-';
    if (digits[pos] == '-' || digits[pos] == '+')
        ++pos;
    while (pos + 1 < digits.size() && digits[pos] == '0')
        ++pos;
    out += digits.substr(pos);
}

} // namespace wtarvel
