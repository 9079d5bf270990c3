/*
 * Checks the converter with tables of input and expected code. Each loop feeds a display format to
 * a static method and compares the whole resulting string, so a stray quote or backslash fails the
 * case. The last test passes day counts instead, as the choice there rests on the number alone.
 */
#include "export/sheet/FormatCodeConverter.h"

#include <gtest/gtest.h>
#include <vector>

namespace wtarvel {
namespace {

struct Conversion {
    std::u16string given;
    std::u16string code;
};

TEST(FormatCodeConverterTest, NumberFormats) {
    // The percent sign comes out as an escaped literal, because a bare one would make the reader
    // multiply the value by 100. A semicolon inside quotes is text and starts no new section.
    const std::vector<Conversion> cases = {
        {u"0.00", u"0.00"},
        {u"#,##0.00", u"#,##0.00"},
        {u",0.00", u"#,##0.00"},
        {u"0,", u"#,##0"},
        {u"#,##0.00;-#,##0.00", u"#,##0.00;-#,##0.00"},
        {u"0.00 'lei'", u"0.00 \"lei\""},
        {u"0\"x\"", u"0\"x\""},
        {u"0.00E+00", u"0.00E+00"},
        {u"0%", u"0\\%"},
        {u"0.0 kg", u"0.0 \\k\\g"},
        {u"'a;b'0", u"\"a;b\"0"},
        {u"'say \"hi\"'0", u"\"say \"\\\"\"hi\"\\\"0"},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(FormatCodeConverter::numberFormatCode(c.given), c.code);
}

TEST(FormatCodeConverterTest, DateTimeFormats) {
    // In the resulting code "m" stands for months and minutes alike; a reader tells them apart by
    // a neighbouring "h" or "s".
    const std::vector<Conversion> cases = {
        {u"dd/mm/yyyy", u"dd/mm/yyyy"},
        {u"DD.MM.YYYY HH:NN:SS", u"dd.mm.yyyy hh:mm:ss"},
        {u"d/m/yy h:n", u"d/m/yy h:m"},
        {u"hh:nn:ss.zzz", u"hh:mm:ss.000"},
        {u"C", u"m/d/yy h:mm"},
        {u"ddddd", u"mm-dd-yy"},
        {u"dddddd", u"dddd, mmmm d, yyyy"},
        {u"t", u"h:mm"},
        {u"tt", u"h:mm:ss"},
        {u"h:nn am/pm", u"h:mm AM/PM"},
        {u"h:nn a/p", u"h:mm A/P"},
        {u"h:nn ampm", u"h:mm AM/PM"},
        {u"dd 'de' mmmm", u"dd \"de\" mmmm"},
        {u"yyyy-mm-dd", u"yyyy-mm-dd"},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(FormatCodeConverter::dateTimeFormatCode(c.given), c.code);
}

TEST(FormatCodeConverterTest, DefaultDateTimeCodesFollowTheDayCount) {
    EXPECT_EQ(FormatCodeConverter::defaultDateTimeFormatCode(45762), u"mm-dd-yy");
    // Zero has no fraction, so it counts as a whole day although it is below one.
    EXPECT_EQ(FormatCodeConverter::defaultDateTimeFormatCode(0), u"mm-dd-yy");
    EXPECT_EQ(FormatCodeConverter::defaultDateTimeFormatCode(0.75), u"h:mm:ss");
    EXPECT_EQ(FormatCodeConverter::defaultDateTimeFormatCode(45762.75), u"m/d/yy h:mm");
    EXPECT_EQ(FormatCodeConverter::defaultDateTimeFormatCode(-1.25), u"m/d/yy h:mm");
}

} // namespace
} // namespace wtarvel
