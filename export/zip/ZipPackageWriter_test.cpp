/*
 * Checks the ZIP writer by reading back the bytes it leaves on an output stream. Tests pin the
 * clock, add parts from in-memory, compressing or other streams, close the writer or let it be
 * destroyed, then inspect the result field by field, through readArchive(), or through
 * runZipCheck() as a second reader. Small streams defined here stand for outputs that cannot go
 * back or that are already nearly 4 GiB long. Outputs are declared before their writers, because a
 * writer that was not closed still writes its directory when it is destroyed. The default clock is
 * shared by the whole process, so the test that changes it also puts it back.
 */
#include "export/zip/CompressingStream.h"
#include "export/zip/ZipPackageWriter.h"
#include "export/zip/ZipTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// The odd second is deliberate input for the rounding: the format stores 31 / 2 = 15, which reads
// back as 30. Dates expected from the independent reader therefore end in 13:45:30.
constexpr LocalDateTime PinnedTime{2024, 3, 15, 13, 45, 31};
// PinnedTime in packed form. Date: (2024 - 1980) << 9 | 3 << 5 | 15 = 0x586F. Time: 13 << 11 | 45
// << 5 | 15 = 0x6DAF, where the last 15 is the halved second.
constexpr std::uint32_t PinnedDosTime = 0x586F6DAF;

// One entry as found by walking the central directory of an archive.
struct StoredEntry {
    std::string name;
    std::uint32_t dateTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t originalSize = 0;
    // Counted from the start of the stream, not of the archive, so it is not 0 for the first entry
    // when other bytes precede the archive.
    std::uint32_t localOffset = 0;
    // The stored bytes, still deflated; tests inflate them to compare the content.
    std::vector<std::uint8_t> data;
};

// Reads the archive from its end record and checks, entry by entry, that the
// local header repeats the central header and carries the fixed values.
std::vector<StoredEntry> readArchive(const std::vector<std::uint8_t>& zip,
                                     std::uint32_t archiveStart = 0) {
    // archiveStart is the stream position where the first local header must lie: 0 normally, 6
    // when six bytes were written before the archive. Mismatches are recorded as test failures
    // while the walk goes on, so one run can report several wrong fields.
    std::vector<StoredEntry> entries;
    if (zip.size() < 22) {
        ADD_FAILURE() << "shorter than an end record";
        return entries;
    }
    // An end record without a comment is exactly 22 bytes, so it can be found by counting back
    // from the end instead of searching for its signature. The comment length is checked below to
    // be 0.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(le32(zip, end), 0x06054B50u);
    EXPECT_EQ(le16(zip, end + 4), 0);
    EXPECT_EQ(le16(zip, end + 6), 0);
    const std::uint16_t count = le16(zip, end + 8);
    // The record holds two counts, entries on this disk and entries in total; they agree in an
    // archive of a single disk.
    EXPECT_EQ(le16(zip, end + 10), count);
    const std::uint32_t directorySize = le32(zip, end + 12);
    const std::uint32_t directoryOffset = le32(zip, end + 16);
    EXPECT_EQ(le16(zip, end + 20), 0);
    // The directory must end exactly where the end record begins, with nothing in between.
    EXPECT_EQ(directoryOffset + directorySize, end);

    // Two cursors advance together: pos through the central headers, nextLocal through the local
    // entries. Each iteration moves pos by 46 bytes plus the name, and nextLocal past the header,
    // name and data of the same entry.
    std::size_t pos = directoryOffset;
    std::uint32_t nextLocal = archiveStart;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        StoredEntry e;
        EXPECT_EQ(le32(zip, pos), 0x02014B50u);
        EXPECT_EQ(le16(zip, pos + 4), 20); // made by
        EXPECT_EQ(le16(zip, pos + 6), 20); // needed
        EXPECT_EQ(le16(zip, pos + 8), 0);  // flags
        EXPECT_EQ(le16(zip, pos + 10), 8); // method
        e.dateTime = le32(zip, pos + 12);
        e.crc = le32(zip, pos + 16);
        e.packedSize = le32(zip, pos + 20);
        e.originalSize = le32(zip, pos + 24);
        const std::uint16_t nameLength = le16(zip, pos + 28);
        EXPECT_EQ(le16(zip, pos + 30), 0);  // extra
        EXPECT_EQ(le16(zip, pos + 32), 0);  // comment
        EXPECT_EQ(le16(zip, pos + 34), 0);  // disk
        EXPECT_EQ(le16(zip, pos + 36), 0);  // internal attributes
        EXPECT_EQ(le32(zip, pos + 38), 0u); // external attributes
        e.localOffset = le32(zip, pos + 42);
        e.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(pos + 46),
                      zip.begin() + static_cast<std::ptrdiff_t>(pos + 46 + nameLength));
        pos += 46 + nameLength;

        // Entries follow each other without gaps, in directory order.
        EXPECT_EQ(e.localOffset, nextLocal);
        const std::size_t local = e.localOffset;
        EXPECT_EQ(le32(zip, local), 0x04034B50u);
        EXPECT_EQ(le16(zip, local + 4), 20);
        EXPECT_EQ(le16(zip, local + 6), 0);
        EXPECT_EQ(le16(zip, local + 8), 8);
        // Time and date are compared as one 32-bit value, since they are adjacent 16-bit fields in
        // both headers. From here on the local fields sit two bytes before their central
        // counterparts, because the local header has no "made by" field.
        EXPECT_EQ(le32(zip, local + 10), e.dateTime);
        EXPECT_EQ(le32(zip, local + 14), e.crc);
        EXPECT_EQ(le32(zip, local + 18), e.packedSize);
        EXPECT_EQ(le32(zip, local + 22), e.originalSize);
        EXPECT_EQ(le16(zip, local + 26), nameLength);
        // With no extra field, the data starts right after the name, at local + 30 + nameLength.
        EXPECT_EQ(le16(zip, local + 28), 0);
        const std::string localName(zip.begin() + static_cast<std::ptrdiff_t>(local + 30),
                                    zip.begin() +
                                        static_cast<std::ptrdiff_t>(local + 30 + nameLength));
        EXPECT_EQ(localName, e.name);
        const std::size_t data = local + 30 + nameLength;
        e.data.assign(zip.begin() + static_cast<std::ptrdiff_t>(data),
                      zip.begin() + static_cast<std::ptrdiff_t>(data + e.packedSize));
        // No data descriptor follows the data, so the next local header must start at this very
        // byte.
        nextLocal = static_cast<std::uint32_t>(data + e.packedSize);
        entries.push_back(std::move(e));
    }
    // The last entry's data must run up to the directory. For an archive without entries, this
    // says that the directory offset equals archiveStart.
    EXPECT_EQ(nextLocal, directoryOffset);
    EXPECT_EQ(pos, end);
    return entries;
}

std::unique_ptr<CompressingStream> compressed(std::span<const std::uint8_t> content) {
    // The stream is returned unfinished; addFile() finishes it, which is why a test can also drop
    // one halfway to imitate a producer that failed.
    auto stream = std::make_unique<CompressingStream>(CompressionLevel::Default);
    stream->write(content.data(), content.size());
    return stream;
}

std::unique_ptr<CompressingStream> compressed(std::string_view text) {
    return compressed(bytesOf(text));
}

std::string checkLine(const std::string& name, std::size_t size, std::uint32_t packed,
                      std::uint32_t crc, const std::string& date) {
    // Eight hexadecimal digits and the terminating zero.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    // This is the line that runZipCheck() is expected to print for one entry. Its output is
    // compared as a whole string, so wording, spacing and the order of the fields must match the
    // checker exactly.
    return name + " size=" + std::to_string(size) + " packed=" + std::to_string(packed) +
           " crc=" + hex +
           " method=8 flags=0 made=0/20 needs=20 extra=0 comment=0 attr=0 date=" + date + "\n";
}

} // namespace

TEST(ZipPackageWriterTest, ArchiveWithoutEntriesIsTheBareEndRecord) {
    // The inner block below ends the writer's life before the bytes are compared; without it the
    // end record would not be there yet.
    MemoryStream out;
    { ZipPackageWriter zip(out); } // completed by the destructor
    EXPECT_EQ(out.bytes(),
              (std::vector<std::uint8_t>{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0}));
}

TEST(ZipPackageWriterTest, DirectoryOffsetIsTheStreamSize) {
    MemoryStream out;
    out.write("12345", 5);
    ZipPackageWriter zip(out);
    zip.close();
    // Five bytes that were there before plus the 22 of the end record. The record itself starts at
    // 5, and its offset field must say 5 as well, since offsets count from the start of the
    // stream.
    ASSERT_EQ(out.size(), 27);
    EXPECT_EQ(le32(out.bytes(), 5 + 12), 0u); // directory size
    EXPECT_EQ(le32(out.bytes(), 5 + 16), 5u); // directory offset
}

TEST(ZipPackageWriterTest, DosDateTime) {
    struct Case {
        LocalDateTime time;
        std::uint32_t expected;
    };
    // The year has seven bits, counted from 1980, so 2107 is the last one that fits: 127 << 9 | 12
    // << 5 | 31 = 0xFF9F. The years on either side of the range give 0 instead of wrapping into a
    // wrong date.
    const Case cases[] = {
        {{1980, 1, 1, 0, 0, 0}, 0x00210000},     {{2024, 3, 15, 13, 45, 30}, 0x586F6DAF},
        {{2024, 3, 15, 13, 45, 31}, 0x586F6DAF}, // two-second steps: odd seconds round down
        {{2000, 2, 29, 12, 0, 1}, 0x285D6000},   {{2107, 12, 31, 23, 59, 59}, 0xFF9FBF7D},
        {{1979, 12, 31, 23, 59, 59}, 0},         {{2108, 1, 1, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.year);
        EXPECT_EQ(ZipPackageWriter::dosDateTime(c.time), c.expected);
    }
}

TEST(ZipPackageWriterTest, EntryName) {
    // Backslashes are converted before the leading slash is dropped, so "\xl\workbook.xml" loses
    // its first character too. Just one slash goes: "//twice" keeps its second.
    const std::pair<const char*, const char*> cases[] = {
        {"\\xl\\workbook.xml", "xl/workbook.xml"},
        {"xl/workbook.xml", "xl/workbook.xml"},
        {"/docProps/core.xml", "docProps/core.xml"},
        {"//twice", "/twice"},
        {"_rels\\.rels", "_rels/.rels"},
        {"", ""},
    };
    for (const auto& [given, stored] : cases)
        EXPECT_EQ(ZipPackageWriter::entryName(given), stored) << given;
}

TEST(ZipPackageWriterTest, OneEntryByteByByte) {
    const std::string content = "<?xml version=\"1.0\"?><workbook/>";
    MemoryStream out;
    ZipPackageWriter zip(out);
    zip.setClock([] { return PinnedTime; });
    zip.addFile("\\xl\\workbook.xml", compressed(content));
    zip.close();

    const auto& z = out.bytes();
    const std::uint32_t crc = crcOf(bytesOf(content));
    // How far deflate shrinks the content is not pinned, so the packed size is taken from the
    // local header and then has to prove itself: the total length, the inflated content and the
    // central header must all agree with it.
    const std::uint32_t packed = le32(z, 18);
    // Local header, name and data, then central header and name, then the end record; the name
    // "xl/workbook.xml" has 15 characters. A wrong total stops the test here, before the reads at
    // computed positions below.
    ASSERT_EQ(z.size(), 30 + 15 + packed + 46 + 15 + 22);
    // Local header.
    EXPECT_EQ(le32(z, 0), 0x04034B50u);
    EXPECT_EQ(le16(z, 4), 20);
    EXPECT_EQ(le16(z, 6), 0);
    EXPECT_EQ(le16(z, 8), 8);
    EXPECT_EQ(le16(z, 10), 0x6DAF); // time
    EXPECT_EQ(le16(z, 12), 0x586F); // date
    EXPECT_EQ(le32(z, 14), crc);
    EXPECT_EQ(le32(z, 22), content.size());
    EXPECT_EQ(le16(z, 26), 15);
    EXPECT_EQ(le16(z, 28), 0);
    EXPECT_EQ(std::string(z.begin() + 30, z.begin() + 45), "xl/workbook.xml");
    EXPECT_EQ(inflateBytes(std::span(z).subspan(45, packed), false), bytesOf(content));
    // Central header.
    const std::size_t c = 45 + packed;
    EXPECT_EQ(le32(z, c), 0x02014B50u);
    EXPECT_EQ(le16(z, c + 4), 20);
    EXPECT_EQ(le16(z, c + 6), 20);
    EXPECT_EQ(le16(z, c + 8), 0);
    EXPECT_EQ(le16(z, c + 10), 8);
    EXPECT_EQ(le32(z, c + 12), PinnedDosTime);
    EXPECT_EQ(le32(z, c + 16), crc);
    EXPECT_EQ(le32(z, c + 20), packed);
    EXPECT_EQ(le32(z, c + 24), content.size());
    EXPECT_EQ(le16(z, c + 28), 15);
    // Six 16-bit reads cover the lengths of extra field and comment, the disk number, the internal
    // attributes and both halves of the external attributes, all of which are zero.
    for (std::size_t field = c + 30; field < c + 42; field += 2)
        EXPECT_EQ(le16(z, field), 0) << "at " << field - c;
    EXPECT_EQ(le32(z, c + 42), 0u);
    EXPECT_EQ(std::string(z.begin() + static_cast<std::ptrdiff_t>(c + 46),
                          z.begin() + static_cast<std::ptrdiff_t>(c + 61)),
              "xl/workbook.xml");
    // End record.
    const std::size_t e = c + 61;
    EXPECT_EQ(le32(z, e), 0x06054B50u);
    EXPECT_EQ(le32(z, e + 4), 0u);
    EXPECT_EQ(le16(z, e + 8), 1);
    EXPECT_EQ(le16(z, e + 10), 1);
    // The directory size: one central header of 46 bytes plus the 15 of its name.
    EXPECT_EQ(le32(z, e + 12), 61u);
    EXPECT_EQ(le32(z, e + 16), c);
    EXPECT_EQ(le16(z, e + 20), 0);
}

TEST(ZipPackageWriterTest, StoresEachKindOfInput) {
    const auto text = bytesOf("<sst count=\"2\"><si><t>Etichete</t></si></sst>");
    const auto random = randomBytes(5000, 3);
    MemoryStream memory;
    memory.write(text.data(), text.size());
    memory.seek(3); // the whole content counts, not the part after the position
    MemoryStream emptyMemory;
    bool otherReleased = false;
    auto other = std::make_unique<VectorStream>(random, &otherReleased);
    // Moved off the start for the same reason as the memory stream above: a reader that went on
    // from the current position would lose the first 100 bytes.
    other->seek(100);

    MemoryStream out;
    ZipPackageWriter zip(out);
    zip.setClock([] { return PinnedTime; });
    zip.addFile("compressing", compressed(text));
    zip.addFile("compressing-empty", compressed(""));
    // Passed by reference, so the test keeps the stream and can look at its bytes after close().
    // The streams passed as unique_ptr are gone once addFile() returns.
    zip.addFile("memory", memory);
    zip.addFile("memory-empty", emptyMemory);
    zip.addFile("other", std::move(other));
    EXPECT_TRUE(otherReleased); // released once its entry is written
    zip.addFile("other-empty", std::make_unique<VectorStream>(std::vector<std::uint8_t>{}));
    zip.close();
    EXPECT_EQ(memory.bytes(), text); // a stream lent to the writer stays intact

    const auto entries = readArchive(out.bytes());
    struct Expected {
        const char* name;
        std::vector<std::uint8_t> content;
        std::vector<std::uint8_t> exactData; // checked when the stored bytes are fixed
    };
    // Empty content is stored in two ways. A CompressingStream is always finished, which yields
    // the two bytes of an empty deflate block, while an empty stream of another kind gets a packed
    // size of 0. Both record a CRC of 0.
    const Expected expected[] = {
        {"compressing", text, {}},
        {"compressing-empty", {}, {0x03, 0x00}}, // an empty final deflate block
        {"memory", text, {}},
        {"memory-empty", {}, {}}, // the empty entry: no data at all
        {"other", random, {}},
        {"other-empty", {}, {}},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StoredEntry& e = entries[i];
        const Expected& x = expected[i];
        SCOPED_TRACE(x.name);
        EXPECT_EQ(e.name, x.name);
        EXPECT_EQ(e.dateTime, PinnedDosTime);
        EXPECT_EQ(e.originalSize, x.content.size());
        EXPECT_EQ(e.crc, crcOf(x.content));
        // Stored bytes are compared directly just for empty content, where they are fixed. Other
        // content is inflated first, so that the test does not depend on how deflate chose to
        // encode it.
        if (x.content.empty()) {
            EXPECT_EQ(e.data, x.exactData);
            EXPECT_EQ(e.crc, 0u);
        } else {
            EXPECT_EQ(inflateBytes(e.data, false), x.content);
        }
    }
}

TEST(ZipPackageWriterTest, CentralDirectoryFollowsTheOrderOfAdding) {
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                           "xl/_rels/workbook.xml.rels", "docProps/core.xml"};
    MemoryStream out;
    out.write("prefix", 6); // the archive need not start the stream
    ZipPackageWriter zip(out);
    int tick = 0;
    // Each call advances by two seconds, one step of the packed time: seconds 0, 2, 4, 6, 8 give
    // 0x6DA0 to 0x6DA4. A writer that asked the clock twice for an entry would skip a value and
    // fail the comparison below.
    zip.setClock([&tick] { return LocalDateTime{2024, 3, 15, 13, 45, 2 * tick++}; });
    for (const char* name : names)
        zip.addFile(name, compressed(std::string("content of ") + name));
    zip.close();

    // The first local header must lie behind the six bytes of the prefix, and every offset has to
    // include them.
    const auto entries = readArchive(out.bytes(), 6);
    ASSERT_EQ(entries.size(), std::size(names));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, names[i]);
        // Every entry takes the clock when it is added.
        EXPECT_EQ(entries[i].dateTime, 0x586F6DA0u + i);
        EXPECT_EQ(inflateBytes(entries[i].data, false),
                  bytesOf(std::string("content of ") + names[i]));
    }
}

TEST(ZipPackageWriterTest, WithoutAClockEntriesAreDatedAtTheStartOfTheFormat) {
    MemoryStream out;
    ZipPackageWriter zip(out);
    zip.addFile("a.xml", compressed("<a/>"));
    zip.close();
    ASSERT_EQ(zip.entries().size(), 1u);
    // Year 1980 is stored as 0, month 1 as 1 << 5 and day 1 as 1, giving the date 0x0021 over a
    // time of 0.
    EXPECT_EQ(zip.entries()[0].dateTime, 0x00210000u); // 1980-01-01 00:00:00
}

TEST(ZipPackageWriterTest, TheDefaultClockDatesTheWritersMadeAfterIt) {
    // The default clock is a plain function pointer, so just a lambda without captures can be
    // passed.
    ZipPackageWriter::setDefaultClock([] { return PinnedTime; });
    MemoryStream out;
    ZipPackageWriter zip(out);
    // This does two jobs. It shows that the writer above keeps the clock that was the default when
    // it was made, and it returns the process-wide default to 1980-01-01 for the tests that run
    // later.
    ZipPackageWriter::setDefaultClock([] { return LocalDateTime{1980, 1, 1, 0, 0, 0}; });
    zip.addFile("a.xml", compressed("<a/>"));
    zip.close();
    ASSERT_EQ(zip.entries().size(), 1u);
    EXPECT_EQ(zip.entries()[0].dateTime, PinnedDosTime);
}

TEST(ZipPackageWriterTest, IndependentReaderAcceptsLargeArchive) {
    TempDir dir;
    // The index of a part matters below: 0 to 2 go in through a CompressingStream, 3 and 4 through
    // a MemoryStream, 5 through a VectorStream. Part 4 is the empty one.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> parts = {
        {"[Content_Types].xml", bytesOf("<?xml version=\"1.0\"?><Types/>")},
        {"xl/worksheets/sheet1.xml", xmlLikeBytes(6 * 1024 * 1024 + 123)},
        {"xl/media/noise.bin", randomBytes(3 * 1024 * 1024 + 5, 11)},
        {"xl/sharedStrings.xml", bytesOf("<sst><si><t>Cafea \xC8\x9B</t></si></sst>")},
        {"docProps/empty.txt", {}},
        {"docProps/other.bin", randomBytes(2 * 1024 * 1024, 12)},
    };
    const auto archive = dir.file("book.xlsx");
    std::vector<std::pair<std::string, std::filesystem::path>> expected;
    {
        FileStream file(archive.string());
        {
            ZipPackageWriter zip(file);
            zip.setClock([] { return PinnedTime; });
            // Written in pieces, as the XML writer does, and compressed by
            // four threads whatever the machine.
            for (int i : {0, 1, 2}) {
                auto stream = std::make_unique<CompressingStream>(CompressionLevel::Default,
                                                                  DeflateTuning{4, {}});
                const auto& content = parts[i].second;
                for (std::size_t done = 0; done < content.size(); done += 65521)
                    stream->write(content.data() + done,
                                  std::min<std::size_t>(65521, content.size() - done));
                zip.addFile(parts[i].first, std::move(stream));
            }
            auto memory = std::make_unique<MemoryStream>();
            memory->write(parts[3].second.data(), parts[3].second.size());
            zip.addFile(parts[3].first, std::move(memory));
            zip.addFile(parts[4].first, std::make_unique<MemoryStream>());
            zip.addFile(parts[5].first, std::make_unique<VectorStream>(parts[5].second));
            // Closed explicitly, because a failure to write the directory would be swallowed by
            // the destructor and show up later as a puzzling mismatch.
            zip.close();
            ASSERT_EQ(zip.entries().size(), parts.size());
        }
        // The writer's block has ended by now, so nothing more can be written to the file before
        // it is closed and read back.
        file.close();
    }

    std::string lines;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Numbered file names are used because part names such as "xl/media/noise.bin" contain
        // directories. The checker gets each part name paired with the file that holds its
        // expected content.
        const auto file = dir.file("expected" + std::to_string(i));
        writeFile(file, parts[i].second);
        expected.emplace_back(parts[i].first, file);
    }
    const auto z = readFile(archive);
    const auto stored = readArchive(z);
    ASSERT_EQ(stored.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        lines += checkLine(parts[i].first, parts[i].second.size(), stored[i].packedSize,
                           crcOf(parts[i].second), "2024-03-15T13:45:30");
    // Random bytes do not shrink; the worksheet text does, a lot.
    EXPECT_GT(stored[2].packedSize, parts[2].second.size());
    EXPECT_LT(stored[1].packedSize, parts[1].second.size() / 4);

    const CheckResult check = runZipCheck(archive, expected);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // One line for each entry in directory order, then the checker's own verdict; an additional
    // entry or a warning would make the strings differ.
    EXPECT_EQ(check.output, lines + "testzip: ok\n");
}

TEST(ZipPackageWriterTest, ArchiveIsCompletedWhenProducingFails) {
    TempDir dir;
    const auto archive = dir.file("failed.xlsx");
    FileStream file(archive.string());
    try {
        ZipPackageWriter zip(file);
        zip.setClock([] { return PinnedTime; });
        zip.addFile("[Content_Types].xml", compressed("<Types/>"));
        zip.addFile("xl/workbook.xml", compressed("<workbook/>"));
        // Never handed to the writer, so it must leave no trace in the archive. The exception
        // destroys this stream first and then the writer, whose destructor completes the archive
        // with the two parts added before.
        auto part = compressed("<worksheet><sheetData><row");
        throw std::runtime_error("producer failed");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "producer failed");
    }
    // The file was declared outside the try block, so it is still open while the writer's
    // destructor writes the directory; it is closed here, before the checker reads it.
    file.close();

    const auto types = dir.file("types");
    const auto workbook = dir.file("workbook");
    writeFile(types, bytesOf("<Types/>"));
    writeFile(workbook, bytesOf("<workbook/>"));
    const CheckResult check =
        runZipCheck(archive, {{"[Content_Types].xml", types}, {"xl/workbook.xml", workbook}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto stored = readArchive(readFile(archive));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(check.output, checkLine("[Content_Types].xml", 8, stored[0].packedSize,
                                      crcOf(bytesOf("<Types/>")), "2024-03-15T13:45:30") +
                                checkLine("xl/workbook.xml", 11, stored[1].packedSize,
                                          crcOf(bytesOf("<workbook/>")), "2024-03-15T13:45:30") +
                                "testzip: ok\n");
}

// A part whose compression fails on one of its threads: the failure reaches
// the caller, the part is not stored, and the archive is completed with the
// parts before it.
TEST(ZipPackageWriterTest, ACompressionFailureLeavesThePartOut) {
    TempDir dir;
    const auto archive = dir.file("failed.xlsx");
    // Six full blocks and a seventh of 7 bytes, so the failing block has others both before and
    // after it.
    const auto sheet = xmlLikeBytes(6 * CompressingStream::BlockSize + 7);
    FileStream file(archive.string());
    try {
        ZipPackageWriter zip(file);
        zip.setClock([] { return PinnedTime; });
        zip.addFile("[Content_Types].xml", compressed("<Types/>"));
        auto part = std::make_unique<CompressingStream>(
            CompressionLevel::Default, DeflateTuning{4, [](std::size_t block) {
                                                         if (block == 4)
                                                             throw std::bad_alloc();
                                                     }});
        // Both this call and addFile() stand inside the try block, so the test accepts the
        // exception from whichever of them raises it.
        part->write(sheet.data(), sheet.size());
        zip.addFile("xl/worksheets/sheet1.xml", std::move(part));
        FAIL() << "the failure did not reach the caller";
    } catch (const std::bad_alloc&) {
    }
    file.close();

    const auto types = dir.file("types");
    writeFile(types, bytesOf("<Types/>"));
    const CheckResult check = runZipCheck(archive, {{"[Content_Types].xml", types}});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Just "[Content_Types].xml" may be listed. readArchive() also checks that its data runs
    // straight up to the directory, so no remains of the failed part may lie between them.
    EXPECT_EQ(readArchive(readFile(archive)).size(), 1u);
}

TEST(ZipPackageWriterTest, OutputErrorsPassUnchanged) {
    // Room for the first local header and name, not for the data.
    FailingStream out(30 + 5, "disk full");
    {
        ZipPackageWriter zip(out);
        try {
            zip.addFile("a.xml", compressed("<a/>"));
            FAIL() << "addFile did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
        }
        try {
            zip.close();
            FAIL() << "close did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
        }
        // A failed close() still counts as closed. Otherwise the destructor would try again and
        // writeCalls() below would be 4.
        EXPECT_TRUE(zip.isClosed());
    }
    // The header, the refused data, the refused directory; nothing retried
    // by the destructor.
    EXPECT_EQ(out.writeCalls(), 3);
    // The header and the five characters of "a.xml" went through in one write; neither of the
    // refused writes left bytes behind.
    EXPECT_EQ(out.bytes().size(), 35u);
}

TEST(ZipPackageWriterTest, DestructorSwallowsOutputErrors) {
    FailingStream out(0, "write refused");
    // A destructor is noexcept by default, so an exception that escaped from it would end the
    // whole test program instead of being reported by this macro.
    EXPECT_NO_THROW({ ZipPackageWriter zip(out); });
    // The single attempt is the end record, which shows that the destructor really tried to
    // complete the archive.
    EXPECT_EQ(out.writeCalls(), 1);
}

TEST(ZipPackageWriterTest, FileStreamWriteFailureReachesTheCaller) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    FileStream file("/dev/full");
    ZipPackageWriter zip(file);
    try {
        // Random bytes do not shrink, so about 2 MiB actually have to be written to the device,
        // which answers every write as a full disk would.
        zip.addFile("xl/media/noise.bin", compressed(randomBytes(2 * 1024 * 1024, 5)));
        FAIL() << "addFile did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot write to file \"/dev/full\". No space left on device");
    }
}

TEST(ZipPackageWriterTest, StreamThatCannotBeReadIsRefused) {
    TempDir dir;
    FileStream input(dir.file("input").string());
    input.write("abc", 3);
    MemoryStream out;
    ZipPackageWriter zip(out);
    try {
        zip.addFile("input", input);
        FAIL() << "addFile did not throw";
    } catch (const NotSupportedError& e) {
        // The message is the class name of the stream that cannot be read.
        EXPECT_STREQ(e.what(), "FileStream");
    }
    // The input is read before the local header is written, so a refused stream leaves neither
    // bytes in the output nor an entry in the list.
    EXPECT_EQ(out.size(), 0);
    EXPECT_TRUE(zip.entries().empty());
}

TEST(ZipPackageWriterTest, OwnedOutputIsReleasedWithTheWriter) {
    bool released = false;
    {
        ZipPackageWriter zip(
            std::make_unique<VectorStream>(std::vector<std::uint8_t>{}, &released));
        zip.addFile("a", compressed("a"));
        EXPECT_FALSE(released);
    }
    EXPECT_TRUE(released);
}

TEST(ZipPackageWriterTest, CloseCompletesTheArchiveOnce) {
    MemoryStream out;
    ZipPackageWriter zip(out);
    zip.addFile("a", compressed("a"));
    zip.close();
    const auto size = out.size();
    zip.close();
    EXPECT_EQ(out.size(), size);
    // Adding after close() raises an error, whereas closing again is silently accepted. In both
    // cases the output keeps its size.
    EXPECT_THROW(zip.addFile("b", compressed("b")), std::runtime_error);
    EXPECT_EQ(out.size(), size);
}

namespace {

// Output that keeps nothing and counts from where it is told to start.
class CountingStream : public Stream {
  public:
    // Starting near the limit lets a test reach 4 GiB without writing or holding that much data.
    explicit CountingStream(std::int64_t start) : position_(start) {}
    void write(const void*, std::size_t count) override {
        position_ += static_cast<std::int64_t>(count);
    }
    std::int64_t position() const override { return position_; }
    // The same value as position(): this stream is always at its end.
    std::int64_t size() const override { return position_; }
    const char* className() const override { return "CountingStream"; }

  private:
    std::int64_t position_;
};

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Reached when the action raised nothing. The empty result differs from every message expected
    // below, so a missing error fails the comparison. Exceptions not derived from
    // std::runtime_error pass through.
    return {};
}

} // namespace

// The format's sizes and offsets have 32 bits, all ones standing for a
// ZIP64 record that this writer does not make: a part or an archive that
// reaches 4 GiB is refused instead of being written with sizes that wrapped.
TEST(ZipPackageWriterTest, NothingReachesTheFourGibibytesOfTheFormat) {
    // An archive that has grown to just below the limit takes one more
    // small part; the next one and the directory no longer fit.
    CountingStream out(0xFFFFFFFF - 40);
    ZipPackageWriter zip(out);
    // The header starts 40 bytes below the all-ones value, so its offset can still be recorded.
    // Its 30 bytes, the 5 of the name and the deflated data use up what is left, and the next
    // entry has no offset that fits.
    zip.addFile("a.xml", compressed("<a/>"));
    EXPECT_EQ(messageOf([&] { zip.addFile("b.xml", compressed("<b/>")); }),
              "The workbook is too large: it passes what a ZIP archive can record before "
              "\"b.xml\".");
    // The directory would start beyond the limit too, so closing fails even though "b.xml" was
    // never stored.
    EXPECT_EQ(messageOf([&] { zip.close(); }),
              "The workbook is too large: it passes the 4 GiB a ZIP archive can record.");

    // A part of 4 GiB: its size no longer fits, however well it compresses.
    MemoryStream small;
    ZipPackageWriter other(small);
    auto part = std::make_unique<CompressingStream>(CompressionLevel::Fastest);
    const std::vector<std::uint8_t> zeros(1 << 20);
    // Exactly 0xFFFFFFFF bytes, one less than 4 GiB: 4095 full pieces of 1 MiB and a last one of
    // 1048575. That value is the all-ones marker, so this is the smallest size that must be
    // refused. The zeros deflate to very little, which keeps the held data small.
    for (std::uint64_t left = 0xFFFFFFFF; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        part->write(zeros.data(), n);
        left -= n;
    }
    EXPECT_EQ(messageOf([&] { other.addFile("xl/worksheets/sheet1.xml", std::move(part)); }),
              "The workbook is too large: \"xl/worksheets/sheet1.xml\" holds more than the 4 GiB "
              "a ZIP archive can record.");
}

namespace {

// An output that cannot go back: parts are held until they are added.
class AppendOnlyStream : public Stream {
  public:
    // Bytes go to an inner MemoryStream, but this class exposes no way to move back in it, so
    // partStream() has to return a stream that holds the part.
    void write(const void* data, std::size_t count) override { bytes_.write(data, count); }
    std::int64_t position() const override { return bytes_.position(); }
    std::int64_t size() const override { return bytes_.size(); }
    const char* className() const override { return "AppendOnlyStream"; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_.bytes(); }

  private:
    MemoryStream bytes_;
};

} // namespace

// A part written through partStream() goes into an output that can rewrite
// as it is deflated, and into one that cannot when it is added; the archives
// are the same byte for byte, whatever comes before and after the part.
TEST(ZipPackageWriterTest, APartStreamedIntoTheOutputGivesTheBytesOfOneHeldWhole) {
    const std::vector<std::uint8_t> part = xmlLikeBytes(3 * CompressingStream::BlockSize + 77);
    // Runs the same sequence of calls on either output, and reports through held whether the
    // deflated part was still in its stream after being added.
    const auto archive = [&](Stream& out, bool& held) {
        ZipPackageWriter zip(out);
        int tick = 0;
        // The two runs must ask the clock equally often and in the same order, or the dates and
        // with them the archives would differ.
        zip.setClock([&tick] { return LocalDateTime{2024, 3, 15, 13, 45, 2 * tick++}; });
        zip.addFile("before.xml", compressed("<before/>"));
        std::unique_ptr<CompressingStream> stream = zip.partStream("xl/sharedStrings.xml");
        for (std::size_t done = 0; done < part.size(); done += 65521)
            stream->write(part.data() + done, std::min<std::size_t>(65521, part.size() - done));
        // Nothing else goes in while the part is being written.
        EXPECT_THROW(zip.addFile("between.xml", compressed("<x/>")), std::logic_error);
        // The name must be the one given to partStream(). The stream is passed by reference so
        // that it survives the call and can be examined on the next line.
        zip.addFile("xl/sharedStrings.xml", *stream);
        // Deflated data that went straight to the output leaves nothing here, while a held part is
        // still complete.
        held = !stream->deflated().empty();
        zip.addFile("after.xml", compressed("<after/>"));
        zip.close();
    };
    MemoryStream rewritable;
    AppendOnlyStream appendOnly;
    // Both flags start with the opposite of the expected result, so a run that failed to set them
    // cannot pass.
    bool heldInRewritable = true;
    bool heldInAppendOnly = false;
    archive(rewritable, heldInRewritable);
    archive(appendOnly, heldInAppendOnly);
    EXPECT_FALSE(heldInRewritable);
    EXPECT_TRUE(heldInAppendOnly);
    EXPECT_EQ(rewritable.bytes(), appendOnly.bytes());

    // Equal archives could be wrong in the same way, so one is also read back. For the streamed
    // entry this checks that the CRC and sizes filled in afterwards match the central header, and
    // that the part inflates to its content.
    const auto entries = readArchive(rewritable.bytes());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "xl/sharedStrings.xml");
    EXPECT_EQ(inflateBytes(entries[1].data, false), part);
}
