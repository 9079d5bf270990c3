#include "export/sheet/SheetBuilder.h"
#include "export/sheet/Workbook.h"
#include "export/stream/Stream.h"
#include "export/xlsx/SharedStringsPartBuilder.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "export/xml/XmlWriter.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// The element as WriteTextElement writes it, without the XML declaration.
std::string textElement(std::u16string_view text) {
    // Declared outside the block so that the bytes can still be read after the XmlWriter has been
    // closed and destroyed.
    MemoryStream output;
    {
        XmlWriter xml(output, XmlWriterSettings::packagePart());
        SharedStringsPartBuilder::writeTextElement(xml, u"t", text);
        xml.close();
    }
    const std::string all(output.bytes().begin(), output.bytes().end());
    // Relies on the packagePart() settings producing an XML declaration, whose end "?>" marks
    // where the element begins.
    return all.substr(all.find("?>") + 2);
}

std::u16string repeated(std::size_t count, char16_t unit) {
    return std::u16string(count, unit);
}

// Returns "no error" when nothing is thrown, so a missing exception shows up as a plain mismatch
// with the expected message.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Each case checks two things: the encoded text, and that needsEncoding() is true exactly when
// that text differs from the input. The near misses matter as much as the hits: a capital X, a
// digit G, or a missing final underscore leaves the text alone. In "__x0041_" the first underscore
// is followed by another one, not by x, so only the second is escaped.
TEST(SharedStringsPartBuilderTest, EncodeXString) {
    const struct {
        std::u16string text;
        std::u16string encoded;
    } cases[] = {
        {u"plain text", u"plain text"},
        {u"_x0041_", u"_x005F_x0041_"},
        {u"_x00G1_", u"_x00G1_"},
        {u"_xabcd_ and _xABCD_", u"_x005F_xabcd_ and _x005F_xABCD_"},
        {u"_X0041_", u"_X0041_"},
        {u"_x0041", u"_x0041"},
        {u"__x0041_", u"__x005F_x0041_"},
        {u"_x0041__x0042_", u"_x005F_x0041__x005F_x0042_"},
        {u"_x005F_", u"_x005F_x005F_"},
        // The escape that follows would otherwise close the pattern.
        {u"_x0041\t", u"_x005F_x0041_x0009_"},
        {u"_x0041\uFFFF", u"_x005F_x0041_xFFFF_"},
        {u"_x0041\uFFFE", u"_x005F_x0041\uFFFE"}, // the XML writer escapes U+FFFE
        {u"_x0041\n", u"_x0041\n"},
        {u"a\tb", u"a_x0009_b"},
        {std::u16string(u"\0\x01\x1F", 3), u"_x0000__x0001__x001F_"},
        {u"\x0B\x0C", u"_x000B__x000C_"},
        {u"\uFFFF", u"_xFFFF_"},
        {u"\uFFFE\uFFFD", u"\uFFFE\uFFFD"},
        {u"x\r\ny\nz\r", u"x\r\ny\nz\r"},
        {u"&<>\"'", u"&<>\"'"},
        {u"\xD83D\xDE00", u"\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharedStringsPartBuilder::encodeXString(c.text), c.encoded) << utf8(c.text);
        EXPECT_EQ(SharedStringsPartBuilder::needsEncoding(c.text), c.text != c.encoded)
            << utf8(c.text);
    }
}

// A tab at an end is both escaped and marked for preserving, while one inside the text is only
// escaped. The XML writer turns a lone CR or LF into CR LF, so "x\ny\rz" comes out with two full
// line breaks. The lower case "_xfffe_" is the XML writer's escape, unlike the upper case
// "_xFFFF_" from encodeXString().
TEST(SharedStringsPartBuilderTest, WhiteSpaceAtAnEndOrALineBreakIsPreserved) {
    const struct {
        std::u16string text;
        std::string element;
    } cases[] = {
        {u"", "<t />"},
        {u"a b", "<t>a b</t>"},
        {u" lead", R"(<t xml:space="preserve"> lead</t>)"},
        {u"trail ", R"(<t xml:space="preserve">trail </t>)"},
        {u"\tx", R"(<t xml:space="preserve">_x0009_x</t>)"},
        {u"x\t", R"(<t xml:space="preserve">x_x0009_</t>)"},
        {u"a\tb", "<t>a_x0009_b</t>"},
        {u"x\r\ny", "<t xml:space=\"preserve\">x\r\ny</t>"},
        {u"x\ny\rz", "<t xml:space=\"preserve\">x\r\ny\r\nz</t>"},
        {u"\n", "<t xml:space=\"preserve\">\r\n</t>"},
        {u"&<>\"'", "<t>&amp;&lt;&gt;\"'</t>"},
        {u"\x01\uFFFF\uFFFE", "<t>_x0001__xFFFF__xfffe_</t>"},
        {u"_x0041_", "<t>_x005F_x0041_</t>"},
        {u"_xfabc\uFFFE", "<t>_x005F_xfabc_xfffe_</t>"},
        {u"\u0103\u0219\xD83D\xDE00", "<t>\xC4\x83\xC8\x99\xF0\x9F\x98\x80</t>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textElement(c.text), c.element) << utf8(c.text);
}

TEST(SharedStringsPartBuilderTest, CellTextsAreLimitedTo32767UnitsWithoutSplittingAPair) {
    // Exactly at the limit, so nothing may be cut.
    const std::u16string exact = repeated(32767, u'a');
    EXPECT_EQ(SharedStringsPartBuilder::limitCellText(exact).size(), 32767u);
    const std::u16string longer = repeated(40000, u'b');
    EXPECT_EQ(SharedStringsPartBuilder::limitCellText(longer), repeated(32767, u'b'));
    // A pair whose high half would be the last unit kept goes whole.
    const std::u16string pair = repeated(32766, u'c') + u"\xD83D\xDE00" + u"tail";
    EXPECT_EQ(SharedStringsPartBuilder::limitCellText(pair), repeated(32766, u'c'));
    // Here 32765 units plus the pair make exactly 32767, so the low half is the last unit kept and
    // the pair stays.
    const std::u16string pairInside = repeated(32765, u'd') + u"\xD83D\xDE00" + u"tail";
    EXPECT_EQ(SharedStringsPartBuilder::limitCellText(pairInside),
              repeated(32765, u'd') + u"\xD83D\xDE00");
}

TEST(SharedStringsPartTest, AnyTextGivesAPackageThatReadsBackAsWritten) {
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // "\x01c" would be one character. The explicit length 10 is needed because the text contains a
    // zero unit.
    const std::u16string controls(u"a\0b\x01"
                                  u"c\x08\x0B\x0C\x1F"
                                  u"d",
                                  10);
    // 15 units and 39985 more make 40000, of which the reader gets the first 32767.
    const std::u16string label = u"Eticheta lunga " + repeated(39985, u'x');
    // 32768 units in all: the cut would fall inside the pair, so the reader gets 32766.
    const std::u16string pairAtLimit = repeated(32766, u'p') + u"\xD83D\xDE00";
    // Every kind of line break reads back as a single LF, so CR LF gives one and LF CR gives two.
    // Texts such as "=1+2" and "007" must stay text and not turn into a formula or a number.
    const std::vector<std::pair<std::u16string, std::u16string>> texts = {
        // text, what a reader gets back
        {controls, controls},
        {u"\uFFFF and \uFFFE", u"\uFFFF and \uFFFE"},
        {u"&<>\"'", u"&<>\"'"},
        {u"  leading and trailing  ", u"  leading and trailing  "},
        {u"a\rb\nc\r\nd\n\re", u"a\nb\nc\nd\n\ne"},
        {u"_x0041_", u"_x0041_"},
        {u"_x005F_x0041_", u"_x005F_x0041_"},
        {u"_x0041\t", u"_x0041\t"},
        {u"tab\tinside", u"tab\tinside"},
        {u"\u0218tiin\u021B\u0103 \xD83D\xDE00", u"\u0218tiin\u021B\u0103 \xD83D\xDE00"},
        {u"=1+2", u"=1+2"},
        {u"007", u"007"},
        {label, label.substr(0, 32767)},
        {pairAtLimit, repeated(32766, u'p')},
    };

    PinnedEnvironment environment;
    MemoryStream output;
    XlsxWorkbookWriter writer(output);
    SheetBuilder builder(writer, environment);
    builder.setName(u"a&b<c>\"d");
    std::vector<std::pair<std::string, ExpectedValue>> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int row = static_cast<int>(i);
        // The column comes first and counts from 0, so text i lands in cell A(i + 1), the name
        // expected below.
        builder.setCellValue(0, row, Value(texts[i].first));
        expected.emplace_back("A" + std::to_string(row + 1), ExpectedValue::text(texts[i].second));
    }
    builder.commit();

    // The message on failure shows at most the last 3000 characters of the checker's output.
    const CheckResult check = checkPackage(output.bytes(), expected);
    EXPECT_EQ(check.exitCode, 0) << check.output.substr(
        check.output.size() > 3000 ? check.output.size() - 3000 : 0);
    // The checker prints the sheet name with its quotation mark escaped by a backslash, hence the
    // three backslashes and quote in the literal.
    EXPECT_NE(check.output.find("sheet \"a&b<c>\\\"d\" state=visible"), std::string::npos);
}

// The cases are a low surrogate without a high one before it, a high one followed by an ordinary
// letter (0x0062 is "b"), and a high one at the very end of the text.
TEST(SharedStringsPartTest, ALoneSurrogateFailsTheExportWithTheXmlWritersMessage) {
    const struct {
        std::u16string text;
        const char* message;
    } cases[] = {
        {u"a\xDC00"
         u"b",
         "Invalid high surrogate character (0xDC00). A high surrogate character must have a "
         "value from range (0xD800 - 0xDBFF)."},
        {u"a\xD800"
         u"b",
         "The surrogate pair (0xD800, 0x0062) is invalid. A high surrogate character (0xD800 - "
         "0xDBFF) must always be paired with a low surrogate character (0xDC00 - 0xDFFF)."},
        {u"ab\xDBFF", "The surrogate pair is invalid. Missing a low surrogate character."},
    };
    for (const auto& c : cases) {
        PinnedEnvironment environment;
        MemoryStream output;
        {
            // The inner block destroys the builder and the writer before the output is examined.
            XlsxWorkbookWriter writer(output);
            SheetBuilder builder(writer, environment);
            builder.setCellValue(0, 0, Value(u"fine"));
            builder.setCellValue(0, 1, Value(c.text));
            // Only commit() runs inside messageOf(), so setting the cell must succeed and the
            // error must come from the commit.
            EXPECT_EQ(messageOf([&] { builder.commit(); }), c.message);
        }
        // The container is complete all the same.
        TempDir dir;
        writeFile(dir.file("failed.xlsx"), output.bytes());
        const CheckResult check = runZipCheck(dir.file("failed.xlsx"));
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
}

TEST(SharedStringsPartTest, FormattedStringsAreWrittenAsRuns) {
    PinnedEnvironment environment;
    Workbook workbook(environment);
    // The color has red in its lowest byte, so 0x0000FF is expected as "FFFF0000" in the XML.
    const PoolRef<CellFont> bold = workbook.fonts().intern(CellFont{
        u"Arial", 1, 0x0000FF, 10, FontPitch::Default, FontScript::None, {FontStyle::fsBold}});
    // Run starts count from 1: 3 and 6 split the text into "ab", " cd" and " ef". The second run
    // has no font and so gets no rPr, and the two parts that begin with a space are marked for
    // preserving.
    std::vector<TextRun> runs(2);
    runs[0].start = 3; // "ab" before it has no font of its own
    runs[0].font = bold;
    runs[1].start = 6;
    workbook.sheet(0).cell(0, 0).setString(
        workbook.strings().addFormatted(u"ab cd ef", std::move(runs)));
    const std::vector<std::uint8_t> archive = writeWorkbook(workbook);
    EXPECT_EQ(element(packageParts(archive).at("xl/sharedStrings.xml"), "si"),
              R"(<si><r><t>ab</t></r><r><rPr><color rgb="FFFF0000" /><sz val="10" />)"
              R"(<rFont val="Arial" /><charset val="1" /><b /></rPr>)"
              R"(<t xml:space="preserve"> cd</t></r><r><t xml:space="preserve"> ef</t></r></si>)");
    // Put together again, the three parts must read back as the whole text.
    const CheckResult check = checkPackage(archive, {{"A1", ExpectedValue::text(u"ab cd ef")}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}
