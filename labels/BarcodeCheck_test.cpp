#include "labels/BarcodeCheck.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wtarvel {
namespace {

// Codes of every length that is a GTIN, right and wrong, the in-store
// prefixes, white space around them, and values that are no GTINs.
TEST(BarcodeCheck, ReadsGtinsTheirCheckDigitsAndSpaces) {
    struct Case {
        const char* value; // nullptr: NULL
        std::optional<std::uint64_t> gtin;
        std::optional<int> expected; // the right check digit, when wrong
        bool restricted;
        bool spaces;
    } cases[] = {
        {"96385074", 96385074u, std::nullopt, false, false},             // EAN-8
        {"96385075", 96385075u, 4, false, false},                        // EAN-8, wrong
        {"036000291452", 36000291452u, std::nullopt, false, false},      // UPC-A
        {"036000291453", 36000291453u, 2, false, false},                 // UPC-A, wrong
        {"5941234567899", 5941234567899u, std::nullopt, false, false},   // EAN-13
        {"5940000000017", 5940000000017u, 1, false, false},              // EAN-13, wrong
        {"15941234567896", 15941234567896u, std::nullopt, false, false}, // GTIN-14
        {"15941234567890", 15941234567890u, 6, false, false},            // GTIN-14, wrong
        {"0000000000000", 0u, std::nullopt, false, false},
        // In-store numbers: their check digits count, they may be shared.
        {"2001234567893", 2001234567893u, std::nullopt, true, false},
        {"2001234567890", 2001234567890u, 3, true, false},
        {"212345678900", 212345678900u, 9, true, false},
        {"01234565", 1234565u, std::nullopt, true, false},
        {"20123455", 20123455u, 1, true, false},
        {"12345670", 12345670u, std::nullopt, false, false},
        // A GTIN-14 starting with 2 is no in-store number.
        {"25941234567893", 25941234567893u, std::nullopt, false, false},
        // White space around: a fault of its own, the code judged without it.
        {" 5941234567899", 5941234567899u, std::nullopt, false, true},
        {"5941234567899\t", 5941234567899u, std::nullopt, false, true},
        {"\xC2\xA0"
         "96385075\r\n",
         96385075u, 4, false, true},
        {" abc ", std::nullopt, std::nullopt, false, true},
        {"   ", std::nullopt, std::nullopt, false, false},
        // No GTINs, not judged.
        {nullptr, std::nullopt, std::nullopt, false, false},
        {"", std::nullopt, std::nullopt, false, false},
        {"ABC-123", std::nullopt, std::nullopt, false, false},
        {"594123456789X", std::nullopt, std::nullopt, false, false},
        {"1234567", std::nullopt, std::nullopt, false, false},
        {"123456789", std::nullopt, std::nullopt, false, false},
        {"123456789012345", std::nullopt, std::nullopt, false, false},
        {"5941 234567891", std::nullopt, std::nullopt, false, false},
        {"\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8", std::nullopt,
         std::nullopt, false, false}, // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "NULL");
        const BarcodeReading reading = readBarcode(c.value ? CellText{c.value, false} : CellText{});
        EXPECT_EQ(reading.gtin, c.gtin);
        EXPECT_EQ(reading.expectedCheckDigit, c.expected);
        EXPECT_EQ(reading.restricted, c.restricted);
        EXPECT_EQ(reading.spacesAround, c.spaces);
        EXPECT_EQ(reading.duplicateKey(), c.restricted ? std::nullopt : c.gtin);
    }
}

// A UPC-A and the EAN-13 a scanner reads it as are one number.
TEST(BarcodeCheck, UpcAAndItsEan13AreOneGtin) {
    EXPECT_EQ(readBarcode({"036000291452", false}).gtin,
              readBarcode({"0036000291452", false}).gtin);
}

TEST(BarcodeCheck, CheckDigitOfTheDigitsBefore) {
    EXPECT_EQ(gs1CheckDigit("9638507"), 4);
    EXPECT_EQ(gs1CheckDigit("03600029145"), 2);
    EXPECT_EQ(gs1CheckDigit("594123456789"), 9);
    EXPECT_EQ(gs1CheckDigit("0000000"), 0);
}

} // namespace
} // namespace wtarvel
