/*
 * Keeps one cell's value in a tagged union, where type_ tells which member of value_ is alive. A
 * string is a PoolRef built in place and a formula is an owned heap string, so these two need
 * explicit construction and release; the other types are plain data. Setters go through clear()
 * before they write a new tag and member, except that a string replacing a string is assigned. The
 * typed getters check the tag and otherwise give zero, false, None or an empty object.
 */
#include "export/sheet/Cell.h"

#include <cstring>
#include <new>

namespace wtarvel {

Cell::Cell(const Cell& other) : column_(other.column_), style_(other.style_) {
    copyValueFrom(other);
}

// The source ends up blank but keeps its column number.
Cell::Cell(Cell&& other) noexcept : column_(other.column_), style_(std::move(other.style_)) {
    moveValueFrom(other);
}

Cell& Cell::operator=(const Cell& other) {
    // Assigning a cell to itself has to stop here, since clear() would destroy the value before it
    // is copied.
    if (this != &other) {
        clear();
        column_ = other.column_;
        style_ = other.style_;
        copyValueFrom(other);
    }
    return *this;
}

Cell& Cell::operator=(Cell&& other) noexcept {
    if (this != &other) {
        clear();
        column_ = other.column_;
        style_ = std::move(other.style_);
        moveValueFrom(other);
    }
    return *this;
}

// Sets the tag to blank after the release, so a second call finds nothing to release again.
void Cell::clear() {
    if (type_ == CellDataType::cdtString)
        value_.string.~PoolRef();
    else if (type_ == CellDataType::cdtFormula)
        delete value_.formula;
    type_ = CellDataType::cdtBlank;
    value_.integer = 0;
}

void Cell::copyValueFrom(const Cell& other) {
    // Called on a blank cell.
    switch (other.type_) {
    case CellDataType::cdtString:
        // Placement new, because no PoolRef lives in the storage yet; an assignment would treat
        // the raw bytes as one.
        new (&value_.string) PoolRef<StringTableEntry>(other.value_.string);
        break;
    case CellDataType::cdtFormula:
        // The text is duplicated, as two cells holding one pointer would both delete it.
        value_.formula = new std::u16string(*other.value_.formula);
        break;
    default:
        std::memcpy(static_cast<void*>(&value_), &other.value_, sizeof value_); // plain data
        break;
    }
    // Set last, so the cell is still blank if allocating the formula throws.
    type_ = other.type_;
}

void Cell::moveValueFrom(Cell& other) noexcept {
    // Called on a blank cell; leaves the other one blank.
    switch (other.type_) {
    case CellDataType::cdtString:
        new (&value_.string) PoolRef<StringTableEntry>(std::move(other.value_.string));
        // A moved-from PoolRef still has to be destroyed, and once the tag is blank clear() no
        // longer does it.
        other.value_.string.~PoolRef();
        break;
    case CellDataType::cdtFormula:
        // Ownership goes with the pointer; blanking the other cell below keeps it from deleting
        // the text.
        value_.formula = other.value_.formula;
        break;
    default:
        std::memcpy(static_cast<void*>(&value_), &other.value_, sizeof value_);
        break;
    }
    type_ = other.type_;
    other.type_ = CellDataType::cdtBlank;
    other.value_.integer = 0;
}

bool Cell::booleanValue() const {
    return type_ == CellDataType::cdtBoolean && value_.boolean;
}

CellErrorCode Cell::errorValue() const {
    return type_ == CellDataType::cdtError ? value_.error : CellErrorCode::None;
}

std::int64_t Cell::currencyValue() const {
    return type_ == CellDataType::cdtCurrency ? value_.currency : 0;
}

double Cell::floatValue() const {
    return type_ == CellDataType::cdtFloat ? value_.number : 0.0;
}

double Cell::dateTimeValue() const {
    return type_ == CellDataType::cdtDateTime ? value_.number : 0.0;
}

std::int32_t Cell::integerValue() const {
    return type_ == CellDataType::cdtInteger ? value_.integer : 0;
}

const PoolRef<StringTableEntry>& Cell::stringValue() const {
    // Static, because the getter returns a reference that has to outlive the call.
    static const PoolRef<StringTableEntry> none;
    return type_ == CellDataType::cdtString ? value_.string : none;
}

const std::u16string& Cell::formulaText() const {
    static const std::u16string none;
    return type_ == CellDataType::cdtFormula ? *value_.formula : none;
}

double Cell::numberValue() const {
    switch (type_) {
    case CellDataType::cdtCurrency:
        // Stored in ten-thousandths: 125000 gives 12.5. Booleans, errors, strings and formulas
        // fall through to 0.
        return static_cast<double>(currencyValue()) / 10000.0;
    case CellDataType::cdtFloat:
        return floatValue();
    case CellDataType::cdtDateTime:
        return dateTimeValue();
    case CellDataType::cdtInteger:
        return integerValue();
    default:
        return 0.0;
    }
}

void Cell::setBlank() {
    clear();
}

void Cell::setBoolean(bool value) {
    clear();
    type_ = CellDataType::cdtBoolean;
    value_.boolean = value;
}

void Cell::setError(CellErrorCode code) {
    clear();
    type_ = CellDataType::cdtError;
    value_.error = code;
}

void Cell::setCurrency(std::int64_t scaledBy10000) {
    clear();
    type_ = CellDataType::cdtCurrency;
    value_.currency = scaledBy10000;
}

void Cell::setFloat(double value) {
    clear();
    type_ = CellDataType::cdtFloat;
    value_.number = value;
}

void Cell::setDateTime(double dayCount) {
    clear();
    type_ = CellDataType::cdtDateTime;
    value_.number = dayCount;
}

void Cell::setInteger(std::int32_t value) {
    clear();
    type_ = CellDataType::cdtInteger;
    value_.integer = value;
}

void Cell::setString(PoolRef<StringTableEntry> entry) {
    if (type_ == CellDataType::cdtString) {
        // A live PoolRef is already there, so it can be assigned to without destroying and
        // building one.
        value_.string = std::move(entry);
        return;
    }
    clear();
    new (&value_.string) PoolRef<StringTableEntry>(std::move(entry));
    type_ = CellDataType::cdtString;
}

void Cell::setFormula(std::u16string formula) {
    // Allocated before clear(), so the old value survives if this throws. As the parameter is a
    // copy, a cell can also be given its own formulaText().
    auto* text = new std::u16string(std::move(formula));
    clear();
    type_ = CellDataType::cdtFormula;
    value_.formula = text;
}

} // namespace wtarvel
