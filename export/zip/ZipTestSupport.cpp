#include "export/zip/ZipTestSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

namespace wtarvel::test {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(engine());
    return bytes;
}

std::vector<std::uint8_t> xmlLikeBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count + 64);
    for (int row = 1; bytes.size() < count; ++row) {
        const std::string line = "<row r=\"" + std::to_string(row) + "\"><c r=\"A" +
                                 std::to_string(row) + "\" t=\"s\"><v>" +
                                 std::to_string(row * 7 % 1000) + "</v></c></row>\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    bytes.resize(count);
    return bytes;
}

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset + 2 > bytes.size())
        throw std::out_of_range("le16 past the end");
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return le16(bytes, offset) | static_cast<std::uint32_t>(le16(bytes, offset + 2)) << 16;
}

std::vector<std::uint8_t> inflateBytes(std::span<const std::uint8_t> data, bool wrapped) {
    z_stream z{};
    if (inflateInit2(&z, wrapped ? 15 : -15) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 65536> chunk{};
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("inflate failed: " + std::to_string(result));
        }
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    }
    const bool allUsed = z.avail_in == 0;
    inflateEnd(&z);
    if (!allUsed)
        throw std::runtime_error("data after the end of the deflate stream");
    return out;
}

std::vector<ArchiveEntry> archiveEntries(std::span<const std::uint8_t> zip) {
    if (zip.size() < 22 || le32(zip, zip.size() - 22) != 0x06054B50)
        throw std::runtime_error("not a ZIP archive");
    const std::size_t end = zip.size() - 22;
    const std::uint16_t count = le16(zip, end + 10);
    std::size_t at = le32(zip, end + 16);
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < count; ++i) {
        if (le32(zip, at) != 0x02014B50)
            throw std::runtime_error("broken central directory");
        ArchiveEntry entry;
        entry.versionToExtract = le16(zip, at + 6);
        entry.flag = le16(zip, at + 8);
        entry.method = le16(zip, at + 10);
        entry.dateTime = le32(zip, at + 12);
        entry.crc32 = le32(zip, at + 16);
        const std::uint32_t packed = le32(zip, at + 20);
        entry.originalSize = le32(zip, at + 24);
        const std::uint16_t nameLength = le16(zip, at + 28);
        const std::size_t local = le32(zip, at + 42);
        if (at + 46 + nameLength > zip.size())
            throw std::runtime_error("broken central directory");
        entry.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                          zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
        const std::size_t data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        if (data + packed > zip.size())
            throw std::runtime_error("entry data past the end");
        entry.content = entry.method == 0
                            ? std::vector<std::uint8_t>(
                                  zip.begin() + static_cast<std::ptrdiff_t>(data),
                                  zip.begin() + static_cast<std::ptrdiff_t>(data + packed))
                            : inflateBytes(zip.subspan(data, packed), false);
        entries.push_back(std::move(entry));
        at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
    }
    return entries;
}

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("wtarvel-zip-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

void setVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

} // namespace

ScopedVariable::ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* earlier = std::getenv(name_.c_str()))
        earlier_ = earlier;
    set(value);
}

ScopedVariable::~ScopedVariable() {
    setVariable(name_.c_str(), earlier_ ? earlier_->c_str() : nullptr);
}

void ScopedVariable::set(const char* value) {
    setVariable(name_.c_str(), value);
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CheckResult
runZipCheck(const std::filesystem::path& archive,
            const std::vector<std::pair<std::string, std::filesystem::path>>& expected) {
    std::vector<std::string> arguments{archive.string()};
    for (const auto& [name, file] : expected)
        arguments.push_back(name + "=" + file.string());
    return runPythonTool("zipcheck.py", arguments);
}

VectorStream::VectorStream(std::vector<std::uint8_t> bytes, bool* destroyed)
    : bytes_(std::move(bytes)), destroyed_(destroyed) {}

VectorStream::~VectorStream() {
    if (destroyed_)
        *destroyed_ = true;
}

void VectorStream::write(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    position_ = bytes_.size();
}

std::size_t VectorStream::read(void* data, std::size_t count) {
    // Hands out at most 1000 bytes per call, so that callers must loop.
    const std::size_t n = std::min({count, bytes_.size() - position_, std::size_t{1000}});
    std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void VectorStream::seek(std::int64_t position) {
    position_ = std::min(static_cast<std::size_t>(position), bytes_.size());
}

FailingStream::FailingStream(std::size_t capacity, std::string message)
    : capacity_(capacity), message_(std::move(message)) {}

void FailingStream::write(const void* data, std::size_t count) {
    ++writeCalls_;
    if (bytes_.size() + count > capacity_)
        throw std::runtime_error(message_);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

} // namespace wtarvel::test
