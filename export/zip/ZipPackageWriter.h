#pragma once

#include "export/stream/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel {

class CompressingStream;

// A calendar date and wall-clock time as the local clock shows it.
struct LocalDateTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One archive entry: the fields of its local file header plus what the
// central directory needs besides.
struct ZipFileEntry {
    static constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
    static constexpr std::size_t LocalHeaderSize = 30;

    std::uint32_t sign = LocalHeaderSignature;
    std::uint16_t versionToExtract = 20;
    std::uint16_t flag = 0;
    std::uint16_t method = 8;   // deflate
    std::uint32_t dateTime = 0; // MS-DOS time in the low, date in the high 16 bits
    std::uint32_t crc32 = 0;
    std::int32_t packedSize = 0;
    std::int32_t originalSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::string name;
    std::int32_t relativeOffset = 0; // stream position of the local header
};

// Writes a ZIP archive entry by entry onto a stream: local header, name and
// raw deflate data per addFile(), then the central directory and the end
// record on close() or, at the latest, on destruction. No data descriptors,
// extra fields, comments or ZIP64 records: a part or an archive of 4 GiB or
// more is refused with "The workbook is too large: …".
class ZipPackageWriter {
  public:
    using Clock = std::function<LocalDateTime()>;
    using DefaultClock = LocalDateTime (*)();

    // Writes to a stream that stays the caller's.
    explicit ZipPackageWriter(Stream& output);
    // Writes to a stream that the writer owns and releases.
    explicit ZipPackageWriter(std::unique_ptr<Stream> output);
    // Completes the archive unless close() did; errors are swallowed here,
    // so that an archive is completed also while an error unwinds the stack.
    ~ZipPackageWriter();

    ZipPackageWriter(const ZipPackageWriter&) = delete;
    ZipPackageWriter& operator=(const ZipPackageWriter&) = delete;

    // Appends one entry with the whole content of the stream:
    // - a CompressingStream is finished and its deflated buffer is stored;
    // - a MemoryStream's bytes are compressed in one go;
    // - any other stream is read from position 0 to its size, then compressed.
    // The first form releases the stream after the entry is written.
    // Errors of the output stream pass unchanged.
    void addFile(std::string_view name, std::unique_ptr<Stream> stream);
    void addFile(std::string_view name, Stream& stream);

    // The stream to write a part into and then give to addFile(). Where the
    // output can rewrite what it wrote, the entry's local header is written
    // now and the deflate output follows it as it is made, so that the part
    // is never held whole; addFile() fills in the header. Elsewhere it is a
    // stream that holds the part until addFile(). No other entry may be
    // added until that stream is.
    std::unique_ptr<CompressingStream> partStream(std::string_view name);

    // Writes the central directory and the end record. Errors of the output
    // stream pass unchanged; the writer is closed afterwards either way.
    // Later calls do nothing.
    void close();
    bool isClosed() const { return closed_; }

    // The local clock that dates this writer's entries; replaceable for tests.
    void setClock(Clock clock);
    // The clock of every writer made afterwards. The programs set the
    // system's local clock once at start, before they export; until then
    // entries are dated 1980-01-01 00:00:00, the earliest date the format
    // holds, so that output depends on nothing of the machine.
    static void setDefaultClock(DefaultClock clock);
    const std::vector<ZipFileEntry>& entries() const { return entries_; }

    // "\" becomes "/", then one leading "/" is dropped.
    static std::string entryName(std::string_view name);
    // MS-DOS date (high 16 bits) and time (low 16 bits, two-second steps);
    // 0 for years outside 1980..2107.
    static std::uint32_t dosDateTime(const LocalDateTime& time);

  private:
    // Stores deflated data given as consecutive pieces.
    // A part or an archive beyond what the format's 32-bit fields hold
    // raises "The workbook is too large: …".
    void addData(std::string_view name, std::span<const std::span<const std::uint8_t>> data,
                 std::uint32_t crc, std::uint64_t originalSize);
    void addUncompressed(std::string_view name, std::span<const std::uint8_t> bytes);
    // An entry at the output's position, named, its content not yet known.
    ZipFileEntry nextEntry(std::string_view name) const;
    // Dates the entry and records its content.
    void setContent(ZipFileEntry& entry, std::uint32_t crc, std::uint64_t packedSize,
                    std::uint64_t originalSize) const;
    void endStreamedEntry(std::string_view name, CompressingStream& stream);

    std::unique_ptr<Stream> ownedOutput_;
    Stream& output_;
    std::vector<ZipFileEntry> entries_;
    CompressingStream* openPart_ = nullptr; // from partStream(), not added yet
    // Its entry when it writes to the output, the content not yet known.
    std::optional<ZipFileEntry> streamingEntry_;
    Clock clock_;
    bool closed_ = false;
};

} // namespace wtarvel
