#pragma once

#include "export/grid/ExportGridView.h"
#include "export/grid/PositionScale.h"
#include "export/sheet/CellRect.h"

#include <algorithm>

namespace wtarvel {

class ExportProvider;

// The two scales of a layout and the target the cells go to.
struct ExportLayout {
    explicit ExportLayout(ExportProvider& provider) : provider(provider) {}

    PositionScale columns{100000};
    PositionScale rows{4000000};
    ExportProvider& provider;

    // The cells a pixel rectangle covers, once both scales are arranged.
    CellRect map(const PixelRect& bounds) const {
        const int left = columns.indexOf(bounds.left);
        const int top = rows.indexOf(bounds.top);
        return CellRect{left, top, columns.indexOf(bounds.right, left),
                        rows.indexOf(bounds.bottom, top)};
    }
};

// Collects what is laid out: every rectangle's edges go into the scales, and
// the rectangle around them all is kept.
class LayoutAdapter {
  public:
    explicit LayoutAdapter(ExportLayout& layout) : layout_(layout) {}

    // An empty rectangle widens nothing; the first other one is taken as
    // it is.
    void addBounds(const PixelRect& bounds) {
        if (isEmpty()) {
            if (!bounds.isEmpty())
                bounds_ = bounds;
        } else if (!bounds.isEmpty()) {
            bounds_.left = std::min(bounds_.left, bounds.left);
            bounds_.top = std::min(bounds_.top, bounds.top);
            bounds_.right = std::max(bounds_.right, bounds.right);
            bounds_.bottom = std::max(bounds_.bottom, bounds.bottom);
        }
        layout_.columns.addPair(bounds.left, bounds.right);
        layout_.rows.addPair(bounds.top, bounds.bottom);
    }
    // The rectangle around everything as cells.
    CellRect dimensions() const { return layout_.map(bounds_); }
    bool isEmpty() const { return bounds_.width() <= 0 || bounds_.height() <= 0; }

  private:
    ExportLayout& layout_;
    PixelRect bounds_;
};

} // namespace wtarvel
