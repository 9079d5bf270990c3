#include "platform/ShortDate.h"

#include <QDate>
#include <QLocale>

namespace wtarvel::platform {

QString shortDateText(const QDate& date) {
    // QLocale() is the system's locale unless the application chose another.
    return QLocale().toString(date, QLocale::ShortFormat);
}

} // namespace wtarvel::platform
