#pragma once

namespace wtarvel::platform {

// Puts the null device, opened for reading only, in the place of every
// standard stream (input, output, error) the program was started without,
// before anything else opens a file. Otherwise the next file opened takes
// the stream's number, and is read as standard input or written with what
// goes to standard output or error. Standard input then reads as empty;
// writing to standard output or error fails ("Bad file descriptor").
void reserveStandardStreams();

} // namespace wtarvel::platform
