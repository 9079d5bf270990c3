#include "export/zip/CompressingStream.h"
#include "export/zip/ZipTestSupport.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

TEST(CompressingStreamTest, ReadAndSeekRaiseNotSupported) {
    CompressingStream stream;
    char byte = 0;
    try {
        stream.read(&byte, 1);
        FAIL() << "read did not throw";
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "CompressingStream");
    }
    try {
        stream.seek(0);
        FAIL() << "seek did not throw";
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "CompressingStream");
    }
}

TEST(CompressingStreamTest, EveryLevelGivesZlibOutputOfTheInput) {
    // The second header byte tells the level class zlib ran with.
    struct Case {
        CompressionLevel level;
        std::uint8_t levelByte;
    };
    const Case cases[] = {{CompressionLevel::None, 0x01},
                          {CompressionLevel::Fastest, 0x01},
                          {CompressionLevel::Default, 0x9C},
                          {CompressionLevel::Maximum, 0xDA}};
    const auto content = bytesOf("123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        CompressingStream stream(c.level, 0);
        stream.write(content.data(), 4);
        stream.write(content.data() + 4, 5);
        stream.finish();
        const auto buffer = stream.buffer();
        ASSERT_GE(buffer.size(), 6u);
        EXPECT_EQ(buffer[0], 0x78);
        EXPECT_EQ(buffer[1], c.levelByte);
        EXPECT_EQ(inflateBytes(buffer, true), content);
        EXPECT_EQ(stream.crc32(), 0xCBF43926u);
        EXPECT_EQ(stream.uncompressedSize(), 9);
    }
}

TEST(CompressingStreamTest, FinishedWithoutInputHoldsAnEmptyDeflateStream) {
    CompressingStream stream(CompressionLevel::Default, CompressingStream::PartBufferCapacity);
    stream.finish();
    const auto buffer = stream.buffer();
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()),
              (std::vector<std::uint8_t>{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(stream.crc32(), 0u);
    EXPECT_EQ(stream.uncompressedSize(), 0);
}

TEST(CompressingStreamTest, CountsAndChecksumsWhatIsWritten) {
    const auto content = randomBytes(3 * 1024 * 1024 + 17, 42);
    // A tiny initial buffer, so that it has to grow many times.
    CompressingStream stream(CompressionLevel::Default, 16);
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t n = std::min<std::size_t>(4093, content.size() - done);
        stream.write(content.data() + done, n);
        done += n;
        ASSERT_EQ(stream.position(), static_cast<std::int64_t>(done));
    }
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(stream.crc32(), crcOf(content));
    EXPECT_FALSE(stream.isFinished());
    stream.finish();
    EXPECT_TRUE(stream.isFinished());
    EXPECT_EQ(stream.uncompressedSize(), static_cast<std::int32_t>(content.size()));
    EXPECT_EQ(inflateBytes(stream.buffer(), true), content);
}

TEST(CompressingStreamTest, RefusesWritesOnceFinished) {
    CompressingStream stream;
    stream.write("abc", 3);
    stream.finish();
    const auto size = stream.buffer().size();
    stream.finish(); // a second finish changes nothing
    EXPECT_EQ(stream.buffer().size(), size);
    EXPECT_THROW(stream.write("d", 1), std::runtime_error);
    EXPECT_EQ(inflateBytes(stream.buffer(), true), bytesOf("abc"));
}
