#pragma once

#include "base/ProgressReporter.h"
#include "export/sheet/CellBorders.h"
#include "export/sheet/CellBrush.h"
#include "export/sheet/CellFont.h"
#include "export/sheet/CellStyle.h"
#include "export/sheet/NumberFormat.h"
#include "export/sheet/Pool.h"
#include "export/sheet/StringTableEntry.h"
#include "export/xlsx/ColumnWidthConverter.h"
#include "export/xlsx/ContentTypeRegistry.h"
#include "export/xlsx/ResourceList.h"
#include "export/xlsx/StandardFontMetrics.h"
#include "export/zip/ZipPackageWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

class RelationshipList;
class Stream;
class Workbook;

// Writes a Workbook as an XLSX package onto a stream: one ZIP entry per
// part, each deflated while its XML is written. Created for one workbook,
// writeData() once, then released; releasing completes the ZIP container
// also after a failed writeData().
//
// The registries number what the parts refer to: a style's position in
// cellStyles() is its cellXfs index, a string's position in sharedStrings()
// its shared-string index, and so on. Positions never change once given.
class XlsxWriter {
  public:
    static constexpr std::string_view NoVisibleSheetMessage =
        "Cannot save the document because none of its sheets are visible. Make at least one "
        "sheet visible and try again.";

    // The stream stays the caller's and must be writable from its current
    // position. The workbook's pools receive the writer's plain default
    // style and the gray fill; nothing else of the workbook changes.
    XlsxWriter(Workbook& workbook, Stream& output,
               const FontMetrics& metrics = StandardFontMetrics::instance(),
               ProgressReporter* progress = nullptr);
    ~XlsxWriter();

    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Writes the whole package. Errors pass unchanged; the parts stored so
    // far stay, the part being written is stored as far as it got.
    void writeData();
    // Completes the ZIP container now, so that errors of the output stream
    // reach the caller; otherwise the destructor does it silently.
    void close();

    Workbook& workbook() const { return workbook_; }
    ZipPackageWriter& package() { return package_; }
    ContentTypeRegistry& contentTypes() { return contentTypes_; }

    ResourceList<CellStyle>& cellStyles() { return cellStyles_; }
    // The position of a style a sheet refers to, which the writer keeps
    // alive: a sheet's rows may be released once written, and a style they
    // alone held would otherwise leave its pool, and an equal one made
    // later would get a position of its own.
    int sheetStyleIndex(const PoolRef<CellStyle>& style) {
        const std::size_t known = cellStyles_.size();
        const int index = cellStyles_.add(style.get());
        if (cellStyles_.size() != known)
            sheetStyles_.push_back(style);
        return index;
    }
    ResourceList<CellFont>& fonts() { return fonts_; }
    ResourceList<CellBrush>& fills() { return fills_; }
    ResourceList<CellBorders>& borders() { return borders_; }
    ResourceList<NumberFormat>& customFormats() { return customFormats_; }
    ResourceList<StringTableEntry>& sharedStrings() { return sharedStrings_; }
    // Differential styles of conditional formats; the workbook model has
    // none, so this stays empty.
    ResourceList<CellStyle>& conditionalFormattingStyles() { return conditionalFormattingStyles_; }

    // The style made of the pool defaults alone (cellXfs 0).
    const PoolRef<CellStyle>& defaultStyle() const { return defaultStyle_; }
    const ColumnWidthConverter& columnWidthConverter() const { return converter_; }

    // Registers a written part: a relationship to "/" + path in `owner`
    // (when given and the type is not empty), and an Override content type
    // (when not empty).
    void registerPart(std::string_view path, std::string_view contentType,
                      std::string_view relationshipType, RelationshipList* owner);
    // Writes the relationships part at `path` from `list`, with the targets
    // made relative to the folder of the part the list belongs to.
    void writeRelationshipsPart(const std::string& path, RelationshipList& list,
                                bool makeRelative = true);
    // "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
    static std::string relsPathOf(std::string_view partPath);

    // One progress step, when a reporter was given.
    void advanceProgress();
    // A sheet row written. The rows of all sheets take RowSteps of the
    // writing stage between them, so that the bar moves while the long
    // sheet parts are written; each part still takes one step.
    void rowWritten() {
        ++rowsWritten_;
        if (progress_ && rowsWritten_ % rowsPerStep_ == 0)
            progress_->advance();
        stillWorking(rowsWritten_);
    }
    static constexpr std::size_t RowSteps = 80;
    // Inside a long part: every so many rows or strings, the reporter hears
    // that the work goes on.
    void stillWorking(std::size_t done) {
        if (progress_ && done % StillWorkingInterval == 0)
            progress_->stillWorking();
    }
    static constexpr std::size_t StillWorkingInterval = 4096;

  private:
    Workbook& workbook_;
    ZipPackageWriter package_;
    ProgressReporter* progress_;
    std::size_t rowsWritten_ = 0;
    std::size_t rowsPerStep_ = 1;
    ContentTypeRegistry contentTypes_;
    ResourceList<CellStyle> cellStyles_;
    ResourceList<CellFont> fonts_;
    ResourceList<CellBrush> fills_;
    ResourceList<CellBorders> borders_;
    ResourceList<NumberFormat> customFormats_;
    ResourceList<StringTableEntry> sharedStrings_;
    ResourceList<CellStyle> conditionalFormattingStyles_;
    std::vector<PoolRef<CellStyle>> sheetStyles_;
    PoolRef<CellStyle> defaultStyle_;
    PoolRef<CellBrush> grayFill_;
    ColumnWidthConverter converter_;
};

} // namespace wtarvel
