#pragma once

namespace wtarvel::platform {

// Gives the export engine what it leaves to the programs: the huge-page
// advice for its large blocks and the local clock that dates the entries of
// a workbook's archive; and has large allocations mapped apart, so that the
// arrays an export frees go back to the system. Called once at start, before
// anything is exported.
void installExportSystemHooks();

} // namespace wtarvel::platform
