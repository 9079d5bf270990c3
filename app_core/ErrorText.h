#pragma once

#include <QString>
#include <exception>

namespace wtarvel {

// The text an error box shows for a message: a '.' is appended when the last
// character's code is above that of '.', so "Companie inexistenta" gains a
// period while a text ending in '"' or '.' stays as it is.
QString withClosingPeriod(const QString& message);

// The message of the innermost non-empty error of a (possibly nested) error,
// as UTF-8 decoded text, with the closing-period rule applied. Memory running
// out (std::bad_alloc) reads "Not enough memory.".
QString errorBoxText(const std::exception_ptr& error);

} // namespace wtarvel
