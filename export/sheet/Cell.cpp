#include "export/sheet/Cell.h"

namespace wtarvel {

namespace {

template <class T> T valueOr(const auto& storage, T fallback) {
    const T* value = std::get_if<T>(&storage);
    return value ? *value : fallback;
}

} // namespace

bool Cell::booleanValue() const {
    return type_ == CellDataType::cdtBoolean && valueOr<bool>(value_, false);
}

CellErrorCode Cell::errorValue() const {
    return type_ == CellDataType::cdtError ? valueOr(value_, CellErrorCode::None)
                                           : CellErrorCode::None;
}

std::int64_t Cell::currencyValue() const {
    return type_ == CellDataType::cdtCurrency ? valueOr<std::int64_t>(value_, 0) : 0;
}

double Cell::floatValue() const {
    return type_ == CellDataType::cdtFloat ? valueOr(value_, 0.0) : 0.0;
}

double Cell::dateTimeValue() const {
    return type_ == CellDataType::cdtDateTime ? valueOr(value_, 0.0) : 0.0;
}

std::int32_t Cell::integerValue() const {
    return type_ == CellDataType::cdtInteger ? valueOr<std::int32_t>(value_, 0) : 0;
}

const PoolRef<StringTableEntry>& Cell::stringValue() const {
    static const PoolRef<StringTableEntry> none;
    const auto* entry = std::get_if<PoolRef<StringTableEntry>>(&value_);
    return entry ? *entry : none;
}

const std::u16string& Cell::formulaText() const {
    static const std::u16string none;
    const auto* formula = std::get_if<std::u16string>(&value_);
    return formula ? *formula : none;
}

double Cell::numberValue() const {
    switch (type_) {
    case CellDataType::cdtCurrency:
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
    type_ = CellDataType::cdtBlank;
    value_ = std::monostate{};
}

void Cell::setBoolean(bool value) {
    type_ = CellDataType::cdtBoolean;
    value_ = value;
}

void Cell::setError(CellErrorCode code) {
    type_ = CellDataType::cdtError;
    value_ = code;
}

void Cell::setCurrency(std::int64_t scaledBy10000) {
    type_ = CellDataType::cdtCurrency;
    value_ = scaledBy10000;
}

void Cell::setFloat(double value) {
    type_ = CellDataType::cdtFloat;
    value_ = value;
}

void Cell::setDateTime(double dayCount) {
    type_ = CellDataType::cdtDateTime;
    value_ = dayCount;
}

void Cell::setInteger(std::int32_t value) {
    type_ = CellDataType::cdtInteger;
    value_ = value;
}

void Cell::setString(PoolRef<StringTableEntry> entry) {
    type_ = CellDataType::cdtString;
    value_ = std::move(entry);
}

void Cell::setFormula(std::u16string formula) {
    type_ = CellDataType::cdtFormula;
    value_ = std::move(formula);
}

} // namespace wtarvel
