#pragma once

#include "data/PgResult.h"
#include "data/SslMode.h"
#include "platform/SocketWait.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wtarvel {

class DatabaseError;
class Transaction;

// One PostgreSQL connection with its settings. It is not connected when
// created; it connects when a statement needs it (or on open()) and never asks
// anyone for credentials: the password comes from the password file only.
//
// No statement waits for ever: the server ends one that waits longer than the
// lock time-out for a lock (SQLSTATE 55P03, lock_not_available), also when
// the client has gone meanwhile, and one that runs longer than the statement
// time-out (SQLSTATE 57014, query_canceled), both of which every
// transaction sets for itself (SET LOCAL): a statement outside a transaction
// runs in one of its own. Nothing is asked of the session that a connection
// pooler would refuse or hand on: no start-up options, no setting kept from
// one transaction to the next. A server that cannot end it itself (stopped, or behind a proxy
// that no longer passes anything on) is given the statement time-out and a
// short grace to answer; then the client asks it to cancel, drops the
// connection and reports so. TCP keepalives and the TCP user time-out notice
// a server that has gone silent or stopped taking what is sent. Nothing is
// ever sent again on its own: a statement that may have run is the caller's
// to repeat.
//
// A session that the server or a pooler ended while it was idle is made
// again, once and silently, before a statement outside a transaction: what
// the server said meanwhile (its "terminating connection" and the end of the
// connection) is read before anything of the statement is handed to the
// client to send. That is the line: an end noticed once the statement is on
// its way, which the server may have run, is the statement's error.
//
// Changing the role, server, port, database, root certificates, password
// file, lock time-out or statement time-out of an open connection closes it
// first, so the next statement connects with the new settings. Changing the
// TLS mode of an open connection is refused. Setting a value equal to the
// current one changes nothing.
class Connection {
  public:
    explicit Connection(QString name);
    // A connection of its own to the same server, database and role, with
    // the same TLS mode, root certificates, password file and time-outs
    // (connected mode).
    Connection(QString name, const Connection& settingsOf);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The client's connect time-out, in seconds.
    static constexpr int connectTimeoutSeconds = 15;
    // The port used while none is set (port 0).
    static constexpr int defaultPort = 5432;
    // The lock time-out while none is set, in seconds.
    static constexpr int defaultLockTimeoutSeconds = 10;
    // The statement time-out while none is set, in seconds.
    static constexpr int defaultStatementTimeoutSeconds = 120;
    // How much longer than the statement time-out the client waits for the
    // server to say anything, for its answer to travel back.
    static constexpr int answerGraceSeconds = 3;
    // TCP keepalives: a server that stops answering is given up after about
    // idle + interval * count seconds of silence.
    static constexpr int keepaliveIdleSeconds = 30;
    static constexpr int keepaliveIntervalSeconds = 10;
    static constexpr int keepaliveCount = 3;

    const QString& name() const { return name_; }

    const QString& user() const { return user_; }
    void setUser(const QString& user);
    // Empty: the client's default host.
    const QString& server() const { return server_; }
    void setServer(const QString& server);
    // 0: not set, the client's default 5432.
    int port() const { return port_; }
    void setPort(int port);
    const QString& database() const { return database_; }
    void setDatabase(const QString& database);
    SslMode sslMode() const { return sslMode_; }
    // Throws DataError "<name>: Cannot perform this operation on an opened
    // connection" when the connection is open and the mode differs.
    void setSslMode(SslMode mode);
    // The root certificates the server's certificate is verified against
    // (the client's sslrootcert). Empty: the client's default file.
    const QString& sslRootCert() const { return sslRootCert_; }
    void setSslRootCert(const QString& path);
    // Whether a session was made whose server was not verified: a TLS mode
    // below verify-ca, or no TLS at all.
    bool hasConnectedUnverified() const { return connectedUnverified_; }
    // On: the connection is released once it has been idle for
    // idleReleaseSeconds(), or after every statement when that is 0; the
    // statements' rows stay available. Off: once made, the connection stays
    // open.
    bool disconnectedMode() const { return disconnectedMode_; }
    void setDisconnectedMode(bool on);
    // In disconnected mode, how long an idle connection is kept for the next
    // statement, in whole seconds; 0 (the default): released after every
    // statement. A statement finding it idle longer connects afresh;
    // releaseIfIdle() releases it in time without one.
    int idleReleaseSeconds() const { return idleReleaseSeconds_; }
    void setIdleReleaseSeconds(int seconds);
    // Empty: PGPASSFILE, else the client's default file.
    const QString& passFile() const { return passFile_; }
    void setPassFile(const QString& path);
    // The password file the next connect reads.
    QString effectivePassFile() const;
    // How long a statement waits for a lock, in whole seconds, at least 1;
    // set in each transaction, so the server keeps the bound itself.
    int lockTimeoutSeconds() const { return lockTimeoutSeconds_; }
    void setLockTimeoutSeconds(int seconds);
    // How long a statement may run, in whole seconds, at least 1; the
    // server keeps this bound itself. The client waits as long, and
    // answerGraceSeconds more, for the server to say anything (or take what
    // is sent) before it gives up: DatabaseError "The database server
    // HOST:PORT did not answer within N seconds; the connection to it was
    // closed", with connectionLost().
    int statementTimeoutSeconds() const { return statementTimeoutSeconds_; }
    void setStatementTimeoutSeconds(int seconds);

    bool isOpen() const;
    // Connects unless open. Throws SettingsError for an unusable password file
    // and DatabaseError with the client's message when the server cannot be
    // reached or refuses.
    void open();
    void close();
    // In disconnected mode, releases the connection once it has been idle
    // for idleReleaseSeconds(); never while a statement or transaction holds
    // it. Safe to call from any thread, also while a statement runs on
    // another. Returns how long until it may be due next (the whole idle
    // release time while the connection is closed or held), nullopt when it
    // never will: connected mode, or released after every statement.
    std::optional<std::chrono::milliseconds> releaseIfIdle();
    // Whether the open connection is encrypted.
    bool usesTls() const;

    // One SQL statement; values are sent as text parameters $1, $2, ...
    // (nullopt: NULL), never spliced into the text.
    struct Query {
        QString sql;
        std::vector<std::optional<QString>> parameters;
    };

    // What statements sent together (executeAll()) brought back: each one's
    // result, in order, up to the first one that failed.
    class Results {
      public:
        // The result of the statement at `index`; throws the failure of the
        // first statement that failed for that one and every one after it,
        // which never ran.
        PgResult take(std::size_t index);

      private:
        friend class Connection;
        std::vector<PgResult> results_;
        std::exception_ptr failure_;
    };

    // Runs one SQL statement. Outside a transaction it runs in one of its
    // own, committed when it succeeds: BEGIN, the time-outs, the statement
    // and COMMIT go to the server at once, one round trip (a failure costs
    // a second one, the rollback). Connects when needed, and in
    // disconnected mode releases the connection afterwards as
    // disconnectedMode() says, unless it is held. Throws DatabaseError with the client's or
    // server's message, its SQLSTATE, and connectionLost() when the connection is gone afterwards
    // (also when it could not be made).
    PgResult execute(const QString& sql, const std::vector<std::optional<QString>>& parameters);
    // Runs statements one after the other as execute() runs one, all sent
    // at once: one round trip for all. Outside a transaction they share one
    // of their own, committed only when every one succeeded; after a failed
    // one the server runs none of the rest. Throws as execute() does when
    // the statements could not be sent or the connection was lost, and when
    // every statement ran but the transaction could not be committed.
    Results executeAll(const std::vector<Query>& queries);
    // Runs one select as execute() does, but hands its rows over as the
    // server sends them, without waiting for the rest (the client's
    // single-row mode): `take` gets a result of one row for each row, then
    // one of none that ends them, each describing the columns; it returns
    // false to stop early. Stopping early, or an error thrown by `take`,
    // closes the connection, whose rest of the rows is left unread. Throws
    // DatabaseError as execute() does, after the rows that came before the
    // failure.
    void executeStreamed(const QString& sql, const std::vector<std::optional<QString>>& parameters,
                         const std::function<bool(const PgResult&)>& take);
    // The same with statements run before the select and sent with it, in
    // the same round trip and transaction; returns their results in order
    // (none when `take` stopped the rows early). The failure of one of them
    // is thrown, and the select does not run.
    std::vector<PgResult> executeStreamed(const std::vector<Query>& first, const QString& sql,
                                          const std::vector<std::optional<QString>>& parameters,
                                          const std::function<bool(const PgResult&)>& take);

    // How many times statements were sent and their answers waited for, one
    // round trip each (connecting not counted): what a slow link costs.
    std::uint64_t flights() const { return flights_; }

    // Hands this connection's session over to `to`, which then needs no
    // connect: only a session that is open, idle (held by no statement, in
    // no transaction) and made with the same settings as `to` has, and
    // only to a connection that has none open. This one is closed then; the
    // session is `to`'s to release. Nothing happens otherwise.
    void handSessionTo(Connection& to);

    // Stops the connection's statements for good; safe to call from any
    // thread. A statement running on the connection's own thread stops
    // waiting for the server soon after: the server is asked to cancel it,
    // the connection is dropped and the statement throws DatabaseError with
    // connectionLost(). So does every later one.
    void abandon() { abandoned_.interrupt(); }

    // While one lives, the connection is not released, neither after a
    // statement nor by releaseIfIdle(): statements that must share one
    // session (a transaction) keep it. The last one going releases it in
    // disconnected mode with no idle release time. It must not outlive the
    // connection.
    class Hold {
      public:
        explicit Hold(Connection& connection);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        Connection& connection_;
    };

  private:
    friend class Transaction; // compares sessions, begins
    class TextParameters;
    struct Sent;
    struct Answers;
    using Take = std::function<bool(const PgResult&)>;
    using Clock = std::chrono::steady_clock;
    void checkPassFile(const QString& path) const;
    bool sameSettings(const Connection& other) const;
    // Before a statement: drops a session that no transaction uses and that
    // has been idle too long, or that the server or a pooler ended
    // meanwhile, so that open() makes it again. Marks the session used.
    void dropIfStale();
    // releaseIfIdle() with lifetime_ locked.
    std::optional<std::chrono::milliseconds> releaseIfIdleLocked(Clock::time_point now);
    bool inTransaction() const;
    // Begins a transaction, connecting when needed. Nothing is sent yet:
    // BEGIN and the time-outs go with its first statement.
    void begin();
    // Whether the transaction begun in this session has sent nothing yet.
    bool beginPending() const;
    // Forgets a transaction that sent nothing; false when it did.
    bool dropPendingBegin();
    // The statements as the client sends them; throws before anything is
    // sent for a value the client cannot send.
    static std::vector<Sent> encode(const std::vector<Query>& queries);
    // Sends the statements at once, after BEGIN and the time-outs when the
    // transaction's first statement is among them and before COMMIT when
    // they run in a transaction of their own, then reads every answer. With
    // `take`, the last statement's rows go to it as they come; false stops
    // them early and closes the connection. A failure of the server's is
    // handed back, not thrown; one of the client's, or a lost connection,
    // is thrown. In a transaction of their own a failed statement is rolled
    // back before this returns.
    Answers fly(const std::vector<Sent>& statements, bool ownTransaction, const Take* take);
    void send(const Sent& statement);
    // The statement's next result once it can be taken; none after the last.
    PgResult nextResult();
    // The failure of a result (nullptr: the client's), the connection
    // closed when it is gone.
    DatabaseError failureOf(const PGresult* result);
    [[noreturn]] void fail(const PGresult* result);
    // Sends what the client still holds and waits until the next result can
    // be taken without waiting. Past the wait the server is given, or once
    // abandoned, asks the server to cancel, drops the connection and throws.
    void awaitServer();
    [[noreturn]] void giveUp(const QString& message);
    // The client's or (with a result) the server's error, with its SQLSTATE
    // and whether the connection is gone.
    DatabaseError errorOf(const PGresult* result) const;

    struct Deleter {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };

    QString name_;
    QString user_;
    QString server_;
    int port_ = 0;
    QString database_;
    SslMode sslMode_ = SslMode::Require;
    QString sslRootCert_;
    bool connectedUnverified_ = false;
    bool disconnectedMode_ = false;
    QString passFile_;
    int lockTimeoutSeconds_ = defaultLockTimeoutSeconds;
    int statementTimeoutSeconds_ = defaultStatementTimeoutSeconds;
    int idleReleaseSeconds_ = 0;
    platform::SocketWaitInterrupt abandoned_;
    // Guards what releaseIfIdle() reads and changes from another thread:
    // the connection itself, its holds, its last use and the two settings of
    // disconnected mode. Never locked while waiting for the server.
    mutable std::mutex lifetime_;
    std::unique_ptr<PGconn, Deleter> connection_;
    int holds_ = 0;
    // When a statement last started or ended, or the session was made.
    Clock::time_point lastUsed_;
    // Counts the connects made: a transaction that began in one session
    // never runs its statements in a later one.
    std::uint64_t session_ = 0;
    // The session of a transaction begun that has sent nothing yet; 0: none.
    std::uint64_t beganIn_ = 0;
    std::uint64_t flights_ = 0;
};

} // namespace wtarvel
