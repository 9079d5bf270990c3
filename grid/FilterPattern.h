#pragma once

#include "base/CellText.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace wtarvel {

// One filter-row condition, compiled once when it is typed and then tried on
// every record.
//
// A value that is exactly "(Blanks)" keeps the blank cells (NULL or empty
// text), exactly "(NonBlanks)" the others; these are also the texts the
// filter row shows for them. A pattern made for one of the records' source's
// named conditions (RecordSource::namedConditions) keeps the cells that the
// source finds meeting it, which the view engine asks for in place of
// matches().
//
// Any other value with "%" (any run of characters, also none) or "_"
// (exactly one character) is a pattern over the whole cell text, with no
// escape character; a value without them must equal the whole cell text.
// Both sides are compared as the grid shows them, folded as RomanianText
// folds them: each line break (CR LF, a lone CR or LF) reads as one space,
// so a space of the value also matches a line break of the cell. A NULL cell
// reads as empty text.
//
// matches() reuses scratch buffers of the pattern, so that no record costs
// an allocation: one pattern must not be used by two threads at once.
class FilterPattern {
  public:
    static constexpr QStringView BlanksText = u"(Blanks)";
    static constexpr QStringView NonBlanksText = u"(NonBlanks)";
    // The rules above as the filter row's cells tell them.
    static constexpr QStringView RulesText = u"% orice text, _ un caracter; (Blanks), (NonBlanks)";

    // namedCondition: the index of the source's named condition that the
    // value is, if it is one.
    explicit FilterPattern(const QString& value, std::optional<int> namedCondition = {});

    const QString& value() const { return value_; }
    // The source's named condition it keeps rather than matching text; then
    // matches() keeps none.
    std::optional<int> namedCondition() const { return namedCondition_; }
    bool matches(CellText cell) const;

    // Turns each line break (CR LF, a lone CR or LF) of the n units at text
    // into one space, as the grid shows it; returns how many units are left.
    template <typename Unit> static std::size_t breaksToSpaces(Unit* text, std::size_t n) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Unit unit = text[i];
            if (unit == Unit('\r') || unit == Unit('\n')) {
                if (unit == Unit('\r') && i + 1 < n && text[i + 1] == Unit('\n'))
                    ++i;
                unit = Unit(' ');
            }
            text[kept++] = unit;
        }
        return kept;
    }

  private:
    enum class Kind { Text, Blanks, NonBlanks, Named };

    // The pattern's text between two "%", folded. "_" is kept as a marker
    // that no folded text contains.
    template <typename Unit> struct Segment {
        std::basic_string<Unit> units;
        bool hasWildcard = false;
    };

    template <typename Unit>
    static bool matchSegments(std::basic_string_view<Unit> text,
                              const std::vector<Segment<Unit>>& segments, bool hasPercent,
                              std::size_t minLength);
    bool matchesGeneral(std::string_view text) const;

    QString value_;
    std::optional<int> namedCondition_;
    Kind kind_ = Kind::Text;
    bool hasPercent_ = false;
    // Characters the pattern needs at least.
    std::size_t minLength_ = 0;
    // Separated by "%": the first segment is anchored at the start, the
    // last at the end (the same one without "%").
    std::vector<Segment<char32_t>> segments_;
    // The same as bytes, for text that is all ASCII; unused when a literal
    // character of the pattern is not ASCII, since such text then cannot
    // match.
    std::vector<Segment<char>> asciiSegments_;
    bool asciiPossible_ = false;

    mutable std::vector<char> asciiBuffer_;
    mutable std::vector<char32_t> buffer_;
};

} // namespace wtarvel
