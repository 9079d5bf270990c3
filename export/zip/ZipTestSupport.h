#pragma once

// Helpers shared by the ZIP tests: byte access, raw inflate, temporary
// folders, test streams and the independent Python checker.

#include "export/stream/Stream.h"
#include "tests/support/PythonTool.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wtarvel::test {

std::vector<std::uint8_t> bytesOf(std::string_view text);
std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed);
// Well compressible text of the given length, like a large XML part.
std::vector<std::uint8_t> xmlLikeBytes(std::size_t count);

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t offset);

// Decompresses zlib-wrapped (wrapped = true) or raw deflate data.
std::vector<std::uint8_t> inflateBytes(std::span<const std::uint8_t> data, bool wrapped);
std::uint32_t crcOf(std::span<const std::uint8_t> bytes);

// An archive's entry as its central directory lists it, with its content
// inflated. The compressed size and the offsets are left out: two archives
// of the same entries compare equal whatever the compressor made of them.
struct ArchiveEntry {
    std::string name;
    std::uint16_t versionToExtract = 0;
    std::uint16_t flag = 0;
    std::uint16_t method = 0;
    std::uint32_t dateTime = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t originalSize = 0;
    std::vector<std::uint8_t> content;

    bool operator==(const ArchiveEntry&) const = default;
};

// The entries in central directory order; throws std::runtime_error when the
// archive cannot be read.
std::vector<ArchiveEntry> archiveEntries(std::span<const std::uint8_t> zip);

// A fresh folder, removed with its content on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// An environment variable set (or, for null, removed) while the object
// lives, then given back its earlier value.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void set(const char* value);

  private:
    std::string name_;
    std::optional<std::string> earlier_;
};

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// Runs tests/tools/zipcheck.py on the archive; expected holds entry name and
// the file with its expected content, in entry order.
CheckResult
runZipCheck(const std::filesystem::path& archive,
            const std::vector<std::pair<std::string, std::filesystem::path>>& expected = {});

// A stream that is neither a MemoryStream nor a CompressingStream but can be
// read and sought; it flags its destruction.
class VectorStream : public Stream {
  public:
    explicit VectorStream(std::vector<std::uint8_t> bytes, bool* destroyed = nullptr);
    ~VectorStream() override;

    void write(const void* data, std::size_t count) override;
    std::size_t read(void* data, std::size_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t position() const override { return static_cast<std::int64_t>(position_); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    const char* className() const override { return "VectorStream"; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool* destroyed_;
};

// An output stream that accepts `capacity` bytes and then refuses every
// write with the given message; it counts the write calls.
class FailingStream : public Stream {
  public:
    FailingStream(std::size_t capacity, std::string message);

    void write(const void* data, std::size_t count) override;
    std::int64_t position() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    const char* className() const override { return "FailingStream"; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    int writeCalls() const { return writeCalls_; }

  private:
    std::size_t capacity_;
    std::string message_;
    std::vector<std::uint8_t> bytes_;
    int writeCalls_ = 0;
};

} // namespace wtarvel::test
