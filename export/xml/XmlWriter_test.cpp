#include "export/xml/XmlWriter.h"
#include "export/xml/XmlWriterError.h"
#include "export/xml/XmlWriterTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wtarvel {
namespace {

using test::Declaration;
using test::errorOf;
using test::writtenBy;

const std::u16string MainNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::u16string RelNs = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::u16string CpNs =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
const std::u16string DcNs = u"http://purl.org/dc/elements/1.1/";
const std::u16string DcTermsNs = u"http://purl.org/dc/terms/";
const std::u16string XsiNs = u"http://www.w3.org/2001/XMLSchema-instance";

const std::string InvalidTail =
    " would result in an invalid XML document. Set ConformanceLevel to Fragment to write an XML "
    "fragment.";

// --- document framing --------------------------------------------------------

TEST(XmlWriterTest, RootOnlyPartIsDeclarationAndEmptyRoot) {
    const std::string bytes = writtenBy([](XmlWriter& w) {
        w.writeStartElement(u"Types");
        w.writeEndElement();
    });
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types />");
}

TEST(XmlWriterTest, DeclarationVariants) {
    struct Case {
        const char* name;
        XmlStandalone standalone;
        bool omit;
        XmlConformanceLevel level;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"standalone yes", XmlStandalone::Yes, false, XmlConformanceLevel::Document,
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><r />"},
        {"standalone no", XmlStandalone::No, false, XmlConformanceLevel::Document,
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><r />"},
        {"omitted", XmlStandalone::Yes, true, XmlConformanceLevel::Document, "<r />"},
        {"fragment", XmlStandalone::Omit, false, XmlConformanceLevel::Fragment, "<r />"},
    };
    for (const Case& c : cases) {
        XmlWriterSettings settings;
        settings.Standalone = c.standalone;
        settings.OmitXmlDeclaration = c.omit;
        settings.ConformanceLevel = c.level;
        EXPECT_EQ(writtenBy([](XmlWriter& w) { w.writeStartElement(u"r"); }, settings), c.expected)
            << c.name;
    }
}

TEST(XmlWriterTest, StartDocumentWritesTheDeclarationAtOnce) {
    test::RecordingStream stream;
    XmlWriter writer(stream);
    writer.writeStartDocument();
    EXPECT_EQ(writer.state(), XmlWriter::State::Prolog);
    writer.flush();
    EXPECT_EQ(stream.all(), Declaration);
    writer.writeStartElement(u"r");
    writer.close();
    EXPECT_EQ(stream.all(), Declaration + "<r />");
}

TEST(XmlWriterTest, NothingSeparatesMarkup) {
    const std::string bytes = writtenBy([](XmlWriter& w) {
        w.writeStartElement(u"a");
        w.writeStartElement(u"b");
        w.writeAttributeString(u"x", u"1");
        w.writeEndElement();
        w.writeElementString(u"c", u"t");
        w.writeEndElement();
    });
    EXPECT_EQ(bytes, Declaration + "<a><b x=\"1\" /><c>t</c></a>");
}

TEST(XmlWriterTest, CloseAndDestructionEndOpenElements) {
    EXPECT_EQ(writtenBy([](XmlWriter& w) {
                  w.writeStartElement(u"a");
                  w.writeStartElement(u"b");
                  w.writeString(u"t");
              }),
              Declaration + "<a><b>t</b></a>");

    MemoryStream stream;
    {
        XmlWriter writer(stream);
        writer.writeStartElement(u"a");
        writer.writeStartElement(u"b");
    }
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()),
              Declaration + "<a><b /></a>");
}

TEST(XmlWriterTest, WithoutWriteEndDocumentOnCloseOpenElementsStayOpen) {
    XmlWriterSettings settings;
    settings.WriteEndDocumentOnClose = false;
    EXPECT_EQ(writtenBy(
                  [](XmlWriter& w) {
                      w.writeStartElement(u"a");
                      w.writeString(u"t");
                  },
                  settings),
              Declaration + "<a>t");
}

TEST(XmlWriterTest, FragmentAllowsTopLevelTextAndSeveralElements) {
    XmlWriterSettings settings;
    settings.ConformanceLevel = XmlConformanceLevel::Fragment;
    EXPECT_EQ(writtenBy(
                  [](XmlWriter& w) {
                      w.writeString(u"a");
                      w.writeElementString(u"r", u"");
                      w.writeElementString(u"s", u"1");
                      w.writeString(u"b");
                  },
                  settings),
              "a<r /><s>1</s>b");
}

// --- namespaces --------------------------------------------------------------

TEST(XmlWriterTest, ExplicitPrefixDeclarationPrecedesTheDefaultOne) {
    const std::string bytes = writtenBy([](XmlWriter& w) {
        w.writeStartElement(u"worksheet", MainNs);
        w.writeAttributeString(u"xmlns", u"r", std::nullopt, RelNs);
        w.writeStartElement(u"sheetData");
        w.writeEndElement();
        w.writeStartElement(u"cols", MainNs);
        w.writeEndElement();
        w.writeEndElement();
    });
    EXPECT_EQ(bytes, Declaration +
                         "<worksheet xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                         "2006/relationships\" "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<sheetData /><cols /></worksheet>");
}

TEST(XmlWriterTest, PrefixedElementDeclaresItsOwnPrefixLast) {
    const std::string bytes = writtenBy([](XmlWriter& w) {
        w.writeStartElement(u"cp", u"coreProperties", CpNs);
        w.writeAttributeString(u"xmlns", u"dc", std::nullopt, DcNs);
        w.writeAttributeString(u"xmlns", u"dcterms", std::nullopt, DcTermsNs);
        w.writeAttributeString(u"xmlns", u"xsi", std::nullopt, XsiNs);
        w.writeStartElement(u"dc", u"creator", std::nullopt);
        w.writeString(u"ana");
        w.writeEndElement();
        w.writeStartElement(u"dcterms", u"created", std::nullopt);
        w.writeAttributeString(u"xsi", u"type", std::nullopt, u"dcterms:W3CDTF");
        w.writeString(u"2025-04-15T10:00:00Z");
        w.writeEndElement();
        w.writeEndElement();
    });
    EXPECT_EQ(bytes, Declaration +
                         "<cp:coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                         "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                         "core-properties\"><dc:creator>ana</dc:creator>"
                         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-04-15T10:00:00Z"
                         "</dcterms:created></cp:coreProperties>");
}

TEST(XmlWriterTest, NamespaceScenarios) {
    struct Case {
        const char* name;
        test::WriterBody body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nested default namespaces",
         [](XmlWriter& w) {
             w.writeStartElement(u"a", u"A");
             w.writeStartElement(u"b", u"B");
             w.writeStartElement(u"c");
         },
         "<a xmlns=\"A\"><b xmlns=\"B\"><c /></b></a>"},
        {"element in no namespace under a default one",
         [](XmlWriter& w) {
             w.writeStartElement(u"a", u"A");
             w.writeStartElement(u"", u"b", u"");
         },
         "<a xmlns=\"A\"><b xmlns=\"\" /></a>"},
        {"prefix bound in an outer element is used and not redeclared",
         [](XmlWriter& w) {
             w.writeStartElement(u"x", u"a", u"X");
             w.writeStartElement(u"x", u"b", std::nullopt);
             w.writeEndElement();
             w.writeStartElement(u"x", u"c", u"X");
             w.writeEndElement();
             w.writeStartElement(u"d", u"X");
         },
         "<x:a xmlns:x=\"X\"><x:b /><x:c /><x:d /></x:a>"},
        {"prefix rebound in a child",
         [](XmlWriter& w) {
             w.writeStartElement(u"x", u"a", u"X");
             w.writeStartElement(u"x", u"b", u"Y");
         },
         "<x:a xmlns:x=\"X\"><x:b xmlns:x=\"Y\" /></x:a>"},
        {"namespace found through an explicit declaration",
         [](XmlWriter& w) {
             w.writeStartElement(u"r", u"A");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"X");
             w.writeStartElement(u"c", u"X");
         },
         "<r xmlns:x=\"X\" xmlns=\"A\"><x:c /></r>"},
        {"explicit default declaration on an element in that namespace is written once",
         [](XmlWriter& w) {
             w.writeStartElement(u"r", u"A");
             w.writeAttributeString(u"xmlns", u"A");
             w.writeAttributeString(u"a", u"1");
         },
         "<r xmlns=\"A\" a=\"1\" />"},
        {"explicit default declaration does not change the recorded default",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"A");
             w.writeStartElement(u"c");
             w.writeEndElement();
             w.writeStartElement(u"d", u"A");
         },
         "<r xmlns=\"A\"><c /><d xmlns=\"A\" /></r>"},
        {"attribute namespace gets a generated prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"", u"a", u"X", u"1");
             w.writeAttributeString(u"", u"b", u"X", u"2");
         },
         "<r p2:a=\"1\" p2:b=\"2\" xmlns:p2=\"X\" />"},
        {"generated prefix already taken",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"p3", std::nullopt, u"Y");
             w.writeAttributeString(u"", u"a", u"X", u"1");
         },
         "<r xmlns:p3=\"Y\" p30:a=\"1\" xmlns:p30=\"X\" />"},
        {"attribute never takes the default namespace",
         [](XmlWriter& w) {
             w.writeStartElement(u"r", u"X");
             w.writeAttributeString(u"", u"a", u"X", u"1");
         },
         "<r p2:a=\"1\" xmlns:p2=\"X\" xmlns=\"X\" />"},
        {"attribute with unbound prefix and no namespace loses the prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"q", u"a", std::nullopt, u"1");
         },
         "<r a=\"1\" />"},
        {"unbound prefix dropped from xmlns leaves the default declaration",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"q", u"xmlns", std::nullopt, u"A");
         },
         "<r xmlns=\"A\" />"},
        {"attribute with a prefix bound in scope",
         [](XmlWriter& w) {
             w.writeStartElement(u"x", u"r", u"X");
             w.writeStartElement(u"c");
             w.writeAttributeString(u"x", u"a", std::nullopt, u"1");
         },
         "<x:r xmlns:x=\"X\"><c x:a=\"1\" /></x:r>"},
        {"attribute prefix bound otherwise in the same tag gets a generated prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"x", u"r", u"X");
             w.writeAttributeString(u"x", u"a", u"Y", u"1");
         },
         "<x:r p2:a=\"1\" xmlns:p2=\"Y\" xmlns:x=\"X\" />"},
        {"need-to-write declarations come most recent first",
         [](XmlWriter& w) {
             w.writeStartElement(u"cp", u"r", CpNs);
             w.writeAttributeString(u"d", u"a", u"D", u"1");
             w.writeAttributeString(u"e", u"b", u"E", u"2");
         },
         "<cp:r d:a=\"1\" e:b=\"2\" xmlns:e=\"E\" xmlns:d=\"D\" "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" />"},
        {"element in the xml namespace takes the xml prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeStartElement(u"a", u"http://www.w3.org/XML/1998/namespace");
         },
         "<r><xml:a /></r>"},
        {"namespace name is escaped",
         [](XmlWriter& w) { w.writeStartElement(u"r", u"urn:a&b\"c"); },
         "<r xmlns=\"urn:a&amp;b&quot;c\" />"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writtenBy(c.body), Declaration + c.expected) << c.name;
    }
}

TEST(XmlWriterTest, OmitDuplicatesLeavesOutDeclarationsInForce) {
    const auto body = [](XmlWriter& w) {
        w.writeStartElement(u"r");
        w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"X");
        w.writeStartElement(u"c");
        w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"X");
    };
    XmlWriterSettings settings;
    EXPECT_EQ(writtenBy(body, settings), Declaration + "<r xmlns:x=\"X\"><c xmlns:x=\"X\" /></r>");
    settings.NamespaceHandling = XmlNamespaceHandling::OmitDuplicates;
    EXPECT_EQ(writtenBy(body, settings), Declaration + "<r xmlns:x=\"X\"><c /></r>");
}

TEST(XmlWriterTest, XmlSpaceAndLangAreWrittenAndRecorded) {
    MemoryStream stream;
    XmlWriter writer(stream);
    writer.writeStartElement(u"r");
    writer.writeAttributeString(u"xml", u"space", std::nullopt, u" preserve\t");
    writer.writeAttributeString(u"xml", u"lang", std::nullopt, u"ro-RO");
    EXPECT_EQ(writer.xmlSpace(), XmlWriter::XmlSpace::Preserve);
    EXPECT_EQ(writer.xmlLang(), u"ro-RO");
    writer.writeStartElement(u"c");
    EXPECT_EQ(writer.xmlSpace(), XmlWriter::XmlSpace::Preserve);
    EXPECT_EQ(writer.xmlLang(), u"ro-RO");
    writer.writeAttributeString(u"xml", u"space", std::nullopt, u"default");
    EXPECT_EQ(writer.xmlSpace(), XmlWriter::XmlSpace::Default);
    writer.writeEndElement();
    EXPECT_EQ(writer.xmlSpace(), XmlWriter::XmlSpace::Preserve);
    writer.writeEndElement();
    EXPECT_EQ(writer.xmlSpace(), XmlWriter::XmlSpace::None);
    writer.close();
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()),
              Declaration +
                  "<r xml:space=\"preserve\" xml:lang=\"ro-RO\"><c xml:space=\"default\" /></r>");
}

// --- escaping ------------------------------------------------------------------

struct EscapeCase {
    const char* name;
    std::u16string input;
    std::string asText;
    std::string asAttribute;
};

std::string inElement(const std::u16string& text, XmlWriterSettings settings) {
    return writtenBy([&](XmlWriter& w) { w.writeElementString(u"t", text); }, std::move(settings));
}

std::string inAttribute(const std::u16string& text, XmlWriterSettings settings) {
    return writtenBy(
        [&](XmlWriter& w) {
            w.writeStartElement(u"t");
            w.writeAttributeString(u"a", text);
        },
        std::move(settings));
}

void checkEscaping(const std::vector<EscapeCase>& cases, const XmlWriterSettings& settings) {
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(inElement(c.input, settings), Declaration + "<t>" + c.asText + "</t>") << c.name;
        EXPECT_EQ(inAttribute(c.input, settings), Declaration + "<t a=\"" + c.asAttribute + "\" />")
            << c.name;
    }
}

TEST(XmlWriterTest, EscapingOfTextAndAttributeValues) {
    const std::vector<EscapeCase> cases = {
        {"markup characters", u"a<b&c>d", "a&lt;b&amp;c&gt;d", "a&lt;b&amp;c&gt;d"},
        {"quotes", u"say \"hi\" it's", "say \"hi\" it's", "say &quot;hi&quot; it's"},
        {"cr lf mix", u"x\r\ny\nz", "x\r\ny\r\nz", "x&#xD;&#xA;y&#xA;z"},
        {"lone cr", u"a\rb", "a\r\nb", "a&#xD;b"},
        {"cr cr lf", u"\r\r\n", "\r\n\r\n", "&#xD;&#xD;&#xA;"},
        {"tab and line feed", u"a\tb\nc", "a\tb\r\nc", "a&#x9;b&#xA;c"},
        {"U+0001", u"a\u0001b", "a_x0001_b", "a_x0001_b"},
        {"U+FFFF", u"\uFFFF", "_xffff_", "_xffff_"},
        {"U+FFFE and U+000B", u"\uFFFE\u000B", "_xfffe__x000b_", "_xfffe__x000b_"},
        {"NUL", std::u16string(1, u'\0'), "_x0000_", "_x0000_"},
        {"U+001F", u"\u001F", "_x001f_", "_x001f_"},
        {"cdata end", u"]]>", "]]&gt;", "]]&gt;"},
        {"non-ASCII BMP", u"\u00e9\u20ac\u007f\uFFFD", "\xC3\xA9\xE2\x82\xAC\x7F\xEF\xBF\xBD",
         "\xC3\xA9\xE2\x82\xAC\x7F\xEF\xBF\xBD"},
        {"surrogate pair", u"\U0001F600!", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"last pair of the code space", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    checkEscaping(cases, XmlWriterSettings::packagePart());
}

TEST(XmlWriterTest, NewLineHandlingVariants) {
    XmlWriterSettings entitize = XmlWriterSettings::packagePart();
    entitize.NewLineHandling = XmlNewLineHandling::Entitize;
    checkEscaping(
        {{"entitize", u"x\r\ny\nz\t\r", "x&#xD;\ny\nz\t&#xD;", "x&#xD;&#xA;y&#xA;z&#x9;&#xD;"}},
        entitize);

    XmlWriterSettings none = XmlWriterSettings::packagePart();
    none.NewLineHandling = XmlNewLineHandling::None;
    checkEscaping({{"none", u"x\r\ny\nz\t\r", "x\r\ny\nz\t\r", "x\r\ny\nz\t\r"}}, none);

    XmlWriterSettings lineFeed = XmlWriterSettings::packagePart();
    lineFeed.NewLineChars = u"\n";
    checkEscaping({{"line feed as new line", u"a\r\nb\rc", "a\nb\nc", "a&#xD;&#xA;b&#xD;c"}},
                  lineFeed);
}

TEST(XmlWriterTest, InvalidCharactersWithOtherSettings) {
    XmlWriterSettings entities = XmlWriterSettings::packagePart();
    entities.EncodeInvalidXmlCharAsUCS2 = false;
    checkEscaping(
        {{"character references", u"a\u0001\uFFFF", "a&#x0001;&#xffff;", "a&#x0001;&#xffff;"}},
        entities);

    // The defaults check characters.
    EXPECT_EQ(
        errorOf([](XmlWriter& w) { w.writeElementString(u"t", u"a\u0001"); }, XmlWriterSettings()),
        "The character 0x0001 is not allowed in XML.");
    EXPECT_EQ(errorOf(
                  [](XmlWriter& w) {
                      w.writeStartElement(u"t");
                      w.writeAttributeString(u"a", u"\uFFFE");
                  },
                  XmlWriterSettings()),
              "The character 0xFFFE is not allowed in XML.");
}

TEST(XmlWriterTest, EightBitAttributeValuesAreTakenAsUtf8) {
    const std::string bytes = writtenBy([](XmlWriter& w) {
        w.writeStartElement(u"t");
        w.writeAttributeString(u"a", std::string("caf\xC3\xA9 <1>"));
        w.writeAttributeString(u"b", std::string("x\xFFy"));
        w.writeAttributeString(u"", u"c", std::nullopt, std::string("\xF0\x9F\x98\x80"));
    });
    EXPECT_EQ(bytes,
              Declaration +
                  "<t a=\"caf\xC3\xA9 &lt;1&gt;\" b=\"x\xEF\xBF\xBDy\" c=\"\xF0\x9F\x98\x80\" />");
}

TEST(XmlWriterTest, SurrogateErrorsInTextAndAttributes) {
    const std::string lowFirst = "Invalid high surrogate character (0xDC00). A high surrogate "
                                 "character must have a value from range (0xD800 - 0xDBFF).";
    const std::string missingLow =
        "The surrogate pair is invalid. Missing a low surrogate character.";
    const std::string badPair = "The surrogate pair (0xD83D, 0x0061) is invalid. A high surrogate "
                                "character (0xD800 - 0xDBFF) must always be paired with a low "
                                "surrogate character (0xDC00 - 0xDFFF).";
    struct Case {
        std::u16string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::u16string{u'a', char16_t(0xDC00), u'b'}, lowFirst},
        {std::u16string{u'a', char16_t(0xD83D)}, missingLow},
        {std::u16string{char16_t(0xD83D), u'a'}, badPair},
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "The surrogate pair (0xD83D, 0xD83D) is invalid. A high surrogate character (0xD800 - "
         "0xDBFF) must always be paired with a low surrogate character (0xDC00 - 0xDFFF)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&](XmlWriter& w) { w.writeElementString(u"t", c.text); }), c.message);
        EXPECT_EQ(errorOf([&](XmlWriter& w) {
                      w.writeStartElement(u"t");
                      w.writeAttributeString(u"a", c.text);
                  }),
                  c.message);
    }
}

// --- content -----------------------------------------------------------------

TEST(XmlWriterTest, EmptyValuesGiveEmptyElements) {
    EXPECT_EQ(writtenBy([](XmlWriter& w) {
                  w.writeStartElement(u"r");
                  w.writeElementString(u"e", u"");
                  w.writeStartElement(u"s");
                  w.writeString(u"");
                  w.writeValue(u"");
                  w.writeEndElement();
                  w.writeStartElement(u"v");
                  w.writeValue(u"1");
                  w.writeEndElement();
                  w.writeStartElement(u"a");
                  w.writeAttributeString(u"x", u"");
                  w.writeEndElement();
              }),
              Declaration + "<r><e /><s /><v>1</v><a x=\"\" /></r>");
}

TEST(XmlWriterTest, AttributeValueInPieces) {
    EXPECT_EQ(writtenBy([](XmlWriter& w) {
                  w.writeStartElement(u"r");
                  w.writeStartAttribute(u"", u"a", std::nullopt);
                  w.writeString(u"1<");
                  w.writeValue(u"2");
                  w.writeEndAttribute();
                  w.writeStartAttribute(u"", u"b", std::nullopt);
                  w.writeString(u"open");
                  w.writeString(u"text");
                  // An element start completes the attribute and the start tag.
                  w.writeStartElement(u"c");
                  w.writeStartAttribute(u"", u"d", std::nullopt);
                  w.writeString(u"1");
                  // So does the element end.
                  w.writeEndElement();
                  w.writeString(u"x");
              }),
              Declaration + "<r a=\"1&lt;2\" b=\"opentext\"><c d=\"1\" />x</r>");
}

TEST(XmlWriterTest, NumbersAndBooleans) {
    EXPECT_EQ(writtenBy([](XmlWriter& w) {
                  w.writeStartElement(u"col");
                  w.writeAttributeFloat(u"width", 8.43f);
                  w.writeAttributeInteger(u"min", -5);
                  w.writeAttributeInteger(u"max", 16384);
                  w.writeAttributeBoolean(u"customWidth", true);
                  w.writeAttributeBoolean(u"hidden", false);
              }),
              Declaration + "<col width=\"8.43000030517578\" min=\"-5\" max=\"16384\" "
                            "customWidth=\"true\" hidden=\"false\" />");

    const std::vector<std::pair<std::int32_t, std::string>> integers = {
        {0, "0"}, {-5, "-5"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& [value, text] : integers) {
        // A copy to capture: clang before 16 cannot capture a structured binding.
        const std::int32_t number = value;
        EXPECT_EQ(writtenBy([&](XmlWriter& w) {
                      w.writeStartElement(u"r");
                      w.writeAttributeInteger(u"i", number);
                  }),
                  Declaration + "<r i=\"" + text + "\" />");
    }
}

TEST(XmlWriterTest, FloatGeneralFormat) {
    const std::vector<std::pair<float, std::string>> cases = {
        {8.43f, "8.43000030517578"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {100.0f, "100"},
        {0.5f, "0.5"},
        {123456.789f, "123456.7890625"},
        {0.001f, "0.00100000004749745"},
        // 0.0001 as a float lies just below 0.0001: scientific.
        {0.0001f, "9.99999974737875E-5"},
        {0.0001220703125f, "0.0001220703125"}, // 2^-13, at least 0.0001: fixed
        {0.00006103515625f, "6.103515625E-5"}, // 2^-14
        {-0.00012345f, "-0.000123449994134717"},
        {1e-5f, "9.99999974737875E-6"},
        {9.5367431640625e-7f, "9.5367431640625E-7"}, // 2^-20
        {1e14f, "100000000376832"},
        {1e15f, "999999986991104"}, // 15 integer digits: still fixed
        {1e16f, "1.00000002725642E16"},
        {1e20f, "1.00000002004088E20"},
        {-1e20f, "-1.00000002004088E20"},
        {3.4028234663852886e38f, "3.40282346638529E38"},
        {1.17549435e-38f, "1.17549435082229E-38"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(XmlWriter::formatFloat(value), text) << text;
    }
}

// --- errors --------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    test::WriterBody body;
    std::string message;
};

TEST(XmlWriterTest, ErrorMessages) {
    const std::vector<ErrorCase> cases = {
        {"text after the root ended",
         [](XmlWriter& w) {
             w.writeElementString(u"r", u"");
             w.writeString(u"x");
         },
         "Token ord=4 in state ord=5" + InvalidTail},
        {"second root element",
         [](XmlWriter& w) {
             w.writeElementString(u"r", u"");
             w.writeStartElement(u"s");
         },
         "Token ord=1 in state ord=5" + InvalidTail},
        {"text before the root", [](XmlWriter& w) { w.writeString(u"x"); },
         "Token ord=4 in state ord=0" + InvalidTail},
        {"text after the declaration",
         [](XmlWriter& w) {
             w.writeStartDocument();
             w.writeString(u"x");
         },
         "Token ord=4 in state ord=1" + InvalidTail},
        {"attribute before the root", [](XmlWriter& w) { w.writeAttributeString(u"a", u"1"); },
         "Token ord=2 in state ord=0" + InvalidTail},
        {"attribute after content",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeString(u"x");
             w.writeAttributeString(u"a", u"1");
         },
         "Token ord=2 in state ord=4 would result in an invalid XML document."},
        {"end attribute without attribute",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeEndAttribute();
         },
         "Token ord=3 in state ord=2 would result in an invalid XML document."},
        {"start document inside an element",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeStartDocument();
         },
         "Token ord=0 in state ord=2 would result in an invalid XML document."},
        {"end element with none open", [](XmlWriter& w) { w.writeEndElement(); },
         "There was no XML start tag open."},
        {"end element after the root ended",
         [](XmlWriter& w) {
             w.writeElementString(u"r", u"");
             w.writeEndElement();
         },
         "There was no XML start tag open."},
        {"unbound element prefix",
         [](XmlWriter& w) { w.writeStartElement(u"x", u"a", std::nullopt); },
         "Cannot use a prefix with an empty namespace."},
        {"prefix with the empty namespace",
         [](XmlWriter& w) { w.writeStartElement(u"x", u"a", u""); },
         "Cannot use a prefix with an empty namespace."},
        {"xmlns prefix declared empty",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"");
         },
         "Cannot use a prefix with an empty namespace."},
        {"empty element name", [](XmlWriter& w) { w.writeStartElement(u""); },
         "The empty string is not a valid local name."},
        {"empty attribute name",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"", u"1");
         },
         "The empty string is not a valid local name."},
        {"blank in a name", [](XmlWriter& w) { w.writeStartElement(u"a b"); },
         "The name 'a b' is invalid: 0x0020 at index 1 is not a name character."},
        {"digit first", [](XmlWriter& w) { w.writeStartElement(u"1a"); },
         "The name '1a' is invalid: 0x0031 at index 0 is not a name character."},
        {"colon in a local name", [](XmlWriter& w) { w.writeStartElement(u"a:b"); },
         "The name 'a:b' is invalid: 0x003A at index 1 is not a name character."},
        {"invalid prefix", [](XmlWriter& w) { w.writeStartElement(u"-x", u"a", u"X"); },
         "The name '-x' is invalid: 0x002D at index 0 is not a name character."},
        {"invalid attribute name",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"a\u00d7", u"1");
         },
         "The name 'a\xC3\x97' is invalid: 0x00D7 at index 1 is not a name character."},
        {"duplicate attribute",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"a", u"1");
             w.writeAttributeString(u"b", u"1");
             w.writeAttributeString(u"a", u"2");
         },
         "Duplicate attribute 'a'."},
        {"duplicate by local name and namespace",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"p", u"a", u"X", u"1");
             w.writeAttributeString(u"q", u"a", u"X", u"2");
         },
         "Duplicate attribute 'q:a'."},
        {"duplicate namespace declaration",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"X");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"X");
         },
         "Duplicate attribute 'xmlns:x'."},
        {"duplicate default declaration",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"A");
             w.writeAttributeString(u"xmlns", u"B");
         },
         "Duplicate attribute 'xmlns'."},
        {"lone surrogate in text",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeString(std::u16string{char16_t(0xDC00)});
         },
         "Invalid high surrogate character (0xDC00). A high surrogate character must have a value "
         "from range (0xD800 - 0xDBFF)."},
        {"duplicate integer attribute",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeInteger(u"s", 1);
             w.writeAttributeInteger(u"s", 2);
         },
         "Duplicate attribute 's'."},
        {"invalid xml:space",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xml", u"space", std::nullopt, u"keep");
         },
         "The value 'keep' is not valid for xml:space; use default or preserve."},
        {"prefix redefined in one start tag",
         [](XmlWriter& w) {
             w.writeStartElement(u"x", u"r", u"X");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt, u"Y");
         },
         "The prefix 'x' cannot be bound to 'Y' in the start tag that binds it to 'X'."},
        {"reserved namespace bound to another prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"xmlns", u"x", std::nullopt,
                                    u"http://www.w3.org/XML/1998/namespace");
         },
         "The reserved namespace 'http://www.w3.org/XML/1998/namespace' cannot be bound to "
         "another prefix."},
        {"attribute in the xml namespace under a prefix taken in the start tag",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"p", u"a", u"X", u"1");
             w.writeAttributeString(u"p", u"b", u"http://www.w3.org/XML/1998/namespace", u"2");
         },
         "The reserved namespace 'http://www.w3.org/XML/1998/namespace' cannot be bound to "
         "another prefix."},
        {"two namespaces that readers see as one",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"a", u"x", u"urn:a\tb", u"1");
             w.writeAttributeString(u"b", u"x", u"urn:a\nb", u"2");
         },
         "Duplicate attribute 'b:x'."},
        {"xmlns prefix on an element",
         [](XmlWriter& w) { w.writeStartElement(u"xmlns", u"r", u"X"); },
         "The prefix 'xmlns' is reserved."},
        {"element in the xmlns namespace, prefix looked up",
         [](XmlWriter& w) { w.writeStartElement(u"r", u"http://www.w3.org/2000/xmlns/"); },
         "The reserved namespace 'http://www.w3.org/2000/xmlns/' cannot be bound to another "
         "prefix."},
        {"element in the xmlns namespace, no prefix",
         [](XmlWriter& w) { w.writeStartElement(u"", u"r", u"http://www.w3.org/2000/xmlns/"); },
         "The reserved namespace 'http://www.w3.org/2000/xmlns/' cannot be bound to another "
         "prefix."},
        {"default declaration of the xml namespace through an unbound prefix",
         [](XmlWriter& w) {
             w.writeStartElement(u"r");
             w.writeAttributeString(u"q", u"xmlns", std::nullopt,
                                    u"http://www.w3.org/XML/1998/namespace");
         },
         "The reserved namespace 'http://www.w3.org/XML/1998/namespace' cannot be bound to "
         "another prefix."},
        {"xml prefix with another namespace",
         [](XmlWriter& w) { w.writeStartElement(u"xml", u"r", u"X"); },
         "The prefix 'xml' is reserved for the namespace 'http://www.w3.org/XML/1998/namespace'."},
    };
    for (const ErrorCase& c : cases) {
        MemoryStream stream;
        XmlWriter writer(stream, XmlWriterSettings::packagePart());
        std::string message = "no error";
        try {
            c.body(writer);
        } catch (const XmlWriterError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
        // Every error leaves the writer refusing further work.
        EXPECT_EQ(writer.state(), XmlWriter::State::Error) << c.name;
        std::string after = "no error";
        try {
            writer.writeStartElement(u"z");
        } catch (const XmlWriterError& error) {
            after = error.what();
        }
        EXPECT_EQ(after, "The Writer is closed or in error state.") << c.name;
    }
}

TEST(XmlWriterTest, ClosedWriterRefusesEverything) {
    MemoryStream stream;
    XmlWriter writer(stream);
    writer.writeElementString(u"r", u"");
    writer.close();
    const std::vector<std::function<void()>> operations = {
        [&] { writer.writeStartElement(u"a"); }, [&] { writer.writeAttributeString(u"a", u"1"); },
        [&] { writer.writeString(u"x"); },       [&] { writer.writeString(u""); },
        [&] { writer.writeEndElement(); },       [&] { writer.flush(); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "operation accepted after close";
        } catch (const XmlWriterError& error) {
            EXPECT_STREQ(error.what(), "The Writer is closed or in error state.");
        }
    }
    EXPECT_EQ(writer.state(), XmlWriter::State::Closed);
    writer.close(); // a second close does nothing
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()), Declaration + "<r />");
}

TEST(XmlWriterTest, PartWrittenBeforeAnErrorIsKept) {
    MemoryStream stream;
    {
        XmlWriter writer(stream);
        writer.writeStartElement(u"r");
        writer.writeAttributeString(u"a", u"1");
        EXPECT_THROW(writer.writeAttributeString(u"a", u"2"), XmlWriterError);
        writer.close(); // flushes, ends nothing
    }
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()),
              Declaration + "<r a=\"1\"");
}

TEST(XmlWriterTest, AttributeHashFromTheFourteenthAttribute) {
    const auto attributeName = [](int i) { return u"a" + std::u16string(1, char16_t(u'a' + i)); };
    // 13 attributes, then a 14th that repeats the first: found by the hash.
    EXPECT_EQ(errorOf([&](XmlWriter& w) {
                  w.writeStartElement(u"r");
                  for (int i = 0; i < 13; ++i) {
                      w.writeAttributeInteger(attributeName(i), i);
                  }
                  w.writeAttributeInteger(attributeName(0), 0);
              }),
              "Duplicate attribute 'aa'.");
    // Many distinct attributes pass, a late repeat (by namespace) is caught.
    EXPECT_EQ(errorOf([&](XmlWriter& w) {
                  w.writeStartElement(u"r");
                  w.writeAttributeString(u"p", u"x", u"X", u"1");
                  for (int i = 0; i < 20; ++i) {
                      w.writeAttributeInteger(attributeName(i), i);
                  }
                  w.writeAttributeString(u"q", u"x", u"X", u"2");
              }),
              "Duplicate attribute 'q:x'.");
    // The hash is per start tag: the next element starts afresh.
    std::string expected = Declaration + "<r>";
    for (int e = 0; e < 2; ++e) {
        expected += "<c";
        for (int i = 0; i < 20; ++i) {
            expected += " a" + std::string(1, char('a' + i)) + "=\"" + std::to_string(i) + "\"";
        }
        expected += " />";
    }
    expected += "</r>";
    EXPECT_EQ(writtenBy([&](XmlWriter& w) {
                  w.writeStartElement(u"r");
                  for (int e = 0; e < 2; ++e) {
                      w.writeStartElement(u"c");
                      for (int i = 0; i < 20; ++i) {
                          w.writeAttributeInteger(attributeName(i), i);
                      }
                      w.writeEndElement();
                  }
              }),
              expected);
}

} // namespace
} // namespace wtarvel
