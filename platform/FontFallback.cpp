#include "platform/FontFallback.h"

namespace wtarvel::platform {

QFont designedFamilyFont(const QString& family) {
    // Qt tries a family's substitutes before the system's own choice, and
    // only when the family itself is missing; a substitute is listed once.
    QFont::insertSubstitution(family, fallbackFontFamily);
    return QFont(family);
}

} // namespace wtarvel::platform
