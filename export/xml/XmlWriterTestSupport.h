#pragma once

// Helpers shared by the XML writer tests: run a writer over a memory stream
// and return what it wrote, or the message of the error it raised.

#include "export/stream/Stream.h"
#include "export/xml/XmlWriter.h"
#include "export/xml/XmlWriterError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wtarvel::test {

inline const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

using WriterBody = std::function<void(XmlWriter&)>;

// The bytes written by `body` followed by close().
inline std::string writtenBy(const WriterBody& body,
                             XmlWriterSettings settings = XmlWriterSettings::packagePart()) {
    MemoryStream stream;
    {
        XmlWriter writer(stream, std::move(settings));
        body(writer);
        writer.close();
    }
    return std::string(stream.bytes().begin(), stream.bytes().end());
}

// The message of the XmlWriterError that `body` raises, "no error" if none.
inline std::string errorOf(const WriterBody& body,
                           XmlWriterSettings settings = XmlWriterSettings::packagePart()) {
    MemoryStream stream;
    XmlWriter writer(stream, std::move(settings));
    try {
        body(writer);
    } catch (const XmlWriterError& error) {
        return error.what();
    }
    return "no error";
}

// Records every write separately.
class RecordingStream : public Stream {
  public:
    void write(const void* data, std::size_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        writes.emplace_back(bytes, bytes + count);
    }
    std::int64_t position() const override { return size(); }
    std::int64_t size() const override {
        std::int64_t total = 0;
        for (const auto& chunk : writes) {
            total += static_cast<std::int64_t>(chunk.size());
        }
        return total;
    }
    const char* className() const override { return "RecordingStream"; }

    std::string all() const {
        std::string text;
        for (const auto& chunk : writes) {
            text.append(chunk.begin(), chunk.end());
        }
        return text;
    }

    std::vector<std::vector<std::uint8_t>> writes;
};

} // namespace wtarvel::test
