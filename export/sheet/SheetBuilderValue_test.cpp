/*
 * Checks how SheetBuilder::setCellValue() turns a Value into a typed cell and picks its number
 * format. The fixture writes through store() into column 2 of the current row and hands back the
 * resulting cell, which the tests compare with the expected type, stored number and format. A
 * cell's format can outlive the value written with it, so table tests move on with nextCell(),
 * while others stay on one row to see what carries over. The last two tests address cells directly
 * and look at what cells share: style objects and strings.
 */
#include "export/sheet/Cell.h"
#include "export/sheet/ConvertError.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/SheetTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace wtarvel {
namespace {

using test::FakeEnvironment;
using test::FakeWriter;

// Goes with format id 7, so a test can recognise the currency format by either the code or the id.
const std::u16string CurrencyCode = u"$#,##0.00_);($#,##0.00)";

class SheetBuilderValueTest : public ::testing::Test {
  protected:
    // Dereferences the result of findCell() at once, so it relies on setCellValue() leaving a cell
    // behind even for an empty or null value. A ConvertError passes through to the caller, which
    // the time stamp test uses.
    const Cell& store(const Value& value, const std::u16string& displayFormat = {},
                      DisplayFormatKind kind = DisplayFormatKind::NotGiven) {
        builder.setCellValue(2, row, value, displayFormat, kind);
        return *builder.sheet().findCell(2, row);
    }
    // Each case writes to a fresh cell unless the test stays on one row.
    void nextCell() { ++row; }
    int row = 3;
    // Expects a cell whose style and dataFormat are both set. That holds for blank cells too,
    // whose code reads General.
    const NumberFormat& formatOf(const Cell& cell) { return *cell.style()->dataFormat; }

    FakeEnvironment environment;
    FakeWriter writer;
    // Must stay below writer and environment: members are constructed in declaration order, and
    // this constructor takes both.
    SheetBuilder builder{writer, environment};
};

// Numbers that fit a signed 32-bit integer appear here as cdtInteger, while 4000000000, above
// 2147483647, comes out as cdtFloat. Two rows pin the rounding to double: -9007199254740993 is
// -(2^53 + 1) and becomes -2^53, and 2^64 - 1 becomes 2^64. The currency row shows the scale of
// 10000: the raw integer -123456 reads as -12.3456.
TEST_F(SheetBuilderValueTest, EachValueKindGivesItsDataType) {
    struct Case {
        const char* name;
        Value value;
        CellDataType type;
        double number;
        std::u16string formatCode;
    };
    // The single is widened bit for bit, so its expected number is about 0.1000000015 and not the
    // double literal 0.1.
    const std::vector<Case> cases = {
        {"empty", Value(), CellDataType::cdtBlank, 0, u"General"},
        {"null", Value::null(), CellDataType::cdtBlank, 0, u"General"},
        {"int8", Value(std::int8_t{-128}), CellDataType::cdtInteger, -128, u"General"},
        {"uint8", Value(std::uint8_t{255}), CellDataType::cdtInteger, 255, u"General"},
        {"int16", Value(std::int16_t{-32768}), CellDataType::cdtInteger, -32768, u"General"},
        {"uint16", Value(std::uint16_t{65535}), CellDataType::cdtInteger, 65535, u"General"},
        {"int32", Value(std::int32_t{-2147483647 - 1}), CellDataType::cdtInteger, -2147483648.0,
         u"General"},
        {"uint32", Value(std::uint32_t{4000000000u}), CellDataType::cdtFloat, 4e9, u"General"},
        {"int64", Value(std::int64_t{-9007199254740993}), CellDataType::cdtFloat,
         -9007199254740992.0, u"General"},
        {"uint64", Value(std::uint64_t{18446744073709551615u}), CellDataType::cdtFloat,
         18446744073709551616.0, u"General"},
        {"single", Value(0.1f), CellDataType::cdtFloat, static_cast<double>(0.1f), u"General"},
        {"double", Value(-2.5), CellDataType::cdtFloat, -2.5, u"General"},
        {"currency", Value(Currency{-123456}), CellDataType::cdtCurrency, -12.3456, CurrencyCode},
    };
    for (const Case& c : cases) {
        const Cell& cell = store(c.value);
        EXPECT_EQ(cell.dataType(), c.type) << c.name;
        // Compared exactly, since a tolerance could hide a loss of precision in the conversion.
        EXPECT_EQ(cell.numberValue(), c.number) << c.name;
        EXPECT_EQ(formatOf(cell).formatCode, c.formatCode) << c.name;
        nextCell();
    }
}

TEST_F(SheetBuilderValueTest, BooleansAndCurrencyKeepTheirExactValues) {
    EXPECT_TRUE(store(Value(true)).booleanValue());
    EXPECT_EQ(store(Value(false)).dataType(), CellDataType::cdtBoolean);
    EXPECT_FALSE(store(Value(false)).booleanValue());

    // Near this amount doubles are 0.125 apart, so 922337203685477.5807 has no exact double. The
    // scaled integer has to be compared instead of numberValue().
    const Cell& money = store(Value(Currency{INT64_MAX}));
    EXPECT_EQ(money.currencyValue(), INT64_MAX);
    EXPECT_EQ(formatOf(money).formatCodeId, 7);
}

TEST_F(SheetBuilderValueTest, TextIsStoredAsTextAndLeavesTheFormatAlone) {
    // Leaves format id 7 on the cell. The loop stays on this row, so any change that a text makes
    // to the format would show.
    store(Value(Currency{10000}));
    // A low surrogate with no high one before it is not valid UTF-16, yet it must come back
    // unaltered.
    const std::u16string loneSurrogate(1, char16_t(0xDC01));
    const std::u16string longText(40000, u'x');
    // Text that looks like a formula, number, date or boolean is not interpreted. The empty text
    // also stays cdtString and does not turn into a blank cell.
    for (const std::u16string& text :
         {std::u16string(u"=SUM(A1:A2)"), std::u16string(u"007"), std::u16string(u"1E5"),
          std::u16string(u"15.04.2025"), std::u16string(u"TRUE"), std::u16string(u""),
          std::u16string(u"\x01\x1F\t\r\n"), loneSurrogate, longText}) {
        // With a number, this format and kind would select id 2, so an unchanged id 7 shows that
        // both arguments are ignored for text.
        const Cell& cell = store(Value(text), u"0.00", DisplayFormatKind::Number);
        EXPECT_EQ(cell.dataType(), CellDataType::cdtString);
        EXPECT_EQ(cell.stringValue()->text(), text);
        EXPECT_EQ(formatOf(cell).formatCodeId, 7) << "text must not touch the format";
    }
}

// The value is rounded to nine decimals first, then values from 1 up to but not including 61 move
// down by one day, and the format follows from the result. So 0.9999999996 rounds to 1 and is
// stored as 0, while 0.9999999994 rounds to 0.999999999 and is not shifted. A whole number gets
// the date format, a fraction of day 0 the time format, and other fractions get both: 1.5 becomes
// 0.5 and shows as a time.
TEST_F(SheetBuilderValueTest, DatesAreRoundedAndShiftedBeforeMarch1900) {
    struct Case {
        double given;
        CellDataType type;
        double stored;
        std::u16string formatCode;
    };
    // The closest double below -700000, the value that stands for a null date. It still counts as
    // a date although it rounds to -700000, so the null check must come before the rounding.
    const double justBelowNullDate = std::nextafter(-700000.0, -1e9);
    const std::vector<Case> cases = {
        {-700000, CellDataType::cdtBlank, 0, u"General"},
        {justBelowNullDate, CellDataType::cdtDateTime, -700000, u"mm-dd-yy"},
        {-1.25, CellDataType::cdtDateTime, -1.25, u"m/d/yy h:mm"},
        {0, CellDataType::cdtDateTime, 0, u"mm-dd-yy"},
        {0.5, CellDataType::cdtDateTime, 0.5, u"h:mm:ss"},
        {0.9999999996, CellDataType::cdtDateTime, 0, u"mm-dd-yy"},
        {0.9999999994, CellDataType::cdtDateTime, 0.999999999, u"h:mm:ss"},
        {1, CellDataType::cdtDateTime, 0, u"mm-dd-yy"},
        {1.5, CellDataType::cdtDateTime, 0.5, u"h:mm:ss"},
        {59.75, CellDataType::cdtDateTime, 58.75, u"m/d/yy h:mm"},
        {60, CellDataType::cdtDateTime, 59, u"mm-dd-yy"},
        {60.0000000001, CellDataType::cdtDateTime, 59, u"mm-dd-yy"},
        // 1900-02-28 in the afternoon, not the 29th that spreadsheets
        // would show for 60.25.
        {60.25, CellDataType::cdtDateTime, 59.25, u"m/d/yy h:mm"},
        {60.9999999, CellDataType::cdtDateTime, 59.9999999, u"m/d/yy h:mm"},
        {61, CellDataType::cdtDateTime, 61, u"mm-dd-yy"},
        {45762.1234567891234, CellDataType::cdtDateTime, 45762.123456789, u"m/d/yy h:mm"},
    };
    for (const Case& c : cases) {
        const Cell& cell = store(Value(DateTime{c.given}));
        EXPECT_EQ(cell.dataType(), c.type) << c.given;
        // Allows a few units in the last place, because subtracting a day from a value such as
        // 60.9999999 need not give exactly the double written in the table.
        EXPECT_DOUBLE_EQ(cell.dateTimeValue(), c.stored) << c.given;
        EXPECT_EQ(formatOf(cell).formatCode, c.formatCode) << c.given;
        nextCell();
    }
}

// A stamp is turned into days since 1899-12-30 and then follows the same rounding and shift as a
// DateTime.
TEST_F(SheetBuilderValueTest, TimeStampsBecomeDayCounts) {
    struct Case {
        SqlTimeStamp stamp;
        double stored;
    };
    const double morning = (8 * 3600 + 30 * 60 + 5.12) / 86400;
    // Before day 0 the time is added to the size of the number, not to its value: 06:00 on day -1
    // is -1.25, not -0.75. The stamp made up of zeros gives 0 and does not throw, although a day
    // of 0 in 2025 is rejected below.
    const std::vector<Case> cases = {
        {{2025, 4, 15, 8, 30, 5, 120}, 45762 + morning},
        {{2025, 4, 15, 0, 0, 0, 0}, 45762},
        {{1900, 1, 1, 0, 0, 0, 0}, 1},      // day 2 here, 1 in the sheet
        {{1900, 2, 28, 12, 0, 0, 0}, 59.5}, // 1900-02-28 noon, shifted
        {{1900, 2, 28, 0, 0, 0, 0}, 59},    // day 60, shifted
        {{1900, 3, 1, 0, 0, 0, 0}, 61},
        {{1899, 12, 30, 6, 0, 0, 0}, 0.25},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{2000, 2, 29, 23, 59, 59, 999}, 36585 + 86399.999 / 86400},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465},
        {{0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        const Cell& cell = store(Value(c.stamp));
        EXPECT_EQ(cell.dataType(), CellDataType::cdtDateTime) << c.stamp.year;
        // The expected value is rounded to nine decimals like the stored one; 1e-9 then covers the
        // remaining floating-point error.
        EXPECT_NEAR(cell.dateTimeValue(), std::nearbyint(c.stored * 1e9) / 1e9, 1e-9)
            << c.stamp.year << "-" << c.stamp.month << "-" << c.stamp.day;
    }

    struct Bad {
        SqlTimeStamp stamp;
        const char* message;
    };
    // Fields out of range are refused, not carried over: hour 24 does not become the next day, nor
    // 1000 ms the next second. 1900-02-29 fails because 1900 was not a leap year.
    const std::vector<Bad> bad = {
        {{2025, 13, 1, 0, 0, 0, 0}, "Invalid argument to date encode"},
        {{1900, 2, 29, 0, 0, 0, 0}, "Invalid argument to date encode"},
        {{2025, 4, 0, 0, 0, 0, 0}, "Invalid argument to date encode"},
        {{2025, 4, 15, 24, 0, 0, 0}, "Invalid argument to time encode"},
        {{2025, 4, 15, 0, 0, 0, 1000}, "Invalid argument to time encode"},
    };
    for (const Bad& b : bad) {
        try {
            store(Value(b.stamp));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining stamps are still tried.
            ADD_FAILURE() << b.message;
        } catch (const ConvertError& error) {
            EXPECT_STREQ(error.what(), b.message);
        }
    }
}

// A decimal becomes currency when it needs at most four decimals and its value times 10000 fits a
// signed 64-bit integer; otherwise it becomes a float. Trailing zeros do not count, so 1.50000 is
// currency with the raw value 15000. 1000000000000000 would scale to 10^19, above the limit of
// about 9.22 * 10^18. The limits are uneven: -922337203685477.5808 still fits, its positive twin
// does not.
TEST_F(SheetBuilderValueTest, DecimalsBecomeCurrencyIntegerOrFloat) {
    struct Case {
        const char* text;
        CellDataType type;
        std::int64_t currency; // for currency cells
        double number;
    };
    const std::vector<Case> cases = {
        {"12.34", CellDataType::cdtCurrency, 123400, 12.34},
        {"1.50000", CellDataType::cdtCurrency, 15000, 1.5},
        {"-0.0001", CellDataType::cdtCurrency, -1, -0.0001},
        {"0", CellDataType::cdtCurrency, 0, 0},
        {"922337203685477.5807", CellDataType::cdtCurrency, INT64_MAX, 922337203685477.5807},
        {"-922337203685477.5808", CellDataType::cdtCurrency, INT64_MIN, -922337203685477.5808},
        {"0.00001", CellDataType::cdtFloat, 0, 0.00001},
        {"922337203685477.5808", CellDataType::cdtFloat, 0, 922337203685477.5808},
        {"1000000000000000", CellDataType::cdtFloat, 0, 1e15},
        {"-9223372036854775808", CellDataType::cdtFloat, 0, -9223372036854775808.0},
        {"99999999999999999999", CellDataType::cdtFloat, 0, 1e20},
    };
    for (const Case& c : cases) {
        const Cell& cell = store(Value(Decimal::fromText(c.text)));
        EXPECT_EQ(cell.dataType(), c.type) << c.text;
        EXPECT_EQ(cell.numberValue(), c.number) << c.text;
        // At the upper limit .5807 and .5808 give the same double, so the type and the raw integer
        // are what tell the two cases apart.
        if (c.type == CellDataType::cdtCurrency) {
            EXPECT_EQ(cell.currencyValue(), c.currency) << c.text;
            EXPECT_EQ(formatOf(cell).formatCodeId, 7) << c.text;
        } else {
            EXPECT_EQ(formatOf(cell).formatCode, u"General") << c.text;
        }
        nextCell();
    }
}

// A given display format wins over the value's default, and without one the kind decides: the
// integer 45762 read as DateTime gets a date format, and a date read as Number gets General. A
// boolean stays General even when read as a date.
TEST_F(SheetBuilderValueTest, DisplayFormatsAndKindsChooseTheNumberFormat) {
    struct Case {
        const char* name;
        Value value;
        std::u16string displayFormat;
        DisplayFormatKind kind;
        std::u16string code;
        int id;
    };
    // Codes are translated on the way: ",0.00" becomes "#,##0.00" and the minutes "nn" become
    // "mm". Built-in codes carry their id, others -1. The null date shows that a blank cell still
    // takes the given format.
    const std::vector<Case> cases = {
        {"number, own format", Value(2.5), u"0.00", DisplayFormatKind::NotGiven, u"0.00", 2},
        {"number, grouped", Value(2.5), u",0.00", DisplayFormatKind::Number, u"#,##0.00", 4},
        {"number, no format", Value(2.5), u"", DisplayFormatKind::Number, u"General", 0},
        {"date, own format", Value(DateTime{45762.5}), u"dd/mm/yyyy hh:nn",
         DisplayFormatKind::NotGiven, u"dd/mm/yyyy hh:mm", -1},
        {"date, C", Value(DateTime{45762.5}), u"C", DisplayFormatKind::DateTime, u"m/d/yy h:mm",
         22},
        {"date read as number", Value(DateTime{45762}), u"", DisplayFormatKind::Number, u"General",
         0},
        {"integer read as date", Value(std::int32_t{45762}), u"", DisplayFormatKind::DateTime,
         u"mm-dd-yy", 14},
        {"boolean read as date", Value(true), u"", DisplayFormatKind::DateTime, u"General", 0},
        {"currency, own format", Value(Currency{25000}), u"0.00", DisplayFormatKind::NotGiven,
         u"0.00", 2},
        {"null date", Value(DateTime{-700000}), u"0.0", DisplayFormatKind::NotGiven, u"0.0", -1},
    };
    for (const Case& c : cases) {
        const Cell& cell = store(c.value, c.displayFormat, c.kind);
        EXPECT_EQ(formatOf(cell).formatCode, c.code) << c.name;
        EXPECT_EQ(formatOf(cell).formatCodeId, c.id) << c.name;
        nextCell();
    }
}

// Applying a style after the values replaces font, brush, borders, alignment and states, but keeps
// a number format that the value has set. The cell then needs a style object of its own, combining
// both.
TEST_F(SheetBuilderValueTest, ANumberFormatSurvivesTheStyleAppliedAfterwards) {
    const int look = builder.registerStyle(test::sampleRowLook(0xCCF2FF));
    const PoolRef<CellStyle> registered = builder.getStyle(look).reference;

    builder.setCellValue(0, 1, Value(Currency{10000}));
    builder.setCellValue(1, 1, Value(Currency{20000}));
    builder.setCellValue(2, 1, Value(u"text"));
    // Right and bottom are exclusive, so this covers columns 0 to 2 of row 1.
    builder.setCellStyle(CellRect{0, 1, 3, 2}, look);

    const Cell& first = *builder.sheet().findCell(0, 1);
    const Cell& second = *builder.sheet().findCell(1, 1);
    const Cell& text = *builder.sheet().findCell(2, 1);
    EXPECT_EQ(first.style()->dataFormat->formatCodeId, 7);
    EXPECT_EQ(first.style()->font, registered->font);
    EXPECT_EQ(first.style()->brush, registered->brush);
    EXPECT_EQ(first.style()->borders, registered->borders);
    EXPECT_EQ(first.style()->alignHorz, registered->alignHorz);
    EXPECT_EQ(first.style()->states, registered->states);
    EXPECT_NE(first.style(), registered);
    EXPECT_EQ(first.style(), second.style()) << "equal looks are one style";
    // The text cell had no number format to keep, so it shares the registered style itself.
    EXPECT_EQ(text.style(), registered);
    EXPECT_EQ(builder.getFormatCode(0, 1), CurrencyCode);
    EXPECT_EQ(builder.getFormatCode(2, 1), u"General");
    // No cell was written at this position; the lookup answers General instead of failing.
    EXPECT_EQ(builder.getFormatCode(9, 9), u"General");

    // The same code again changes nothing; the style object stays.
    const CellStyle* before = first.style().get();
    builder.setCellValue(0, 1, Value(Currency{30000}));
    EXPECT_EQ(first.style().get(), before);
}

// Equal texts share one entry in the workbook's string table, and the entry goes when the last
// cell using it is overwritten.
TEST_F(SheetBuilderValueTest, OverwritingACellReleasesItsString) {
    builder.setCellValue(0, 0, Value(u"once"));
    builder.setCellValue(1, 0, Value(u"once"));
    EXPECT_EQ(builder.workbook().strings().size(), 1u);
    builder.setCellValue(0, 0, Value(std::int32_t{1}));
    // Still 1, because the cell in column 1 holds the same text.
    EXPECT_EQ(builder.workbook().strings().size(), 1u);
    builder.setCellValue(1, 0, Value());
    EXPECT_EQ(builder.workbook().strings().size(), 0u);
    // Writing an empty value clears the content but keeps the cell.
    EXPECT_EQ(builder.sheet().findCell(1, 0)->dataType(), CellDataType::cdtBlank);
}

} // namespace
} // namespace wtarvel
