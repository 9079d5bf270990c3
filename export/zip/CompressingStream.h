#pragma once

#include "export/zip/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace wtarvel {

// The four steps of the compression scale; a package part always uses Default.
enum class CompressionLevel { None, Fastest, Default, Maximum };

// An output-only stream that deflates one package part as it is written and
// counts its uncompressed size and CRC-32 on the way, so that no part is ever
// held uncompressed in memory. The zlib-wrapped output collects in a memory
// buffer until finish(); ZipPackageWriter finishes the stream and stores it.
class CompressingStream : public Stream {
  public:
    // The initial buffer capacity used for package parts.
    static constexpr std::size_t PartBufferCapacity = 1048576;

    explicit CompressingStream(CompressionLevel level = CompressionLevel::Default,
                               std::size_t initialCapacity = 0);
    ~CompressingStream() override;

    // Throws std::runtime_error once the stream is finished.
    void write(const void* data, std::size_t count) override;
    // read() and seek() are refused with NotSupportedError("CompressingStream").
    std::int64_t position() const override { return static_cast<std::int64_t>(total_); }
    std::int64_t size() const override { return static_cast<std::int64_t>(total_); }
    const char* className() const override { return "CompressingStream"; }

    // Runs the deflater's final step into the buffer and releases the
    // deflater. A second call does nothing.
    void finish();
    bool isFinished() const { return !deflater_; }

    // CRC-32 of the bytes written so far.
    std::uint32_t crc32() const { return crc_; }
    // The uncompressed byte count as the archive records it (signed 32 bits;
    // it wraps beyond 2 GiB, a size the format cannot hold anyway).
    std::int32_t uncompressedSize() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(total_));
    }
    // The zlib-wrapped output so far; complete after finish().
    std::span<const std::uint8_t> buffer() const { return {buffer_.get(), length_}; }

  private:
    struct Deflater;

    void deflateInput(int flush);
    void growBuffer();

    std::unique_ptr<Deflater> deflater_;
    std::uint32_t crc_ = 0;
    std::uint64_t total_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
};

} // namespace wtarvel
