#pragma once

#include "data/SslMode.h"

#include <QString>
#include <QStringList>

namespace wtarvel {

// Where the databases are and how to reach them. The password of the service
// role is never here: it comes from a password file.
//
// The settings file is an INI file:
//   [registry]
//   host=db.example.org     ; required
//   port=5432               ; optional, default 5432
//   sslmode=require         ; optional, default require
//   sslrootcert=ca.crt      ; optional; the authority that signs the server's certificate
//   [company]
//   sslmode=prefer          ; optional, default prefer
//   sslrootcert=ca.crt      ; optional, as for the registry
//   lock_timeout_s=10       ; optional, default 10; whole seconds, 1 to 86400
//   statement_timeout_s=120 ; optional, default 120; whole seconds, 1 to 86400
//   idle_release_s=60       ; optional, default 60; whole seconds, 0 to 86400
//   [service]
//   passfile=/path/to/pgpass ; optional; default PGPASSFILE or ~/.pgpass
// Section and key names ignore case. A ';' or '#' starts a comment at the
// start of a line or after a space or tab; values are trimmed and taken
// literally (backslashes included). Unknown sections and keys are ignored.
//
// Without a file named on purpose, two files are read: the user's (under the
// roaming application-data folder) and the machine's (under the system
// settings folder). The user's values win key by key; either file alone is
// enough.
struct Settings {
    QStringList filePaths; // the files read, the user's first; empty for settings made in code
    QString registryHost;
    int registryPort = 5432;
    SslMode registrySslMode = SslMode::Require;
    SslMode companySslMode = SslMode::Prefer;
    // The root certificates each connection verifies its server against;
    // empty: the client's default. Resolved as passFile is.
    QString registrySslRootCert;
    QString companySslRootCert;
    // How long every statement, on both connections, waits for a lock.
    int lockTimeoutSeconds = 10;
    // How long every statement, on both connections, may run, and about how
    // long the tool waits for a server that does not answer.
    int statementTimeoutSeconds = 120;
    // How long the company connection, once idle, is kept for the next
    // statement; 0: released after every statement.
    int idleReleaseSeconds = 60;
    // Empty: PGPASSFILE, else the client's default. A path in a file that
    // starts with "~/" is taken under the user's home folder; a relative one
    // relative to the folder of the file that holds it.
    QString passFile;

    // wtarvel/wtarvel.ini under the roaming application-data folder.
    static QString defaultFilePath();
    // wtarvel/wtarvel.ini under the system settings folder.
    static QString systemFilePath();

    // Reads one settings file. Throws SettingsError naming the file and the
    // missing or bad key, for example: Settings file "/x/wtarvel.ini": key
    // "host" in section [registry] is missing.
    static Settings load(const QString& filePath);

    // Reads the user's file over the machine's: a key in both is the user's.
    // Neither existing is an error naming both: Settings files "U" and "S"
    // do not exist. A bad value is reported with the file it comes from; a
    // missing key with every file read.
    static Settings loadLayered(const QString& userFilePath, const QString& systemFilePath);
    // loadLayered(defaultFilePath(), systemFilePath()).
    static Settings loadDefault();
};

} // namespace wtarvel
