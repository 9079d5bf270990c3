#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace wtarvel {

// A point in time in UTC, to the millisecond.
using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The texts, numbered as the package numbers them.
enum class DocumentText { Creator, Description, Keywords, LastModifiedBy, Subject, Title };
// The timestamps, numbered as the package numbers them.
enum class DocumentTime { Created, Modified, LastPrinted };

// The workbook's document properties. A text is set when it is not empty, a
// timestamp when it has a value.
class DocumentProperties {
  public:
    const std::u16string& text(DocumentText which) const { return texts_[index(which)]; }
    void setText(DocumentText which, std::u16string text) {
        texts_[index(which)] = std::move(text);
    }
    bool isSet(DocumentText which) const { return !text(which).empty(); }

    std::optional<UtcTime> time(DocumentTime which) const { return times_[index(which)]; }
    void setTime(DocumentTime which, std::optional<UtcTime> time) { times_[index(which)] = time; }
    bool isSet(DocumentTime which) const { return time(which).has_value(); }

    // True when at least one text or timestamp is set.
    bool hasData() const;

  private:
    template <class E> static std::size_t index(E which) { return static_cast<std::size_t>(which); }

    std::array<std::u16string, 6> texts_;
    std::array<std::optional<UtcTime>, 3> times_;
};

} // namespace wtarvel
