#include "platform/PasswordFile.h"

#include "platform/KnownFolders.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace wtarvel::platform {

PasswordFileState passwordFileState(const QString& path) {
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.exists())
        return PasswordFileState::Missing;
    if (!info.isFile())
        return PasswordFileState::NotRegularFile;
    return PasswordFileState::Usable;
#else
    // stat, not lstat: the client follows symbolic links too.
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return PasswordFileState::Missing;
    if (!S_ISREG(st.st_mode))
        return PasswordFileState::NotRegularFile;
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return PasswordFileState::GroupOrWorldAccess;
    return PasswordFileState::Usable;
#endif
}

QString defaultPasswordFilePath() {
#ifdef _WIN32
    const QString folder = roamingAppDataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/postgresql/pgpass.conf");
#else
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.pgpass");
#endif
}

} // namespace wtarvel::platform
