#include "labels/DesignedFont.h"

#include "labels/ArticleGridDesign.h"
#include "platform/FontFallback.h"

namespace wtarvel {

QFont designedFont() {
    QFont font = platform::designedFamilyFont(
        QString::fromStdU16String(std::u16string(articleGridDesign::fontName)));
    font.setPointSize(articleGridDesign::fontSize);
    return font;
}

} // namespace wtarvel
