#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace wtarvel::platform {

// The one way the tool writes a file: as a whole or not at all. The bytes go
// to a new file in the target's folder, which commit() flushes to the disk
// and renames over the target. Until then an existing target keeps its
// content (but in the one case below that is written in place), and a file
// released without commit(), or after any failure, leaves no temporary file
// behind. On Linux the new file has no name until commit() (O_TMPFILE), so
// a process killed while writing leaves nothing either; where the file
// system cannot make such a file, and on other systems, it is named
// "wtarvel-XXXXXXXX.tmp", which a killed process leaves behind. The target's
// name may be as long as the system allows.
//
// It stands in for a plain truncating open, and behaves like one where the
// caller can tell:
// - a symbolic link stays a link: the file it points to is replaced (the
//   temporary file is made beside that one);
// - an existing file keeps its mode, and its owner and group where the
//   system lets us give them; a new file gets the mode a plain create would
//   give it (0666 less the umask);
// - a target we may not write is refused: the system's access check, and a
//   file without any write permission bit, which even the administrator
//   must not replace by accident, both fail with "Permission denied";
// - a file we may write in a folder we may not is written in place: it is
//   emptied when the SaveFile is made and filled by write(), so this one
//   case is not atomic: a failure or a process killed half-way leaves the
//   file cut short, as a plain open would;
// - a folder is refused with the system's reason ("Is a directory"), a
//   device or a pipe with "Not a regular file"; none is ever touched.
//
// Errors are FileError naming the target as given: "Cannot create file
// "%s". %s" when it cannot be made or put in place, "Cannot write to file
// "%s". %s" when the bytes cannot be written or flushed.
class SaveFile {
  public:
    explicit SaveFile(const QString& path);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // The whole content at once.
    static void writeAll(const QString& path, std::string_view content);

    // Every byte or an error; nothing is buffered here.
    void write(const void* data, std::size_t count);
    // Writes over bytes written before, from `position` on; the next write()
    // goes on where the last one ended.
    void writeAt(std::int64_t position, const void* data, std::size_t count);
    // Flushes the content to the disk and puts the file in the target's
    // place; afterwards the object holds nothing.
    void commit();

    // True until commit() or a failure.
    bool isOpen() const { return handle_ >= 0; }
    const QString& path() const { return path_; }

  private:
    // How the content gets to the target.
    enum class Way {
        Unnamed, // a file without a name, named and renamed by commit()
        Named,   // a temporary file, renamed by commit()
        InPlace, // the target itself
    };

    // Makes the new file in the target's folder; 0, or the system's error.
    int createTemporary(int mode);
#ifdef __linux__
    void nameUnnamed();
#endif
    void refuseUnlessRegular(const std::filesystem::file_status& status);
    [[noreturn]] void fail(const char* action, int error);
    [[noreturn]] void fail(const char* action, const QString& reason);
    void discard() noexcept;

    QString path_;                    // as given, for messages
    std::filesystem::path target_;    // the file replaced, links resolved
    std::filesystem::path temporary_; // a named file until renamed or removed
    int handle_ = -1;
    Way way_ = Way::Named;
};

} // namespace wtarvel::platform
