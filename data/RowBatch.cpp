#include "data/RowBatch.h"

#include "platform/HugePages.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace wtarvel {

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;

} // namespace

// The aligned and the plain form of delete must match the new that made the block, which is why
// the deleter carries the flag.
void RowBatch::BlockDeleter::operator()(void* block) const noexcept {
    if (huge)
        ::operator delete(block, std::align_val_t(HugePageSize));
    else
        ::operator delete(block);
}

// The memory is left uninitialised, so the caller must write each element before reading it.
template <class T>
std::unique_ptr<T[], RowBatch::BlockDeleter> RowBatch::allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < HugePageSize)
        return {static_cast<T*>(::operator new(bytes)), BlockDeleter{false}};
    void* block = ::operator new(bytes, std::align_val_t(HugePageSize));
    platform::adviseHugePages(block, bytes);
    return {static_cast<T*>(block), BlockDeleter{true}};
}

std::vector<RowBatch::Column> RowBatch::columnsOf(const PgResult& result) {
    std::vector<Column> columns;
    for (int column = 0; column < result.columnCount(); ++column)
        columns.push_back(
            {result.columnName(column), result.columnType(column), result.columnTypmod(column)});
    return columns;
}

std::uint32_t RowBatch::cellEnd(std::size_t textSize, bool isNull, int rows) {
    if (textSize > EndMask)
        throw std::runtime_error("RowBatch: the text of " + std::to_string(rows) +
                                 " rows exceeds 2 GiB; fetch fewer rows at a time");
    const std::uint32_t end = static_cast<std::uint32_t>(textSize);
    return isNull ? end | NullBit : end;
}

void RowBatch::Builder::add(const PgResult& result) {
    const PGresult* source = result.get();
    if (columnDefs_.empty())
        columnDefs_ = columnsOf(result);
    const int columns = static_cast<int>(columnDefs_.size());
    for (int row = 0; row < result.rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const char* value = PQgetvalue(source, row, column);
            text_.insert(text_.end(), value, value + PQgetlength(source, row, column));
            ends_.push_back(cellEnd(text_.size(), PQgetisnull(source, row, column), rows_ + 1));
        }
        ++rows_;
    }
}

RowBatch RowBatch::Builder::take() {
    RowBatch batch;
    batch.rows_ = rows_;
    batch.columns_ = static_cast<int>(columnDefs_.size());
    batch.columnDefs_ = columnDefs_;
    batch.ends_ = allocate<std::uint32_t>(ends_.size());
    std::memcpy(batch.ends_.get(), ends_.data(), ends_.size() * sizeof(std::uint32_t));
    batch.text_ = allocate<char>(text_.size());
    if (!text_.empty())
        std::memcpy(batch.text_.get(), text_.data(), text_.size());
    text_.clear();
    ends_.resize(1);
    rows_ = 0;
    return batch;
}

const QString& RowBatch::columnName(int column) const {
    return columnDefs_.at(static_cast<std::size_t>(column)).name;
}

Oid RowBatch::columnType(int column) const {
    return columnDefs_.at(static_cast<std::size_t>(column)).type;
}

int RowBatch::columnTypmod(int column) const {
    return columnDefs_.at(static_cast<std::size_t>(column)).typmod;
}

} // namespace wtarvel
