#pragma once

#include "base/CellText.h"
#include "data/PgResult.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wtarvel {

// Rows of a select, copied into one block of text with a 32-bit end per
// cell, so that a million rows cost little more than their text: a client
// result spends 16 bytes, a terminator and alignment on every value. The
// columns' names and types stay, for the field checks.
class RowBatch {
    struct Column {
        QString name;
        Oid type;
        int typmod;
    };

  public:
    RowBatch() = default;

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    const QString& columnName(int column) const;
    Oid columnType(int column) const;
    int columnTypmod(int column) const;

    // Rows taken a result at a time, as a streamed select hands them over
    // (a result of one row each), made into batches: the rows added since
    // the last batch wait in buffers that are kept from batch to batch, and
    // each batch gets blocks of its own size.
    class Builder {
      public:
        // Adds the result's rows after those waiting; the first result added
        // describes the columns, of this batch and of every later one.
        // Throws std::runtime_error when the text waiting would not fit
        // 32-bit offsets (2 GiB less a byte; the top bit marks NULL).
        void add(const PgResult& result);
        int rowCount() const { return rows_; }
        // The rows waiting, as a batch (none: an empty batch of the columns).
        RowBatch take();

      private:
        std::vector<Column> columnDefs_;
        std::vector<char> text_;
        std::vector<std::uint32_t> ends_{0};
        int rows_ = 0;
    };

    // NULL as CellText{}; the view lives as long as the batch.
    CellText cell(int row, int column) const {
        const std::size_t index =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
            static_cast<std::size_t>(column);
        const std::uint32_t begin = ends_[index] & EndMask;
        const std::uint32_t end = ends_[index + 1];
        if (end & NullBit)
            return CellText{};
        return CellText{std::string_view(text_.get() + begin, end - begin), false};
    }

  private:
    static constexpr std::uint32_t NullBit = 0x80000000u;
    static constexpr std::uint32_t EndMask = ~NullBit;

    // Frees a block of allocate().
    struct BlockDeleter {
        BlockDeleter() noexcept : huge(false) {}
        explicit BlockDeleter(bool huge) noexcept : huge(huge) {}
        void operator()(void* block) const noexcept;
        bool huge;
    };
    // Room for count values, not initialised; a large block is backed by
    // huge pages: touching a fresh 100 MiB 4 KiB at a time costs more than
    // copying the text into it.
    template <class T> static std::unique_ptr<T[], BlockDeleter> allocate(std::size_t count);

    static std::vector<Column> columnsOf(const PgResult& result);
    // A cell's end after the text before it: throws when the text of the
    // batch would not fit the offsets.
    static std::uint32_t cellEnd(std::size_t textSize, bool isNull, int rows);

    int rows_ = 0;
    int columns_ = 0;
    std::vector<Column> columnDefs_;
    std::unique_ptr<char[], BlockDeleter> text_; // every value, row by row, no terminators
    // Where each cell's text ends, after a leading 0, so that a cell starts
    // where the one before ended; NullBit set for a NULL (whose text is empty).
    std::unique_ptr<std::uint32_t[], BlockDeleter> ends_;
};

} // namespace wtarvel
