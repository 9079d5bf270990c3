/*
 * Converts database time stamps to day counts, and decimal text to sign, digits and scale and
 * back. Time stamps are range checked before the calendar arithmetic runs, and bad input raises
 * ConvertError. Parsing keeps the scale as written; dropping trailing zeros is left to the output
 * side.
 */
#include "export/sheet/Value.h"

#include "export/sheet/ConvertError.h"

namespace wtarvel {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

// Days from 1899-12-30 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromEpoch(int year, int month, int day) {
    // Days from 0000-03-01, counting March as the first month of a year.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    // Rounds down for negative years too, so that yearOfEra stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    // Five months from March on have 153 days, and the rounding yields the start of each month:
    // April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 = 61.
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra;
    constexpr std::int64_t Epoch = 693899; // 1899-12-30 on that count
    return days - Epoch;
}

} // namespace

DateTime SqlTimeStamp::toDateTime() const {
    // Tested first because month 0 and day 0 would fail the range check below.
    if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
        fractions == 0)
        return DateTime{0};
    // The month is checked before daysInMonth() is called with it.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        throw ConvertError("Invalid argument to date encode");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        fractions < 0 || fractions > 999)
        throw ConvertError("Invalid argument to time encode");
    const double date = static_cast<double>(daysFromEpoch(year, month, day));
    const double time =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + fractions) / 86400000.0;
    // 1899-12-28 18:00 has date -2 and time 0.75, giving -2.75, not -1.25.
    return DateTime{date >= 0 ? date + time : date - time};
}

Decimal Decimal::fromText(std::string_view text) {
    Decimal result;
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        result.negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::string digits;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    for (char c : rest) {
        if (c >= '0' && c <= '9') {
            digits += c;
            anyDigit = true;
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            throw ConvertError("'" + std::string(text) + "' is not a valid BCD value");
        }
    }
    if (!anyDigit)
        throw ConvertError("'" + std::string(text) + "' is not a valid BCD value");
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // Leading zeros go without touching the scale, which counts from the right: ".05" gives digits
    // "005", then "5", with scale 2.
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    result.digits = digits;
    result.scale = scale;
    if (result.digits == "0")
        result.negative = false;
    return result;
}

std::string Decimal::text() const {
    std::string magnitude = digits.empty() ? "0" : digits;
    // Pads so that at least one digit stays before the point: "5" with scale 2 becomes "005",
    // split into "0" and "05".
    if (static_cast<int>(magnitude.size()) <= scale)
        magnitude.insert(0, static_cast<std::size_t>(scale) - magnitude.size() + 1, '0');
    std::string integerPart =
        magnitude.substr(0, magnitude.size() - static_cast<std::size_t>(scale));
    std::string fraction = magnitude.substr(magnitude.size() - static_cast<std::size_t>(scale));
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    const std::size_t lastNonZero = fraction.find_last_not_of('0');
    fraction = lastNonZero == std::string::npos ? "" : fraction.substr(0, lastNonZero + 1);
    std::string result = integerPart;
    if (!fraction.empty())
        result += "." + fraction;
    // A Decimal filled in directly may be a negative zero, which fromText() never returns.
    if (negative && result != "0")
        result.insert(0, "-");
    return result;
}

} // namespace wtarvel
