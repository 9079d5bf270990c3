#include "export/stream/Stream.h"
#include "export/zip/ZipTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Output only: relies on the base class for read and seek.
class WriteOnlyStream : public Stream {
  public:
    void write(const void*, std::size_t) override {}
    std::int64_t position() const override { return 0; }
    std::int64_t size() const override { return 0; }
    const char* className() const override { return "WriteOnlyStream"; }
};

} // namespace

TEST(StreamTest, ReadAndSeekAreRefusedWithTheClassName) {
    WriteOnlyStream stream;
    char byte = 0;
    try {
        stream.read(&byte, 1);
        FAIL() << "read did not throw";
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "WriteOnlyStream");
    }
    try {
        stream.seek(0);
        FAIL() << "seek did not throw";
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "WriteOnlyStream");
    }
}

TEST(MemoryStreamTest, WritesReadsAndSeeks) {
    MemoryStream stream(16);
    stream.write("hello world", 11);
    EXPECT_EQ(stream.position(), 11);
    EXPECT_EQ(stream.size(), 11);

    stream.seek(6);
    char word[8] = {};
    EXPECT_EQ(stream.read(word, sizeof word), 5u);
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(stream.read(word, sizeof word), 0u);

    // Overwrites in place, then extends; a seek past the end leaves zeros.
    stream.seek(0);
    stream.write("J", 1);
    stream.seek(13);
    stream.write("!", 1);
    EXPECT_EQ(stream.bytes(), bytesOf(std::string_view("Jello world\0\0!", 14)));
    EXPECT_THROW(stream.seek(-1), std::runtime_error);
}

TEST(FileStreamTest, WritesTheBytesToTheFile) {
    TempDir dir;
    const auto path = dir.file("out.bin");
    const auto content = randomBytes(100000, 7);
    FileStream stream(path.string());
    stream.write(content.data(), 60000);
    stream.write(content.data() + 60000, content.size() - 60000);
    EXPECT_EQ(stream.position(), 100000);
    EXPECT_EQ(stream.size(), 100000);
    stream.close();
    EXPECT_EQ(readFile(path), content);
}

TEST(FileStreamTest, CreateFailureNamesTheFileAndTheReason) {
    TempDir dir;
    const auto path = (dir.path() / "missing" / "out.xlsx").string();
    try {
        FileStream stream(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + path + "\". No such file or directory");
    }
}

TEST(FileStreamTest, WriteFailureNamesTheFileAndTheReason) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const std::string expected = "Cannot write to file \"/dev/full\". No space left on device";
    {
        // Larger than any stdio buffer: fails in write().
        FileStream stream("/dev/full");
        const auto content = randomBytes(1 << 20, 1);
        try {
            stream.write(content.data(), content.size());
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    {
        // Small enough to sit in the buffer: fails when closing.
        FileStream stream("/dev/full");
        stream.write("abc", 3);
        try {
            stream.close();
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}
