/*
 * Each call works on a LoginTable of its own, so nothing is kept from one to the next. A missing
 * file is an error for show, while set then starts from an empty table. An error while loading
 * ends set before it saves.
 */
#include "login/LoginFile.h"

#include "login/LoginTable.h"

#include <QDir>

namespace wtarvel {

QString LoginFile::fileName() {
    return QStringLiteral("TezVorsk.json");
}

QString LoginFile::pathIn(const QString& folder) {
    if (folder.isEmpty())
        return fileName();
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + fileName();
    return folder + QDir::separator() + fileName();
}

LoginValues LoginFile::show(const QString& path) {
    LoginTable table;
    table.LoadFromFile(path);
    return {table.company(), table.username()};
}

void LoginFile::set(const QString& path, const std::optional<QString>& company,
                    const std::optional<QString>& username) {
    LoginTable table;
    table.loadIfExists(path);
    if (company)
        table.setCompany(*company);
    if (username)
        table.setUsername(*username);
    table.SaveToFile(path);
}

} // namespace wtarvel
