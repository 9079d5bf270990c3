#include "platform/SaveFileStream.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wtarvel::platform {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

// Without Qt's own write buffer every failed write shows at once, with the
// system's reason.
class UnbufferedTemporaryFile : public QTemporaryFile {
  public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

bool syncToDisk(int handle) {
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

// Temporary files are private to their owner; the workbook gets the mode a
// plainly created file would have, or keeps the mode of the file it
// replaces.
void giveTargetMode(int handle, const QString& target) {
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    Q_UNUSED(target);
#else
    struct stat existing {};
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(handle, mode);
#endif
}

} // namespace

SaveFileStream::SaveFileStream(const QString& path)
    : path_(path), buffer_(std::make_unique_for_overwrite<char[]>(BufferSize)) {
    auto file = std::make_unique<UnbufferedTemporaryFile>(QFileInfo(path).absoluteFilePath() +
                                                          QStringLiteral(".XXXXXX"));
    if (!file->openUnbuffered())
        fail("create", file->errorString());
    giveTargetMode(file->handle(), path);
    file_ = std::move(file);
}

SaveFileStream::~SaveFileStream() = default; // an uncommitted file removes itself

void SaveFileStream::write(const void* data, std::size_t count) {
    if (!file_)
        throw std::runtime_error("Cannot write to file \"" +
                                 QDir::toNativeSeparators(path_).toStdString() +
                                 "\". The file is closed");
    const char* bytes = static_cast<const char*>(data);
    position_ += static_cast<std::int64_t>(count);
    if (buffered_ + count <= BufferSize) {
        std::memcpy(buffer_.get() + buffered_, bytes, count);
        buffered_ += count;
        return;
    }
    flushBuffer();
    while (count > 0) {
        const qint64 written = file_->write(bytes, static_cast<qint64>(count));
        if (written <= 0)
            fail("write to", file_->errorString());
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void SaveFileStream::flushBuffer() {
    for (std::size_t done = 0; done < buffered_;) {
        const qint64 written =
            file_->write(buffer_.get() + done, static_cast<qint64>(buffered_ - done));
        if (written <= 0)
            fail("write to", file_->errorString());
        done += static_cast<std::size_t>(written);
    }
    buffered_ = 0;
}

void SaveFileStream::commit() {
    if (!file_)
        return;
    flushBuffer();
    if (!syncToDisk(file_->handle()))
        fail("write to", QString::fromLocal8Bit(std::strerror(errno)));
    file_->close();
    if (file_->error() != QFileDevice::NoError)
        fail("write to", file_->errorString());
    std::error_code error;
    std::filesystem::rename(
        std::filesystem::path(file_->fileName().toStdU16String()),
        std::filesystem::path(QFileInfo(path_).absoluteFilePath().toStdU16String()), error);
    if (error)
        fail("create", QString::fromStdString(error.message()));
    file_->setAutoRemove(false); // it is the target now
    file_.reset();
}

void SaveFileStream::fail(const char* what, const QString& reason) const {
    throw std::runtime_error(
        QStringLiteral("Cannot %1 file \"%2\". %3")
            .arg(QString::fromLatin1(what), QDir::toNativeSeparators(path_), reason)
            .toStdString());
}

} // namespace wtarvel::platform
