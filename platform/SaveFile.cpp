#include "platform/SaveFile.h"

#include "platform/FileError.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace wtarvel::platform {

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int MaxAttempts = 100;

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

QString notRegularFile() {
    return QStringLiteral("Not a regular file");
}

std::filesystem::path nativePath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The file a path names once the links in its last element are followed, as
// an open would follow them. A link to nowhere gives the file it would
// create. The links are joined as they read, without tidying "..": the
// system resolves them when the file is opened, as it does when following
// the link itself.
std::filesystem::path resolveLinks(std::filesystem::path path, std::error_code& error) {
    for (int i = 0; i < MaxLinks; ++i) {
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::symlink)
            return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec) {
            error = ec;
            return {};
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

// "wtarvel-k3Xq9Zb2.tmp" in the target's folder. The name is short whatever
// the target's: a target named as long as the system allows can still be
// saved.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "wtarvel-";
    for (int i = 0; i < 8; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
    name += ".tmp";
    return target.parent_path() / name;
}

// A new file only we have open, created with the given mode less the
// umask; -1 with errno set when it cannot be made.
int createExclusive(const std::filesystem::path& name, int mode) {
#ifdef _WIN32
    Q_UNUSED(mode);
    int handle = -1;
    const errno_t error = ::_wsopen_s(&handle, name.c_str(),
                                      _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                      _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (error != 0)
        errno = error;
    return error == 0 ? handle : -1;
#else
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
}

// The existing file itself, emptied, as a plain truncating open gives it;
// -1 with errno set when it cannot be opened.
int openTruncated(const std::filesystem::path& name) {
#ifdef _WIN32
    int handle = -1;
    const errno_t error =
        ::_wsopen_s(&handle, name.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (error != 0)
        errno = error;
    return error == 0 ? handle : -1;
#else
    return ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
#endif
}

#ifdef __linux__
// A file without a name in the target's folder: a process that dies before
// commit() leaves nothing of it. -1 with errno set when it cannot be made;
// EOPNOTSUPP, or EISDIR and EINVAL from older systems, when the file system
// or the system cannot make one.
int createUnnamed(const std::filesystem::path& target, int mode) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the file without a name the name given; -1 with errno set (EEXIST
// when the name is taken). Its entry in /proc is the way every process may
// use; where /proc is missing, the file itself can be named only by a
// process with CAP_DAC_READ_SEARCH.
int linkUnnamed(int handle, const std::filesystem::path& name) {
    const std::string entry = "/proc/self/fd/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(handle, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
}
#endif

#ifdef _WIN32
QString windowsReason(DWORD error) {
    return QString::fromLocal8Bit(std::system_category().message(static_cast<int>(error)));
}

// Puts the written file in the target's place in one step. An existing
// target is replaced with ReplaceFileW, which gives the new file the old
// one's attributes and security; a new one is moved there, written through
// to the disk. False with the system's error when neither can be done.
// Both names are made absolute: ReplaceFileW refuses a bare file name
// ("The directory name is invalid").
bool replaceWith(const std::filesystem::path& writtenName,
                 const std::filesystem::path& targetName) {
    std::error_code ec;
    const std::filesystem::path written = std::filesystem::absolute(writtenName, ec);
    const std::filesystem::path target = std::filesystem::absolute(targetName, ec);
    if (ec) {
        SetLastError(static_cast<DWORD>(ec.value()));
        return false;
    }
    if (ReplaceFileW(target.c_str(), written.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_REMOVE_REPLACED) {
        SetLastError(error);
        return false;
    }
    return MoveFileExW(written.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
// The owner and group stay those of the file replaced where the system lets
// us give them: the administrator may, an ordinary user may give a group he
// belongs to. False when the file stays ours, as it would be had the old one
// been deleted and made again.
bool keepOwner(int handle, const struct stat& existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid())
        return true;
    return ::fchown(handle, existing.st_uid, existing.st_gid) == 0 ||
           ::fchown(handle, static_cast<uid_t>(-1), existing.st_gid) == 0;
}
#endif

} // namespace

SaveFile::SaveFile(const QString& path) : path_(path) {
    if (path.isEmpty())
        fail("create", ENOENT);
    std::error_code error;
    target_ = resolveLinks(nativePath(path), error);
    if (error)
        fail("create", QString::fromLocal8Bit(error.message()));

#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target_, ec);
    const bool exists = std::filesystem::exists(status);
    if (exists) {
        refuseUnlessRegular(status);
        // The read-only attribute.
        if ((status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none)
            fail("create", EACCES);
    }
    const int mode = 0;
#else
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        fail("create", errno);
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            fail("create", EISDIR);
        if (!S_ISREG(existing.st_mode))
            fail("create", notRegularFile());
        // Renaming needs only the folder's permission; the file's own is
        // checked as an open for writing would check it, and a file nobody
        // may write is not replaced even where that check lets everything
        // through.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            fail("create", errno);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            fail("create", EACCES);
    }
    // A new file gets 0666 less the umask from the system itself; a
    // replacing one stays private until it has the old file's mode.
    const int mode = exists ? 0600 : 0666;
#endif

    const int created = createTemporary(mode);
    if (exists && (created == EACCES || created == EPERM)) {
        // The folder takes no new file, but the file itself may be written:
        // written in place, as a plain open would, it keeps its mode and
        // owner by itself.
        handle_ = openTruncated(target_);
        if (handle_ < 0)
            fail("create", errno);
        way_ = Way::InPlace;
        return;
    }
    if (created != 0)
        fail("create", created);

#ifndef _WIN32
    if (exists) {
        keepOwner(handle_, existing);
        if (::fchmod(handle_, existing.st_mode & 07777) != 0)
            fail("create", errno);
    }
#endif
}

SaveFile::~SaveFile() {
    discard();
}

int SaveFile::createTemporary(int mode) {
#ifdef __linux__
    handle_ = createUnnamed(target_, mode);
    if (handle_ >= 0) {
        way_ = Way::Unnamed;
        return 0;
    }
    if (!unnamedUnsupported(errno))
        return errno;
#endif
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const std::filesystem::path name = temporaryName(target_);
        const int handle = createExclusive(name, mode);
        if (handle >= 0) {
            handle_ = handle;
            temporary_ = name;
            way_ = Way::Named;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void SaveFile::writeAll(const QString& path, std::string_view content) {
    SaveFile file(path);
    file.write(content.data(), content.size());
    file.commit();
}

void SaveFile::write(const void* data, std::size_t count) {
    if (handle_ < 0)
        throw FileError("write to", path_, QStringLiteral("The file is closed"));
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const std::size_t chunk = std::min<std::size_t>(count, std::size_t{1} << 30);
#ifdef _WIN32
        const int written = ::_write(handle_, bytes, static_cast<unsigned>(chunk));
#else
        const ssize_t written = ::write(handle_, bytes, chunk);
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("write to", written < 0 ? errno : ENOSPC);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

namespace {

std::int64_t seekHandle(int handle, std::int64_t offset, int origin) {
#ifdef _WIN32
    return ::_lseeki64(handle, offset, origin);
#else
    return ::lseek(handle, static_cast<off_t>(offset), origin);
#endif
}

} // namespace

void SaveFile::writeAt(std::int64_t position, const void* data, std::size_t count) {
    if (handle_ < 0)
        throw FileError("write to", path_, QStringLiteral("The file is closed"));
    const std::int64_t end = seekHandle(handle_, 0, SEEK_CUR);
    if (end < 0 || seekHandle(handle_, position, SEEK_SET) < 0)
        fail("write to", errno);
    write(data, count);
    if (seekHandle(handle_, end, SEEK_SET) < 0)
        fail("write to", errno);
}

void SaveFile::commit() {
    if (handle_ < 0)
        throw FileError("write to", path_, QStringLiteral("The file is closed"));
#ifdef _WIN32
    if (::_commit(handle_) != 0)
        fail("write to", errno);
#else
    if (::fsync(handle_) != 0)
        fail("write to", errno);
#endif
#ifdef __linux__
    if (way_ == Way::Unnamed)
        nameUnnamed();
#endif
#ifdef _WIN32
    const int closed = ::_close(handle_);
#else
    const int closed = ::close(handle_);
#endif
    handle_ = -1;
    if (closed != 0)
        fail("write to", errno);
    if (way_ == Way::InPlace)
        return;

    // What was checked at the start may have changed in the meantime.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target_, ec);
    if (std::filesystem::exists(status))
        refuseUnlessRegular(status);
#ifdef _WIN32
    if (!replaceWith(temporary_, target_))
        fail("create", windowsReason(GetLastError()));
#else
    std::filesystem::rename(temporary_, target_, ec);
    if (ec)
        fail("create", QString::fromLocal8Bit(ec.message()));
#endif
    temporary_.clear(); // it is the target now
}

#ifdef __linux__
// A file can only be renamed over the target by its name: the written file
// gets a temporary one first. A process killed between this link and the
// rename leaves that name behind, a moment's window instead of the whole
// writing.
void SaveFile::nameUnnamed() {
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const std::filesystem::path name = temporaryName(target_);
        if (linkUnnamed(handle_, name) == 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST)
            fail("create", errno);
    }
    fail("create", EEXIST);
}
#endif

void SaveFile::refuseUnlessRegular(const std::filesystem::file_status& status) {
    if (std::filesystem::is_directory(status))
        fail("create", EISDIR);
    if (!std::filesystem::is_regular_file(status))
        fail("create", notRegularFile());
}

void SaveFile::fail(const char* action, int error) {
    fail(action, reasonOf(error));
}

void SaveFile::fail(const char* action, const QString& reason) {
    discard();
    throw FileError(action, path_, reason);
}

void SaveFile::discard() noexcept {
    if (handle_ >= 0) {
#ifdef _WIN32
        ::_close(handle_);
#else
        ::close(handle_);
#endif
        handle_ = -1;
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        temporary_.clear();
    }
}

} // namespace wtarvel::platform
