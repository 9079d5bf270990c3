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

// The longest lock time-out taken: a day, well inside the server's limit of
// 2^31 - 1 milliseconds.
constexpr int maxLockTimeoutSeconds = 86400;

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

// "section/key" (lower case) to value; the last of repeated keys wins.
QHash<QString, QString> parseIni(const QString& path, const QString& text) {
    QHash<QString, QString> values;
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
        values.insert(section + u'/' + key, stripComment(QStringView(line).mid(equals + 1)));
    }
    return values;
}

QString keyName(const char* section, const char* key) {
    return QStringLiteral("key \"%1\" in section [%2]")
        .arg(QLatin1StringView(key), QLatin1StringView(section));
}

std::optional<QString> valueOf(const QHash<QString, QString>& values, const char* section,
                               const char* key) {
    const auto it = values.find(QLatin1StringView(section) + u'/' + QLatin1StringView(key));
    if (it == values.end())
        return std::nullopt;
    return *it;
}

SslMode sslModeOf(const QString& path, const QHash<QString, QString>& values, const char* section,
                  SslMode fallback) {
    const std::optional<QString> value = valueOf(values, section, "sslmode");
    if (!value)
        return fallback;
    const std::optional<SslMode> mode = sslModeFromKeyword(*value);
    if (!mode)
        fail(path, QStringLiteral("%1 is \"%2\", not one of %3")
                       .arg(keyName(section, "sslmode"), *value, sslModeKeywordList()));
    return *mode;
}

} // namespace

QString Settings::defaultFilePath() {
    const QString folder = platform::roamingAppDataFolder();
    const QString relative = QStringLiteral("wtarvel/wtarvel.ini");
    return folder.isEmpty() ? relative : folder + u'/' + relative;
}

Settings Settings::load(const QString& filePath) {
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
    const QHash<QString, QString> values = parseIni(filePath, QString::fromUtf8(bytes));

    Settings settings;
    settings.filePath = filePath;

    const std::optional<QString> host = valueOf(values, "registry", "host");
    if (!host)
        fail(filePath, keyName("registry", "host") + QStringLiteral(" is missing"));
    if (host->isEmpty())
        fail(filePath, keyName("registry", "host") + QStringLiteral(" is empty"));
    settings.registryHost = *host;

    if (const std::optional<QString> port = valueOf(values, "registry", "port")) {
        bool ok = false;
        const int number = port->toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            fail(filePath, QStringLiteral("%1 is \"%2\", not a port number from 1 to 65535")
                               .arg(keyName("registry", "port"), *port));
        settings.registryPort = number;
    }

    settings.registrySslMode = sslModeOf(filePath, values, "registry", SslMode::Require);
    settings.companySslMode = sslModeOf(filePath, values, "company", SslMode::Prefer);

    // A bound, never 0: the server would take 0 as no bound at all.
    if (const std::optional<QString> timeout = valueOf(values, "company", "lock_timeout_s")) {
        bool ok = false;
        const int seconds = timeout->toInt(&ok);
        if (!ok || seconds < 1 || seconds > maxLockTimeoutSeconds)
            fail(filePath,
                 QStringLiteral("%1 is \"%2\", not a whole number of seconds from 1 to %3")
                     .arg(keyName("company", "lock_timeout_s"), *timeout)
                     .arg(maxLockTimeoutSeconds));
        settings.lockTimeoutSeconds = seconds;
    }

    const QString passFile = valueOf(values, "service", "passfile").value_or(QString());
    if (!passFile.isEmpty())
        settings.passFile = QDir::cleanPath(QFileInfo(filePath).absoluteDir().filePath(passFile));
    return settings;
}

} // namespace wtarvel
