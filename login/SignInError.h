#pragma once

#include <QString>
#include <stdexcept>

namespace wtarvel {

// A sign-in check that failed: an unknown company, a registry row whose
// server is not one host, a wrong user name or password, or the tool not
// enabled. what() is the message the error box
// shows (UTF-8), without its closing period.
class SignInError : public std::runtime_error {
  public:
    explicit SignInError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace wtarvel
