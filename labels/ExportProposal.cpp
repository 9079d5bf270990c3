#include "labels/ExportProposal.h"

#include <QDir>

namespace wtarvel {

QString exportProposal(const QString& dataFolder, const QString& homeFolder,
                       const QString& shortDate) {
    QString date = shortDate;
    for (const QChar separator : {u'/', u'\\', u':'})
        date.replace(separator, u'-');
    const QString name = QStringLiteral("Articole_") + date + QStringLiteral(".xlsx");
    const QString folder = !dataFolder.isEmpty() ? dataFolder : homeFolder;
    if (folder.isEmpty())
        return name;
    return QDir::toNativeSeparators(folder) + QDir::separator() + name;
}

} // namespace wtarvel
