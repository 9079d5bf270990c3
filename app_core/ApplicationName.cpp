#include "app_core/ApplicationName.h"

namespace wtarvel {

QString applicationNameFromPath(const QString& programPath) {
    QString name = programPath;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = name.lastIndexOf(QLatin1Char('\\'));
    name = name.mid(std::max(slash, backslash) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString programVersion() {
    return QStringLiteral(WTARVEL_VERSION);
}

} // namespace wtarvel
