#include "export/stream/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace wtarvel {

std::size_t Stream::read(void*, std::size_t) {
    throw NotSupportedError(className());
}

void Stream::seek(std::int64_t) {
    throw NotSupportedError(className());
}

void Stream::rewrite(std::int64_t, const void*, std::size_t) {
    throw NotSupportedError(className());
}

MemoryStream::MemoryStream(std::size_t capacity) {
    bytes_.reserve(capacity);
}

void MemoryStream::write(const void* data, std::size_t count) {
    if (count == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t end = position_ + count;
    if (end > bytes_.size())
        bytes_.resize(end); // also zero-fills a gap left by a seek past the end
    std::memcpy(bytes_.data() + position_, bytes, count);
    position_ = end;
}

std::size_t MemoryStream::read(void* data, std::size_t count) {
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryStream::seek(std::int64_t position) {
    if (position < 0)
        throw std::runtime_error("Invalid stream position " + std::to_string(position));
    position_ = static_cast<std::size_t>(position);
}

void MemoryStream::rewrite(std::int64_t position, const void* data, std::size_t count) {
    if (position < 0 || static_cast<std::uint64_t>(position) + count > bytes_.size())
        throw std::runtime_error("Invalid stream position " + std::to_string(position));
    if (count > 0)
        std::memcpy(bytes_.data() + position, data, count);
}

namespace {

// errno's text; the system category would read it as a Windows error code.
std::string systemReason(int error) {
    return std::generic_category().message(error);
}

} // namespace

FileStream::FileStream(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        throw std::runtime_error("Cannot create file \"" + path + "\". " + systemReason(errno));
}

FileStream::~FileStream() {
    if (file_)
        std::fclose(file_); // errors here can only be reported by an explicit close()
}

void FileStream::write(const void* data, std::size_t count) {
    if (!file_)
        throw std::runtime_error("Cannot write to file \"" + path_ + "\". The file is closed");
    if (count == 0)
        return;
    if (std::fwrite(data, 1, count, file_) != count) {
        const int error = errno;
        throw std::runtime_error("Cannot write to file \"" + path_ + "\". " + systemReason(error));
    }
    position_ += static_cast<std::int64_t>(count);
}

void FileStream::close() {
    if (!file_)
        return;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!flushed)
        throw std::runtime_error("Cannot write to file \"" + path_ + "\". " +
                                 systemReason(flushError));
    if (!closed)
        throw std::runtime_error("Cannot write to file \"" + path_ + "\". " +
                                 systemReason(closeError));
}

} // namespace wtarvel
