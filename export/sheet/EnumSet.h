#pragma once

#include <cstdint>
#include <initializer_list>

namespace wtarvel {

// A set of the members of a small enumeration (at most 32 members), stored as
// bits numbered by the members' values.
template <class E> class EnumSet {
  public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members) {
        for (E member : members)
            insert(member);
    }

    constexpr bool contains(E member) const { return (bits_ & bit(member)) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr void insert(E member) { bits_ |= bit(member); }
    constexpr void remove(E member) { bits_ &= ~bit(member); }
    constexpr void set(E member, bool present) { present ? insert(member) : remove(member); }
    constexpr std::uint32_t bits() const { return bits_; }

    friend constexpr bool operator==(EnumSet, EnumSet) = default;

  private:
    static constexpr std::uint32_t bit(E member) {
        return std::uint32_t{1} << static_cast<unsigned>(member);
    }
    std::uint32_t bits_ = 0;
};

} // namespace wtarvel
