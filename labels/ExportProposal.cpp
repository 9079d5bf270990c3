#include "labels/ExportProposal.h"

#include <QDir>

namespace wtarvel {

QString exportProposal(const QString& folder, const QString& shortDate) {
    QString date = shortDate;
    for (const QChar separator : {u'/', u'\\', u':'})
        date.replace(separator, u'-');
    return QDir::toNativeSeparators(folder) + QDir::separator() + QStringLiteral("Articole_") +
           date + QStringLiteral(".xlsx");
}

} // namespace wtarvel
