#include "platform/ExportSystemHooks.h"

#include "export/sheet/LargeBlockAllocator.h"
#include "export/zip/ZipPackageWriter.h"
#include "platform/HugePages.h"
#include "platform/LargeAllocations.h"
#include "platform/LocalTime.h"

#include <ctime>

namespace wtarvel::platform {

namespace {

LocalDateTime localNow() {
    const std::tm tm = localTime(std::time(nullptr));
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace

void installExportSystemHooks() {
    largeBlocks::setHugePageAdvice(&adviseHugePages);
    ZipPackageWriter::setDefaultClock(&localNow);
    mapLargeAllocationsApart();
}

} // namespace wtarvel::platform
