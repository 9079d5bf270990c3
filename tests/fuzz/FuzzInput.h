#pragma once
// Reads a fuzzer's bytes as a sequence of small decisions: numbers, flags and
// texts. Past the end every read gives zero or empty, so any input is a
// complete program of calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace wtarvel::fuzz {

// A broken promise of the code under test: says which and stops, so that
// libFuzzer keeps the input.
inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "Broken: %s\n", promise);
        std::abort();
    }
}

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    template <typename Integer> Integer integer() {
        static_assert(std::is_integral_v<Integer>);
        std::make_unsigned_t<Integer> value = 0;
        for (std::size_t i = 0; i < sizeof(Integer) && at_ < size_; ++i)
            value = static_cast<decltype(value)>((value << 8) | data_[at_++]);
        return static_cast<Integer>(value);
    }

    // A value in [0, count), count > 0.
    unsigned below(unsigned count) { return integer<std::uint8_t>() % count; }
    bool flag() { return integer<std::uint8_t>() & 1; }

    double real() {
        const auto bits = integer<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Up to maxLength UTF-16 units, any values (lone surrogates included):
    // one length byte, then two bytes a unit.
    std::u16string utf16(std::size_t maxLength = 64) {
        std::u16string text(integer<std::uint8_t>() % (maxLength + 1), u'\0');
        for (char16_t& unit : text)
            unit = integer<char16_t>();
        return text;
    }

    // Up to maxLength UTF-16 units drawn from a small alphabet, where the
    // interesting cases are more likely than in utf16(): markup, escapes,
    // controls, surrogates and the two non-characters.
    std::u16string markedText(std::size_t maxLength = 32) {
        static constexpr char16_t Alphabet[] = {
            u'a',   u'Z',   u'_',   u'x',   u'0',   u'F',   u'<',   u'&',   u'>',   u'"',   u'\'',
            u':',   u' ',   u'\t',  u'\n',  u'\r',  0x0001, 0x001F, 0x007F, 0x00E2, 0x0219, 0xD800,
            0xDBFF, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF, 0x20AC, u'\\',  u'-',   u'.',   u'0'};
        std::u16string text(integer<std::uint8_t>() % (maxLength + 1), u'\0');
        for (char16_t& unit : text) {
            const auto pick = integer<std::uint8_t>();
            unit = pick < 2 * std::size(Alphabet) ? Alphabet[pick % std::size(Alphabet)]
                                                  : static_cast<char16_t>(pick);
        }
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace wtarvel::fuzz
