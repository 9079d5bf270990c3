#include "export/zip/CompressingStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <zlib.h>

namespace wtarvel {

namespace {

int zlibLevel(CompressionLevel level) {
    switch (level) {
    case CompressionLevel::None:
        return Z_NO_COMPRESSION;
    case CompressionLevel::Fastest:
        return Z_BEST_SPEED;
    case CompressionLevel::Maximum:
        return Z_BEST_COMPRESSION;
    case CompressionLevel::Default:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

// zlib counts in unsigned int; larger blocks go through in pieces.
constexpr std::size_t MaxChunk = 1u << 30;
constexpr std::size_t MinGrowth = 65536;

} // namespace

struct CompressingStream::Deflater {
    z_stream stream{};
};

CompressingStream::CompressingStream(CompressionLevel level, std::size_t initialCapacity)
    : deflater_(std::make_unique<Deflater>()) {
    if (initialCapacity > 0) {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(initialCapacity);
        capacity_ = initialCapacity;
    }
    // Window bits 15: zlib-wrapped output; the archive strips the wrapper.
    const int result =
        deflateInit2(&deflater_->stream, zlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        deflater_.reset();
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
        throw std::runtime_error("Compression error " + std::to_string(result));
    }
}

CompressingStream::~CompressingStream() {
    if (deflater_)
        deflateEnd(&deflater_->stream);
}

void CompressingStream::write(const void* data, std::size_t count) {
    if (!deflater_)
        throw std::runtime_error("CompressingStream is finished and cannot be written to");
    if (count == 0)
        return; // crc32_z() with a null pointer would restart the checksum
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    total_ += count;
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, bytes, count));
    while (count > 0) {
        const std::size_t chunk = std::min(count, MaxChunk);
        deflater_->stream.next_in = const_cast<Bytef*>(bytes);
        deflater_->stream.avail_in = static_cast<uInt>(chunk);
        deflateInput(Z_NO_FLUSH);
        bytes += chunk;
        count -= chunk;
    }
}

void CompressingStream::finish() {
    if (!deflater_)
        return;
    deflater_->stream.next_in = nullptr;
    deflater_->stream.avail_in = 0;
    deflateInput(Z_FINISH);
    deflateEnd(&deflater_->stream);
    deflater_.reset();
}

void CompressingStream::deflateInput(int flush) {
    z_stream& z = deflater_->stream;
    for (;;) {
        if (length_ == capacity_)
            growBuffer();
        const std::size_t room = std::min(capacity_ - length_, MaxChunk);
        z.next_out = buffer_.get() + length_;
        z.avail_out = static_cast<uInt>(room);
        const int result = deflate(&z, flush);
        length_ += room - z.avail_out;
        if (result == Z_STREAM_END)
            return;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::runtime_error("Compression error " + std::to_string(result));
        // Without finishing, the step is done once all input is taken and
        // the deflater had room left over (nothing more is pending).
        if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out > 0)
            return;
    }
}

void CompressingStream::growBuffer() {
    const std::size_t capacity = std::max(capacity_ * 2, MinGrowth);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (length_ > 0)
        std::memcpy(grown.get(), buffer_.get(), length_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

} // namespace wtarvel
