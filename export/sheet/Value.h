#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace wtarvel {

// The null value (as opposed to the empty one); both leave a cell blank.
struct NullValue {
    bool operator==(const NullValue&) const = default;
};

// Fixed-point currency: the amount times 10000.
struct Currency {
    std::int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// A date and time as a day count from 1899-12-30; the fraction is the time of
// day (for days before that date the fraction counts backwards too, so
// 1899-12-29 06:00 is -1.25).
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

// A database time stamp; fractions are milliseconds. All zero is the blank
// time stamp, which converts to day 0.
struct SqlTimeStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fractions = 0;

    // The day count; an impossible date or time raises ConvertError.
    DateTime toDateTime() const;
    bool operator==(const SqlTimeStamp&) const = default;
};

// A fixed-point decimal of any precision: sign, digits of the unscaled
// magnitude, and the number of those digits after the decimal point.
struct Decimal {
    bool negative = false;
    std::string digits = "0";
    int scale = 0;

    // Reads "-123.4500", "0.5", "17"; anything else raises ConvertError.
    static Decimal fromText(std::string_view text);
    // The decimal text, e.g. "-123.45": no leading zeros before the point
    // (but one), trailing zeros of the fraction dropped, no "-" for zero.
    std::string text() const;

    bool operator==(const Decimal&) const = default;
};

// A value as the grid hands it over for a cell: empty, null, boolean,
// integers of each width, single and double floating point, currency, date,
// database time stamp, fixed-point decimal or text.
class Value {
  public:
    // In the order of the alternatives below.
    enum class Kind {
        Empty,
        Null,
        Boolean,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Single,
        Double,
        Currency,
        DateTime,
        SqlTimeStamp,
        Decimal,
        Text,
    };

    using Storage =
        std::variant<std::monostate, NullValue, bool, std::int8_t, std::uint8_t, std::int16_t,
                     std::uint16_t, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float,
                     double, wtarvel::Currency, wtarvel::DateTime, wtarvel::SqlTimeStamp,
                     wtarvel::Decimal, std::u16string>;

    Value() = default;
    template <class T>
    requires(std::same_as<T, bool> || std::same_as<T, std::int8_t> ||
             std::same_as<T, std::uint8_t> || std::same_as<T, std::int16_t> ||
             std::same_as<T, std::uint16_t> || std::same_as<T, std::int32_t> ||
             std::same_as<T, std::uint32_t> || std::same_as<T, std::int64_t> ||
             std::same_as<T, std::uint64_t> || std::same_as<T, float> || std::same_as<T, double> ||
             std::same_as<T, wtarvel::Currency> || std::same_as<T, wtarvel::DateTime> ||
             std::same_as<T, wtarvel::SqlTimeStamp> || std::same_as<T, wtarvel::Decimal> ||
             std::same_as<T, NullValue>) Value(T value)
        : storage_(value) {}
    Value(std::u16string text) : storage_(std::move(text)) {}
    Value(const char16_t* text) : storage_(std::u16string(text)) {}

    static Value null() { return Value(NullValue{}); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isEmptyOrNull() const { return kind() == Kind::Empty || kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }

    // The held alternative; asking for another raises std::bad_variant_access.
    template <class T> const T& as() const { return std::get<T>(storage_); }
    const Storage& storage() const { return storage_; }

    bool operator==(const Value&) const = default;

  private:
    Storage storage_;
};

} // namespace wtarvel
