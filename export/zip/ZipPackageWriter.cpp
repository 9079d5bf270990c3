#include "export/zip/ZipPackageWriter.h"

#include "export/zip/CompressingStream.h"

#include <stdexcept>
#include <utility>
#include <zlib.h>

namespace wtarvel {

namespace {

// Sizes and offsets are 32-bit fields, all ones meaning that a ZIP64 record
// holds the value; this writer makes no such records, so a workbook that
// needs them is refused rather than written with sizes that wrapped.
constexpr std::uint64_t Beyond32Bits = 0xFFFFFFFF;
constexpr std::size_t MaxEntries = 0xFFFF;
const std::string TooLarge = "The workbook is too large";

constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndRecordSignature = 0x06054B50;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t EndRecordSize = 22;
constexpr std::uint16_t VersionMadeBy = 20; // MS-DOS host, format version 2.0
// The zlib wrapper around raw deflate data: a 2-byte header, a 4-byte Adler-32.
constexpr std::size_t ZlibHeaderSize = 2;
constexpr std::size_t ZlibTrailerSize = 4;

// Little-endian field writers for the packed header records.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putName(std::vector<std::uint8_t>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
}

// The raw deflate data inside zlib-wrapped output; empty output stays empty.
std::span<const std::uint8_t> unwrapped(std::span<const std::uint8_t> wrapped) {
    if (wrapped.size() <= ZlibHeaderSize + ZlibTrailerSize)
        return {};
    return wrapped.subspan(ZlibHeaderSize, wrapped.size() - ZlibHeaderSize - ZlibTrailerSize);
}

LocalDateTime startOfTheFormat() {
    return {1980, 1, 1, 0, 0, 0};
}

ZipPackageWriter::DefaultClock defaultClock = &startOfTheFormat;

} // namespace

ZipPackageWriter::ZipPackageWriter(Stream& output) : output_(output), clock_(defaultClock) {}

ZipPackageWriter::ZipPackageWriter(std::unique_ptr<Stream> output)
    : ownedOutput_(std::move(output)), output_(*ownedOutput_), clock_(defaultClock) {}

ZipPackageWriter::~ZipPackageWriter() {
    try {
        close();
    } catch (...) {
        // The error that matters is the one already unwinding, or the one an
        // explicit close() would have reported.
    }
}

void ZipPackageWriter::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void ZipPackageWriter::setDefaultClock(DefaultClock clock) {
    defaultClock = clock;
}

std::string ZipPackageWriter::entryName(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    if (!result.empty() && result.front() == '/')
        result.erase(0, 1);
    return result;
}

std::uint32_t ZipPackageWriter::dosDateTime(const LocalDateTime& t) {
    if (t.year < 1980 || t.year > 2107)
        return 0;
    const auto time = static_cast<std::uint32_t>(t.hour * 2048 + t.minute * 32 + t.second / 2);
    const auto date = static_cast<std::uint32_t>((t.year - 1980) * 512 + t.month * 32 + t.day);
    return date << 16 | time;
}

void ZipPackageWriter::addFile(std::string_view name, std::unique_ptr<Stream> stream) {
    addFile(name, *stream);
    // The stream is released here, after its entry is written.
}

void ZipPackageWriter::addFile(std::string_view name, Stream& stream) {
    if (closed_)
        throw std::runtime_error("The ZIP archive is already complete");
    if (openPart_ && &stream != openPart_)
        throw std::logic_error("Another entry of the ZIP archive is being written");
    if (openPart_) {
        // Also when it fails: the archive can still be closed.
        CompressingStream& part = *std::exchange(openPart_, nullptr);
        if (streamingEntry_)
            return endStreamedEntry(name, part);
    }
    if (auto* compressing = dynamic_cast<CompressingStream*>(&stream)) {
        compressing->finish();
        addData(name, compressing->deflated(), compressing->crc32(),
                static_cast<std::uint64_t>(compressing->size()));
    } else if (auto* memory = dynamic_cast<MemoryStream*>(&stream)) {
        addUncompressed(name, memory->bytes());
    } else {
        const std::int64_t size = stream.size();
        std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
        stream.seek(0);
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t n = stream.read(bytes.data() + filled, bytes.size() - filled);
            if (n == 0)
                break;
            filled += n;
        }
        bytes.resize(filled);
        addUncompressed(name, bytes);
    }
}

void ZipPackageWriter::addUncompressed(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        addData(name, {}, 0, 0);
        return;
    }
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> wrapped(length);
    const int result = compress2(wrapped.data(), &length, bytes.data(),
                                 static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw std::runtime_error("Compression error " + std::to_string(result));
    wrapped.resize(length);
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
    const std::span<const std::uint8_t> data = unwrapped(wrapped);
    addData(name, {&data, 1}, crc, bytes.size());
}

ZipFileEntry ZipPackageWriter::nextEntry(std::string_view name) const {
    const auto offset = static_cast<std::uint64_t>(output_.position());
    if (offset >= Beyond32Bits || entries_.size() >= MaxEntries)
        throw std::runtime_error(TooLarge + ": it passes what a ZIP archive can record before \"" +
                                 std::string(name) + "\".");
    ZipFileEntry entry;
    entry.name = entryName(name);
    entry.nameLength = static_cast<std::uint16_t>(entry.name.size());
    entry.relativeOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset));
    return entry;
}

void ZipPackageWriter::setContent(ZipFileEntry& entry, std::uint32_t crc, std::uint64_t packedSize,
                                  std::uint64_t originalSize) const {
    entry.dateTime = dosDateTime(clock_());
    entry.crc32 = crc;
    entry.packedSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(packedSize));
    entry.originalSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(originalSize));
}

namespace {

void refuseTooLarge(std::string_view name, std::uint64_t packedSize, std::uint64_t originalSize) {
    if (packedSize >= Beyond32Bits || originalSize >= Beyond32Bits)
        throw std::runtime_error(TooLarge + ": \"" + std::string(name) +
                                 "\" holds more than the 4 GiB a ZIP archive can record.");
}

// The fields of a local header from its date on: what an entry written
// before its content is known gets afterwards.
void putContentFields(std::vector<std::uint8_t>& out, const ZipFileEntry& entry) {
    put32(out, entry.dateTime);
    put32(out, entry.crc32);
    put32(out, static_cast<std::uint32_t>(entry.packedSize));
    put32(out, static_cast<std::uint32_t>(entry.originalSize));
}

constexpr std::int64_t ContentFieldsOffset = 10;

void writeLocalHeader(Stream& output, const ZipFileEntry& entry) {
    std::vector<std::uint8_t> header;
    header.reserve(ZipFileEntry::LocalHeaderSize + entry.name.size());
    put32(header, entry.sign);
    put16(header, entry.versionToExtract);
    put16(header, entry.flag);
    put16(header, entry.method);
    putContentFields(header, entry);
    put16(header, entry.nameLength);
    put16(header, entry.extraLength);
    putName(header, entry.name);
    output.write(header.data(), header.size());
}

} // namespace

void ZipPackageWriter::addData(std::string_view name,
                               std::span<const std::span<const std::uint8_t>> data,
                               std::uint32_t crc, std::uint64_t originalSize) {
    std::uint64_t packedSize = 0;
    for (const auto& piece : data)
        packedSize += piece.size();
    refuseTooLarge(name, packedSize, originalSize);
    ZipFileEntry entry = nextEntry(name);
    setContent(entry, crc, packedSize, originalSize);
    writeLocalHeader(output_, entry);
    for (const auto& piece : data)
        if (!piece.empty())
            output_.write(piece.data(), piece.size());
    entries_.push_back(std::move(entry));
}

std::unique_ptr<CompressingStream> ZipPackageWriter::partStream(std::string_view name) {
    if (closed_)
        throw std::runtime_error("The ZIP archive is already complete");
    if (openPart_)
        throw std::logic_error("Another entry of the ZIP archive is being written");
    std::unique_ptr<CompressingStream> stream;
    if (output_.canRewrite()) {
        streamingEntry_ = nextEntry(name);
        writeLocalHeader(output_, *streamingEntry_);
        stream = std::make_unique<CompressingStream>(output_, CompressionLevel::Default);
    } else {
        stream = std::make_unique<CompressingStream>(CompressionLevel::Default);
    }
    openPart_ = stream.get();
    return stream;
}

void ZipPackageWriter::endStreamedEntry(std::string_view name, CompressingStream& stream) {
    ZipFileEntry entry = *std::exchange(streamingEntry_, std::nullopt);
    stream.finish();
    const auto originalSize = static_cast<std::uint64_t>(stream.size());
    refuseTooLarge(name, stream.deflatedSize(), originalSize);
    setContent(entry, stream.crc32(), stream.deflatedSize(), originalSize);
    std::vector<std::uint8_t> fields;
    putContentFields(fields, entry);
    output_.rewrite(entry.relativeOffset + ContentFieldsOffset, fields.data(), fields.size());
    entries_.push_back(std::move(entry));
}

void ZipPackageWriter::close() {
    if (closed_)
        return;
    // Closed before writing: a directory that failed half-way is not
    // written a second time by the destructor.
    closed_ = true;
    const auto directoryStart = static_cast<std::uint64_t>(output_.size());
    if (directoryStart >= Beyond32Bits)
        throw std::runtime_error(TooLarge + ": it passes the 4 GiB a ZIP archive can record.");
    const auto directoryOffset = static_cast<std::uint32_t>(directoryStart);

    std::vector<std::uint8_t> directory;
    directory.reserve(entries_.size() * (CentralHeaderSize + 32));
    for (const ZipFileEntry& entry : entries_) {
        put32(directory, CentralHeaderSignature);
        put16(directory, VersionMadeBy);
        put16(directory, entry.versionToExtract);
        put16(directory, entry.flag);
        put16(directory, entry.method);
        put32(directory, entry.dateTime);
        put32(directory, entry.crc32);
        put32(directory, static_cast<std::uint32_t>(entry.packedSize));
        put32(directory, static_cast<std::uint32_t>(entry.originalSize));
        put16(directory, static_cast<std::uint16_t>(entry.name.size()));
        put16(directory, 0); // extra field length
        put16(directory, 0); // file comment length
        put16(directory, 0); // disk number start
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes: a plain file
        put32(directory, static_cast<std::uint32_t>(entry.relativeOffset));
        putName(directory, entry.name);
    }
    if (!directory.empty())
        output_.write(directory.data(), directory.size());
    const auto directoryEnd = static_cast<std::uint64_t>(output_.position());
    if (directoryEnd >= Beyond32Bits)
        throw std::runtime_error(TooLarge + ": it passes the 4 GiB a ZIP archive can record.");
    const auto directorySize = static_cast<std::uint32_t>(directoryEnd - directoryStart);

    const auto count = static_cast<std::uint16_t>(entries_.size());
    std::vector<std::uint8_t> end;
    end.reserve(EndRecordSize);
    put32(end, EndRecordSignature);
    put16(end, 0); // this disk
    put16(end, 0); // disk of the central directory
    put16(end, count);
    put16(end, count);
    put32(end, directorySize);
    put32(end, directoryOffset);
    put16(end, 0); // comment length
    output_.write(end.data(), end.size());
}

} // namespace wtarvel
