#pragma once

#include <QString>
#include <stdexcept>

namespace wtarvel {

// The errors of the data layer. what() is the text the error box shows,
// UTF-8; the subclasses only tell where the text comes from.
class DataError : public std::runtime_error {
  public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The database client's or server's own message.
class DatabaseError : public DataError {
  public:
    using DataError::DataError;
};

// A declared field that does not match the result, or a read the field
// cannot do; the message starts with the statement's name.
class FieldError : public DataError {
  public:
    using DataError::DataError;
};

// A settings file or password file that cannot be used; the message names
// the file.
class SettingsError : public DataError {
  public:
    using DataError::DataError;
};

} // namespace wtarvel
