/*
 * Looks at the timestamps only when all texts are empty; an empty text counts as not set.
 */
#include "export/sheet/DocumentProperties.h"

#include <algorithm>

namespace wtarvel {

bool DocumentProperties::hasData() const {
    return std::ranges::any_of(texts_, [](const std::u16string& t) { return !t.empty(); }) ||
           std::ranges::any_of(times_,
                               [](const std::optional<UtcTime>& t) { return t.has_value(); });
}

} // namespace wtarvel
