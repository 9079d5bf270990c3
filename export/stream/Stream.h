#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace wtarvel {

// Raised by streams that cannot do an operation; the message is the stream's
// class name.
class NotSupportedError : public std::runtime_error {
  public:
    explicit NotSupportedError(const std::string& className) : std::runtime_error(className) {}
};

// The byte stream the export writes to. Output is the main job; reading and
// seeking are optional and refused by default.
class Stream {
  public:
    virtual ~Stream() = default;
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Writes all bytes or throws std::runtime_error with the reason.
    virtual void write(const void* data, std::size_t count) = 0;
    virtual std::size_t read(void* data, std::size_t count);
    virtual void seek(std::int64_t position);
    virtual std::int64_t position() const = 0;
    virtual std::int64_t size() const = 0;

    // Whether rewrite() works, so that a header can be written before what it
    // describes and filled in afterwards.
    virtual bool canRewrite() const { return false; }
    // Writes the bytes over ones written before, from `position` on; the
    // position stays where it was. Refused by default.
    virtual void rewrite(std::int64_t position, const void* data, std::size_t count);

    // Used in the not-supported message.
    virtual const char* className() const = 0;
};

// A growable in-memory stream; reads and seeks are supported.
class MemoryStream : public Stream {
  public:
    explicit MemoryStream(std::size_t capacity = 0);

    void write(const void* data, std::size_t count) override;
    std::size_t read(void* data, std::size_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t position() const override { return static_cast<std::int64_t>(position_); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    const char* className() const override { return "MemoryStream"; }
    bool canRewrite() const override { return true; }
    void rewrite(std::int64_t position, const void* data, std::size_t count) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A file created (or truncated) for writing. Write errors name the file and
// the system's reason.
class FileStream : public Stream {
  public:
    explicit FileStream(const std::string& path);
    ~FileStream() override;

    void write(const void* data, std::size_t count) override;
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return position_; }
    const char* className() const override { return "FileStream"; }

    // Flushes and closes; errors that surface only now (disk full) are thrown.
    void close();

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t position_ = 0;
};

} // namespace wtarvel
