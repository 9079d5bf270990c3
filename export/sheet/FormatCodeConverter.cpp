/*
 * Translates display formats into spreadsheet format codes in one scan from left to right. The
 * number path cuts the text at semicolons outside quotes and rewrites each section; the date path
 * replaces runs of a letter according to their length. Both share the quote reader and the literal
 * writers, which keep literal text from being read as code. A third function picks a date code
 * from the day count alone. Nothing is kept between calls.
 */
#include "export/sheet/FormatCodeConverter.h"

#include <cmath>
#include <string_view>

namespace wtarvel {

namespace {

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Characters a format code shows as they are without quoting.
bool isPlainLiteral(char16_t c) {
    return std::u16string_view(u" -+():$!^&'~{}<>=").find(c) != std::u16string_view::npos;
}

// Appends literal text: plain characters as they are, runs of others quoted,
// a double quote escaped (it cannot appear inside quotes).
void appendLiteral(std::u16string& out, std::u16string_view text) {
    // Everything but a double quote ends up inside quotes: a"b gives "a"\""b". Empty text adds
    // nothing.
    bool open = false;
    for (char16_t c : text) {
        if (c == u'"') {
            if (open) {
                out += u'"';
                open = false;
            }
            out += u"\\\"";
        } else {
            if (!open) {
                out += u'"';
                open = true;
            }
            out += c;
        }
    }
    if (open)
        out += u'"';
}

void appendLiteralChar(std::u16string& out, char16_t c) {
    if (isPlainLiteral(c)) {
        out += c;
    } else {
        out += u'\\';
        out += c;
    }
}

// Reads a quoted literal starting at text[i] (the quote); returns its content
// and moves i past the closing quote (or to the end).
std::u16string_view readQuoted(std::u16string_view text, std::size_t& i) {
    const char16_t quote = text[i];
    const std::size_t start = i + 1;
    // A literal without its closing quote runs to the end of the text.
    std::size_t end = text.find(quote, start);
    if (end == std::u16string_view::npos)
        end = text.size();
    i = end == text.size() ? end : end + 1;
    return text.substr(start, end - start);
}

// Counts without regard to case, so "Yy" is a run of two; i must lie inside the text.
std::size_t runLength(std::u16string_view text, std::size_t i) {
    const char16_t c = lower(text[i]);
    std::size_t n = 0;
    while (i + n < text.size() && lower(text[i + n]) == c)
        ++n;
    return n;
}

// Only the text is folded, so `what` must be given in lower case. i must not exceed the text's
// size, or the subtraction wraps.
bool startsWithIgnoringCase(std::u16string_view text, std::size_t i, std::u16string_view what) {
    if (text.size() - i < what.size())
        return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        if (lower(text[i + k]) != what[k])
            return false;
    }
    return true;
}

std::u16string numberSection(std::u16string_view section) {
    std::u16string out;
    bool thousands = false;
    bool afterPoint = false;
    std::size_t firstPlaceholder = std::u16string::npos;
    for (std::size_t i = 0; i < section.size();) {
        const char16_t c = section[i];
        if (c == u'\'' || c == u'"') {
            appendLiteral(out, readQuoted(section, i));
            continue;
        }
        if (c == u'0' || c == u'#') {
            // Remembers where the integer digits start in the output, not in the section. A format
            // such as ".00" has none and so gets no grouping.
            if (firstPlaceholder == std::u16string::npos && !afterPoint)
                firstPlaceholder = out.size();
            out += c;
        } else if (c == u'.') {
            afterPoint = true;
            out += c;
        } else if (c == u',') {
            // The comma is not copied; wherever it stands, it only asks for grouping, which is
            // done after the scan.
            thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            afterPoint = true;
            out += u'E';
            out += section[i + 1];
            // Skips the sign here and the E below. An E without a sign is literal text.
            ++i;
        } else {
            appendLiteralChar(out, c);
        }
        ++i;
    }
    if (thousands && firstPlaceholder != std::u16string::npos) {
        // Group the integer digits: one comma before their last three
        // placeholders, padding the run with "#" to four.
        std::size_t end = firstPlaceholder;
        while (end < out.size() && (out[end] == u'0' || out[end] == u'#'))
            ++end;
        // For ",0.00" the output so far is "0.00" with a run of one: three "#" make it "###0.00",
        // and the comma goes in at index 1, giving "#,##0.00".
        if (end - firstPlaceholder < 4) {
            const std::size_t padding = 4 - (end - firstPlaceholder);
            out.insert(firstPlaceholder, padding, u'#');
            end += padding;
        }
        out.insert(end - 3, 1, u',');
    }
    return out;
}

} // namespace

std::u16string FormatCodeConverter::numberFormatCode(const std::u16string& displayFormat) {
    std::u16string out;
    std::u16string_view text = displayFormat;
    std::size_t sectionStart = 0;
    // Runs one step past the last character, so that the end of the text closes the last section
    // as a semicolon would.
    for (std::size_t i = 0; i <= text.size();) {
        if (i < text.size() && (text[i] == u'\'' || text[i] == u'"')) {
            // Only moves i past the literal, so that a semicolon inside it does not split;
            // numberSection reads it again.
            readQuoted(text, i);
            continue;
        }
        if (i == text.size() || text[i] == u';') {
            // Later sections start at 1 or above, so the separator is written even after an empty
            // first section: ";0" stays ";0".
            if (sectionStart > 0)
                out += u';';
            out += numberSection(text.substr(sectionStart, i - sectionStart));
            sectionStart = i + 1;
        }
        ++i;
    }
    return out;
}

std::u16string FormatCodeConverter::dateTimeFormatCode(const std::u16string& displayFormat) {
    std::u16string out;
    std::u16string_view text = displayFormat;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = lower(text[i]);
        if (c == u'\'' || c == u'"') {
            appendLiteral(out, readQuoted(text, i));
            continue;
        }
        // The markers are tried before the letter runs; otherwise the "m" of "am/pm" would be read
        // as a month.
        if (startsWithIgnoringCase(text, i, u"am/pm")) {
            out += u"AM/PM";
            i += 5;
            continue;
        }
        if (startsWithIgnoringCase(text, i, u"ampm")) {
            out += u"AM/PM";
            i += 4;
            continue;
        }
        if (startsWithIgnoringCase(text, i, u"a/p")) {
            out += u"A/P";
            i += 3;
            continue;
        }
        const std::size_t n = runLength(text, i);
        switch (c) {
        case u'c':
            out += u"m/d/yy h:mm";
            // Consumes one letter, not the run: each "c" writes the whole code.
            i += 1;
            continue;
        case u'd':
            out +=
                n <= 4 ? std::u16string(n, u'd') : (n == 5 ? u"mm-dd-yy" : u"dddd, mmmm d, yyyy");
            break;
        case u'm':
            out += std::u16string(n <= 4 ? n : 4, u'm');
            break;
        case u'n':
            // Format codes use "m" for minutes as well as months; spreadsheets tell them apart by
            // a neighbouring hour or second.
            out += n == 1 ? u"m" : u"mm";
            break;
        case u'y':
            out += n <= 2 ? u"yy" : u"yyyy";
            break;
        case u'h':
            out += n == 1 ? u"h" : u"hh";
            break;
        case u's':
            out += n == 1 ? u"s" : u"ss";
            break;
        case u'z':
            // Milliseconds become fraction digits, three at most.
            out += std::u16string(n <= 3 ? n : 3, u'0');
            break;
        case u't':
            out += n == 1 ? u"h:mm" : u"h:mm:ss";
            break;
        case u'/':
        case u':':
        case u'.':
        case u',':
            out += std::u16string(n, c);
            break;
        default:
            for (std::size_t k = 0; k < n; ++k)
                appendLiteralChar(out, text[i + k]);
            break;
        }
        i += n;
    }
    return out;
}

std::u16string FormatCodeConverter::defaultDateTimeFormatCode(double dayCount) {
    double whole = 0;
    const double fraction = std::modf(dayCount, &whole);
    // Tested first, so 0 counts as a date: 45000 gives "mm-dd-yy", 0.5 gives "h:mm:ss" and 45000.5
    // gives both parts.
    if (fraction == 0)
        return u"mm-dd-yy";
    if (whole == 0)
        return u"h:mm:ss";
    return u"m/d/yy h:mm";
}

} // namespace wtarvel
