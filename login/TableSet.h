#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace wtarvel {

// The in-memory table set behind the remembered login, as stored in its JSON
// file: every member the file can carry, initialised to the value that the
// file leaves out. The table logic lives in LoginTable; these are plain data.

enum class RowState { Detached, Inserted, Deleted, Modified, Unchanged };

// "Detached", "Inserted", "Deleted", "Modified", "Unchanged".
QString rowStateName(RowState state);
// The state named, ASCII letter case ignored; nothing for an unknown name.
std::optional<RowState> rowStateFromName(QStringView name);

// Names in the file (keys, kinds, states, columns) match without regard to
// the letter case of A to Z only; other letters must match exactly.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b);

// Column attribute bits; the names are written in bit order.
enum ColumnAttribute : std::uint32_t {
    AttrSearchable = 1u << 0,
    AttrAllowNull = 1u << 1,
    AttrFixedLen = 1u << 2,
    AttrBlobData = 1u << 3,
    AttrReadOnly = 1u << 4,
    AttrAutoInc = 1u << 5,
    AttrRowId = 1u << 6,
    AttrDefault = 1u << 7,
    AttrRowVersion = 1u << 8,
    AttrInternal = 1u << 9,
    AttrCalculated = 1u << 10,
    AttrVolatile = 1u << 11,
    AttrUnnamed = 1u << 12,
    AttrVirtual = 1u << 13,
    AttrBase = 1u << 14,
    AttrExpr = 1u << 15,
};
inline constexpr auto ColumnAttributeNames = std::to_array<const char*>(
    {"Searchable", "AllowNull", "FixedLen", "BlobData", "ReadOnly", "AutoInc", "ROWID", "Default",
     "RowVersion", "Internal", "Calculated", "Volatile", "Unnamed", "Virtual", "Base", "Expr"});
static_assert(ColumnAttributeNames.size() == 16);

// Column option bits; the names are written in bit order.
enum ColumnOption : std::uint32_t {
    OptAllowNull = 1u << 0,
    OptUnique = 1u << 1,
    OptReadOnly = 1u << 2,
    OptInUpdate = 1u << 3,
    OptInWhere = 1u << 4,
    OptInKey = 1u << 5,
    OptAfterInsChanged = 1u << 6,
    OptAfterUpdChanged = 1u << 7,
};
inline constexpr auto ColumnOptionNames =
    std::to_array<const char*>({"OAllowNull", "OUnique", "OReadOnly", "OInUpdate", "OInWhere",
                                "OInKey", "OAfterInsChanged", "OAfterUpdChanged"});
static_assert(ColumnOptionNames.size() == 8);

struct StorageColumnDef {
    QString name = QStringLiteral("Column");
    QString sourceName;
    std::int64_t sourceId = 0;
    QString dataType = QStringLiteral("Unknown");
    std::int64_t precision = 0;
    std::int64_t scale = 0;
    std::int64_t size = 0; // characters, for text
    std::uint32_t attributes = 0;
    bool autoIncrement = false; // stored apart from AttrAutoInc, as the file does
    std::int64_t autoIncrementSeed = 1;
    std::int64_t autoIncrementStep = 1;
    QString caption; // written only when set and different from the name
    QString expression;
    std::uint32_t options = 0;
    QString originTabName;
    QString originColName;  // empty: the file carries sourceName in its place
    QString sourceDataType; // empty: not set
    std::int64_t sourcePrecision = 0;
    std::int64_t sourceScale = 0;
    std::int64_t sourceSize = 0;
    QString sourceDataTypeName;
    QString sourceGenerator;

    bool operator==(const StorageColumnDef&) const = default;
};

// One value per column, in column order; nothing for null.
using RowValues = std::vector<std::optional<QString>>;

struct TableRow {
    std::int64_t rowId = -1;
    RowState state = RowState::Unchanged;
    RowState priorState = RowState::Detached;
    std::optional<RowValues> original;
    std::optional<RowValues> current;
    std::optional<RowValues> proposed;

    bool operator==(const TableRow&) const = default;
};

struct StorageTableDef {
    QString name = QStringLiteral("Table");
    QString sourceName;
    std::int64_t sourceId = 0;
    std::int64_t tabId = -1;
    bool caseSensitive = true;
    bool enforceConstraints = true;
    std::int64_t locale = 1024;
    std::int64_t minimumCapacity = 0;
    bool nested = false;
    bool round2Scale = false;
    bool checkPrecision = false;
    bool strsTrim2Len = false;
    bool checkNotNull = true;
    bool checkReadOnly = true;
    std::int64_t inlineDataSize = 1000;
    std::vector<StorageColumnDef> columns;
    std::vector<TableRow> rows;

    bool operator==(const StorageTableDef&) const = default;
};

// An uncommitted change, kept in the table set's journal.
struct JournalChange {
    std::int64_t tabId = -1; // index of the row's table
    std::int64_t rowId = -1;
    std::int64_t changeNumber = -1;

    bool operator==(const JournalChange&) const = default;
};

struct UpdatesJournal {
    std::int64_t savePoint = 0; // changes ever registered, carried over save and load
    std::vector<JournalChange> changes;

    bool operator==(const UpdatesJournal&) const = default;
};

struct TableSet {
    QString name = QStringLiteral("Manager");
    bool caseSensitive = true;
    bool enforceConstraints = true;
    std::int64_t locale = 1024;
    bool updatesRegistry = false; // the set keeps the journal for all its tables
    bool round2Scale = false;
    bool checkPrecision = false;
    bool strsTrim2Len = false;
    bool checkNotNull = true;
    bool checkReadOnly = true;
    std::vector<StorageTableDef> tables;
    UpdatesJournal journal; // stored only when updatesRegistry is set

    bool operator==(const TableSet&) const = default;
};

} // namespace wtarvel
