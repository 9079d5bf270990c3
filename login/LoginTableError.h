#pragma once

#include <stdexcept>

namespace wtarvel {

// A failure of the remembered-login table other than an unreadable document:
// the file cannot be created, opened or written, the table is closed, or the
// loaded table lacks a column the login boxes are bound to.
class LoginTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace wtarvel
