#pragma once

#include "export/sheet/CellStyle.h"
#include "export/sheet/Pool.h"

#include <cstddef>

namespace wtarvel {

// The cell style pool. Its default style object is the workbook's default
// cell style: it is kept outside the lookup table so that its content can be
// replaced in place (every cell, row and column that refers to it then shows
// the new look). Its lookup key is taken once, from the content it is created
// with; a candidate is answered with the default object only when its key is
// that key and its content is the default object's current content.
// Otherwise the lookup table decides. So once the content was replaced, a
// look equal to the new content, and a look made of the initial defaults,
// are ordinary entries of their own.
class CellStylePool {
  public:
    explicit CellStylePool(CellStyle defaultContent);
    CellStylePool(const CellStylePool&) = delete;
    CellStylePool& operator=(const CellStylePool&) = delete;

    const PoolRef<CellStyle>& defaultStyle() const { return default_; }

    PoolRef<CellStyle> intern(CellStyle candidate);

    // Copies the content (alignments, indent, states, rotation and the four
    // part references) into the default style object.
    void setDefaultContent(const CellStyle& content);

    // Number of styles in the lookup table; the default object is not one.
    std::size_t size() const { return pool_.size(); }

  private:
    Pool<CellStyle> pool_;
    PoolRef<CellStyle> default_;
    std::size_t defaultKey_ = 0;
};

} // namespace wtarvel
