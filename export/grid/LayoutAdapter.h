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
    explicit LayoutAdapter(ExportLayout& layout) : m_layout(layout) {}

    // An empty rectangle widens nothing; the first other one is taken as
    // it is.
    void addBounds(const PixelRect& bounds) {
        if (isEmpty()) {
            if (!bounds.isEmpty())
                m_bounds = bounds;
        } else if (!bounds.isEmpty()) {
            m_bounds.left = std::min(m_bounds.left, bounds.left);
            m_bounds.top = std::min(m_bounds.top, bounds.top);
            m_bounds.right = std::max(m_bounds.right, bounds.right);
            m_bounds.bottom = std::max(m_bounds.bottom, bounds.bottom);
        }
        m_layout.columns.addPair(bounds.left, bounds.right);
        m_layout.rows.addPair(bounds.top, bounds.bottom);
    }
    // The rectangle around everything as cells.
    CellRect dimensions() const { return m_layout.map(m_bounds); }
    bool isEmpty() const { return m_bounds.width() <= 0 || m_bounds.height() <= 0; }

  private:
    ExportLayout& m_layout;
    PixelRect m_bounds;
};

} // namespace wtarvel
