#pragma once

#include "base/CellText.h"
#include "data/Connection.h"
#include "data/FetchedRows.h"
#include "data/Statement.h"
#include "data/TableDef.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace wtarvel {

// A query whose rows belong to one table and are written back to it: the
// select runs as a Statement (same field checks and messages), every row is
// fetched on open, and one record at a time can be edited, inserted or
// deleted. Each write is parameterised, runs in a transaction of its own and
// is committed only when it touched exactly one row of the table.
//
// A written row is found by the table's primary key, read from the catalog
// when the query opens; when the table has none (or its key has a column the
// query does not select) by the original values of every declared field,
// NULL-safe. A write never overwrites what someone else changed since the
// row was read: an update also requires each column it writes to hold the
// value read, a delete every declared field. On every failure the record
// keeps its state and the values typed.
class UpdatableQuery {
  public:
    enum class State { Browse, Edit, Insert };

    // A value that every insert also writes to a column the query does not
    // select, as text.
    struct ColumnValue {
        QString column;
        QString value;
    };

    // fields: the declared fields in order (ColumnDef::declared only);
    // tableName: the table the rows are written to; insertedValue: written
    // by every insert when the table has that column (read on open).
    UpdatableQuery(QString name, Connection& connection, const QStringList& sqlLines,
                   QString tableName, const TableDef& fields,
                   std::optional<ColumnValue> insertedValue = std::nullopt);
    UpdatableQuery(const UpdatableQuery&) = delete;
    UpdatableQuery& operator=(const UpdatableQuery&) = delete;

    const QString& name() const;
    const QString& tableName() const;
    // The select, with its declared fields.
    const Statement& statement() const;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const ColumnDef& fieldDef(int field) const;
    // The field's full name: name() + column name ("dsArticolearticol").
    QString fieldName(int field) const;
    // -1 for a column that is not declared (compared without case).
    int fieldIndex(const QString& columnName) const;

    // Opens unless open: runs the select, checks the fields, reads the
    // table's primary key and whether it has the inserted value's column. A
    // failure leaves the query closed.
    void open();
    // Posts a pending edit or insert first (a failed post throws and nothing
    // is run), then runs the select again. A failure keeps the records held
    // before. Throws on a closed query.
    void refresh();
    // Drops a pending change, the records and the key.
    void close();
    bool isOpen() const;

    // A run of the select whose rows come in batches, fetched elsewhere on a
    // connection of its own (see BatchedSelect), as refresh() or open() do
    // at once. beginFetch() posts a pending change first (a failed post
    // throws and nothing changes), puts the records held aside and starts
    // with none; the query counts as open, and reading is all it does until
    // the fetch ends. appendFetched() adds a batch's rows as records and
    // returns the first new one; the first batch's columns are checked as
    // open() checks them. endFetch() takes the table's primary key and
    // whether it has the inserted value's column, read with the rows, and
    // drops what was put aside; abandonFetch() brings that back: the query
    // is as it was before beginFetch(). restartFetch(), for a select run
    // again, drops the rows fetched so far and keeps what was put aside.
    void beginFetch();
    void restartFetch();
    RecordId appendFetched(RowBatch batch);
    void endFetch(QStringList keyFields, bool tableHasInsertedValueColumn);
    void abandonFetch();
    bool isFetching() const { return putAside_.has_value(); }
    // The rows as received, compacted, which cell() reads in place.
    const FetchedRows& fetchedRows() const { return fetched_; }

    // Every record in data set order: the fetched rows in the server's order,
    // then inserted records in the order they were posted or started.
    const std::vector<RecordId>& records() const;
    int recordCount() const;
    bool contains(RecordId record) const;
    // The value the record shows now: the pending value for the record being
    // edited or inserted, else the last value read or written.
    CellText cell(RecordId record, int field) const;
    // cell() as text; nullopt for NULL.
    std::optional<QString> value(RecordId record, int field) const;

    State state() const;
    // The record being edited or inserted; meaningful unless Browse.
    RecordId editRecord() const;
    // Starts editing a record. The same record again changes nothing; another
    // record posts the pending change first (a failed post throws and nothing
    // changes).
    void edit(RecordId record);
    // Starts a new, empty record (added at the end of records()), after
    // posting a pending change first.
    RecordId insert();
    // Sets a value of the record being edited or inserted (edit() first).
    void setValue(int field, std::optional<QString> value);
    // Whether the pending value differs from the one read.
    bool isModified(int field) const;
    // Writes the pending change: an insert of every non-NULL value (and the
    // inserted value), or an update of the changed fields only (nothing to
    // write: no statement) that finds the row only while those fields still
    // hold the values read. Throws DataError "Field '<column>' must have a
    // value" for an empty or NULL NOT NULL field; when the write did not
    // touch exactly one row (nothing written) RowChangedError "Update failed. The
    // record was changed by another user" if the key still finds the row,
    // else DataError "Update failed. Found <n> records"; or the server's
    // error.
    void post();
    // Drops the pending change; a record being inserted disappears.
    void cancel();
    // Deletes a record from the table and from records(), only while every
    // declared field still holds the value read; a record being inserted is
    // only dropped. Same errors as post().
    void remove(RecordId record);

    // The primary key's columns in key order, as read on open; empty when
    // rows are found by every declared field.
    const QStringList& keyFields() const;

    // How post() and remove() make their trip to the server: `send` does
    // the write's statements and nothing else, reading the query without
    // changing it, so that it may run on another thread while this one
    // reads the query (and changes nothing in it) until the sender returns.
    // The sender runs `send` once and returns when it is done, passing its
    // error on. Empty (as at first): `send` runs on the caller's thread.
    using WriteSender = std::function<void(const std::function<void()>& send)>;
    void setWriteSender(WriteSender sender) { writeSender_ = std::move(sender); }

  private:
    // A record's values in field order as UTF-8 text; nullopt: NULL.
    using Values = std::vector<std::optional<std::string>>;
    using Parameters = std::vector<std::optional<QString>>;
    // Bits of rowFlags_. A fetched row with neither is read straight from
    // the fetched rows.
    enum RowFlag : std::uint8_t { HasOverlay = 1, BeingEdited = 2 };

    CellText fetchedCell(RecordId record, int field) const;
    CellText heldCell(RecordId record, int field) const;
    Values recordValues(RecordId record) const;
    void requireOpen() const;
    void requireEditing() const;
    void requireRecord(RecordId record) const;
    void checkRequired() const;
    // "col" = $n / "col" IS NULL for each of the fields, appending the
    // values to parameters.
    QString rowCondition(const std::vector<int>& fields, const Values& original,
                         Parameters& parameters) const;
    QString returningList() const;
    // Runs one write, RETURNING the declared fields (or anything, for a
    // delete), in a transaction of its own, committed only when it touched
    // exactly one row; returns that row's values. original: the row as read,
    // for an update or a delete, and compared the fields that find it.
    Values writeOneRow(const QString& sql, const Parameters& parameters, const Values* original,
                       const std::vector<int>& compared) const;
    // writeOneRow() through the write sender.
    Values sendOneRow(const QString& sql, const Parameters& parameters, const Values* original,
                      const std::vector<int>& compared);
    // How many rows of the table hold the original values in those fields.
    int countRows(const Values& original, const std::vector<int>& fields) const;
    // Runs the select, its rows compacted batch by batch as they arrive,
    // after the statements `first` sent with it; returns their results.
    std::vector<PgResult> fetchAll(std::vector<RowBatch>& batches,
                                   const std::vector<Connection::Query>& first = {}) const;
    // Takes a run's rows as the records, numbered afresh.
    void holdFetchedRows(std::vector<RowBatch> batches);
    // The key and the inserted value's column, as read from the catalog.
    void takeTableFacts(QStringList keyFields, bool tableHasInsertedValueColumn);
    void endChange();

    // What open() and refresh() replace, as beginFetch() puts it aside.
    struct HeldRows {
        bool open = false;
        bool writesInsertedValue = false;
        QStringList keyFields;
        std::vector<int> identifyingFields;
        std::vector<int> resultColumns;
        FetchedRows fetched;
        std::vector<std::uint8_t> rowFlags;
        std::vector<RecordId> records;
        std::unordered_map<RecordId, Values> overlay;
        RecordId nextId = 0;
    };
    HeldRows takeHeldRows();
    void putHeldRows(HeldRows rows);

    Statement statement_;
    QString tableName_;
    std::vector<ColumnDef> fields_;
    std::optional<ColumnValue> insertedValue_;
    bool open_ = false;
    bool writesInsertedValue_ = false; // the table has its column
    QStringList keyFields_;
    std::vector<int> identifyingFields_;
    std::vector<int> resultColumns_; // each field's column in the statement's result

    // Fetched rows stay as received (compacted); only posted edits and
    // posted inserts are held apart, in the overlay.
    FetchedRows fetched_;
    std::vector<std::uint8_t> rowFlags_; // one per fetched row
    std::vector<RecordId> records_;      // ascending: ids are only ever appended
    std::unordered_map<RecordId, Values> overlay_;
    RecordId nextId_ = 0;

    State state_ = State::Browse;
    RecordId editRecord_ = 0;
    Values pending_;
    Values original_; // as shown when the change started; finds the row

    std::optional<HeldRows> putAside_; // while a fetch runs

    WriteSender writeSender_;
};

} // namespace wtarvel
