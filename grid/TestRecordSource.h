#pragma once

#include "grid/RecordSource.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wtarvel::test {

// Records held in memory for tests: record n is row n; a value is UTF-8
// text, or nullopt for NULL.
class TestRecordSource : public RecordSource {
  public:
    using Value = std::optional<std::string>;

    TestRecordSource() = default;
    explicit TestRecordSource(std::vector<std::vector<Value>> rows) : rows_(std::move(rows)) {}

    RecordId add(std::vector<Value> row) {
        rows_.push_back(std::move(row));
        return RecordId(rows_.size() - 1);
    }
    void set(RecordId record, int column, Value value) {
        rows_.at(record).at(std::size_t(column)) = std::move(value);
    }
    // Every record, in data set order.
    std::vector<RecordId> records() const {
        std::vector<RecordId> records(rows_.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i] = RecordId(i);
        return records;
    }

    CellText cell(RecordId record, int column) const override {
        const Value& value = rows_.at(record).at(std::size_t(column));
        return value ? CellText{*value, false} : CellText{};
    }

    // A named condition: its text, and which records' cells meet it.
    using Meets = std::function<bool(RecordId record, int column)>;
    void addCondition(const QString& name, Meets meets) {
        conditionNames_.append(name);
        conditions_.push_back(std::move(meets));
    }
    QStringList namedConditions() const override { return conditionNames_; }
    bool meetsCondition(int condition, RecordId record, int column) const override {
        return conditions_.at(std::size_t(condition))(record, column);
    }

  private:
    std::vector<std::vector<Value>> rows_;
    QStringList conditionNames_;
    std::vector<Meets> conditions_;
};

} // namespace wtarvel::test
