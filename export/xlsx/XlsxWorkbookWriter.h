#pragma once

#include "export/sheet/WorkbookWriter.h"
#include "export/xlsx/StandardFontMetrics.h"

namespace wtarvel {

class Stream;

// The WorkbookWriter that SheetBuilder::commit() uses for the XLSX target:
// writes the workbook as an XLSX package onto the stream it was made with
// and completes the ZIP container, also when writing fails.
class XlsxWorkbookWriter : public WorkbookWriter {
  public:
    // The stream and the metrics stay the caller's and must outlive the
    // writer.
    explicit XlsxWorkbookWriter(Stream& output,
                                const FontMetrics& metrics = StandardFontMetrics::instance());

    void write(Workbook& workbook, ProgressReporter& progress) override;

  private:
    Stream& output_;
    const FontMetrics& metrics_;
};

} // namespace wtarvel
