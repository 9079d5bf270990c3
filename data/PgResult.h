#pragma once

#include <QString>
#include <libpq-fe.h>
#include <memory>

namespace wtarvel {

// Owns one result of the client; every row stays available until it goes.
class PgResult {
  public:
    PgResult() = default;
    explicit PgResult(PGresult* result) : result_(result) {}

    explicit operator bool() const { return result_ != nullptr; }
    PGresult* get() const { return result_.get(); }

    int rowCount() const; // 0 for no result
    int columnCount() const;
    QString columnName(int column) const;
    Oid columnType(int column) const;
    int columnTypmod(int column) const;
    bool isNull(int row, int column) const;
    // The value in the server's text form, decoded from UTF-8; NULL reads as
    // empty text.
    QString text(int row, int column) const;

  private:
    struct Deleter {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    std::unique_ptr<PGresult, Deleter> result_;
};

} // namespace wtarvel
