#pragma once

#include <QString>

class QDate;

namespace wtarvel::platform {

// The date in the user's short date format: the regional settings on
// Windows, the locale of LC_TIME or LANG elsewhere (or the application's
// default locale once one is set), so that Romanian settings give
// "15.04.2025".
QString shortDateText(const QDate& date);

} // namespace wtarvel::platform
