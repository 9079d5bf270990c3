// How much the XML writer adds to compressing a large worksheet part.
//
// A worksheet-like document (rows with an "r" attribute, five "c" cells each
// with "r", "s" and "t" attributes and a "v" child) is written
//   (a) by XmlWriter into a stream that discards the bytes,
//   (b) by XmlWriter into a CompressingStream (default level, 1 MiB initial
//       buffer), finished as the ZIP writer finishes it,
//   (c) the same bytes, generated beforehand, deflated by zlib alone at the
//       default level,
//   (d) for comparison, those bytes written to a CompressingStream in 64 KiB
//       pieces (the stream's own cost: CRC-32, buffer growth).
// The measurements take turns run by run; each figure is the best of the
// runs, in processor time (steady on a busy machine) and in wall time. The
// target is (b) taking at most 1.25 times (c).
//
// Usage: wtarvel_bench_xml [rows [runs]]   (default 1000000 rows, 3 runs)

#include "export/stream/Stream.h"
#include "export/xml/XmlWriter.h"
#include "export/zip/CompressingStream.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

using wtarvel::CompressingStream;
using wtarvel::CompressionLevel;
using wtarvel::MemoryStream;
using wtarvel::Stream;
using wtarvel::XmlWriter;
using wtarvel::XmlWriterSettings;

class NullStream : public Stream {
  public:
    void write(const void*, std::size_t count) override { size_ += count; }
    std::int64_t position() const override { return static_cast<std::int64_t>(size_); }
    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }
    const char* className() const override { return "NullStream"; }

  private:
    std::size_t size_ = 0;
};

// A decimal number as UTF-16 digits that counts up by one, as a sheet
// builder walks rows and string indices (cheaper than converting each
// number afresh).
class Counter {
  public:
    explicit Counter(long start) {
        char ascii[24] = {};
        const auto result = std::to_chars(ascii, ascii + sizeof ascii, start);
        length_ = static_cast<std::size_t>(result.ptr - ascii);
        for (std::size_t i = 0; i < length_; ++i) {
            digits_[i] = static_cast<char16_t>(ascii[i]);
        }
    }
    std::u16string_view text() const { return {digits_, length_}; }
    void increment() {
        std::size_t i = length_;
        while (i > 0 && digits_[i - 1] == u'9') {
            digits_[--i] = u'0';
        }
        if (i == 0) {
            digits_[length_++] = u'0';
            digits_[0] = u'1';
        } else {
            ++digits_[i - 1];
        }
    }

  private:
    char16_t digits_[24] = {};
    std::size_t length_ = 0;
};

void writeWorksheet(Stream& stream, long rows) {
    XmlWriter w(stream, XmlWriterSettings::packagePart());
    w.writeStartElement(u"worksheet", u"http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    w.writeAttributeString(u"xmlns", u"r", std::nullopt,
                           u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    w.writeStartElement(u"sheetData");
    Counter rowNumber(1);
    Counter stringIndex(0);
    char16_t reference[24];
    for (long row = 1; row <= rows; ++row) {
        w.writeStartElement(u"row");
        w.writeAttributeInteger(u"r", static_cast<std::int32_t>(row));
        const std::u16string_view digits = rowNumber.text();
        std::copy(digits.begin(), digits.end(), reference + 1);
        for (int column = 0; column < 5; ++column) {
            reference[0] = static_cast<char16_t>(u'A' + column);
            w.writeStartElement(u"c");
            w.writeAttributeString(u"r", std::u16string_view(reference, digits.size() + 1));
            w.writeAttributeInteger(u"s", column + 1);
            w.writeAttributeString(u"t", u"s");
            w.writeStartElement(u"v");
            w.writeString(stringIndex.text());
            w.writeEndElement();
            w.writeEndElement();
            stringIndex.increment();
        }
        w.writeEndElement();
        rowNumber.increment();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.flush();
}

struct Timing {
    double wall = 0; // seconds on the clock
    double cpu = 0;  // seconds of processor time of this (single-threaded) process
};

Timing timingOf(const std::function<void()>& work) {
    timespec cpuStart{};
    timespec cpuEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    Timing timing;
    timing.wall = std::chrono::duration<double>(end - start).count();
    timing.cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) +
                 static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
    return timing;
}

// Keeps the best wall and the best processor time seen; on a busy machine
// the processor time is the steadier figure.
void keepBest(Timing& best, const Timing& timing) {
    best.wall = std::min(best.wall, timing.wall);
    best.cpu = std::min(best.cpu, timing.cpu);
}

// zlib with the CompressingStream's settings, all input in one call, into an
// output buffer of zlib's bound allocated here (left uninitialised, as a
// caller of zlib would), just as the stream allocates its own buffer.
std::size_t deflateAll(const std::vector<std::uint8_t>& input, std::size_t bound) {
    const auto output = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fprintf(stderr, "deflateInit2 failed\n");
        std::exit(1);
    }
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = output.get();
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        std::fprintf(stderr, "deflate failed\n");
        std::exit(1);
    }
    const std::size_t length = z.total_out;
    deflateEnd(&z);
    return length;
}

std::size_t deflateBoundOf(std::size_t size) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(size));
    deflateEnd(&z);
    return bound;
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rows <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: %s [rows [runs]]\n", argv[0]);
        return 2;
    }

    // The document's bytes, for zlib alone and for the sizes.
    MemoryStream generated(static_cast<std::size_t>(rows) * 260);
    writeWorksheet(generated, rows);
    const std::vector<std::uint8_t>& xml = generated.bytes();
    const double megabytes = static_cast<double>(xml.size()) / 1e6;

    const std::size_t bound = deflateBoundOf(xml.size());
    std::size_t packedByStream = 0;
    std::size_t packedByZlib = 0;
    // The three measurements take turns, so that a change in the machine's
    // load hits them alike.
    Timing writerOnly{1e300, 1e300};
    Timing total{1e300, 1e300};
    Timing deflateOnly{1e300, 1e300};
    Timing streamOnly{1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        keepBest(writerOnly, timingOf([&] {
                     NullStream null;
                     writeWorksheet(null, rows);
                 }));
        keepBest(total, timingOf([&] {
                     auto part = std::make_unique<CompressingStream>(CompressionLevel::Default);
                     writeWorksheet(*part, rows);
                     part->finish();
                     packedByStream = part->deflatedSize();
                 }));
        keepBest(deflateOnly, timingOf([&] { packedByZlib = deflateAll(xml, bound); }));
        keepBest(streamOnly, timingOf([&] {
                     CompressingStream part(CompressionLevel::Default);
                     for (std::size_t at = 0; at < xml.size(); at += 65536) {
                         part.write(xml.data() + at, std::min<std::size_t>(65536, xml.size() - at));
                     }
                     part.finish();
                 }));
    }

    std::printf("rows %ld, XML %.1f MB, best of %d runs (processor time / wall time)\n", rows,
                megabytes, runs);
    const auto line = [&](const char* what, const Timing& t) {
        std::printf("%s %7.3f s %7.1f MB/s  / %7.3f s %7.1f MB/s\n", what, t.cpu, megabytes / t.cpu,
                    t.wall, megabytes / t.wall);
    };
    line("(a) XmlWriter into a null stream:      ", writerOnly);
    line("(b) XmlWriter + CompressingStream:     ", total);
    line("(c) zlib deflate alone (default level):", deflateOnly);
    line("(d) the same bytes through the stream: ", streamOnly);
    std::printf("compressed: %zu bytes by the stream, %zu by zlib alone\n", packedByStream,
                packedByZlib);
    std::printf("ratio total / deflate-only: %.3f processor time, %.3f wall time (target <= "
                "1.25)\n",
                total.cpu / deflateOnly.cpu, total.wall / deflateOnly.wall);
    return 0;
}
