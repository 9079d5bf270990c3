#include "grid/FilterPattern.h"

#include "grid/RomanianText.h"

#include <QList>
#include <cstdint>
#include <cstring>

namespace wtarvel {

namespace {

// What "_" becomes in a compiled segment: a unit no folded text has.
template <typename Unit> constexpr Unit AnyUnit{};
template <> constexpr char AnyUnit<char> = '\x80';
template <> constexpr char32_t AnyUnit<char32_t> = 0x110000;

// Lower-cases text into out when it is all ASCII, eight bytes at a time, and
// returns how many bytes that leaves (fewer for a CR LF); npos when text is
// not all ASCII. ASCII is what most cells are, and the one case where a
// character is one byte and folding is one addition. Line breaks are rare:
// only text with a control character takes a second pass for them.
std::size_t foldAscii(std::string_view text, char* out) {
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t Highs = 0x8080808080808080u;
    const char* const p = text.data();
    const std::size_t n = text.size();
    std::uint64_t seen = 0;
    std::uint64_t belowSpace = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        seen |= word;
        // Per byte, without carries between bytes: the high bit tells
        // "at least 'A'", "above 'Z'" and "at least ' '".
        const std::uint64_t low = word & ~Highs;
        const std::uint64_t atLeastA = low + Ones * (0x80 - 'A');
        const std::uint64_t aboveZ = low + Ones * (0x80 - 'Z' - 1);
        belowSpace |= ~(low + Ones * (0x80 - ' '));
        word |= (atLeastA & ~aboveZ & Highs) >> 2;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        seen |= c;
        belowSpace |= c < ' ' ? 0x80 : 0;
        out[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if ((seen & Highs) != 0)
        return std::string_view::npos;
    return (belowSpace & Highs) != 0 ? FilterPattern::breaksToSpaces(out, n) : n;
}

template <typename Unit>
bool equalAt(std::basic_string_view<Unit> text, std::size_t at,
             std::basic_string_view<Unit> segment) {
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != AnyUnit<Unit> && segment[i] != text[at + i])
            return false;
    }
    return true;
}

// Where segment first occurs in text at or after from; npos when nowhere.
template <typename Unit>
std::size_t findFrom(std::basic_string_view<Unit> text, std::size_t from,
                     std::basic_string_view<Unit> segment, bool hasWildcard) {
    if (!hasWildcard)
        return text.find(segment, from);
    for (std::size_t at = from; at + segment.size() <= text.size(); ++at) {
        if (equalAt(text, at, segment))
            return at;
    }
    return std::basic_string_view<Unit>::npos;
}

} // namespace

FilterPattern::FilterPattern(const QString& value, std::optional<int> namedCondition)
    : value_(value), namedCondition_(namedCondition) {
    if (namedCondition)
        kind_ = Kind::Named;
    else if (value == BlanksText)
        kind_ = Kind::Blanks;
    else if (value == NonBlanksText)
        kind_ = Kind::NonBlanks;
    QList<uint> characters = value.toUcs4();
    characters.resize(qsizetype(breaksToSpaces(characters.data(), std::size_t(characters.size()))));
    std::vector<Segment<char32_t>> pieces(1);
    for (const char32_t c : characters) {
        if (c == U'%') {
            hasPercent_ = true;
            pieces.emplace_back();
        } else if (c == U'_') {
            pieces.back().units += AnyUnit<char32_t>;
            pieces.back().hasWildcard = true;
        } else {
            pieces.back().units += RomanianText::fold(c);
        }
    }
    // The first and last pieces are anchored; empty ones between them ("%%")
    // ask for nothing.
    segments_.push_back(pieces.front());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!pieces[i].units.empty())
            segments_.push_back(pieces[i]);
    }
    if (pieces.size() > 1)
        segments_.push_back(pieces.back());

    asciiPossible_ = true;
    for (const Segment<char32_t>& segment : segments_) {
        minLength_ += segment.units.size();
        Segment<char> ascii{{}, segment.hasWildcard};
        for (const char32_t unit : segment.units) {
            if (unit == AnyUnit<char32_t>)
                ascii.units += AnyUnit<char>;
            else if (unit < 0x80)
                ascii.units += char(unit);
            else
                asciiPossible_ = false;
        }
        asciiSegments_.push_back(std::move(ascii));
    }
}

bool FilterPattern::matches(CellText cell) const {
    const std::string_view text = cell.isNull ? std::string_view() : cell.utf8;
    if (kind_ == Kind::Named)
        return false;
    if (kind_ != Kind::Text)
        return text.empty() == (kind_ == Kind::Blanks);
    // A character takes at least one byte.
    if (text.size() < minLength_)
        return false;
    if (asciiBuffer_.size() < text.size())
        asciiBuffer_.resize(text.size());
    const std::size_t length = foldAscii(text, asciiBuffer_.data());
    if (length == std::string_view::npos)
        return matchesGeneral(text);
    return asciiPossible_ && matchSegments(std::string_view(asciiBuffer_.data(), length),
                                           asciiSegments_, hasPercent_, minLength_);
}

bool FilterPattern::matchesGeneral(std::string_view text) const {
    if (buffer_.size() < text.size())
        buffer_.resize(text.size());
    const std::size_t length =
        breaksToSpaces(buffer_.data(), RomanianText::foldInto(text, buffer_.data()));
    return matchSegments(std::u32string_view(buffer_.data(), length), segments_, hasPercent_,
                         minLength_);
}

template <typename Unit>
bool FilterPattern::matchSegments(std::basic_string_view<Unit> text,
                                  const std::vector<Segment<Unit>>& segments, bool hasPercent,
                                  std::size_t minLength) {
    if (text.size() < minLength)
        return false;
    const std::basic_string_view<Unit> first = segments.front().units;
    if (!hasPercent)
        return text.size() == first.size() && equalAt(text, 0, first);
    const std::basic_string_view<Unit> last = segments.back().units;
    const std::size_t end = text.size() - last.size();
    if (!equalAt(text, 0, first) || !equalAt(text, end, last))
        return false;
    // Taking each middle segment at its first place leaves the most room for
    // the ones after it, so no other place needs to be tried.
    const std::basic_string_view<Unit> middle = text.substr(0, end);
    std::size_t at = first.size();
    for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
        const Segment<Unit>& segment = segments[i];
        const std::size_t found =
            findFrom(middle, at, std::basic_string_view<Unit>(segment.units), segment.hasWildcard);
        if (found == std::basic_string_view<Unit>::npos)
            return false;
        at = found + segment.units.size();
    }
    return true;
}

} // namespace wtarvel
