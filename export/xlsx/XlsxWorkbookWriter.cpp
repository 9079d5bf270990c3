#include "export/xlsx/XlsxWorkbookWriter.h"

#include "export/xlsx/XlsxWriter.h"

namespace wtarvel {

XlsxWorkbookWriter::XlsxWorkbookWriter(Stream& output, const FontMetrics& metrics)
    : output_(output), metrics_(metrics) {}

void XlsxWorkbookWriter::write(Workbook& workbook, ProgressReporter& progress) {
    XlsxWriter writer(workbook, output_, metrics_, &progress);
    writer.writeData();
    // On success the container is completed here, where a failing stream
    // still reaches the caller; after a failure the writer's release does it.
    writer.close();
}

} // namespace wtarvel
