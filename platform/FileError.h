#pragma once

#include <QDir>
#include <QString>
#include <stdexcept>
#include <string>

namespace wtarvel::platform {

// A file that cannot be opened, read, created or written. The message names
// the file as the caller gave it, with the platform's separators, and says
// why: "Cannot create file "%s". %s", where the reason is the system's text
// ("Permission denied") or one of ours ("Not a regular file").
class FileError : public std::runtime_error {
  public:
    // `action` is "open", "read", "create" or "write to".
    FileError(const char* action, const QString& path, const QString& reason)
        : std::runtime_error(text(action, path, reason)), path_(path), reason_(reason) {}

    static std::string text(const char* action, const QString& path, const QString& reason) {
        return QStringLiteral("Cannot %1 file \"%2\". %3")
            .arg(QString::fromLatin1(action), QDir::toNativeSeparators(path), reason)
            .toStdString();
    }

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

  private:
    QString path_;
    QString reason_;
};

} // namespace wtarvel::platform
