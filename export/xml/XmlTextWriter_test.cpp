/*
 * Checks the text layer both directly, through the static encodeUtf8(), and from outside, through
 * an XmlWriter on a stream the test controls. One stream records each write as a chunk, so the
 * tests can compare the joined bytes, count the writes and see where they were cut. The other
 * throws on every write and shows what state the writer is left in. Because output is buffered,
 * the bytes are compared only after a flush or once the writer has been destroyed.
 */
#include "export/xml/XmlTextWriter.h"
#include "export/xml/XmlWriter.h"
#include "export/xml/XmlWriterError.h"
#include "export/xml/XmlWriterTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace wtarvel {
namespace {

using test::Declaration;
using test::RecordingStream;

constexpr std::size_t Fill = XmlTextWriter::BufferUnits;
// An upper bound, not an exact size: a buffer may run into the spare units before it is written
// out, and one UTF-16 unit takes at most three bytes. That gives (65536 + 32) * 3 = 196704 bytes;
// a surrogate pair needs only four bytes for its two units.
constexpr std::size_t MaxWriteBytes = (XmlTextWriter::BufferUnits + XmlTextWriter::SpareUnits) * 3;

// Whether the bytes are complete UTF-8 sequences (no sequence cut at either
// end).
bool isWholeUtf8(const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        // The lead byte alone gives the length: 0xC3 & 0xE0 is 0xC0, so two bytes. A continuation
        // byte such as 0xA9 matches no case and gets 0, which catches a chunk that starts inside a
        // sequence.
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        // Tested before the continuation bytes are read, so the loop below stays inside the vector
        // when the last sequence is cut short.
        if (length == 0 || i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Counts the writes as well as comparing the text, since output cut in the wrong places would
// still join to the same bytes.
void checkWrites(const RecordingStream& stream, const std::string& expected,
                 std::size_t expectedWrites, const std::string& what) {
    EXPECT_EQ(stream.all(), expected) << what;
    EXPECT_EQ(stream.writes.size(), expectedWrites) << what;
    for (const auto& chunk : stream.writes) {
        EXPECT_LE(chunk.size(), MaxWriteBytes) << what;
        EXPECT_TRUE(isWholeUtf8(chunk)) << what;
    }
}

TEST(XmlTextWriterTest, EncodeUtf8) {
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    // The second to fifth rows sit on the edges where the sequence length changes. Lone surrogates
    // are built from char16_t values because a universal character name may not denote one. One
    // expected string is split in two, since a "b" right after "\xBD" would be read as part of the
    // hex escape.
    const std::vector<Case> cases = {
        {u"Az", "Az"},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\uD7FF\uE000\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        {u"\U00010000\U0001F600", "\xF0\x90\x80\x80\xF0\x9F\x98\x80"},
        {std::u16string{u'a', char16_t(0xD800)}, "a\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xDC00), u'b', u'c', u'd', u'e'}, "\xEF\xBF\xBD"
                                                                   "bcde"},
        {u"abcdefgh\u00e9ijklmnop", "abcdefgh\xC3\xA9ijklmnop"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.units.size() * 3);
        const std::size_t length =
            XmlTextWriter::encodeUtf8(c.units.data(), c.units.size(), out.data());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)),
                  c.bytes);
    }
}

TEST(XmlTextWriterTest, SmallDocumentIsOneWriteAtFlush) {
    RecordingStream stream;
    XmlWriter writer(stream);
    writer.writeElementString(u"r", u"x");
    EXPECT_TRUE(stream.writes.empty());
    writer.flush();
    ASSERT_EQ(stream.writes.size(), 1u);
    writer.flush(); // nothing buffered: no write
    writer.close();
    EXPECT_EQ(stream.writes.size(), 1u);
    EXPECT_EQ(stream.all(), Declaration + "<r>x</r>");
}

// A text longer than one fill with a surrogate pair placed at, across and
// right after the end of the first fill: every write holds whole UTF-8
// sequences and the output is the same in each case.
TEST(XmlTextWriterTest, SurrogatePairAtTheBufferBoundary) {
    const std::u16string pair = u"\U0001F600";
    for (const bool inAttribute : {false, true}) {
        const std::string open = inAttribute ? "<r a=\"" : "<r>";
        const std::string close = inAttribute ? "\" />" : "</r>";
        const std::size_t lead = Declaration.size() + open.size();
        for (const std::size_t pairStart : {Fill - 2, Fill - 1, Fill}) {
            // The declaration and the opening markup take up the front of the buffer. They are
            // ASCII, so their byte count is also their unit count, and subtracting it puts the
            // high surrogate exactly at pairStart.
            const std::size_t before = pairStart - lead;
            // Enough to pass a second fill: 65536 + 2 + 70000 = 135538 units is more than 2 *
            // 65536 = 131072, so two full buffers and a rest make the three writes expected below.
            const std::size_t after = 70000;
            std::u16string text(before, u'a');
            text += pair;
            text.append(after, u'b');

            RecordingStream stream;
            {
                // The inner scope destroys the writer before the checks; closing it adds the end
                // of the element and writes the rest of the buffer.
                XmlWriter writer(stream);
                writer.writeStartElement(u"r");
                if (inAttribute) {
                    writer.writeAttributeString(u"a", text);
                } else {
                    writer.writeString(text);
                }
            }
            const std::string expected = Declaration + open + std::string(before, 'a') +
                                         "\xF0\x9F\x98\x80" + std::string(after, 'b') + close;
            checkWrites(stream, expected, 3,
                        (inAttribute ? "attribute, pair at " : "text, pair at ") +
                            std::to_string(pairStart));
        }
    }
}

TEST(XmlTextWriterTest, EscapesAndNamesAcrossFills) {
    // 30000 escapes of 5 units and CR LF pairs cross two fills.
    std::u16string text;
    std::string escaped;
    // Each round adds 5 + 4 + 2 = 11 units, about 110000 in all: more than one fill of 65536 and
    // fewer than two, hence two writes.
    for (int i = 0; i < 10000; ++i) {
        text += u"&<\r\n";
        escaped += "&amp;&lt;\r\n";
    }
    RecordingStream stream;
    {
        XmlWriter writer(stream);
        writer.writeElementString(u"r", text);
    }
    checkWrites(stream, Declaration + "<r>" + escaped + "</r>", 2, "escapes");

    // Names longer than the spare room.
    const std::u16string longName(100, u'n');
    RecordingStream names;
    std::string expected = Declaration + "<r>";
    {
        XmlWriter writer(names);
        writer.writeStartElement(u"r");
        // One element takes 206 units, so 700 of them take 144200 and pass two fills; the third
        // write is the rest.
        for (int i = 0; i < 700; ++i) {
            writer.writeStartElement(longName);
            writer.writeString(u"1");
            writer.writeEndElement();
            expected += "<" + std::string(100, 'n') + ">1</" + std::string(100, 'n') + ">";
        }
    }
    expected += "</r>";
    checkWrites(names, expected, 3, "names");
}

// Counts the call before it throws, so a test can tell whether the writer tried the stream again
// after the first error.
class FailingStream : public Stream {
  public:
    void write(const void*, std::size_t) override {
        ++writes;
        throw std::runtime_error("disk full");
    }
    std::int64_t position() const override { return 0; }
    std::int64_t size() const override { return 0; }
    const char* className() const override { return "FailingStream"; }

    int writes = 0;
};

TEST(XmlTextWriterTest, StreamErrorPassesAndLaterOutputIsDiscarded) {
    FailingStream stream;
    XmlWriter writer(stream);
    writer.writeStartElement(u"r");
    try {
        // The declaration and the start of the tag are still in the buffer, so this is the first
        // write and the one that throws.
        writer.flush();
        ADD_FAILURE() << "flush succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(writer.state(), XmlWriter::State::Error);
    EXPECT_THROW(writer.writeString(u"x"), XmlWriterError);
    EXPECT_NO_THROW(writer.close());
    EXPECT_EQ(stream.writes, 1);
}

TEST(XmlTextWriterTest, StreamErrorDuringALongTextAndOnDestruction) {
    FailingStream stream;
    {
        XmlWriter writer(stream);
        writer.writeStartElement(u"r");
        // The text is two fills long, so the buffer is written out while writeString() is still
        // running and the stream's error comes out of that call.
        EXPECT_THROW(writer.writeString(std::u16string(Fill * 2, u'x')), std::runtime_error);
        EXPECT_EQ(stream.writes, 1);
        EXPECT_EQ(writer.state(), XmlWriter::State::Error);
    }
    EXPECT_EQ(stream.writes, 1);

    FailingStream second;
    // Here the destructor makes the first write, and the error must end inside it.
    EXPECT_NO_THROW({
        XmlWriter writer(second);
        writer.writeStartElement(u"r");
    });
    EXPECT_EQ(second.writes, 1);
}

} // namespace
} // namespace wtarvel
