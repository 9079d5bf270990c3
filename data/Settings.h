#pragma once

#include "data/SslMode.h"

#include <QString>

namespace wtarvel {

// Where the databases are and how to reach them. The password of the service
// role is never here: it comes from a password file.
//
// The settings file is an INI file:
//   [registry]
//   host=db.example.org     ; required
//   port=5432               ; optional, default 5432
//   sslmode=require         ; optional, default require
//   [company]
//   sslmode=prefer          ; optional, default prefer
//   lock_timeout_s=10       ; optional, default 10; whole seconds, 1 to 86400
//   [service]
//   passfile=/path/to/pgpass ; optional; default PGPASSFILE or ~/.pgpass
// Section and key names ignore case. A ';' or '#' starts a comment at the
// start of a line or after a space or tab; values are trimmed and taken
// literally (backslashes included). Unknown sections and keys are ignored.
struct Settings {
    QString filePath; // the file read; empty for settings made in code
    QString registryHost;
    int registryPort = 5432;
    SslMode registrySslMode = SslMode::Require;
    SslMode companySslMode = SslMode::Prefer;
    // How long every statement, on both connections, waits for a lock.
    int lockTimeoutSeconds = 10;
    // Empty: PGPASSFILE, else the client's default. A relative path in the
    // file is taken relative to the settings file's folder.
    QString passFile;

    // wtarvel/wtarvel.ini under the roaming application-data folder.
    static QString defaultFilePath();

    // Reads a settings file. Throws SettingsError naming the file and the
    // missing or bad key, for example: Settings file "/x/wtarvel.ini": key
    // "host" in section [registry] is missing.
    static Settings load(const QString& filePath);
};

} // namespace wtarvel
