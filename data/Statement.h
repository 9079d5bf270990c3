#pragma once

#include "data/Connection.h"
#include "data/Field.h"
#include "data/PgResult.h"
#include "data/RowBatch.h"
#include "data/TableDef.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace wtarvel {

// A parameterised SQL query on a connection, with typed fields. Parameters
// are written :name in the text, bound by name as text and always sent as
// parameters. Opening runs the query (connecting implicitly), fetches every
// row and checks each declared field against the result's columns; the
// current row is then the first one.
class Statement {
  public:
    Statement(QString name, Connection& connection);
    // A statement with its text and a field for every declared column of a
    // table definition.
    Statement(QString name, Connection& connection, const QStringList& sqlLines,
              const TableDef& fields);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& name() const { return name_; }
    Connection& connection() const { return connection_; }

    // The text is the lines joined by line breaks. Closes the statement;
    // parameter values whose names remain are kept.
    void setSql(const QStringList& lines);
    const QString& sql() const { return sql_; }
    // Parameter names in order of first use.
    const QStringList& parameterNames() const { return parameterNames_; }
    // Sets a parameter by name (without case); a null QString is sent as an
    // empty text, never as NULL. Throws DataError "<name>: Parameter '<p>' not
    // found" for a name the text does not use.
    void setParameter(const QString& parameterName, const QString& value);
    // The value bound; nullopt while never set (sent as NULL).
    std::optional<QString> parameter(const QString& parameterName) const;
    // The text as the server takes it ($1, $2, ...) and the values bound, in
    // that order: for running the query elsewhere (on a connection of its
    // own).
    const QString& serverSql() const { return serverSql_; }
    const std::vector<std::optional<QString>>& parameterValues() const { return parameterValues_; }
    // Both, to be run with other statements (Connection::executeAll).
    Connection::Query query() const { return {serverSql_, parameterValues_}; }

    // Declares a field named name() + column name, closing the statement; the
    // reference stays valid as long as the statement.
    Field& addField(const ColumnDef& column);
    // Declares a field for every declared column of a table definition.
    void addFields(const TableDef& table);
    // Finds a field by its full name (dsEmitenteu_punct_lucru); throws
    // FieldError "<name>: Field '<fieldName>' not found".
    Field& field(const QString& fieldName) const;
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& fieldAt(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }

    // Opens unless open. On any failure (client, server, or a field check:
    // FieldError "<name>: Field '<column>' not found" or "<name>: Type mismatch
    // for field '<column>', expecting: <kind> actual: <kind>") the statement
    // stays closed.
    void open();
    // Runs the query again while staying open; the current row is the first
    // row again. A failure keeps the rows held before. Throws on a closed
    // statement.
    void refresh();
    // open() and refresh() with the result of query() run elsewhere, with
    // other statements: the same checks, and the same state afterwards.
    void openWith(PgResult result);
    void refreshWith(PgResult result);
    void close();
    bool isOpen() const { return open_; }
    // Rows of the last run; 0 while closed.
    int rowCount() const { return open_ ? result_.rowCount() : 0; }
    // -1 when there is no row.
    int currentRow() const { return open_ && result_.rowCount() > 0 ? currentRow_ : -1; }
    // Moves to a row (0 .. rowCount() - 1); throws std::out_of_range.
    void setCurrentRow(int row);
    // Every column and row of the last run (empty while closed).
    const PgResult& result() const { return result_; }
    // Each declared field's column in a result of this query, after the
    // checks of open().
    std::vector<int> fieldColumns(const PgResult& result) const;
    std::vector<int> fieldColumns(const RowBatch& rows) const;
    // Runs the query with the checks of open() and returns its rows, which
    // the statement does not hold: it stays as it was.
    PgResult execute() const;

  private:
    // The checks of open() on either kind of rows, which name their columns alike.
    template <class Result> std::vector<int> checkedColumns(const Result& result) const;
    friend class Field;
    // Checks the fields against a result of the query and holds its rows,
    // the current row the first; a failure changes nothing.
    void take(PgResult result);
    void requireOpen() const;

    QString name_;
    Connection& connection_;
    QString sql_;
    QString serverSql_;
    QStringList parameterNames_;
    std::vector<std::optional<QString>> parameterValues_;
    std::vector<std::unique_ptr<Field>> fields_;
    PgResult result_;
    bool open_ = false;
    int currentRow_ = 0;
};

} // namespace wtarvel
