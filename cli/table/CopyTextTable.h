#pragma once

#include "cli/table/TableSource.h"
#include "export/sheet/SheetLimits.h"

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wtarvel::cli {

// A table in PostgreSQL's COPY text format, the first line holding the
// column captions. Fields are separated by tabs and rows by line breaks (\n,
// \r\n or \r, as the first line sets them); a field of exactly \N is a null;
// a backslash escapes the next character: \b \f \n \r \t \v, one to three
// octal digits or x and one or two hex digits give a byte, and any other
// character stands for itself (so \\ is a backslash). A line of only \. ends
// the data. The decoded text must be UTF-8 without NUL. A row holds at most
// MaxRowBytes bytes.
//
// The whole input is checked when the table is made, so that a malformed line
// stops the export before any file is written; only where each row starts is
// kept, and rows are read and decoded again as the export asks for them, so
// that the text is never held whole beside the workbook being built.
class CopyTextTable : public TableSource {
  public:
    // A sheet's limits: a header row and 1048575 records, 16384 columns.
    static constexpr int MaxColumns = SheetMaxColumns;
    static constexpr int MaxRecords = SheetMaxRows - 1;
    // The longest row, as the database's own limit for a line.
    static constexpr std::size_t MaxRowBytes = 1073741823;

    // Reads and checks the input, which must allow seeking; a problem raises
    // TableFormatError naming `fileName` and the line, a read error "Cannot
    // read file "%s". %s".
    CopyTextTable(std::unique_ptr<QIODevice> input, std::string fileName);
    // The table of a text in memory.
    CopyTextTable(const std::string& text, std::string fileName);
    // Reads and checks the file; a file that cannot be opened, or is no
    // regular file (a pipe, a device, a folder), raises "Cannot open file
    // "%s". %s".
    static CopyTextTable fromFile(const QString& path);
    // The readers refer to the table, which therefore stays where it is made.
    CopyTextTable(const CopyTextTable&) = delete;
    CopyTextTable& operator=(const CopyTextTable&) = delete;
    ~CopyTextTable() override;

    int columnCount() const override { return static_cast<int>(captions_.size()); }
    std::u16string caption(int column) const override {
        return captions_[static_cast<std::size_t>(column)];
    }
    int rowCount() const override { return static_cast<int>(rowStarts_.size()); }
    // A row that no longer reads as it did when checked raises "The file
    // "%s" changed while it was read.".
    void readRow(int row, std::vector<std::optional<std::u16string_view>>& values) override;

  private:
    enum class LineEnd { Unknown, Lf, Cr, CrLf };
    class Input;
    class RowScanner;

    [[noreturn]] void fail(long line, const std::string& problem) const;

    std::string fileName_;
    std::unique_ptr<Input> input_;
    LineEnd lineEnd_ = LineEnd::Unknown;
    std::vector<std::u16string> captions_;
    std::vector<std::int64_t> rowStarts_;  // where each record's line starts in the input
    std::vector<std::u16string> rowTexts_; // the texts of the row read last
    std::unique_ptr<RowScanner> reader_;   // where the rows are being read
    int nextRow_ = 0;                      // the row the reader stands at
};

} // namespace wtarvel::cli
