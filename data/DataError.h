#pragma once

#include <QString>
#include <stdexcept>
#include <utility>

namespace wtarvel {

// The errors of the data layer. what() is the text the error box shows,
// UTF-8; the subclasses only tell where the text comes from.
class DataError : public std::runtime_error {
  public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The database client's or server's own message, with the server's SQLSTATE
// (empty when there is none, as for a failed connect) and whether the
// connection was lost, so that a caller can tell a refused value from a
// network failure without reading the text.
class DatabaseError : public DataError {
  public:
    explicit DatabaseError(const QString& message, QString sqlState = QString(),
                           bool connectionLost = false)
        : DataError(message), sqlState_(std::move(sqlState)), connectionLost_(connectionLost) {}

    // Five characters, "23505" for a unique violation.
    const QString& sqlState() const { return sqlState_; }
    bool connectionLost() const { return connectionLost_; }

  private:
    QString sqlState_;
    bool connectionLost_;
};

// A declared field that does not match the result, or a read the field
// cannot do; the message starts with the statement's name.
class FieldError : public DataError {
  public:
    using DataError::DataError;
};

// A write that found its row changed by someone else since it was read: the
// row is still there, but a column the write depends on no longer holds the
// value the change started from.
class RowChangedError : public DataError {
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
