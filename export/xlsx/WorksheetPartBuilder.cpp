/*
 * Writes one worksheet part from a sheet of the workbook model. The used area is computed first
 * and clamped to the largest cell reference; it then sets the dimension and limits the columns and
 * rows written. Rows come either from the sheet itself or in batches from a row feed, and are
 * released after each batch in the latter case. Cells put their styles and strings into registries
 * held by the writer and store only the indexes, so those registries are complete only after the
 * sheets are written. Model positions count from 0, those in the XML from 1.
 */
#include "export/xlsx/WorksheetPartBuilder.h"

#include "export/sheet/Cell.h"
#include "export/sheet/Sheet.h"
#include "export/sheet/SheetRowFeed.h"
#include "export/sheet/Workbook.h"
#include "export/xlsx/CellReference.h"
#include "export/xlsx/GeneralNumberText.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/SharedStringsPartBuilder.h"
#include "export/xlsx/XlsxError.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace wtarvel {

namespace {

// The result is a view into the caller's buffer and becomes invalid once that buffer is changed.
// Each byte becomes one UTF-16 unit, so the text must be ASCII.
std::u16string_view widen(std::u16string& out, std::string_view text) {
    out.assign(text.begin(), text.end());
    return out;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// None, and any value outside the enumeration, gives an empty text.
std::string_view errorText(CellErrorCode code) {
    switch (code) {
    case CellErrorCode::Null:
        return "#NULL!";
    case CellErrorCode::DivisionByZero:
        return "#DIV/0!";
    case CellErrorCode::Value:
        return "#VALUE!";
    case CellErrorCode::Reference:
        return "#REF!";
    case CellErrorCode::Name:
        return "#NAME?";
    case CellErrorCode::Number:
        return "#NUM!";
    case CellErrorCode::NotAvailable:
        return "#N/A";
    case CellErrorCode::None:
        break;
    }
    return {};
}

// Decides whether neighbouring columns may share one col element. Two columns that don't exist
// look the same, but a missing column never matches an existing one.
bool sameColumnLook(const SheetColumn* a, const SheetColumn* b) {
    if (!a || !b)
        return a == b;
    return a->style() == b->style() && a->size() == b->size() && a->visible() == b->visible();
}

} // namespace

WorksheetPartBuilder::WorksheetPartBuilder(XlsxWriter& writer, RelationshipList& owner,
                                           std::string path, Sheet& sheet)
    : PartBuilder(writer, std::move(path), &owner, package::WorksheetRelationship,
                  package::WorksheetContentType),
      sheet_(sheet) {}

CellArea WorksheetPartBuilder::usedArea(const Sheet& sheet) {
    // A feed makes its rows later, while they are being written, so it is asked for the area
    // instead of the rows being scanned.
    if (const SheetRowFeed* feed = sheet.rowFeed())
        return feed->usedArea();
    CellArea area;
    for (const SheetRow& row : sheet.rows()) {
        area.bottom = std::max(area.bottom, row.index());
        // Taking the last cell as the rightmost one relies on the cells being ordered by column.
        if (!row.cells().empty())
            area.right = std::max(area.right, row.cells().back().column());
    }
    // Merged areas can reach past the last cell: with the last cell in column 2 and a merge ending
    // in column 5, right becomes 5.
    for (const MergedArea& merged : sheet.mergedCells()) {
        area.right = std::max(area.right, merged.right);
        area.bottom = std::max(area.bottom, merged.bottom);
    }
    return area;
}

// Limits only the right and bottom edges; left and top are passed through unchanged.
CellArea WorksheetPartBuilder::clamped(CellArea area) {
    area.right = std::min(area.right, CellReference::MaxColumn);
    area.bottom = std::min(area.bottom, CellReference::MaxRow);
    return area;
}

int WorksheetPartBuilder::styleIndex(const PoolRef<CellStyle>& style) {
    // Neighbouring cells often share a style, so the last answer is remembered and the writer is
    // asked only when the style object changes. Rows and cells share this one entry.
    if (style.get() != lastStyle_) {
        lastStyle_ = style.get();
        lastStyleIndex_ = writer().sheetStyleIndex(style);
    }
    return lastStyleIndex_;
}

void WorksheetPartBuilder::producePartsBefore() {
    writer().writeRelationshipsPart(XlsxWriter::relsPathOf(path()), relationships_, true);
}

void WorksheetPartBuilder::writeBody(XmlWriter& xml) {
    // The dimension element precedes the rows in the file, so the area must be known before any
    // row is written.
    const CellArea used = clamped(usedArea(sheet_));

    xml.writeStartElement(u"worksheet", package::SpreadsheetMainNs);
    xml.writeAttributeString(u"xmlns", u"r", std::nullopt, package::RelationshipsNs);

    xml.writeStartElement(u"sheetPr");
    xml.writeStartElement(u"outlinePr");
    xml.writeAttributeBoolean(u"summaryBelow", sheet_.outlineSummaryBelow());
    xml.writeAttributeBoolean(u"summaryRight", sheet_.outlineSummaryRight());
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(u"dimension");
    xml.writeAttributeString(u"ref",
                             CellReference::areaName(used.left, used.top, used.right, used.bottom));
    xml.writeEndElement();

    // The sheet format has a fixed element order: views, format, columns, data, merged cells, page
    // setup. Reordering these calls would make the part invalid.
    writeSheetView(xml);
    writeSheetFormat(xml);
    writeColumns(xml, used);
    writeRows(xml, used);
    writeMergedCells(xml);
    writePageSetup(xml);

    xml.writeEndElement();
}

void WorksheetPartBuilder::writeSheetView(XmlWriter& xml) {
    const Workbook& workbook = sheet_.workbook();
    const WorkbookOptionsView& options = workbook.optionsView();
    const bool active = &workbook.sheet(workbook.activeSheetIndex()) == &sheet_;

    xml.writeStartElement(u"sheetViews");
    xml.writeStartElement(u"sheetView");
    xml.writeAttributeInteger(u"workbookViewId", 0);
    // A zoom of 5 becomes 10 and one of 1000 becomes 400, the limits of the file format. 100 is
    // what readers assume, so it is not written.
    const int zoom = std::clamp(sheet_.zoomFactor(), 10, 400);
    if (zoom != 100) {
        xml.writeAttributeInteger(u"zoomScale", zoom);
        xml.writeAttributeInteger(u"zoomScaleNormal", zoom);
    }
    if (active)
        xml.writeAttributeBoolean(u"tabSelected", true);
    xml.writeAttributeBoolean(u"showZeros", options.showZeros);
    xml.writeAttributeBoolean(u"showFormulas", options.showFormulas);
    xml.writeAttributeBoolean(u"showGridLines", options.gridLines);
    xml.writeAttributeBoolean(u"showRowColHeaders", options.showHeaders);
    if (options.rightToLeft)
        xml.writeAttributeBoolean(u"rightToLeft", true);

    // These are the indexes of the last frozen column and row, negative when nothing is frozen.
    // With column 0 and row 1 frozen, the first scrolling cell is B3, xSplit is 1 and ySplit is 2.
    const int frozenColumn = sheet_.frozenColumn();
    const int frozenRow = sheet_.frozenRow();
    const bool frozen = frozenColumn >= 0 || frozenRow >= 0;
    std::string_view activePane;
    if (frozen) {
        // The active pane is the one that scrolls: right of the split if only columns are frozen,
        // below it if only rows are, and the lower right one if both are.
        activePane = frozenRow < 0 ? "topRight" : frozenColumn < 0 ? "bottomLeft" : "bottomRight";
        xml.writeStartElement(u"pane");
        xml.writeAttributeString(u"topLeftCell",
                                 CellReference::cellName(frozenColumn >= 0 ? frozenColumn + 1 : 0,
                                                         frozenRow >= 0 ? frozenRow + 1 : 0));
        xml.writeAttributeString(u"state", std::string_view("frozen"));
        xml.writeAttributeString(u"activePane", activePane);
        if (frozenColumn >= 0)
            xml.writeAttributeInteger(u"xSplit", frozenColumn + 1);
        if (frozenRow >= 0)
            xml.writeAttributeInteger(u"ySplit", frozenRow + 1);
        xml.writeEndElement();
    }

    if (!sheet_.selection().empty()) {
        std::vector<std::string> areas;
        for (const CellArea& area : sheet_.selection()) {
            // Clamping comes before the duplicates are removed, since two areas that differ only
            // beyond the sheet's limits become equal through it.
            const CellArea a = clamped(area);
            areas.push_back(CellReference::areaName(a.left, a.top, a.right, a.bottom));
        }
        // The order is that of the text, not of the position, so "A10" comes before "A2". It must
        // use the same comparison as the removal below, because std::unique drops only
        // neighbouring equals.
        std::stable_sort(areas.begin(), areas.end(),
                         [](const std::string& x, const std::string& y) {
                             return lowerAscii(x) < lowerAscii(y);
                         });
        areas.erase(std::unique(areas.begin(), areas.end(),
                                [](const std::string& x, const std::string& y) {
                                    return lowerAscii(x) == lowerAscii(y);
                                }),
                    areas.end());
        std::string sqref;
        for (const std::string& area : areas) {
            if (!sqref.empty())
                sqref += ' ';
            sqref += area;
        }
        xml.writeStartElement(u"selection");
        // The selection is tied to the pane named above; activePane has a value only when
        // something is frozen.
        if (frozen)
            xml.writeAttributeString(u"pane", activePane);
        xml.writeAttributeString(u"sqref", sqref);
        const CellPosition focus = sheet_.focusedCell();
        // A focused cell outside the sheet's limits is left out rather than moved to the edge.
        if (focus.row >= 0 && focus.row <= CellReference::MaxRow && focus.column >= 0 &&
            focus.column <= CellReference::MaxColumn)
            xml.writeAttributeString(u"activeCell",
                                     CellReference::cellName(focus.column, focus.row));
        xml.writeEndElement();
    }

    xml.writeEndElement();
    xml.writeEndElement();
}

void WorksheetPartBuilder::writeSheetFormat(XmlWriter& xml) {
    const ColumnWidthConverter& converter = writer().columnWidthConverter();
    xml.writeStartElement(u"sheetFormatPr");
    xml.writeAttributeFloat(u"defaultColWidth", static_cast<float>(converter.pixelsToWidth(
                                                    sheet_.defaultColumnWidth())));
    xml.writeAttributeBoolean(u"customHeight", true);
    // A default height of zero or less is raised to one pixel.
    xml.writeAttributeFloat(u"defaultRowHeight",
                            static_cast<float>(ColumnWidthConverter::pixelsToPoints(
                                std::max(sheet_.defaultRowHeight(), 1))));
    xml.writeEndElement();
}

void WorksheetPartBuilder::writeColumns(XmlWriter& xml, const CellArea& used) {
    const ColumnWidthConverter& converter = writer().columnWidthConverter();
    const auto& columns = sheet_.columns();
    int last = used.right;
    // Columns may be described beyond the last used cell, for instance just to set a width. The
    // container is ordered by index, so its last key is the highest.
    if (!columns.empty())
        last = std::max(last, columns.rbegin()->first);
    last = std::min(last, CellReference::MaxColumn);

    // The cols element may not be empty, so it is opened by the first col written and closed only
    // if that happened.
    bool opened = false;
    auto writeCol = [&](int first, int end, const PoolRef<CellStyle>& style, int pixels,
                        const SheetColumn* column) {
        if (!opened) {
            xml.writeStartElement(u"cols");
            opened = true;
        }
        xml.writeStartElement(u"col");
        // Both ends are inclusive: a run over the indexes 2 to 4 is written as min 3 and max 5.
        xml.writeAttributeInteger(u"max", end + 1);
        xml.writeAttributeInteger(u"min", first + 1);
        xml.writeAttributeInteger(u"style", writer().sheetStyleIndex(style));
        xml.writeAttributeFloat(u"width", static_cast<float>(converter.pixelsToWidth(pixels)));
        if (column && !column->defaultSize()) {
            xml.writeAttributeBoolean(u"customWidth", true);
            // A width that is neither the default nor set explicitly is marked as fitted to the
            // content.
            if (!column->isCustomSize())
                xml.writeAttributeBoolean(u"bestFit", true);
        }
        if (column && !column->visible())
            xml.writeAttributeBoolean(u"hidden", true);
        xml.writeEndElement();
    };
    auto emit = [&](int first, int end, const SheetColumn* column) {
        // Runs of columns that do not exist are left to the sheet defaults.
        if (!column)
            return;
        writeCol(first, end, column->style(),
                 column->defaultSize() ? sheet_.defaultColumnWidth() : column->size(), column);
    };

    // Joins neighbouring columns of the same look into runs. If columns 0 and 1 look alike, 2 does
    // not exist and 3 does, the loop emits 0 to 1, passes the gap at 2 to emit, which drops it,
    // and leaves 3 as the open run.
    int runStart = used.left;
    const SheetColumn* runColumn = sheet_.findColumn(runStart);
    for (int index = runStart + 1; index <= last; ++index) {
        const SheetColumn* column = sheet_.findColumn(index);
        if (!sameColumnLook(runColumn, column)) {
            emit(runStart, index - 1, runColumn);
            runStart = index;
            runColumn = column;
        }
    }
    // No differing column follows the last run to close it, so it is emitted here.
    emit(runStart, last, runColumn);

    // Columns beyond the loop show the workbook's default look, not the
    // plain style that readers assume for undescribed columns.
    const PoolRef<CellStyle>& workbookDefault = sheet_.workbook().defaultCellStyle();
    // The second condition holds while at least one column remains after last. If last is the
    // final column there is nothing to describe, and min would exceed max.
    if (writer().defaultStyle() != workbookDefault && last + 2 <= CellReference::MaxColumn + 1)
        writeCol(last + 1, CellReference::MaxColumn, workbookDefault, sheet_.defaultColumnWidth(),
                 nullptr);

    if (opened)
        xml.writeEndElement();
}

void WorksheetPartBuilder::writeRows(XmlWriter& xml, const CellArea& used) {
    SheetRowFeed* feed = sheet_.rowFeed();
    xml.writeStartElement(u"sheetData");
    // Without a feed, more turns false at once and the sheet's own rows are written in a single
    // pass. With one, the pass in which makeMoreRows returns false still writes whatever rows are
    // present before the loop ends.
    for (bool more = true; more;) {
        more = feed && feed->makeMoreRows();
        for (const SheetRow& row : sheet_.rows()) {
            // Counts each row visited, including those above the used area and the first one below
            // it, which are not written.
            writer().rowWritten();
            if (row.index() < used.top)
                continue;
            // Stopping here relies on rows in ascending order. With a feed it ends only the
            // current batch; the remaining batches are still made and released.
            if (row.index() > used.bottom)
                break;
            writeRow(xml, row);
        }
        // Dropping the written batch keeps memory bounded by the batch size. Rows that belong to
        // the sheet itself are kept.
        if (feed)
            sheet_.releaseRows();
    }
    xml.writeEndElement();
}

void WorksheetPartBuilder::writeRow(XmlWriter& xml, const SheetRow& row) {
    const int index = row.index();
    xml.writeStartElement(u"row");
    xml.writeAttributeInteger(u"r", index + 1);
    if (!row.visible())
        xml.writeAttributeBoolean(u"hidden", true);
    if (!row.defaultSize()) {
        if (row.isCustomSize())
            xml.writeAttributeBoolean(u"customHeight", true);
        const int pixels = std::max(row.size(), 1);
        // Formatting a float for every row would be wasteful when heights repeat, so the text of
        // the last height is kept and renewed only when the pixel count changes.
        if (pixels != heightPixels_) {
            heightPixels_ = pixels;
            const std::string text = XmlWriter::formatFloat(
                static_cast<float>(ColumnWidthConverter::pixelsToPoints(pixels)));
            heightText_.assign(text.begin(), text.end());
        }
        xml.writeAttributeString(u"ht", heightText_);
    }
    // A row gets a style only if it differs from the writer's default style, whereas cells always
    // carry their index.
    if (row.style().get() != writer().defaultStyle().get()) {
        xml.writeAttributeBoolean(u"customFormat", true);
        xml.writeAttributeInteger(u"s", styleIndex(row.style()));
    }
    for (const Cell& cell : row.cells()) {
        // A reference beyond "XFD" cannot be written; such cells are
        // outside the clamped sheet.
        if (cell.column() < 0 || cell.column() > CellReference::MaxColumn)
            continue;
        writeCell(xml, index, cell);
    }
    xml.writeEndElement();
}

void WorksheetPartBuilder::writeCell(XmlWriter& xml, int row, const Cell& cell) {
    std::string reference;
    CellReference::appendCellName(reference, cell.column(), row);

    xml.writeStartElement(u"c");
    // scratch_ is reused for the value further down, so a view into it must not be kept beyond the
    // call that takes it.
    xml.writeAttributeString(u"r", widen(scratch_, reference));
    xml.writeAttributeInteger(u"s", styleIndex(cell.style()));

    // In each case the t attribute has to be written before the v element, as an attribute can't
    // be added once the element has content.
    switch (cell.dataType()) {
    case CellDataType::cdtBlank:
        break;
    case CellDataType::cdtBoolean:
        // Readers take boolean cells as the numbers 1 and 0.
        xml.writeAttributeString(u"t", std::string_view("b"));
        xml.writeElementString(u"v", cell.booleanValue() ? u"1" : u"0");
        break;
    case CellDataType::cdtError:
        xml.writeAttributeString(u"t", std::string_view("e"));
        xml.writeElementString(u"v", widen(scratch_, errorText(cell.errorValue())));
        break;
    case CellDataType::cdtCurrency:
    case CellDataType::cdtFloat:
    case CellDataType::cdtDateTime:
    case CellDataType::cdtInteger: {
        const double value = cell.numberValue();
        if (std::isfinite(value)) {
            xml.writeAttributeString(u"t", std::string_view("n"));
            xml.writeElementString(u"v", widen(scratch_, GeneralNumberText::format(value)));
        } else {
            // No number text stands for infinity or NaN.
            xml.writeAttributeString(u"t", std::string_view("e"));
            xml.writeElementString(u"v", u"#NUM!");
        }
        break;
    }
    case CellDataType::cdtString: {
        // The cell holds only the index of its text in the shared strings, which is why that part
        // can be written only after all sheets.
        const int index = writer().sharedStrings().add(cell.stringValue().get());
        xml.writeAttributeString(u"t", std::u16string_view(u"s"));
        // Sixteen characters are ample for a 32-bit int, which needs at most 11 with its sign.
        // to_chars adds no terminator, so the length comes from the returned end.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
        SharedStringsPartBuilder::writeTextElement(
            xml, u"v", widen(scratch_, std::string_view(digits, end - digits)));
        break;
    }
    case CellDataType::cdtFormula: {
        std::u16string_view formula = cell.formulaText();
        // The file format stores formulas without the equals sign: "=A1+1" is written as "A1+1".
        // Only one sign is removed, and no cached result is written.
        if (!formula.empty() && formula.front() == u'=')
            formula.remove_prefix(1);
        xml.writeElementString(u"f", formula);
        break;
    }
    default:
        // The c element is still open at this point, so the part can't be continued after the
        // exception.
        throw XlsxError::internal("wrong data type");
    }
    xml.writeEndElement();
}

void WorksheetPartBuilder::writeMergedCells(XmlWriter& xml) {
    // A mergeCells element without children is not valid, so a sheet without merged areas gets
    // none.
    if (sheet_.mergedCells().empty())
        return;
    xml.writeStartElement(u"mergeCells");
    for (const MergedArea& merged : sheet_.mergedCells()) {
        // Clamped like the used area, so that a merge reaching past the last column or row still
        // has an expressible reference.
        const CellArea area = clamped(merged);
        xml.writeStartElement(u"mergeCell");
        xml.writeAttributeString(
            u"ref", CellReference::areaName(area.left, area.top, area.right, area.bottom));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void WorksheetPartBuilder::writePageSetup(XmlWriter& xml) {
    // The workbook model has no print settings: the initial ones.
    xml.writeStartElement(u"pageSetup");
    // Both values are the ones the format assumes when the attributes are absent.
    xml.writeAttributeString(u"orientation", std::string_view("default"));
    xml.writeAttributeString(u"cellComments", std::string_view("none"));
    xml.writeEndElement();
}

} // namespace wtarvel
