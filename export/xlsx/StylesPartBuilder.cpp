/*
 * Writes the style sheet part from the cell styles the writer has gathered. A first pass over
 * those styles registers the fonts, fills, borders and custom number formats they use; the body
 * then writes each list and lastly the cell formats, which refer to the other lists by position.
 * The order is essential, since an entry's position is its id and each count is written ahead of
 * its elements. The lists belong to the writer, except the custom formats to be written here,
 * which the builder keeps itself.
 */
#include "export/xlsx/StylesPartBuilder.h"

#include "export/sheet/CellBorders.h"
#include "export/sheet/CellBrush.h"
#include "export/sheet/CellFont.h"
#include "export/sheet/CellStyle.h"
#include "export/sheet/NumberFormat.h"
#include "export/sheet/NumberFormatPool.h"
#include "export/xlsx/PackageNames.h"
#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"

#include <cstdint>

namespace wtarvel {

namespace {

// This and the table below are indexed by the alignment values of a style, so their order has to
// follow the enums.
constexpr std::string_view HorizontalNames[] = {"general", "left",    "center",     "right",
                                                "fill",    "justify", "distributed"};
constexpr std::string_view VerticalNames[] = {"top", "center", "bottom", "justify", "distributed"};
// Indexed by CellBorderStyle; sscbsDefault writes no style.
constexpr std::string_view BorderStyleNames[] = {"",
                                                 "hair",
                                                 "dotted",
                                                 "dashDotDot",
                                                 "dashDot",
                                                 "dashed",
                                                 "thin",
                                                 "mediumDashDotDot",
                                                 "slantDashDot",
                                                 "mediumDashDot",
                                                 "mediumDashed",
                                                 "medium",
                                                 "thick",
                                                 "double",
                                                 "none"};
// Indexed by CellFillStyle.
constexpr std::string_view PatternNames[] = {
    "solid",           "darkGray",      "mediumGray", "lightGray", "gray125",      "gray0625",
    "darkHorizontal",  "darkVertical",  "darkDown",   "darkUp",    "darkGrid",     "darkTrellis",
    "lightHorizontal", "lightVertical", "lightDown",  "lightUp",   "lightTrellis", "lightGrid"};

// A value outside the table gives an empty name instead of reading past the end; a negative one
// becomes a huge index and ends up there too.
template <class Enum, std::size_t N>
std::string_view nameOf(const std::string_view (&names)[N], Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view();
}

// A color that is not explicit leaves out the whole element, so a reader applies its own default.
void writeColor(XmlWriter& xml, std::u16string_view element, Color color) {
    if (!isExplicitColor(color))
        return;
    xml.writeStartElement(element);
    xml.writeAttributeString(u"rgb", StylesPartBuilder::argb(color));
    xml.writeEndElement();
}

void writeValueElement(XmlWriter& xml, std::u16string_view element, int value) {
    xml.writeStartElement(element);
    xml.writeAttributeInteger(u"val", value);
    xml.writeEndElement();
}

void writeEmpty(XmlWriter& xml, std::u16string_view element) {
    xml.writeStartElement(element);
    xml.writeEndElement();
}

void writeCount(XmlWriter& xml, std::size_t count) {
    xml.writeAttributeInteger(u"count", static_cast<std::int32_t>(count));
}

} // namespace

StylesPartBuilder::StylesPartBuilder(XlsxWriter& writer, RelationshipList& owner)
    : PartBuilder(writer, "xl/styles.xml", &owner, package::StylesRelationship,
                  package::StylesContentType) {}

std::string StylesPartBuilder::argb(Color color) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    // The lowest byte is red, so the bytes are taken from the bottom up: 0x0000FF gives
    // "FFFF0000", with the leading "FF" as full opacity.
    const unsigned rgb[] = {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu};
    std::string text = "FF";
    for (unsigned component : rgb) {
        text += Hex[component >> 4];
        text += Hex[component & 0xF];
    }
    return text;
}

// A custom format is registered with the writer on its first request, and its id is
// FirstCustomFormatId plus its position there. Asking again gives the same id, so collecting, the
// format list and the cell formats agree.
int StylesPartBuilder::getFormatId(const NumberFormat& format) {
    if (NumberFormatPool::isPredefined(format))
        return format.formatCodeId;
    return FirstCustomFormatId + writer().customFormats().add(&format);
}

// Each style must have its borders, brush, font and number format set, as all of them are
// dereferenced later on. Repeated objects keep the position they got first, so many styles can
// share one font.
void StylesPartBuilder::collect() {
    XlsxWriter& w = writer();
    for (const CellStyle* style : w.cellStyles()) {
        w.borders().add(style->borders.get());
        w.fills().add(style->brush.get());
        w.fonts().add(style->font.get());
        // Predefined formats are known to readers by their id alone; only custom ones need their
        // code written out.
        if (getFormatId(*style->dataFormat) >= FirstCustomFormatId)
            formats_.add(style->dataFormat.get());
    }
}

void StylesPartBuilder::writeBody(XmlWriter& xml) {
    // Has to run before anything is written: the counts below and the ids in the cell formats
    // depend on the complete lists.
    collect();
    XlsxWriter& w = writer();

    xml.writeStartElement(u"styleSheet", package::SpreadsheetMainNs);

    xml.writeStartElement(u"numFmts");
    writeCount(xml, formats_.size());
    for (const NumberFormat* format : formats_) {
        xml.writeStartElement(u"numFmt");
        // The id is asked for again rather than taken from the position in formats_, because it is
        // numbered by the writer's list.
        xml.writeAttributeString(u"formatCode", format->formatCode);
        xml.writeAttributeInteger(u"numFmtId", getFormatId(*format));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(u"fonts");
    writeCount(xml, w.fonts().size());
    for (const CellFont* font : w.fonts())
        writeFont(xml, *font);
    xml.writeEndElement();

    xml.writeStartElement(u"fills");
    writeCount(xml, w.fills().size());
    for (const CellBrush* brush : w.fills())
        writeFill(xml, *brush);
    xml.writeEndElement();

    xml.writeStartElement(u"borders");
    writeCount(xml, w.borders().size());
    for (const CellBorders* borders : w.borders())
        writeBorder(xml, *borders);
    xml.writeEndElement();

    // A single base format, which the xfId of 0 in each cell format refers to.
    xml.writeStartElement(u"cellStyleXfs");
    writeCount(xml, 1);
    xml.writeStartElement(u"xf");
    xml.writeAttributeInteger(u"borderId", 0);
    xml.writeAttributeInteger(u"fillId", 0);
    xml.writeAttributeInteger(u"fontId", 0);
    xml.writeAttributeInteger(u"numFmtId", 0);
    xml.writeEndElement();
    xml.writeEndElement();

    // Written in the order of the writer's list, so the position of a style there is its index in
    // this element.
    xml.writeStartElement(u"cellXfs");
    writeCount(xml, w.cellStyles().size());
    for (const CellStyle* style : w.cellStyles())
        writeCellFormat(xml, *style);
    xml.writeEndElement();

    // Conditional formats are not part of the workbook model: always empty.
    xml.writeStartElement(u"dxfs");
    writeCount(xml, w.conditionalFormattingStyles().size());
    xml.writeEndElement();

    xml.writeEndElement();
}

// Also used for the runs of formatted strings, where the element is called "rPr" and the name
// element "rFont"; that is why both names are parameters and the method needs no builder state.
void StylesPartBuilder::writeFont(XmlWriter& xml, const CellFont& font,
                                  std::u16string_view elementName,
                                  std::u16string_view nameElement) {
    xml.writeStartElement(elementName);
    writeColor(xml, u"color", font.color);
    if (font.script != FontScript::None) {
        xml.writeStartElement(u"vertAlign");
        xml.writeAttributeString(
            u"val",
            std::string_view(font.script == FontScript::Superscript ? "superscript" : "subscript"));
        xml.writeEndElement();
    }
    writeValueElement(xml, u"sz", font.size);
    xml.writeStartElement(nameElement);
    xml.writeAttributeString(u"val", font.name);
    xml.writeEndElement();
    writeValueElement(xml, u"charset", font.charset);
    // These elements are switches: their presence turns the effect on, so nothing is written for a
    // style that is not set.
    if (font.style.contains(FontStyle::fsBold))
        writeEmpty(xml, u"b");
    if (font.style.contains(FontStyle::fsItalic))
        writeEmpty(xml, u"i");
    if (font.style.contains(FontStyle::fsUnderline))
        writeEmpty(xml, u"u");
    if (font.style.contains(FontStyle::fsStrikeOut))
        writeEmpty(xml, u"strike");
    xml.writeEndElement();
}

// For a solid fill the format paints the area with fgColor, so the brush's background color goes
// there. Other patterns draw in the foreground color over the background.
void StylesPartBuilder::writeFill(XmlWriter& xml, const CellBrush& brush) {
    const bool solid = brush.style == CellFillStyle::sscfsSolid;
    xml.writeStartElement(u"fill");
    xml.writeStartElement(u"patternFill");
    // Solid without an explicit color means there is nothing to paint, hence "none" and no color
    // elements.
    if (solid && !isExplicitColor(brush.backgroundColor)) {
        xml.writeAttributeString(u"patternType", std::string_view("none"));
    } else {
        xml.writeAttributeString(u"patternType", nameOf(PatternNames, brush.style));
        writeColor(xml, u"fgColor", solid ? brush.backgroundColor : brush.foregroundColor);
        writeColor(xml, u"bgColor", brush.backgroundColor);
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// All four sides are written, empty when they are automatic, followed by an empty diagonal.
void StylesPartBuilder::writeBorder(XmlWriter& xml, const CellBorders& borders) {
    static constexpr struct {
        std::u16string_view element;
        BorderSide side;
    } Sides[] = {{u"left", BorderSide::Left},
                 {u"right", BorderSide::Right},
                 {u"top", BorderSide::Top},
                 {u"bottom", BorderSide::Bottom}};
    xml.writeStartElement(u"border");
    for (const auto& side : Sides) {
        const CellBorderSide& border = borders.side(side.side);
        xml.writeStartElement(side.element);
        if (!border.borderIsAuto) {
            const std::string_view style = nameOf(BorderStyleNames, border.borderStyle);
            // The default style has an empty name and gets no attribute, though an explicit color
            // is still written.
            if (!style.empty())
                xml.writeAttributeString(u"style", style);
            writeColor(xml, u"color", border.borderColor);
        }
        xml.writeEndElement();
    }
    writeEmpty(xml, u"diagonal");
    xml.writeEndElement();
}

// Relies on collect() having registered the style's objects, since indexOf() gives -1 for one that
// is not in the list.
void StylesPartBuilder::writeCellFormat(XmlWriter& xml, const CellStyle& style) {
    XlsxWriter& w = writer();
    xml.writeStartElement(u"xf");
    // All the flags are set so that the cell's own settings count and not those of the base
    // format.
    for (std::u16string_view apply : {u"applyAlignment", u"applyBorder", u"applyFill",
                                      u"applyNumberFormat", u"applyFont", u"applyProtection"})
        xml.writeAttributeBoolean(apply, true);
    xml.writeAttributeInteger(u"borderId", w.borders().indexOf(style.borders.get()));
    xml.writeAttributeInteger(u"fillId", w.fills().indexOf(style.brush.get()));
    xml.writeAttributeInteger(u"fontId", w.fonts().indexOf(style.font.get()));
    xml.writeAttributeInteger(u"numFmtId", getFormatId(*style.dataFormat));
    xml.writeAttributeInteger(u"xfId", 0);

    xml.writeStartElement(u"alignment");
    xml.writeAttributeString(u"horizontal", nameOf(HorizontalNames, style.alignHorz));
    xml.writeAttributeString(u"vertical", nameOf(VerticalNames, style.alignVert));
    // The indent is kept in pixels but written as a number of spaces, so the writer's converter
    // translates it; zero is left out.
    if (style.alignHorzIndent != 0)
        xml.writeAttributeInteger(
            u"indent", w.columnWidthConverter().pixelsToSpacesNumber(style.alignHorzIndent));
    xml.writeAttributeInteger(u"textRotation", style.rotation);
    xml.writeAttributeBoolean(u"shrinkToFit", style.states.contains(CellState::csShrinkToFit));
    xml.writeAttributeBoolean(u"wrapText", style.states.contains(CellState::csWordWrap));
    xml.writeEndElement();

    // Both flags are written even when false, because a cell without them would count as locked by
    // default.
    xml.writeStartElement(u"protection");
    xml.writeAttributeBoolean(u"hidden", style.states.contains(CellState::csHidden));
    xml.writeAttributeBoolean(u"locked", style.states.contains(CellState::csLocked));
    xml.writeEndElement();

    xml.writeEndElement();
}

} // namespace wtarvel
