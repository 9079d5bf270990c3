/*
 * Collects small writes in a 1 MiB buffer and hands them to the SaveFile in order. position_
 * counts the bytes accepted so far, so position_ minus buffered_ is the file offset where the
 * buffer begins. commit() empties the buffer first, since the SaveFile takes no bytes once
 * committed.
 */
#include "platform/SaveFileStream.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace wtarvel::platform {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

} // namespace

SaveFileStream::SaveFileStream(const QString& path)
    : file_(path), buffer_(std::make_unique_for_overwrite<char[]>(BufferSize)) {}

SaveFileStream::~SaveFileStream() = default; // an uncommitted file removes itself

void SaveFileStream::write(const void* data, std::size_t count) {
    const char* bytes = static_cast<const char*>(data);
    // After a commit or a failure the bytes go to file_.write(), which reports the error, rather
    // than into a buffer that nobody will flush.
    if (buffered_ + count <= BufferSize && file_.isOpen()) {
        std::memcpy(buffer_.get() + buffered_, bytes, count);
        buffered_ += count;
    } else {
        flushBuffer();
        file_.write(bytes, count);
    }
    position_ += static_cast<std::int64_t>(count);
}

void SaveFileStream::rewrite(std::int64_t position, const void* data, std::size_t count) {
    const std::int64_t buffered = position_ - static_cast<std::int64_t>(buffered_);
    if (position < 0 || position + static_cast<std::int64_t>(count) > position_)
        throw std::runtime_error("Invalid stream position " + std::to_string(position));
    // With 3145728 bytes in the file and 4 buffered, position 3145729 patches buffer byte 1. An
    // earlier start may span both, so the buffer is flushed first.
    if (position >= buffered) {
        std::memcpy(buffer_.get() + (position - buffered), data, count);
        return;
    }
    flushBuffer();
    file_.writeAt(position, data, count);
}

void SaveFileStream::flushBuffer() {
    const std::size_t count = buffered_;
    buffered_ = 0;
    file_.write(buffer_.get(), count);
}

void SaveFileStream::commit() {
    if (committed_)
        return;
    flushBuffer();
    file_.commit();
    committed_ = true;
}

} // namespace wtarvel::platform
