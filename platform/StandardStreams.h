#pragma once

#include <string>

namespace wtarvel::platform {

// Puts the null device, opened for reading only, in the place of every
// standard stream (input, output, error) the program was started without,
// before anything else opens a file. Otherwise the next file opened takes
// the stream's number, and is read as standard input or written with what
// goes to standard output or error. Standard input then reads as empty;
// writing to standard output or error fails ("Bad file descriptor").
void reserveStandardStreams();

// All of standard input, its bytes as they are (no line-break translation
// on Windows). Throws std::system_error with the system's reason when it
// cannot be read.
std::string readStandardInput();

} // namespace wtarvel::platform
