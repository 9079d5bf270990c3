#pragma once

#include "export/sheet/Color.h"
#include "export/xlsx/PartBuilder.h"
#include "export/xlsx/ResourceList.h"

#include <string>
#include <string_view>

namespace wtarvel {

struct CellBorders;
struct CellBrush;
struct CellFont;
struct CellStyle;
struct NumberFormat;

// "xl/styles.xml": the cellXfs table made of the writer's cell styles, and
// the fonts, fills, borders and custom number formats they use, numbered by
// their positions in the writer's lists.
class StylesPartBuilder : public PartBuilder {
  public:
    static constexpr int FirstCustomFormatId = 164;

    StylesPartBuilder(XlsxWriter& writer, RelationshipList& owner);

    // A font as <font> (or, for rich-text runs, <rPr> with <rFont>).
    static void writeFont(XmlWriter& xml, const CellFont& font,
                          std::u16string_view elementName = u"font",
                          std::u16string_view nameElement = u"name");
    // "FFRRGGBB" for a colour laid out 0x00BBGGRR.
    static std::string argb(Color color);

    // The predefined id of a predefined format; else 164 + its position in
    // the writer's custom formats, where it is added on first use.
    int getFormatId(const NumberFormat& format);

  protected:
    void writeBody(XmlWriter& xml) override;

  private:
    void collect();
    void writeFill(XmlWriter& xml, const CellBrush& brush);
    void writeBorder(XmlWriter& xml, const CellBorders& borders);
    void writeCellFormat(XmlWriter& xml, const CellStyle& style);

    ResourceList<NumberFormat> formats_;
};

} // namespace wtarvel
