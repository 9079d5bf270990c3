/*
 * Answers a look with the detached default object or with an entry of the lookup table.
 */
#include "export/sheet/CellStylePool.h"

namespace wtarvel {

// The hash is taken in the initialiser, before the body moves the content away.
CellStylePool::CellStylePool(CellStyle defaultContent) : defaultKey_(defaultContent.hash()) {
    default_ = pool_.createDetached(std::move(defaultContent));
}

PoolRef<CellStyle> CellStylePool::intern(CellStyle candidate) {
    if (candidate.hash() == defaultKey_ && candidate == *default_)
        return default_;
    return pool_.intern(std::move(candidate));
}

void CellStylePool::setDefaultContent(const CellStyle& content) {
    Pool<CellStyle>::replaceDetached(default_, content);
}

} // namespace wtarvel
