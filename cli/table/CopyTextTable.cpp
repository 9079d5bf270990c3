#include "cli/table/CopyTextTable.h"

#include "base/HexDigit.h"
#include "base/Utf8.h"
#include "cli/table/TableFormatError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace wtarvel::cli {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

unsigned byteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// The database's words for a malformed sequence: the bytes from the bad one
// on, as many as its first byte announces.
std::string invalidSequenceProblem(std::string_view text, std::size_t i) {
    const unsigned lead = byteAt(text, i);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size() - i);
    std::string problem = "invalid byte sequence for encoding \"UTF8\":";
    for (std::size_t k = 0; k < length; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02x", byteAt(text, i + k));
        problem += hex;
    }
    return problem;
}

// The offset of the first malformed sequence, or npos. NUL counts as
// malformed, as the database does.
std::size_t findInvalidUtf8(std::string_view text) {
    return std::min(utf8::findInvalid(text), text.find('\0'));
}

// Well-formed UTF-8 to UTF-16.
void assignUtf16(std::u16string& out, std::string_view text) {
    out.clear();
    utf8::appendDecoded(text, out);
}

std::string utf8(const std::u16string& text) {
    std::string out;
    utf8::append(text, out, utf8::LoneSurrogate::Replacement);
    return out;
}

std::unique_ptr<QIODevice> memoryDevice(const std::string& text) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(text.data(), static_cast<qsizetype>(text.size()));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

const char* const CarriageReturnProblem =
    "literal carriage return found in data; use \"\\r\" for a carriage return";
const char* const NewlineProblem = "literal newline found in data; use \"\\n\" for a newline";

} // namespace

// The input, read a piece at a time: bytes() holds what was read from
// offset() on.
class CopyTextTable::Input {
  public:
    Input(std::unique_ptr<QIODevice> device, std::string name)
        : device_(std::move(device)), name_(std::move(name)) {}

    std::string& bytes() { return bytes_; }
    std::int64_t offset() const { return offset_; }

    // Reads the next piece onto the end of bytes(); false at the end of the
    // input.
    bool readMore() {
        const std::size_t done = bytes_.size();
        // A small input is not given a whole piece to fill: one byte past
        // the end is room enough to notice the end, or a file grown since.
        std::size_t want = Piece;
        if (!device_->isSequential())
            want = static_cast<std::size_t>(
                std::clamp<qint64>(device_->size() - device_->pos() + 1, 1, Piece));
        bytes_.resize(done + want);
        const qint64 got = device_->read(bytes_.data() + done, static_cast<qint64>(want));
        bytes_.resize(done + static_cast<std::size_t>(std::max<qint64>(got, 0)));
        if (got < 0)
            throw std::runtime_error("Cannot read file \"" + name_ + "\". " +
                                     device_->errorString().toStdString());
        return got > 0;
    }

    // Lets the bytes before `position` go, when enough of them have piled up
    // to be worth moving the rest; returns how many went.
    std::size_t discard(std::size_t position) {
        if (position < Piece || position < bytes_.size() / 2)
            return 0;
        bytes_.erase(0, position);
        offset_ += static_cast<std::int64_t>(position);
        return position;
    }

    // Reads on from `offset` of the input.
    void seek(std::int64_t offset) {
        if (!device_->seek(offset))
            throw std::runtime_error("Cannot read file \"" + name_ + "\". " +
                                     device_->errorString().toStdString());
        bytes_.clear();
        offset_ = offset;
    }

  private:
    static constexpr std::size_t Piece = 1 << 20;

    std::unique_ptr<QIODevice> device_;
    std::string name_;
    std::string bytes_;
    std::int64_t offset_ = 0;
};

// Walks the input row by row, decoding each field's escapes. It reads the
// input as far as it needs and forgets what lies behind the rows it scanned.
class CopyTextTable::RowScanner {
  public:
    RowScanner(const CopyTextTable& table, Input& input, LineEnd& lineEnd, long line)
        : table_(table), input_(input), text_(input.bytes()), lineEnd_(lineEnd), line_(line) {}

    // Where the next row starts in the input.
    std::int64_t offset() const { return input_.offset() + static_cast<std::int64_t>(position_); }
    // The line the next row starts on.
    long line() const { return line_; }
    // Lets the input drop the rows scanned so far.
    void forgetScanned() { position_ -= input_.discard(position_); }

    // Scans the next row, calling onField(index, bytes, isNull, line) for
    // each field; returns the field count, or nothing at the end of the
    // data. A row longer than MaxRowBytes is refused.
    template <class OnField> std::optional<std::size_t> next(OnField&& onField) {
        rowStart_ = position_;
        if (!has(position_))
            return std::nullopt;
        if (isEndMarker())
            return std::nullopt;
        std::size_t fields = 0;
        for (;;) {
            const long fieldLine = line_;
            const std::size_t start = position_;
            bool escaped = false;
            bool rowEnds = true;
            while (has(position_)) {
                // The ordinary bytes up to the next one that means something.
                const std::size_t plain = ordinaryBytes(position_);
                if (escaped)
                    buffer_.append(text_, position_, plain);
                position_ += plain;
                if (position_ == text_.size())
                    continue; // read on
                const char c = text_[position_];
                if (c == '\t') {
                    rowEnds = false;
                    break;
                }
                if (c == '\n' || c == '\r')
                    break;
                if (!escaped) {
                    buffer_.assign(text_, start, position_ - start);
                    escaped = true;
                }
                unescape();
            }
            const std::string_view raw(text_.data() + start, position_ - start);
            onField(fields, escaped ? std::string_view(buffer_) : raw, raw == "\\N", fieldLine);
            ++fields;
            if (rowEnds) {
                if (has(position_))
                    skipLineEnd();
                return fields;
            }
            ++position_; // the tab
        }
    }

  private:
    // How many bytes from `position` on, as far as read, are neither a
    // tab, a line break nor a backslash.
    std::size_t ordinaryBytes(std::size_t position) const {
        std::size_t end = position;
        while (end < text_.size()) {
            const char c = text_[end];
            if (c == '\t' || c == '\n' || c == '\r' || c == '\\')
                break;
            ++end;
        }
        return end - position;
    }

    // Whether the input reaches the byte at `position`, reading on if needed.
    bool has(std::size_t position) {
        while (position >= text_.size()) {
            if (text_.size() - rowStart_ >= MaxRowBytes)
                table_.fail(line_, "row longer than " + std::to_string(MaxRowBytes) + " bytes");
            if (!input_.readMore())
                return false;
        }
        return true;
    }

    // A line of only "\." ends the data; nothing may follow it.
    bool isEndMarker() {
        if (!has(position_ + 1) || text_.compare(position_, 2, "\\.") != 0)
            return false;
        const std::size_t after = position_ + 2;
        if (has(after) && text_[after] != '\n' && text_[after] != '\r')
            return false; // not alone on its line: the field scan reports it
        position_ = after;
        if (has(position_))
            skipLineEnd();
        if (has(position_))
            table_.fail(line_, "data after the end-of-copy marker \\.");
        return true;
    }

    void unescape() {
        ++position_; // the backslash
        if (!has(position_))
            table_.fail(line_, "backslash at the end of the file");
        const char e = text_[position_++];
        switch (e) {
        case 'b':
            buffer_ += '\b';
            return;
        case 'f':
            buffer_ += '\f';
            return;
        case 'n':
            buffer_ += '\n';
            return;
        case 'r':
            buffer_ += '\r';
            return;
        case 't':
            buffer_ += '\t';
            return;
        case 'v':
            buffer_ += '\v';
            return;
        case 'x': {
            int value = has(position_) ? hexDigitValue(text_[position_]) : -1;
            if (value < 0) {
                buffer_ += 'x';
                return;
            }
            ++position_;
            const int second = has(position_) ? hexDigitValue(text_[position_]) : -1;
            if (second >= 0) {
                value = value * 16 + second;
                ++position_;
            }
            buffer_ += static_cast<char>(value);
            return;
        }
        case '.':
            table_.fail(line_, "end-of-copy marker \\. not alone on its line");
        case '\n':
            buffer_ += e;
            ++line_;
            return;
        case '\r':
            // A line break of its own unless the line feed after it (which
            // is not escaped) ends the line.
            buffer_ += e;
            if (!has(position_) || text_[position_] != '\n')
                ++line_;
            return;
        default:
            break;
        }
        if (isOctal(e)) {
            int value = e - '0';
            for (int digits = 1; digits < 3 && has(position_) && isOctal(text_[position_]);
                 ++digits)
                value = value * 8 + (text_[position_++] - '0');
            buffer_ += static_cast<char>(value & 0xFF);
            return;
        }
        buffer_ += e; // any other character stands for itself
    }

    // Consumes the line break at the position, which must be of the kind the
    // first line used.
    void skipLineEnd() {
        const char c = text_[position_];
        const bool crlf = c == '\r' && has(position_ + 1) && text_[position_ + 1] == '\n';
        switch (lineEnd_) {
        case LineEnd::Unknown:
            lineEnd_ = crlf ? LineEnd::CrLf : c == '\r' ? LineEnd::Cr : LineEnd::Lf;
            break;
        case LineEnd::Lf:
            if (c == '\r')
                table_.fail(line_, CarriageReturnProblem);
            break;
        case LineEnd::Cr:
            if (c == '\n')
                table_.fail(line_, NewlineProblem);
            break;
        case LineEnd::CrLf:
            if (c == '\n')
                table_.fail(line_, NewlineProblem);
            if (!crlf)
                table_.fail(line_, CarriageReturnProblem);
            break;
        }
        position_ += lineEnd_ == LineEnd::CrLf ? 2 : 1;
        ++line_;
    }

    const CopyTextTable& table_;
    Input& input_;
    const std::string& text_; // the input's bytes, which grow as it reads on
    LineEnd& lineEnd_;
    std::size_t position_ = 0; // in text_
    std::size_t rowStart_ = 0; // where the row being scanned starts in text_
    long line_;
    std::string buffer_;
};

CopyTextTable::CopyTextTable(std::unique_ptr<QIODevice> device, std::string fileName)
    : fileName_(std::move(fileName)),
      input_(std::make_unique<Input>(std::move(device), fileName_)) {
    RowScanner scanner(*this, *input_, lineEnd_, 1);
    const auto check = [&](std::string_view bytes, long line) {
        const std::size_t bad = findInvalidUtf8(bytes);
        if (bad != std::string_view::npos)
            fail(line, invalidSequenceProblem(bytes, bad));
    };

    const std::optional<std::size_t> columns =
        scanner.next([&](std::size_t index, std::string_view bytes, bool isNull, long line) {
            if (index >= MaxColumns)
                fail(line, "a sheet holds at most " + std::to_string(MaxColumns) + " columns");
            if (isNull)
                fail(line, "column " + std::to_string(index + 1) + " has \\N (null) as caption");
            check(bytes, line);
            assignUtf16(captions_.emplace_back(), bytes);
        });
    if (!columns)
        fail(1, "the header line with the column captions is missing");

    for (;;) {
        scanner.forgetScanned();
        const std::int64_t start = scanner.offset();
        const long line = scanner.line();
        const std::optional<std::size_t> fields =
            scanner.next([&](std::size_t index, std::string_view bytes, bool, long at) {
                // Stops at the first field too many, however many follow.
                if (index == *columns)
                    fail(line, "extra data after last expected column");
                check(bytes, at);
            });
        if (!fields)
            break;
        if (*fields < *columns)
            fail(line, "missing data for column \"" + utf8(captions_[*fields]) + "\"");
        if (rowStarts_.size() == MaxRecords)
            fail(line, "a sheet holds at most " + std::to_string(MaxRecords + 1) +
                           " rows, the header and " + std::to_string(MaxRecords) + " records");
        rowStarts_.push_back(start);
    }
}

CopyTextTable::CopyTextTable(const std::string& text, std::string fileName)
    : CopyTextTable(memoryDevice(text), std::move(fileName)) {}

CopyTextTable::~CopyTextTable() = default;

CopyTextTable CopyTextTable::fromFile(const QString& path) {
    const std::string name = QDir::toNativeSeparators(path).toStdString();
    // A pipe or a device would block the opening or never end, and the rows
    // are read a second time: only a file will do.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw std::runtime_error("Cannot open file \"" + name + "\". Not a regular file.");
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file \"" + name + "\". " +
                                 file->errorString().toStdString());
    return CopyTextTable(std::move(file), name);
}

void CopyTextTable::readRow(int row, std::vector<std::optional<std::u16string_view>>& values) {
    values.resize(captions_.size());
    rowTexts_.resize(captions_.size());
    // Rows are read one after the other; another row starts a new reading.
    std::unique_ptr<RowScanner> reader = std::move(reader_);
    if (!reader || row != nextRow_) {
        input_->seek(rowStarts_[static_cast<std::size_t>(row)]);
        reader = std::make_unique<RowScanner>(*this, *input_, lineEnd_, 0);
    }
    // The rows were checked when the table was made; a row that does not
    // read as it did then is a file changed meanwhile.
    bool changed = false;
    std::optional<std::size_t> fields;
    try {
        fields = reader->next([&](std::size_t column, std::string_view bytes, bool isNull, long) {
            if (column >= captions_.size() || findInvalidUtf8(bytes) != std::string_view::npos) {
                changed = true;
                return;
            }
            if (isNull) {
                values[column].reset();
                return;
            }
            assignUtf16(rowTexts_[column], bytes);
            values[column] = rowTexts_[column];
        });
    } catch (const TableFormatError&) {
        changed = true;
    }
    if (changed || fields != captions_.size())
        throw std::runtime_error("The file \"" + fileName_ + "\" changed while it was read.");
    reader->forgetScanned();
    reader_ = std::move(reader);
    nextRow_ = row + 1;
}

void CopyTextTable::fail(long line, const std::string& problem) const {
    throw TableFormatError(fileName_, line, problem);
}

} // namespace wtarvel::cli
