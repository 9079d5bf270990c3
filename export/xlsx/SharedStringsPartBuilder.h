#pragma once

#include "export/xlsx/PartBuilder.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wtarvel {

class StringTableEntry;

// "xl/sharedStrings.xml": the strings the worksheets met, in that order.
// Also home of the text rules that every cell text follows.
class SharedStringsPartBuilder : public PartBuilder {
  public:
    // Spreadsheet programs hold at most this many UTF-16 units in a cell and
    // report a package with a longer text as damaged.
    static constexpr std::size_t MaxCellTextLength = 32767;

    SharedStringsPartBuilder(XlsxWriter& writer, RelationshipList& owner);

    // <name>text</name> with xml:space="preserve" when white space at an end
    // or a line break would otherwise be lost, the text escaped by
    // encodeXString(); an empty text gives an empty element.
    static void writeTextElement(XmlWriter& xml, std::u16string_view name,
                                 std::u16string_view text);
    // The escaping of the spreadsheet string type: controls other than CR
    // and LF, and U+FFFF, become "_xHHHH_"; an "_" that starts such a
    // pattern in the text becomes "_x005F_" so that the pattern survives.
    static std::u16string encodeXString(std::u16string_view text);
    // True when encodeXString() would change the text.
    static bool needsEncoding(std::u16string_view text);
    static bool needsPreserving(std::u16string_view text);
    // The text cut to MaxCellTextLength units, never between the two halves
    // of a surrogate pair.
    static std::u16string_view limitCellText(std::u16string_view text);

  protected:
    void writeBody(XmlWriter& xml) override;
    // The largest part after the worksheets: it goes into the package as it
    // is written.
    bool writesNoOtherPart() const override { return true; }

  private:
    void writeFormatted(XmlWriter& xml, const StringTableEntry& entry);

    std::u16string text_; // the entry being written, decoded
};

} // namespace wtarvel
