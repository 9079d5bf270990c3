#include "grid/SortKeys.h"

#include <algorithm>

namespace wtarvel {

std::vector<GridViewEngine::SortKey> sortKeysAfterClick(std::vector<GridViewEngine::SortKey> keys,
                                                        int column,
                                                        Qt::KeyboardModifiers modifiers) {
    const auto sameColumn = [column](const GridViewEngine::SortKey& key) {
        return key.column == column;
    };
    if (modifiers & Qt::ControlModifier) {
        std::erase_if(keys, sameColumn);
        return keys;
    }
    const auto key = std::find_if(keys.begin(), keys.end(), sameColumn);
    if (modifiers & Qt::ShiftModifier) {
        if (key == keys.end())
            keys.push_back({column, false});
        else
            key->descending = !key->descending;
        return keys;
    }
    return {{column, keys.size() == 1 && key != keys.end() && !key->descending}};
}

} // namespace wtarvel
