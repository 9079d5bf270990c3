#pragma once

#include <QString>

namespace wtarvel {

// The name the export's save dialog proposes: "Articole_<date>.xlsx" in a
// folder, the date being the system's short date with the characters that
// separate paths ("/", "\", ":") written as "-", so that a date such as
// "4/15/25" makes no folders of the name. Without a data folder it goes to
// the home folder, and without either it is the name alone (the save
// dialog's folder): never at the root.
QString exportProposal(const QString& dataFolder, const QString& homeFolder,
                       const QString& shortDate);

} // namespace wtarvel
