#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace wtarvel {

// The slots of a grid table view's style sheet.
enum class GridStyleSlot {
    Background,
    Content,
    ContentEven,
    ContentOdd,
    FilterBox,
    IncSearch,
    Footer,
    Group,
    GroupByBox,
    Header,
    Inactive,
    Indicator,
    Preview,
    Selection,
    // The article grid's own: a cell at fault (a wrong barcode).
    Warning,
};

constexpr int gridStyleSlotCount = 15;

// "Background", "Content", ... as the slots are named.
QString gridStyleSlotName(GridStyleSlot slot);

// A font of a look. Colours here and below are 0x00BBGGRR, or a system colour
// (platform/SystemColors.h) resolved when painted or exported.
struct GridFont {
    // Windows' DEFAULT_CHARSET.
    static constexpr int defaultCharset = 1;

    QString name;
    int height = 0; // pixels at 96 dpi, negative: character height (-11 is 8.25 points)
    bool bold = false;
    std::uint32_t color = 0;
    int charset = defaultCharset;

    // Whole points, as the export sizes fonts: 8 for -11.
    int pointSize() const;
    bool operator==(const GridFont&) const = default;
};

// One look: only what it sets; the rest falls back to the grid's defaults.
struct GridLook {
    std::optional<std::uint32_t> color; // background
    std::optional<std::uint32_t> textColor;
    std::optional<GridFont> font;

    bool operator==(const GridLook&) const = default;
};

// A named set of looks for a grid table view.
class GridStyleSheet {
  public:
    explicit GridStyleSheet(QString name = QString()) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    const GridLook& look(GridStyleSlot slot) const { return looks_[index(slot)]; }
    void setLook(GridStyleSlot slot, GridLook look) { looks_[index(slot)] = std::move(look); }

    bool operator==(const GridStyleSheet&) const = default;

  private:
    static std::size_t index(GridStyleSlot slot) { return static_cast<std::size_t>(slot); }

    QString name_;
    std::array<GridLook, gridStyleSlotCount> looks_;
};

// The article grid's style sheet "gridStyleSheet": the looks the window
// paints the grid with and its exports carry into the workbook. dmCon holds
// it; the exports that run without settings or a connection take it from
// here.
GridStyleSheet articleGridStyleSheet();

} // namespace wtarvel
