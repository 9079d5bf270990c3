#pragma once

#include <QString>

namespace wtarvel {

// The name the export's save dialog proposes: "Articole_<date>.xlsx" in a
// folder, the date being the system's short date with the characters that
// separate paths ("/", "\", ":") written as "-", so that a date such as
// "4/15/25" makes no folders of the name. An empty folder leaves the
// separator at the start.
QString exportProposal(const QString& folder, const QString& shortDate);

} // namespace wtarvel
