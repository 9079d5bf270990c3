#include "grid/RomanianText.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace wtarvel {

namespace {

// The Romanian alphabet in its order.
constexpr char32_t Alphabet[] = {
    U'a',      U'\u0103', U'\u00E2', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i',
    U'\u00EE', U'j',      U'k',      U'l', U'm', U'n', U'o', U'p', U'q', U'r', U's',
    U'\u0219', U't',      U'\u021B', U'u', U'v', U'w', U'x', U'y', U'z',
};
constexpr int AlphabetSize = int(std::size(Alphabet));

// A character's place in the order is one number, its weight. Each band
// adds the code point so that weights stay unique: equal weights mean equal
// folded characters. Slot is above every code point.
constexpr std::uint32_t Slot = 0x200000;
constexpr std::uint32_t DigitBand = 2 * Slot;   // + digit value * Slot
constexpr std::uint32_t LetterBand = 16 * Slot; // + alphabet rank * Slot
// A sort key spends 28 bits on a weight.
static_assert(LetterBand + (AlphabetSize + 1) * Slot < (1u << 28));
static_assert(DigitBand + 10 * Slot <= LetterBand);

int alphabetRank(char32_t c) {
    const auto* found = std::find(std::begin(Alphabet), std::end(Alphabet), c);
    return found == std::end(Alphabet) ? -1 : int(found - std::begin(Alphabet));
}

char32_t foldUncached(char32_t c) {
    switch (const char32_t folded = QChar::toCaseFolded(c)) {
    case U'\u015F': // ş
        return U'\u0219';
    case U'\u0163': // ţ
        return U'\u021B';
    default:
        return folded;
    }
}

// The letter a precomposed letter is built on (é: e, ắ: ă), or the letter
// itself.
char32_t baseLetter(char32_t c) {
    for (int depth = 0; depth < 4 && alphabetRank(c) < 0; ++depth) {
        if (QChar::decompositionTag(c) != QChar::Canonical)
            break;
        const QList<uint> parts = QChar::decomposition(c).toUcs4();
        if (parts.isEmpty())
            break;
        c = foldUncached(parts.front());
    }
    return c;
}

std::uint32_t weightOfFolded(char32_t c) {
    if (QChar::isLetter(c)) {
        if (const int rank = alphabetRank(c); rank >= 0)
            return LetterBand + rank * Slot;
        if (const int rank = alphabetRank(baseLetter(c)); rank >= 0)
            return LetterBand + rank * Slot + c + 1;
        return LetterBand + AlphabetSize * Slot + c;
    }
    if (QChar::isDigit(c))
        return DigitBand + QChar::digitValue(c) * Slot + (c < 0x80 ? 0 : c + 1);
    return c;
}

// Everything per character of the Basic Multilingual Plane, computed once;
// characters beyond it are rare enough to be computed when met.
//
// The first byte of a character's sort key ("code"): the folded ASCII
// characters and the Romanian letters ("exact" characters) have even codes
// of their own in weight order; every other character shares the odd code
// of the gap between the two exact characters around it, and its weight
// follows. 0 is left for the end of a key.
struct Tables {
    std::array<char16_t, 0x10000> fold;
    std::array<std::uint32_t, 0x10000> weight;    // of the folded character
    std::array<std::uint8_t, 0x10000> prefixCode; // of the folded character
    std::vector<std::uint32_t> exactWeights;      // ascending

    Tables() {
        for (char32_t c = 0; c < 0x80; ++c) {
            if (c < U'A' || c > U'Z')
                exactWeights.push_back(weightOfFolded(c));
        }
        for (const char32_t c : {U'\u0103', U'\u00E2', U'\u00EE', U'\u0219', U'\u021B'})
            exactWeights.push_back(weightOfFolded(c));
        std::sort(exactWeights.begin(), exactWeights.end());

        for (char32_t c = 0; c < 0x10000; ++c) {
            // Surrogates never come out of the decoder.
            const char32_t folded = c >= 0xD800 && c < 0xE000 ? c : foldUncached(c);
            fold[c] = char16_t(folded);
            weight[c] = weightOfFolded(folded);
            prefixCode[c] = prefixCodeOfWeight(weight[c]);
        }
    }

    std::uint8_t prefixCodeOfWeight(std::uint32_t w) const {
        const auto found = std::lower_bound(exactWeights.begin(), exactWeights.end(), w);
        const auto index = found - exactWeights.begin();
        return std::uint8_t(found != exactWeights.end() && *found == w ? 2 + 2 * index
                                                                       : 1 + 2 * index);
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

char32_t foldOf(const Tables& t, char32_t c) {
    return c < 0x10000 ? t.fold[c] : foldUncached(c);
}

std::uint32_t weightOf(const Tables& t, char32_t c) {
    return c < 0x10000 ? t.weight[c] : weightOfFolded(foldUncached(c));
}

std::uint8_t prefixCodeOf(const Tables& t, char32_t c) {
    return c < 0x10000 ? t.prefixCode[c] : t.prefixCodeOfWeight(weightOf(t, c));
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

char32_t RomanianText::fold(char32_t c) {
    return foldOf(tables(), c);
}

int RomanianText::compare(std::string_view a, std::string_view b) {
    const Tables& t = tables();
    const unsigned char* p = bytesOf(a);
    const unsigned char* const pEnd = p + a.size();
    const unsigned char* q = bytesOf(b);
    const unsigned char* const qEnd = q + b.size();
    for (;;) {
        // Texts that are compared often share long runs of identical bytes,
        // and identical bytes from a character boundary on are identical
        // characters: skip them a word at a time.
        const std::size_t common = std::size_t(std::min(pEnd - p, qEnd - q));
        std::size_t k = 0;
        for (std::uint64_t x, y; k + 8 <= common; k += 8) {
            std::memcpy(&x, p + k, 8);
            std::memcpy(&y, q + k, 8);
            if (x != y)
                break;
        }
        while (k < common && p[k] == q[k])
            ++k;
        if (k == common)
            return int(p + k < pEnd) - int(q + k < qEnd);
        // Back to the boundary of the character that differs: a byte that
        // is not a continuation byte starts a character in both texts.
        if (k > 0 && ((p[k] & 0xC0) == 0x80 || (q[k] & 0xC0) == 0x80)) {
            do
                --k;
            while (k > 0 && (p[k] & 0xC0) == 0x80);
        }
        p += k;
        q += k;
        if ((*p | *q) < 0x80) {
            if (t.weight[*p] != t.weight[*q])
                return t.weight[*p] < t.weight[*q] ? -1 : 1;
            ++p;
            ++q;
            continue;
        }
        const std::uint32_t wa = weightOf(t, decodeNext(p, pEnd));
        const std::uint32_t wb = weightOf(t, decodeNext(q, qEnd));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

RomanianText::SortPrefix RomanianText::sortPrefix(std::string_view text) {
    SortKeyPosition position;
    return sortPrefix(text, position);
}

RomanianText::SortPrefix RomanianText::sortPrefix(std::string_view text,
                                                  SortKeyPosition& position) {
    std::uint8_t bytes[16];
    const std::size_t count = sortKey(text, position, bytes, 16);
    SortPrefix prefix;
    for (std::size_t n = 0; n < count; ++n) {
        std::uint64_t& half = n < 8 ? prefix.high : prefix.low;
        half |= std::uint64_t(bytes[n]) << (8 * (7 - n % 8));
    }
    return prefix;
}

std::size_t RomanianText::sortKey(std::string_view text, SortKeyPosition& position,
                                  std::uint8_t* out, std::size_t maxBytes) {
    const Tables& t = tables();
    const unsigned char* const begin = bytesOf(text);
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin + std::min(position.offset, text.size());
    // Locals: out may alias anything, which would reload them every byte.
    const std::uint8_t* const codes = t.prefixCode.data();
    int made = position.made;
    std::size_t count = 0;
    while (count < maxBytes && p < end) {
        // Every ASCII character has a byte of its own.
        if (made == 0) {
            const std::size_t n = std::min(maxBytes - count, std::size_t(end - p));
            std::size_t i = 0;
            for (; i < n && p[i] < 0x80; ++i)
                out[count + i] = codes[p[i]];
            count += i;
            p += i;
            if (count == maxBytes || p == end)
                break;
        }
        const unsigned char* const start = p;
        const char32_t c = decodeNext(p, end);
        std::uint8_t key[5] = {prefixCodeOf(t, c)};
        int length = 1;
        if (key[0] & 1) {
            // Seven bits a byte, the high bit set: never 0.
            const std::uint32_t w = weightOf(t, c);
            for (int shift = 21; shift >= 0; shift -= 7)
                key[length++] = std::uint8_t(0x80 | ((w >> shift) & 0x7F));
        }
        while (made < length && count < maxBytes)
            out[count++] = key[made++];
        if (made < length) {
            p = start;
            break;
        }
        made = 0;
    }
    position.offset = std::size_t(p - begin);
    position.made = made;
    return count;
}

std::uint64_t RomanianText::foldedHash(std::string_view text) {
    const Tables& t = tables();
    const unsigned char* p = bytesOf(text);
    const unsigned char* const end = p + text.size();
    std::uint64_t h = 0xCBF29CE484222325u;
    while (p < end)
        h = (h ^ foldOf(t, decodeNext(p, end))) * 0x100000001B3u;
    // FNV spreads poorly into the low bits that hash tables use.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    return h;
}

void RomanianText::appendFolded(std::string& out, std::string_view text) {
    const Tables& t = tables();
    const unsigned char* p = bytesOf(text);
    const unsigned char* const end = p + text.size();
    while (p < end)
        utf8::encode(foldOf(t, decodeNext(p, end)), std::back_inserter(out));
}

std::size_t RomanianText::foldInto(std::string_view text, char32_t* out) {
    const Tables& t = tables();
    const unsigned char* p = bytesOf(text);
    const unsigned char* const end = p + text.size();
    char32_t* o = out;
    while (p < end)
        *o++ = foldOf(t, decodeNext(p, end));
    return std::size_t(o - out);
}

} // namespace wtarvel
