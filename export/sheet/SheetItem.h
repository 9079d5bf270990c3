#pragma once

#include "export/sheet/CellStyle.h"
#include "export/sheet/Pool.h"

namespace wtarvel {

// What a column and a row have in common: index, size in pixels, visibility
// and style. An item created on first use is visible, has no size of its own
// (defaultSize() true) and refers to the workbook's default cell style.
class SheetItem {
  public:
    int index() const { return index_; }
    // Pixels; meaningful when defaultSize() is false (until then it is the
    // sheet's default size at creation).
    int size() const { return size_; }
    bool visible() const { return visible_; }
    // True while the item has no size of its own.
    bool defaultSize() const { return defaultSize_; }
    // True when the size was set explicitly (not fitted to the content).
    bool isCustomSize() const { return isCustomSize_; }
    const PoolRef<CellStyle>& style() const { return style_; }

    // An explicit size: stored when it differs from the current one or while
    // the item has no size of its own, which also makes the item visible and
    // custom-sized; the same size again changes nothing.
    void setSize(int pixels);
    // A size fitted to the content: stored like setSize(), but not custom.
    void setFittedSize(int pixels);
    void setVisible(bool visible) { visible_ = visible; }
    void setStyle(PoolRef<CellStyle> style) { style_ = std::move(style); }

  protected:
    SheetItem(int index, int size, PoolRef<CellStyle> style)
        : index_(index), size_(size), style_(std::move(style)) {}

  private:
    int index_;
    int size_;
    bool visible_ = true;
    bool defaultSize_ = true;
    bool isCustomSize_ = false;
    PoolRef<CellStyle> style_;
};

} // namespace wtarvel
