#pragma once

#include <string>

namespace wtarvel {

// The text of a cell's number: up to 15 significant digits, "." as decimal
// separator whatever the locale, no grouping, no trailing zeros; plain
// notation for 0 and for magnitudes from 0.0001 with at most 15 integer
// digits, else "1E20" / "1.2E-5" style.
class GeneralNumberText {
  public:
    static std::string format(double value);
    static void append(std::string& out, double value);
};

} // namespace wtarvel
