#include "labels/DesignedFont.h"

#include "labels/ArticleGridDesign.h"

namespace wtarvel {

QFont designedFont() {
    const QString family = QString::fromStdU16String(std::u16string(articleGridDesign::fontName));
    // Qt tries a family's substitutes before the system's own choice, and
    // only when the family itself is missing; a substitute is listed once.
    QFont::insertSubstitution(
        family, QString::fromStdU16String(std::u16string(articleGridDesign::fallbackFontName)));
    return QFont(family, articleGridDesign::fontSize);
}

} // namespace wtarvel
