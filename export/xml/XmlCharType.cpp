/*
 * Builds the flag table behind the character tests by OR-ing ranges of code units into it, one
 * class after another, and checks names against it. A unit can carry several flags, and one that
 * no range covers, such as a surrogate, keeps 0 and fails every test.
 */
#include "export/xml/XmlCharType.h"

#include <array>

namespace wtarvel {

namespace {

struct Range {
    char16_t first;
    char16_t last;
};

using Table = std::array<std::uint8_t, 65536>;

void mark(Table& table, std::initializer_list<Range> ranges, std::uint8_t flags) {
    for (const Range& range : ranges) {
        // The counter is wider than char16_t, so that even a range ending at 0xFFFF would end the
        // loop instead of wrapping to 0.
        for (std::uint32_t unit = range.first; unit <= range.last; ++unit) {
            table[unit] |= flags;
        }
    }
}

Table buildTable() {
    Table table{};
    mark(table, {{0x09, 0x0A}, {0x0D, 0x0D}, {0x20, 0x20}}, XmlCharType::WhiteSpace);
    mark(table, {{0x09, 0x0A}, {0x0D, 0x0D}, {0x20, 0xD7FF}, {0xE000, 0xFFFD}},
         XmlCharType::CharData);
    // The gaps are the units that need a closer look: both quotes, "&", "<" and ">", besides tab
    // and line breaks.
    mark(table,
         {{0x20, 0x21}, {0x23, 0x25}, {0x28, 0x3B}, {0x3D, 0x3D}, {0x3F, 0xD7FF}, {0xE000, 0xFFFD}},
         XmlCharType::AttributeSafe);
    // Here the quotes and ">" pass, but "]" does not.
    mark(table, {{0x20, 0x25}, {0x27, 0x3B}, {0x3D, 0x5C}, {0x5E, 0xD7FF}, {0xE000, 0xFFFD}},
         XmlCharType::TextSafe);

    // Names. ASCII follows XML 1.0 Appendix B exactly; beyond ASCII the
    // letter, combining and extender classes are approximated by the broad
    // Unicode blocks that hold them (the writer only ever gets ASCII names
    // from the export).
    const std::initializer_list<Range> letters = {
        {u'A', u'Z'},     {u'a', u'z'},     {u'_', u'_'},     {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
        {0x00F8, 0x02FF}, {0x0370, 0x037D}, {0x037F, 0x1FFF}, {0x200C, 0x200D}, {0x2070, 0x218F},
        {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}};
    mark(table, letters, XmlCharType::NameStart | XmlCharType::Name);
    mark(table, {{u'-', u'.'}, {u'0', u'9'}, {0x00B7, 0x00B7}, {0x0300, 0x036F}, {0x203F, 0x2040}},
         XmlCharType::Name);
    return table;
}

} // namespace

const std::uint8_t* XmlCharType::table() {
    static const Table table = buildTable();
    return table.data();
}

std::size_t XmlCharType::invalidNameIndex(std::u16string_view name) {
    const std::uint8_t* classes = table();
    // Keeps name[0] below from reading an empty view; a caller that forbids empty names must test
    // for that itself.
    if (name.empty()) {
        return std::u16string_view::npos;
    }
    if ((classes[name[0]] & NameStart) == 0) {
        return 0;
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        if ((classes[name[i]] & Name) == 0) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

} // namespace wtarvel
