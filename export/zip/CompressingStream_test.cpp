#include "export/zip/CompressingStream.h"
#include "export/zip/ZipTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// The stream's output pieces joined.
std::vector<std::uint8_t> deflatedBytes(const CompressingStream& stream) {
    std::vector<std::uint8_t> bytes;
    for (const auto& piece : stream.deflated())
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    EXPECT_EQ(bytes.size(), stream.deflatedSize());
    return bytes;
}

} // namespace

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

TEST(CompressingStreamTest, EveryLevelGivesRawDeflateOutputOfTheInput) {
    // The first three bits of raw deflate data: the final block, and its
    // kind (stored at level None, fixed codes for so short an input).
    struct Case {
        CompressionLevel level;
        std::uint8_t firstBits;
    };
    const Case cases[] = {{CompressionLevel::None, 0x01},
                          {CompressionLevel::Fastest, 0x03},
                          {CompressionLevel::Default, 0x03},
                          {CompressionLevel::Maximum, 0x03}};
    const auto content = bytesOf("123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        CompressingStream stream(c.level);
        stream.write(content.data(), 4);
        stream.write(content.data() + 4, 5);
        stream.finish();
        const auto deflated = deflatedBytes(stream);
        ASSERT_GE(deflated.size(), 2u);
        EXPECT_EQ(deflated[0] & 0x07, c.firstBits);
        EXPECT_EQ(inflateBytes(deflated, false), content);
        EXPECT_EQ(stream.crc32(), 0xCBF43926u);
        EXPECT_EQ(stream.size(), 9);
    }
}

TEST(CompressingStreamTest, FinishedWithoutInputHoldsAnEmptyDeflateStream) {
    CompressingStream stream(CompressionLevel::Default);
    stream.finish();
    EXPECT_EQ(deflatedBytes(stream), (std::vector<std::uint8_t>{0x03, 0x00}));
    EXPECT_EQ(stream.crc32(), 0u);
    EXPECT_EQ(stream.size(), 0);
}

TEST(CompressingStreamTest, CountsAndChecksumsWhatIsWritten) {
    const auto content = randomBytes(3 * 1024 * 1024 + 17, 42);
    // Random bytes barely compress: the output fills several chunks.
    CompressingStream stream(CompressionLevel::Default);
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t n = std::min<std::size_t>(4093, content.size() - done);
        stream.write(content.data() + done, n);
        done += n;
        ASSERT_EQ(stream.position(), static_cast<std::int64_t>(done));
    }
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(content.size()));
    EXPECT_FALSE(stream.isFinished());
    stream.finish();
    EXPECT_TRUE(stream.isFinished());
    EXPECT_EQ(stream.crc32(), crcOf(content));
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(inflateBytes(deflatedBytes(stream), false), content);
}

TEST(CompressingStreamTest, RefusesWritesOnceFinished) {
    CompressingStream stream;
    stream.write("abc", 3);
    stream.finish();
    const auto size = stream.deflatedSize();
    stream.finish(); // a second finish changes nothing
    EXPECT_EQ(stream.deflatedSize(), size);
    EXPECT_THROW(stream.write("d", 1), std::runtime_error);
    EXPECT_EQ(inflateBytes(deflatedBytes(stream), false), bytesOf("abc"));
}

namespace {

constexpr std::size_t Block = CompressingStream::BlockSize;

// The content compressed with the given thread count, written in pieces of
// the given size (0: in one call).
std::vector<std::uint8_t> compressWith(std::span<const std::uint8_t> content, unsigned threads,
                                       std::size_t piece, std::uint32_t* crc = nullptr) {
    CompressingStream stream(CompressionLevel::Default, DeflateTuning{threads, {}});
    const std::size_t step = piece > 0 ? piece : std::max<std::size_t>(content.size(), 1);
    for (std::size_t done = 0; done < content.size(); done += step)
        stream.write(content.data() + done, std::min(step, content.size() - done));
    stream.finish();
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(content.size()));
    if (crc)
        *crc = stream.crc32();
    return deflatedBytes(stream);
}

} // namespace

// Whatever the cuts into blocks and the thread count, the output inflates
// to the input, carries its CRC-32 and is the same bytes.
TEST(CompressingStreamTest, BlocksJoinIntoOneStreamWhateverTheThreadCount) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;
        std::size_t piece;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"one byte", bytesOf("x"), 0},
        {"one byte short of a block", randomBytes(Block - 1, 1), 4093},
        {"exactly one block", randomBytes(Block, 2), 0},
        {"one byte more than a block", xmlLikeBytes(Block + 1), 65536},
        {"exactly three blocks", xmlLikeBytes(3 * Block), 1000},
        {"random, several MiB", randomBytes(5 * Block + 12345, 3), 65536},
        {"sheet-like, several MiB", xmlLikeBytes(9 * Block + 7), 0},
        {"one repeated byte, several MiB", std::vector<std::uint8_t>(7 * Block + 3, 'a'), 8191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> first;
        for (const unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(threads);
            std::uint32_t crc = 0;
            const auto output = compressWith(c.content, threads, c.piece, &crc);
            EXPECT_EQ(crc, crcOf(c.content));
            EXPECT_TRUE(inflateBytes(output, false) == c.content);
            if (first.empty())
                first = output;
            else
                EXPECT_TRUE(output == first) << "the output depends on the thread count";
        }
    }
}

TEST(CompressingStreamTest, EachBlockSeesTheInputBeforeIt) {
    // A random pattern repeated: every block after the first finds it in the
    // input it is primed with, so only the first pays for it (unprimed, each
    // of the eight would cost the pattern's size again).
    const auto pattern = randomBytes(16384, 5);
    std::vector<std::uint8_t> content;
    while (content.size() < 8 * Block)
        content.insert(content.end(), pattern.begin(), pattern.end());
    const auto output = compressWith(content, 4, 0);
    EXPECT_LT(output.size(), 3 * pattern.size());
}

TEST(CompressingStreamTest, CompressesAlmostAsWellAsOneStream) {
    const auto content = xmlLikeBytes(8 * Block + 999);
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    std::vector<std::uint8_t> single(length);
    ASSERT_EQ(compress2(single.data(), &length, content.data(), static_cast<uLong>(content.size()),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    const auto output = compressWith(content, 4, 0);
    EXPECT_LT(output.size(), length + length / 100);
}

// While the first block is held up, the writer goes on only until two blocks
// per thread are in flight, then waits for it; once it is let go, all ends
// well.
TEST(CompressingStreamTest, TheWriterWaitsWhileTooManyBlocksAreInFlight) {
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    DeflateTuning tuning{2, [&](std::size_t block) {
                             if (block != 0)
                                 return;
                             std::unique_lock lock(mutex);
                             released.wait(lock, [&] { return go; });
                         }};
    const auto content = xmlLikeBytes(12 * Block + 5);
    CompressingStream stream(CompressionLevel::Default, std::move(tuning));
    std::atomic<std::size_t> written = 0;
    std::thread writer([&] {
        for (std::size_t done = 0; done < content.size(); done += Block) {
            stream.write(content.data() + done, std::min(Block, content.size() - done));
            written = done + Block;
        }
        stream.finish();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Four blocks handed out, the fifth full and waiting to be.
    EXPECT_LE(written.load(), 4 * Block);
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    writer.join();
    EXPECT_TRUE(stream.isFinished());
    EXPECT_EQ(stream.crc32(), crcOf(content));
    EXPECT_TRUE(inflateBytes(deflatedBytes(stream), false) == content);
}

// A failing block reaches the writer, from write() or from finish(), and the
// stream stays failed; the destructor ends the threads.
TEST(CompressingStreamTest, AFailingBlockReachesTheWriter) {
    struct Case {
        unsigned threads;
        std::size_t failing;
    };
    const Case cases[] = {{1, 0}, {1, 3}, {2, 0}, {2, 5}, {8, 1}, {8, 7}, {8, 8}};
    const auto content = xmlLikeBytes(8 * Block + 100); // blocks 0 to 8
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, block " + std::to_string(c.failing));
        std::atomic<int> calls = 0;
        DeflateTuning tuning{c.threads, [&](std::size_t block) {
                                 ++calls;
                                 if (block == c.failing)
                                     throw std::bad_alloc();
                             }};
        CompressingStream stream(CompressionLevel::Default, std::move(tuning));
        bool failed = false;
        try {
            for (std::size_t done = 0; done < content.size(); done += 65536)
                stream.write(content.data() + done,
                             std::min<std::size_t>(65536, content.size() - done));
            stream.finish();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_FALSE(stream.isFinished());
        EXPECT_THROW(stream.write("x", 1), std::bad_alloc);
        EXPECT_THROW(stream.finish(), std::bad_alloc);
        EXPECT_GE(calls.load(), 1);
    }
}

TEST(CompressingStreamTest, AFailureMessagePassesUnchanged) {
    DeflateTuning tuning{2, [](std::size_t block) {
                             if (block == 2)
                                 throw std::runtime_error("Out of luck");
                         }};
    CompressingStream stream(CompressionLevel::Default, std::move(tuning));
    const auto content = randomBytes(4 * Block, 9);
    try {
        stream.write(content.data(), content.size());
        stream.finish();
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Out of luck");
    }
}

TEST(CompressingStreamTest, TheEnvironmentSetsTheThreadCount) {
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {{"1", true}, {"3", true}, {"0", false}, {"-2", false}, {"two", false}};
    test::ScopedVariable variable("WTARVEL_DEFLATE_THREADS", nullptr);
    const unsigned fallback = CompressingStream::defaultThreads();
    EXPECT_GE(fallback, 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        variable.set(c.value);
        EXPECT_EQ(CompressingStream::defaultThreads(),
                  c.taken ? static_cast<unsigned>(std::stoul(c.value)) : fallback);
    }
}
