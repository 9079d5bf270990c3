#include "export/sheet/LargeBlockAllocator.h"
#include "export/stream/Stream.h"
#include "export/zip/ZipPackageWriter.h"
#include "platform/ExportSystemHooks.h"
#include "platform/LocalTime.h"

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

using namespace wtarvel;

namespace {

std::uint32_t dosNow() {
    const std::tm tm = platform::localTime(std::time(nullptr));
    return ZipPackageWriter::dosDateTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

} // namespace

TEST(ExportSystemHooks, ArchiveEntriesTakeTheLocalClock) {
    platform::installExportSystemHooks();
    const std::uint32_t before = dosNow();
    MemoryStream content;
    content.write("<a/>", 4);
    MemoryStream out;
    ZipPackageWriter zip(out);
    zip.addFile("a.xml", content);
    zip.close();
    const std::uint32_t after = dosNow();
    ASSERT_EQ(zip.entries().size(), 1u);
    EXPECT_LE(before, zip.entries()[0].dateTime);
    EXPECT_LE(zip.entries()[0].dateTime, after);
}

TEST(ExportSystemHooks, LargeBlocksStayUsableWithTheAdvice) {
    platform::installExportSystemHooks();
    const std::size_t bytes = 2 * largeBlocks::HugePageSize;
    void* block = largeBlocks::allocate(bytes);
    std::memset(block, 1, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 1);
    largeBlocks::free(block, bytes);
}
