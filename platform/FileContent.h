#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace wtarvel::platform {

// The whole content of a small file, read without waiting on anything: a
// pipe, a device or a folder is refused before a byte is read ("Cannot open
// file "%s". Not a regular file"), as is a file larger than `sizeLimit`
// bytes ("Cannot read file "%s". The file is larger than 4 MiB"), so that
// neither a pipe without a writer nor an endless device can hold the caller
// or fill the memory. Other failures carry the system's reason: "Cannot open
// file "%s". No such file or directory". Errors are FileError.
QByteArray readFileContent(const QString& path, std::int64_t sizeLimit);

} // namespace wtarvel::platform
