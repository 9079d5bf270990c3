#include "platform/KnownFolders.h"

#include <QDir>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#else
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace wtarvel::platform {

namespace {

#ifdef _WIN32
QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        result = QDir::cleanPath(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}
#else
// An XDG base directory: the variable when it holds an absolute path (the
// XDG rules ignore relative ones), else the fallback under the home folder.
QString xdgFolder(const char* variable, const QString& homeRelative) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : QDir::cleanPath(home + u'/' + homeRelative);
}
#endif

} // namespace

QString homeFolder() {
#ifdef _WIN32
    return knownFolder(FOLDERID_Profile);
#else
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(found->pw_dir));
    return QString();
#endif
}

QString roamingAppDataFolder() {
#ifdef _WIN32
    return knownFolder(FOLDERID_RoamingAppData);
#else
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
#endif
}

QString commonAppDataFolder() {
#ifdef _WIN32
    return knownFolder(FOLDERID_ProgramData);
#else
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
#endif
}

QString systemConfigFolder() {
    const QString override = qEnvironmentVariable("WTARVEL_SYSTEM_CONFIG");
    if (!override.isEmpty() && QDir::isAbsolutePath(override))
        return QDir::cleanPath(override);
#ifdef _WIN32
    return knownFolder(FOLDERID_ProgramData);
#else
    return QStringLiteral("/etc");
#endif
}

} // namespace wtarvel::platform
