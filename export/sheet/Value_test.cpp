/*
 * Checks that a Value reports the kind of what it holds, and that Decimal parsing and output
 * together normalise text and reject malformed input with the exact message.
 */
#include "export/sheet/ConvertError.h"
#include "export/sheet/Value.h"

#include <gtest/gtest.h>
#include <vector>

namespace wtarvel {
namespace {

TEST(ValueTest, KindFollowsTheHeldType) {
    struct Case {
        Value value;
        Value::Kind kind;
    };
    // The kind is the index of the held variant alternative, so reordering just one of the two
    // lists shows up here. The literal's own type picks the kind: 1 gives Int32, 1u gives UInt32.
    const std::vector<Case> cases = {
        {Value(), Value::Kind::Empty},
        {Value::null(), Value::Kind::Null},
        {Value(true), Value::Kind::Boolean},
        {Value(std::int8_t{1}), Value::Kind::Int8},
        {Value(std::uint8_t{1}), Value::Kind::UInt8},
        {Value(std::int16_t{1}), Value::Kind::Int16},
        {Value(std::uint16_t{1}), Value::Kind::UInt16},
        {Value(1), Value::Kind::Int32},
        {Value(1u), Value::Kind::UInt32},
        {Value(std::int64_t{1}), Value::Kind::Int64},
        {Value(std::uint64_t{1}), Value::Kind::UInt64},
        {Value(1.0f), Value::Kind::Single},
        {Value(1.0), Value::Kind::Double},
        {Value(Currency{1}), Value::Kind::Currency},
        {Value(DateTime{1}), Value::Kind::DateTime},
        {Value(SqlTimeStamp{}), Value::Kind::SqlTimeStamp},
        {Value(Decimal{}), Value::Kind::Decimal},
        {Value(u"x"), Value::Kind::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.kind(), c.kind);
    EXPECT_TRUE(Value().isEmptyOrNull());
    EXPECT_TRUE(Value::null().isEmptyOrNull());
    // Empty text is still text, unlike null.
    EXPECT_FALSE(Value(u"").isEmptyOrNull());
}

TEST(ValueTest, DecimalTextIsNormalised) {
    struct Case {
        const char* given;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"12.3400", "12.34"}, {"-0012.5", "-12.5"}, {"+7", "7"},          {"-0.000", "0"},
        {".5", "0.5"},        {"5.", "5"},          {"0.0001", "0.0001"}, {"-100", "-100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decimal::fromText(c.given).text(), c.text) << c.given;
    // Built directly, past the parser: five digits with scale 7 are padded by three zeros to
    // "00012345", then split after the first digit.
    EXPECT_EQ((Decimal{true, "12345", 7}).text(), "-0.0012345");

    // The first two have no digit, the third has a second point, and the last two contain a
    // letter.
    for (const char* bad : {"", "-", "1.2.3", "1e5", "12a"}) {
        try {
            Decimal::fromText(bad);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << bad;
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(bad) + "' is not a valid BCD value");
        }
    }
}

} // namespace
} // namespace wtarvel
