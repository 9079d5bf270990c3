/*
 * Turns a workbook into the parts of an XLSX package. Construction takes the fixed positions in
 * the style and fill registries before a sheet can ask for one. writeData() then hands this writer
 * to the part builders, while registerPart() collects relationships and content types along the
 * way. Both collections are written after the parts they describe, the content types last.
 */
#include "export/xlsx/XlsxWriter.h"

#include "base/ProgressReporter.h"
#include "export/sheet/SheetRowFeed.h"
#include "export/sheet/Workbook.h"
#include "export/xlsx/ContentTypesPartBuilder.h"
#include "export/xlsx/CorePropertiesPartBuilder.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/RelationshipList.h"
#include "export/xlsx/RelationshipsPartBuilder.h"
#include "export/xlsx/WorkbookPartBuilder.h"
#include "export/xlsx/XlsxError.h"

#include <algorithm>

namespace wtarvel {

XlsxWriter::XlsxWriter(Workbook& workbook, Stream& output, const FontMetrics& metrics,
                       ProgressReporter* progress)
    : workbook_(workbook), package_(output), progress_(progress), converter_(metrics) {
    // While the workbook's default style still has its initial look, this is
    // that very object; once the export gave it a look of its own, it is a
    // separate style with the plain look.
    CellStyle plain;
    plain.font = workbook_.fonts().defaultEntry();
    plain.dataFormat = workbook_.numberFormats().defaultFormat();
    plain.brush = workbook_.brushes().defaultEntry();
    plain.borders = workbook_.borderSets().defaultEntry();
    defaultStyle_ = workbook_.cellStyles().intern(std::move(plain));

    // Readers expect the fills "none" and "gray125" at positions 0 and 1.
    fills_.add(workbook_.brushes().defaultEntry().get());
    // The fill list is given a bare pointer, so grayFill_ holds the reference that keeps the
    // pooled brush alive as long as the writer.
    grayFill_ = workbook_.brushes().intern(
        CellBrush{DefaultColor, DefaultColor, CellFillStyle::sscfsGray12});
    fills_.add(grayFill_.get());

    // The order matters: the plain style must take index 0. The workbook's default style gets an
    // index of its own only when it is a different object.
    cellStyles_.add(defaultStyle_.get());
    cellStyles_.add(workbook_.defaultCellStyle().get());

    converter_.setFont(defaultStyle_->font->name, defaultStyle_->font->size);
}

XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::writeData() {
    if (!workbook_.hasVisibleSheet())
        throw XlsxError(std::string(NoVisibleSheetMessage));
    // Comes before the counting and the builders, so that both work on the workbook as it is
    // afterwards.
    workbook_.applyPendingModification();
    std::size_t rows = 0;
    for (int index = 0; index < workbook_.sheetCount(); ++index) {
        const Sheet& sheet = workbook_.sheet(index);
        // Rows made while the sheet is written are counted by their area.
        rows += sheet.rowFeed() ? static_cast<std::size_t>(sheet.rowFeed()->usedArea().bottom) + 1
                                : sheet.rows().size();
    }
    // Rounds up, so the rows never take more than RowSteps steps: 200 rows give (200 + 79) / 80 =
    // 3 rows per step and 66 steps. Without rows the division gives 0, and the minimum of 1 keeps
    // rowWritten() from dividing by zero.
    rowsPerStep_ = std::max<std::size_t>(1, (rows + RowSteps - 1) / RowSteps);
    rowsWritten_ = 0;

    RelationshipList root;
    WorkbookPartBuilder(*this, root).produce();
    if (workbook_.documentProperties().hasData())
        CorePropertiesPartBuilder(*this, root).produce();
    // The null owner means that the root relationships part gets a content type but no
    // relationship pointing to itself.
    registerPart("_rels/.rels", package::RelationshipsContentType, {}, nullptr);
    writeRelationshipsPart(relsPathOf({}), root, true);
    ContentTypesPartBuilder(*this).produce();
}

void XlsxWriter::close() {
    package_.close();
}

void XlsxWriter::registerPart(std::string_view path, std::string_view contentType,
                              std::string_view relationshipType, RelationshipList* owner) {
    const std::string partName = "/" + std::string(path);
    if (owner && !relationshipType.empty())
        owner->addNew(partName, relationshipType);
    if (!contentType.empty())
        contentTypes_.add(partName, contentType);
}

void XlsxWriter::writeRelationshipsPart(const std::string& path, RelationshipList& list,
                                        bool makeRelative) {
    if (makeRelative) {
        // The folder of the source part: "xl/_rels/workbook.xml.rels" gives
        // "xl/", "_rels/.rels" gives "".
        std::string root = path.substr(0, path.rfind('/') + 1);
        // Without dropping the trailing slash, the next search would find it again and keep
        // "_rels/". For "_rels" no slash is left, and npos + 1 wraps to 0, which gives the empty
        // root.
        if (!root.empty())
            root.pop_back();
        root = root.substr(0, root.rfind('/') + 1);
        list.convertToRelativePaths(root);
    }
    RelationshipsPartBuilder(*this, path, list).produce();
}

std::string XlsxWriter::relsPathOf(std::string_view partPath) {
    const std::size_t slash = partPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string rels(partPath.substr(0, nameStart));
    rels += "_rels/";
    rels += partPath.substr(nameStart);
    rels += ".rels";
    return rels;
}

void XlsxWriter::advanceProgress() {
    if (progress_)
        progress_->advance();
}

} // namespace wtarvel
