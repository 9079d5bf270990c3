#pragma once

#include "export/sheet/CellStyle.h"
#include "export/sheet/Pool.h"
#include "export/sheet/StringTableEntry.h"

#include <cstdint>
#include <string>

namespace wtarvel {

// Numbered from 0 in this order.
enum class CellDataType : std::uint8_t {
    cdtBlank,
    cdtBoolean,
    cdtError,
    cdtCurrency,
    cdtFloat,
    cdtDateTime,
    cdtInteger,
    cdtString,
    cdtFormula,
};

enum class CellErrorCode : std::uint8_t {
    None,
    Null,           // #NULL!
    DivisionByZero, // #DIV/0!
    Value,          // #VALUE!
    Reference,      // #REF!
    Name,           // #NAME?
    Number,         // #NUM!
    NotAvailable,   // #N/A
};

// One cell of a row: its column, typed value and style. A getter for another
// type than the cell holds answers the type's zero value.
//
// A sheet holds millions of cells, so a cell is kept small: the value sits
// in one word beside the type (a formula's text in a block of its own).
class Cell {
  public:
    Cell(int column, PoolRef<CellStyle> style) : column_(column), style_(std::move(style)) {}
    Cell(const Cell& other);
    Cell(Cell&& other) noexcept;
    Cell& operator=(const Cell& other);
    Cell& operator=(Cell&& other) noexcept;
    ~Cell() { clear(); }

    int column() const { return column_; }
    CellDataType dataType() const { return type_; }
    const PoolRef<CellStyle>& style() const { return style_; }
    void setStyle(PoolRef<CellStyle> style) { style_ = std::move(style); }

    bool booleanValue() const;
    CellErrorCode errorValue() const;
    // Currency in units of 1/10000.
    std::int64_t currencyValue() const;
    double floatValue() const;
    // Day count (day 1 is 1900-01-01, as spreadsheets count).
    double dateTimeValue() const;
    std::int32_t integerValue() const;
    // The string table entry of a cdtString cell (empty reference otherwise).
    const PoolRef<StringTableEntry>& stringValue() const;
    const std::u16string& formulaText() const;
    // The value of a currency, float, date-time or integer cell as a double
    // (currency divided by 10000, a date its day count); 0 for other types.
    double numberValue() const;

    void setBlank();
    void setBoolean(bool value);
    void setError(CellErrorCode code);
    void setCurrency(std::int64_t scaledBy10000);
    void setFloat(double value);
    void setDateTime(double dayCount);
    void setInteger(std::int32_t value);
    void setString(PoolRef<StringTableEntry> entry);
    void setFormula(std::u16string formula);

  private:
    // What the value word holds follows from the type: nothing (blank), a
    // boolean, an error code, a 64-bit currency, a double (float, date), a
    // 32-bit integer, a string table reference or an owned formula text.
    union Value {
        Value() : integer(0) {}
        ~Value() {}
        bool boolean;
        CellErrorCode error;
        std::int64_t currency;
        double number;
        std::int32_t integer;
        PoolRef<StringTableEntry> string;
        std::u16string* formula;
    };

    void clear();
    void copyValueFrom(const Cell& other);
    void moveValueFrom(Cell& other) noexcept;

    std::int32_t column_;
    CellDataType type_ = CellDataType::cdtBlank;
    Value value_;
    PoolRef<CellStyle> style_;
};

} // namespace wtarvel
