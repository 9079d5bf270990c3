#include "data/Settings.h"

#include "data/DataError.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>

namespace wtarvel {

namespace {

// The longest time taken: a day, well inside the server's limit of 2^31 - 1
// milliseconds for a time-out.
constexpr int maxSeconds = 86400;

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& path, const QString& problem) {
    throw SettingsError(QStringLiteral("Settings file \"%1\": %2").arg(shownPath(path), problem));
}

// The value without a trailing comment: ';' or '#' at its start or after
// white space.
QString stripComment(QStringView value) {
    for (qsizetype i = 0; i < value.size(); ++i) {
        if ((value[i] == u';' || value[i] == u'#') &&
            (i == 0 || value[i - 1] == u' ' || value[i - 1] == u'\t'))
            return value.left(i).trimmed().toString();
    }
    return value.trimmed().toString();
}

// A value and the file it was read from, for errors and relative paths.
struct IniValue {
    QString text;
    QString file;
};

// "section/key" (lower case) to value.
using IniValues = QHash<QString, IniValue>;

// Names the files read: Settings file "A", Settings files "A" and "B".
QString filesNamed(const QStringList& paths) {
    if (paths.size() == 1)
        return QStringLiteral("Settings file \"%1\"").arg(shownPath(paths.first()));
    return QStringLiteral("Settings files \"%1\" and \"%2\"")
        .arg(shownPath(paths.value(0)), shownPath(paths.value(1)));
}

// The last of repeated keys wins.
IniValues parseIni(const QString& path, const QString& text) {
    IniValues values;
    QString section;
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const QString header = stripComment(line);
            if (!header.endsWith(u']'))
                fail(path, QStringLiteral("line %1: section header without \"]\"").arg(number + 1));
            section = header.mid(1, header.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals > 0 ? line.left(equals).trimmed().toLower() : QString();
        if (key.isEmpty())
            fail(
                path,
                QStringLiteral("line %1: expected \"[section]\" or \"key=value\"").arg(number + 1));
        values.insert(section + u'/' + key,
                      IniValue{stripComment(QStringView(line).mid(equals + 1)), path});
    }
    return values;
}

QString keyName(const char* section, const char* key) {
    return QStringLiteral("key \"%1\" in section [%2]")
        .arg(QLatin1StringView(key), QLatin1StringView(section));
}

std::optional<IniValue> valueOf(const IniValues& values, const char* section, const char* key) {
    const auto it = values.find(QLatin1StringView(section) + u'/' + QLatin1StringView(key));
    if (it == values.end())
        return std::nullopt;
    return *it;
}

SslMode sslModeOf(const IniValues& values, const char* section, SslMode fallback) {
    const std::optional<IniValue> value = valueOf(values, section, "sslmode");
    if (!value)
        return fallback;
    const std::optional<SslMode> mode = sslModeFromKeyword(value->text);
    if (!mode)
        fail(value->file, QStringLiteral("%1 is \"%2\", not one of %3")
                              .arg(keyName(section, "sslmode"), value->text, sslModeKeywordList()));
    return *mode;
}

// Whole seconds of section [company], from `least` to a day.
int secondsOf(const IniValues& values, const char* key, int fallback, int least) {
    const std::optional<IniValue> value = valueOf(values, "company", key);
    if (!value)
        return fallback;
    bool ok = false;
    const int seconds = value->text.toInt(&ok);
    if (!ok || seconds < least || seconds > maxSeconds)
        fail(value->file,
             QStringLiteral("%1 is \"%2\", not a whole number of seconds from %3 to %4")
                 .arg(keyName("company", key), value->text)
                 .arg(least)
                 .arg(maxSeconds));
    return seconds;
}

// A time-out is a bound, never 0, which the server would take as no bound
// at all.
int timeoutOf(const IniValues& values, const char* key, int fallback) {
    return secondsOf(values, key, fallback, 1);
}

// The values of one file; a file that is missing, a folder or unreadable is
// an error naming it.
IniValues readIniFile(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.exists())
        throw SettingsError(
            QStringLiteral("Settings file \"%1\" does not exist").arg(shownPath(filePath)));
    if (!info.isFile())
        throw SettingsError(
            QStringLiteral("Settings file \"%1\" is not a file").arg(shownPath(filePath)));
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Settings file \"%1\" cannot be read: %2")
                                .arg(shownPath(filePath), file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return parseIni(filePath, QString::fromUtf8(bytes));
}

// "~/..." under the home folder; a relative path under the folder of the
// file that holds it.
QString filePathOf(const IniValue& value) {
    if (value.text.startsWith(QLatin1StringView("~/")))
        return QDir::cleanPath(platform::homeFolder() + value.text.mid(1));
    return QDir::cleanPath(QFileInfo(value.file).absoluteDir().filePath(value.text));
}

// A path key's value resolved, or empty when the key is missing or empty.
QString optionalFilePathOf(const IniValues& values, const char* section, const char* key) {
    const std::optional<IniValue> value = valueOf(values, section, key);
    return value && !value->text.isEmpty() ? filePathOf(*value) : QString();
}

Settings settingsFrom(const IniValues& values, const QStringList& filePaths) {
    Settings settings;
    settings.filePaths = filePaths;

    const std::optional<IniValue> host = valueOf(values, "registry", "host");
    if (!host)
        throw SettingsError(filesNamed(filePaths) + QStringLiteral(": ") +
                            keyName("registry", "host") + QStringLiteral(" is missing"));
    if (host->text.isEmpty())
        fail(host->file, keyName("registry", "host") + QStringLiteral(" is empty"));
    settings.registryHost = host->text;

    if (const std::optional<IniValue> port = valueOf(values, "registry", "port")) {
        bool ok = false;
        const int number = port->text.toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            fail(port->file, QStringLiteral("%1 is \"%2\", not a port number from 1 to 65535")
                                 .arg(keyName("registry", "port"), port->text));
        settings.registryPort = number;
    }

    settings.registrySslMode = sslModeOf(values, "registry", SslMode::Require);
    settings.companySslMode = sslModeOf(values, "company", SslMode::Prefer);
    settings.registrySslRootCert = optionalFilePathOf(values, "registry", "sslrootcert");
    settings.companySslRootCert = optionalFilePathOf(values, "company", "sslrootcert");

    settings.lockTimeoutSeconds = timeoutOf(values, "lock_timeout_s", settings.lockTimeoutSeconds);
    settings.statementTimeoutSeconds =
        timeoutOf(values, "statement_timeout_s", settings.statementTimeoutSeconds);
    // 0: released after every statement.
    settings.idleReleaseSeconds =
        secondsOf(values, "idle_release_s", settings.idleReleaseSeconds, 0);

    settings.passFile = optionalFilePathOf(values, "service", "passfile");
    return settings;
}

QString settingsFileIn(const QString& folder) {
    const QString relative = QStringLiteral("wtarvel/wtarvel.ini");
    return folder.isEmpty() ? relative : folder + u'/' + relative;
}

} // namespace

QString Settings::defaultFilePath() {
    return settingsFileIn(platform::roamingAppDataFolder());
}

QString Settings::systemFilePath() {
    return settingsFileIn(platform::systemConfigFolder());
}

Settings Settings::load(const QString& filePath) {
    return settingsFrom(readIniFile(filePath), {filePath});
}

Settings Settings::loadLayered(const QString& userFilePath, const QString& systemFilePath) {
    const bool user = QFileInfo::exists(userFilePath);
    const bool system = QFileInfo::exists(systemFilePath);
    if (!user && !system)
        throw SettingsError(QStringLiteral("Settings files \"%1\" and \"%2\" do not exist")
                                .arg(shownPath(userFilePath), shownPath(systemFilePath)));
    if (!system)
        return load(userFilePath);
    if (!user)
        return load(systemFilePath);
    IniValues values = readIniFile(systemFilePath);
    const IniValues userValues = readIniFile(userFilePath);
    for (auto it = userValues.begin(); it != userValues.end(); ++it)
        values.insert(it.key(), it.value());
    return settingsFrom(values, {userFilePath, systemFilePath});
}

Settings Settings::loadDefault() {
    return loadLayered(defaultFilePath(), systemFilePath());
}

} // namespace wtarvel
