#pragma once

#include "cli/TableSource.h"

#include <QString>
#include <cstddef>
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
// the data. The decoded text must be UTF-8 without NUL.
//
// The whole text is checked when the table is made, so that a malformed line
// stops the export before any file is written; rows are decoded again as the
// export reads them.
class CopyTextTable : public TableSource {
  public:
    // A sheet's limits: a header row and 1048575 records, 16384 columns.
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxRecords = 1048575;

    // Checks the text; a problem raises TableFormatError naming `fileName`
    // and the line.
    CopyTextTable(std::string text, std::string fileName);
    // Reads and checks the file; a file that cannot be read raises
    // "Cannot open file "%s". %s".
    static CopyTextTable fromFile(const QString& path);

    int columnCount() const override { return static_cast<int>(captions_.size()); }
    std::u16string caption(int column) const override {
        return captions_[static_cast<std::size_t>(column)];
    }
    int rowCount() const override { return static_cast<int>(rowStarts_.size()); }
    void readRow(int row, std::vector<std::optional<std::u16string_view>>& values) override;

  private:
    enum class LineEnd { Unknown, Lf, Cr, CrLf };
    class RowScanner;

    [[noreturn]] void fail(long line, const std::string& problem) const;

    std::string text_;
    std::string fileName_;
    LineEnd lineEnd_ = LineEnd::Unknown;
    std::vector<std::u16string> captions_;
    std::vector<std::size_t> rowStarts_;   // where each record's line starts
    std::vector<std::u16string> rowTexts_; // the texts of the row read last
};

} // namespace wtarvel::cli
