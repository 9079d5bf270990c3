#pragma once

namespace wtarvel {

class ProgressReporter;
class Workbook;

// Where SheetBuilder::commit() hands the finished workbook: the file writer,
// bound to its output stream when it is made. It may intern entries into the
// workbook's pools (it needs the plain default style and the seeded fills)
// but changes nothing else. Its errors pass out of commit() unchanged.
class WorkbookWriter {
  public:
    virtual ~WorkbookWriter() = default;

    // Called inside a progress stage of 100 steps that the writer reports into.
    virtual void write(Workbook& workbook, ProgressReporter& progress) = 0;
};

} // namespace wtarvel
