/*
 * Stores an item's size; a fitted size is stored even when equal, which clears the custom flag and
 * shows a hidden item.
 */
#include "export/sheet/SheetItem.h"

namespace wtarvel {

void SheetItem::setSize(int pixels) {
    if (pixels == size_ && !defaultSize_)
        return;
    size_ = pixels;
    defaultSize_ = false;
    isCustomSize_ = true;
    visible_ = true;
}

void SheetItem::setFittedSize(int pixels) {
    size_ = pixels;
    defaultSize_ = false;
    isCustomSize_ = false;
    visible_ = true;
}

} // namespace wtarvel
