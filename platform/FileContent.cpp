#include "platform/FileContent.h"

#include "platform/FileError.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace wtarvel::platform {

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

QString sizeText(std::int64_t bytes) {
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes >= KiB && bytes % KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Closes the handle on every way out.
class Handle {
  public:
    explicit Handle(int handle) : handle_(handle) {}
    ~Handle() {
#ifdef _WIN32
        ::_close(handle_);
#else
        ::close(handle_);
#endif
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const {
        return handle_;
    }

  private:
    int handle_;
};

int openForReading(const QString& path) {
#ifdef _WIN32
    int handle = -1;
    const errno_t error = ::_wsopen_s(&handle, reinterpret_cast<const wchar_t*>(path.utf16()),
                                      _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, 0);
    if (error != 0)
        errno = error;
    return error == 0 ? handle : -1;
#else
    // Without O_NONBLOCK, opening a pipe waits until something opens it for
    // writing; reading a regular file is not changed by it.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
}

} // namespace

QByteArray readFileContent(const QString& path, std::int64_t sizeLimit) {
    const int opened = openForReading(path);
    if (opened < 0)
        throw FileError("open", path, reasonOf(errno));
    const Handle handle(opened);

#ifdef _WIN32
    struct _stat64 status {};
    const bool known = ::_fstat64(handle.get(), &status) == 0;
#else
    struct stat status {};
    const bool known = ::fstat(handle.get(), &status) == 0;
#endif
    if (!known)
        throw FileError("open", path, reasonOf(errno));
    if ((status.st_mode & S_IFMT) != S_IFREG)
        throw FileError("open", path, QStringLiteral("Not a regular file"));
    const auto tooLarge = [&] {
        return FileError("read", path,
                         QStringLiteral("The file is larger than %1").arg(sizeText(sizeLimit)));
    };
    if (status.st_size > sizeLimit)
        throw tooLarge();

    // The size may change while it is read: read on to the end, but never
    // more than one byte past the limit.
    QByteArray content;
    content.reserve(static_cast<qsizetype>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(sizeof buffer, sizeLimit + 1 - content.size()));
#ifdef _WIN32
        const int count = ::_read(handle.get(), buffer, static_cast<unsigned>(wanted));
#else
        const ssize_t count = ::read(handle.get(), buffer, wanted);
#endif
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw FileError("read", path, reasonOf(errno));
        if (count == 0)
            return content;
        content.append(buffer, static_cast<qsizetype>(count));
        if (content.size() > sizeLimit)
            throw tooLarge();
    }
}

} // namespace wtarvel::platform
