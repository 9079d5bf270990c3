/*
 * Translates between format codes and predefined ids by scanning one constant table, and interns
 * the result. formatForCode() goes from code to id and predefinedFormat() from id to code; both
 * build the same code and id pair, so either way leads to the same pool entry. This relies on ids
 * and codes being unique in the table, since a scan stops at the first match.
 */
#include "export/sheet/NumberFormatPool.h"

#include "export/sheet/ArgumentOutOfRangeError.h"

#include <array>

namespace wtarvel {

namespace {

// The view points at a string literal, so codes handed out by predefinedCode() stay valid for the
// whole run.
struct Predefined {
    int id;
    std::u16string_view code;
};

// The formats every spreadsheet reader has built in; cells refer to them by
// id and the file does not declare them.
constexpr std::array<Predefined, 36> PredefinedFormats{{
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"$#,##0_);($#,##0)"},
    {6, u"$#,##0_);[Red]($#,##0)"},
    {7, u"$#,##0.00_);($#,##0.00)"},
    {8, u"$#,##0.00_);[Red]($#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"mm-dd-yy"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"m/d/yy h:mm"},
    {37, u"#,##0 ;(#,##0)"},
    {38, u"#,##0 ;[Red](#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;[Red](#,##0.00)"},
    {41, u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)"},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mmss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
}};

} // namespace

PoolRef<NumberFormat> NumberFormatPool::formatForCode(std::u16string_view code) {
    // "0.00" is interned with id 2, while "0.000" is not in the table and gets -1.
    return pool_.intern(NumberFormat{std::u16string(code), predefinedId(code)});
}

PoolRef<NumberFormat> NumberFormatPool::predefinedFormat(int id) {
    const std::optional<std::u16string_view> code = predefinedCode(id);
    // The table has a gap from 23 to 36; such an id throws before anything is interned.
    if (!code)
        throw ArgumentOutOfRangeError();
    return pool_.intern(NumberFormat{std::u16string(*code), id});
}

bool NumberFormatPool::isPredefined(const NumberFormat& format) {
    // Both halves must agree: id 2 with the code "0.000" is not predefined, and -1 matches no
    // table entry.
    const std::optional<std::u16string_view> code = predefinedCode(format.formatCodeId);
    return code && *code == format.formatCode;
}

int NumberFormatPool::predefinedId(std::u16string_view code) {
    for (const Predefined& p : PredefinedFormats) {
        if (p.code == code)
            return p.id;
    }
    return -1;
}

std::optional<std::u16string_view> NumberFormatPool::predefinedCode(int id) {
    for (const Predefined& p : PredefinedFormats) {
        if (p.id == id)
            return p.code;
    }
    return std::nullopt;
}

} // namespace wtarvel
