#pragma once

#include "export/sheet/NumberFormat.h"
#include "export/sheet/Pool.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wtarvel {

// The workbook's number format pool. It knows the predefined formats (the
// ones a spreadsheet reader has built in and that are written by id only);
// its default entry is the general format, id 0.
class NumberFormatPool {
  public:
    // Id of the currency format that currency cells take.
    static constexpr int CurrencyFormatId = 7;

    NumberFormatPool() = default;

    const PoolRef<NumberFormat>& defaultFormat() const { return pool_.defaultEntry(); }

    // The interned format for a code, with the predefined id when the code is
    // one of the predefined codes (compared exactly), else -1.
    PoolRef<NumberFormat> formatForCode(std::u16string_view code);
    // The interned predefined format with this id; an unknown id raises
    // ArgumentOutOfRangeError.
    PoolRef<NumberFormat> predefinedFormat(int id);
    // Interns a format as given.
    PoolRef<NumberFormat> intern(NumberFormat format) { return pool_.intern(std::move(format)); }

    // True when the format's id is 0 or more and the predefined table holds
    // that id with that code.
    static bool isPredefined(const NumberFormat& format);
    // The id of a predefined code, or -1.
    static int predefinedId(std::u16string_view code);
    // The code of a predefined id, or nothing.
    static std::optional<std::u16string_view> predefinedCode(int id);

    std::size_t size() const { return pool_.size(); }

  private:
    Pool<NumberFormat> pool_{NumberFormat{}};
};

} // namespace wtarvel
