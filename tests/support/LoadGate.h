#pragma once

// A company database whose article list, read in key order, stops at some
// articles until the test lets it go on.

#include "tests/support/DataTestSupport.h"
#include "tests/support/PgQuery.h"

#include <QString>
#include <QStringList>
#include <string>

namespace wtarvel::test {

// Makes articol of a database a view over its rows (articol_rows, written
// through the view as before) in which the row of each stop's article waits
// for an advisory lock that the gate holds while that stop is closed. The
// server reads the rows in the key's order (sequential scans are off in the
// database), so a select of the articles sends the rows before a closed stop
// and waits there; only the last rows the server buffers (some kilobytes)
// wait with it. Every stop is closed at first.
class LoadGate {
  public:
    LoadGate(const std::string& database, const QStringList& stops) : database_(database) {
        QStringList literals;
        for (const QString& stop : stops)
            literals << sqlLiteral(stop);
        execAsRole(database, "ALTER TABLE articol RENAME TO articol_rows;"
                             "CREATE FUNCTION passes(articol text) RETURNS boolean "
                             "LANGUAGE plpgsql AS $$ DECLARE stop int := array_position(ARRAY[" +
                                 literals.join(u',').toStdString() +
                                 "]::text[], articol); BEGIN IF stop IS NOT NULL THEN "
                                 "PERFORM pg_advisory_lock_shared(7, stop); "
                                 "PERFORM pg_advisory_unlock_shared(7, stop); END IF; "
                                 "RETURN true; END $$;"
                                 "CREATE VIEW articol AS SELECT * FROM articol_rows "
                                 "WHERE passes(articol);");
        pgAdminExec(database, "ALTER DATABASE " + database + " SET enable_seqscan = off");
        for (int stop = 0; stop < stops.size(); ++stop)
            close(stop);
    }
    LoadGate(const LoadGate&) = delete;
    LoadGate& operator=(const LoadGate&) = delete;

    // Selects that reach the stop's article wait from now on.
    void close(int stop = 0) { lock("pg_advisory_lock", stop); }
    // Those waiting there go on, and so do later ones.
    void open(int stop = 0) { lock("pg_advisory_unlock", stop); }
    // How many selects wait at a stop.
    int waiting() const {
        const PgRows rows = pgAdminQuery(database_, "SELECT count(*) FROM pg_stat_activity WHERE "
                                                    "datname = current_database() AND "
                                                    "wait_event = 'advisory'");
        return std::stoi(rows.at(0).at(0).value_or("0"));
    }

  private:
    void lock(const std::string& function, int stop) {
        const std::string sql = "SELECT " + function + "(7, " + std::to_string(stop + 1) + ")";
        PQclear(PQexec(holder_.get(), sql.c_str()));
    }

    std::string database_;
    PgConnPtr holder_ =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, database_, "require");
};

} // namespace wtarvel::test
