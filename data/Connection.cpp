#include "data/Connection.h"

#include "data/DataError.h"
#include "platform/PasswordFile.h"
#include "platform/SocketWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <openssl/crypto.h>
#include <system_error>
#include <thread>
#include <utility>

namespace wtarvel {

namespace {

// The client ends its messages with a line break; the error box adds its own
// punctuation.
QString clientMessage(const char* message) {
    QString text = QString::fromUtf8(message);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

void ignoreNotice(void*, const char*) {
    // Server notices would go to stderr; the tool has no console to show them.
}

// Threads that nobody waits for (see abandon()) may still be connecting, or
// dropping their connection, while the process ends: the TLS library the
// client uses must then still be there, which it would not be after its
// own clean-up at exit. Told before the client first uses it.
[[maybe_unused]] const bool tlsLibraryKeptAtExit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// The reason of the last try of a connect. The client tries again without
// TLS when a TLS session under prefer is refused, and each address of a host
// name in turn, telling every try's failure, each on lines of its own that
// start as the first try's do ("connection to server at \"HOST\"...", in
// the client's language); only the last try's is the reason.
QString lastTryOf(const QString& message) {
    const qsizetype quote = message.indexOf(u'"');
    if (quote < 0 || message.left(quote).contains(u'\n'))
        return message;
    const qsizetype last = message.lastIndexOf(u'\n' + message.left(quote + 1));
    return last < 0 ? message : message.mid(last + 1);
}

QString abandonedMessage() {
    return QStringLiteral("The statement was abandoned");
}

// Asks the server to cancel what the connection runs, without waiting for
// the request to be taken: a server, or a proxy, that does not answer would
// keep the caller for ever. The request's own thread holds nothing but the
// request.
void sendCancelRequest(PGconn* connection) {
    struct Free {
        void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
    };
    std::unique_ptr<PGcancel, Free> cancel(PQgetCancel(connection));
    if (!cancel)
        return;
    try {
        std::thread([request = std::move(cancel)] {
            // The answer does not matter: the connection is dropped anyway.
            char error[256];
            PQcancel(request.get(), error, sizeof error);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: dropping the connection ends the statement too.
    }
}

} // namespace

Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::Connection(QString name, const Connection& settingsOf)
    : name_(std::move(name)), user_(settingsOf.user_), server_(settingsOf.server_),
      port_(settingsOf.port_), database_(settingsOf.database_), sslMode_(settingsOf.sslMode_),
      sslRootCert_(settingsOf.sslRootCert_), passFile_(settingsOf.passFile_),
      lockTimeoutSeconds_(settingsOf.lockTimeoutSeconds_),
      statementTimeoutSeconds_(settingsOf.statementTimeoutSeconds_) {}

Connection::~Connection() = default;

void Connection::setUser(const QString& user) {
    if (user == user_)
        return;
    close();
    user_ = user;
}

void Connection::setServer(const QString& server) {
    if (server == server_)
        return;
    close();
    server_ = server;
}

void Connection::setPort(int port) {
    if (port == port_)
        return;
    close();
    port_ = port;
}

void Connection::setDatabase(const QString& database) {
    if (database == database_)
        return;
    close();
    database_ = database;
}

void Connection::setSslMode(SslMode mode) {
    if (mode == sslMode_)
        return;
    if (isOpen())
        throw DataError(name_ + QStringLiteral(": Cannot perform this operation on an opened "
                                               "connection"));
    sslMode_ = mode;
}

void Connection::setSslRootCert(const QString& path) {
    if (path == sslRootCert_)
        return;
    close();
    sslRootCert_ = path;
}

void Connection::setDisconnectedMode(bool on) {
    const std::lock_guard lock(lifetime_);
    if (on == disconnectedMode_)
        return;
    disconnectedMode_ = on;
    releaseIfIdleLocked(Clock::now());
}

void Connection::setIdleReleaseSeconds(int seconds) {
    const std::lock_guard lock(lifetime_);
    if (seconds == idleReleaseSeconds_)
        return;
    idleReleaseSeconds_ = seconds;
    releaseIfIdleLocked(Clock::now());
}

void Connection::setPassFile(const QString& path) {
    if (path == passFile_)
        return;
    close();
    passFile_ = path;
}

void Connection::setLockTimeoutSeconds(int seconds) {
    if (seconds == lockTimeoutSeconds_)
        return;
    close();
    lockTimeoutSeconds_ = seconds;
}

void Connection::setStatementTimeoutSeconds(int seconds) {
    if (seconds == statementTimeoutSeconds_)
        return;
    close();
    statementTimeoutSeconds_ = seconds;
}

QString Connection::effectivePassFile() const {
    if (!passFile_.isEmpty())
        return passFile_;
    const QString fromEnvironment = qEnvironmentVariable("PGPASSFILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return platform::defaultPasswordFilePath();
}

void Connection::checkPassFile(const QString& path) const {
    const QString shown = QDir::toNativeSeparators(path);
    switch (platform::passwordFileState(path)) {
    case platform::PasswordFileState::Usable:
        return;
    case platform::PasswordFileState::Missing:
        if (path.isEmpty())
            throw SettingsError(QStringLiteral("No password file: set passfile in section "
                                               "[service] of the settings file"));
        throw SettingsError(QStringLiteral("Password file \"%1\" does not exist").arg(shown));
    case platform::PasswordFileState::NotRegularFile:
        throw SettingsError(
            QStringLiteral("Password file \"%1\" is not a regular file").arg(shown));
    case platform::PasswordFileState::GroupOrWorldAccess:
        throw SettingsError(QStringLiteral("Password file \"%1\" has group or world access; "
                                           "permissions should be u=rw (0600) or less")
                                .arg(shown));
    }
}

bool Connection::isOpen() const {
    const std::lock_guard lock(lifetime_);
    return connection_ && PQstatus(connection_.get()) == CONNECTION_OK;
}

void Connection::dropIfStale() {
    const std::lock_guard lock(lifetime_);
    const Clock::time_point now = Clock::now();
    const Clock::time_point idleSince = std::exchange(lastUsed_, now);
    if (!connection_ || (beganIn_ != 0 && beganIn_ == session_) ||
        PQtransactionStatus(connection_.get()) != PQTRANS_IDLE)
        return; // closed, already known lost, or a transaction depends on it
    if (disconnectedMode_ && idleReleaseSeconds_ > 0 &&
        now - idleSince >= std::chrono::seconds(idleReleaseSeconds_)) {
        connection_.reset();
        return;
    }
    // Whatever arrived while the session was idle is read now: a server, or
    // a pooler, that ended it sent its last message and closed the
    // connection, which the client then knows lost.
    PGconn* connection = connection_.get();
    while (platform::waitForSocket(PQsocket(connection), false, std::chrono::milliseconds(0),
                                   abandoned_)
               .readable &&
           PQconsumeInput(connection) == 1) {
    }
    if (PQstatus(connection) != CONNECTION_OK)
        connection_.reset();
}

void Connection::open() {
    if (abandoned_.interrupted()) { // nothing more is sent
        close();
        throw DatabaseError(abandonedMessage(), QString(), true);
    }
    dropIfStale();
    if (isOpen())
        return;
    close();

    // The client reads the very file checked here: it is always named.
    const QString passFile = effectivePassFile();
    checkPassFile(passFile);

    const QByteArray host = server_.toUtf8();
    const QByteArray port = QByteArray::number(port_ == 0 ? defaultPort : port_);
    const QByteArray database = database_.toUtf8();
    const QByteArray user = user_.toUtf8();
    const QByteArray passFileName = QFile::encodeName(passFile);
    const QByteArray sslRootCert = QFile::encodeName(sslRootCert_);
    const QByteArray timeout = QByteArray::number(connectTimeoutSeconds);
    const QByteArray keepaliveIdle = QByteArray::number(keepaliveIdleSeconds);
    const QByteArray keepaliveInterval = QByteArray::number(keepaliveIntervalSeconds);
    const QByteArray keepaliveProbes = QByteArray::number(keepaliveCount);
    // Data the server's machine does not acknowledge (it is gone, or takes
    // nothing more) ends the connection after the statement time-out, but
    // never later than the keepalives give up on a silent one, which this
    // setting would otherwise stretch.
    const QByteArray userTimeout = QByteArray::number(
        qint64{std::min(statementTimeoutSeconds_,
                        keepaliveIdleSeconds + keepaliveIntervalSeconds * keepaliveCount)} *
        1000);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    const auto add = [&](const char* keyword, const char* value) {
        keywords.push_back(keyword);
        values.push_back(value);
    };
    if (!host.isEmpty())
        add("host", host.constData());
    add("port", port.constData());
    add("dbname", database.constData());
    add("user", user.constData());
    add("passfile", passFileName.constData());
    add("sslmode", sslModeKeyword(sslMode_));
    if (!sslRootCert.isEmpty())
        add("sslrootcert", sslRootCert.constData());
    // TLS is the only encryption: no Kerberos library is asked for
    // credentials at every connect (which a thread that nobody waits for
    // could still be doing while the process ends and that library goes).
    add("gssencmode", "disable");
    add("connect_timeout", timeout.constData());
    add("keepalives", "1");
    add("keepalives_idle", keepaliveIdle.constData());
    add("keepalives_interval", keepaliveInterval.constData());
    add("keepalives_count", keepaliveProbes.constData());
    add("tcp_user_timeout", userTimeout.constData());
    add("client_encoding", "UTF8");
    add("fallback_application_name", "wtarvel");
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    // expand_dbname 0: a database name is only ever a name, never a
    // connection string.
    std::unique_ptr<PGconn, Deleter> connection(
        PQconnectdbParams(keywords.data(), values.data(), 0));
    if (!connection)
        throw DatabaseError(QStringLiteral("out of memory"), QString(), true);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw DatabaseError(lastTryOf(clientMessage(PQerrorMessage(connection.get()))), QString(),
                            true);
    PQsetNoticeProcessor(connection.get(), ignoreNotice, nullptr);
    // The verify modes never connect without TLS and a checked certificate.
    if (!verifiesServer(sslMode_) || PQsslInUse(connection.get()) != 1)
        connectedUnverified_ = true;
    // Sending never blocks: awaitServer() waits, with its bound.
    if (PQsetnonblocking(connection.get(), 1) != 0)
        throw DatabaseError(clientMessage(PQerrorMessage(connection.get())), QString(), true);
    const std::lock_guard lock(lifetime_);
    connection_ = std::move(connection);
    lastUsed_ = Clock::now();
    ++session_;
}

void Connection::close() {
    const std::lock_guard lock(lifetime_);
    connection_.reset();
}

std::optional<std::chrono::milliseconds> Connection::releaseIfIdle() {
    const std::lock_guard lock(lifetime_);
    return releaseIfIdleLocked(Clock::now());
}

std::optional<std::chrono::milliseconds> Connection::releaseIfIdleLocked(Clock::time_point now) {
    if (!disconnectedMode_)
        return std::nullopt;
    const std::chrono::seconds keep(idleReleaseSeconds_);
    if (holds_ == 0 && connection_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastUsed_ + keep - now);
        if (left.count() > 0)
            return left;
        connection_.reset();
    }
    if (keep.count() == 0)
        return std::nullopt; // released after every statement
    return keep;
}

bool Connection::usesTls() const {
    const std::lock_guard lock(lifetime_);
    return connection_ && PQstatus(connection_.get()) == CONNECTION_OK &&
           PQsslInUse(connection_.get()) == 1;
}

// Statement parameters as the client takes them: UTF-8 C strings, nullptr
// for NULL.
class Connection::TextParameters {
  public:
    explicit TextParameters(const std::vector<std::optional<QString>>& parameters) {
        encoded_.reserve(parameters.size());
        for (const std::optional<QString>& parameter : parameters) {
            encoded_.push_back(parameter ? parameter->toUtf8() : QByteArray());
            // Text parameters travel as C strings: a U+0000 would silently
            // cut the value, so refuse it as the server refuses it in text.
            if (encoded_.back().contains('\0'))
                throw DatabaseError(
                    QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"),
                    QStringLiteral("22021"));
        }
        values_.reserve(parameters.size());
        for (std::size_t i = 0; i < parameters.size(); ++i)
            values_.push_back(parameters[i] ? encoded_[i].constData() : nullptr);
    }
    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return values_.data(); }

  private:
    std::vector<QByteArray> encoded_;
    std::vector<const char*> values_;
};

// One statement as the client sends it.
struct Connection::Sent {
    QByteArray text;
    TextParameters parameters;
};

// What a flight of statements brought back.
struct Connection::Answers {
    std::vector<PgResult> results; // the statements', up to the first that failed
    PgResult failed;               // that one's failure
    bool stopped = false;          // the streamed rows were stopped early
};

bool Connection::inTransaction() const {
    return beginPending() || PQtransactionStatus(connection_.get()) != PQTRANS_IDLE;
}

void Connection::begin() {
    open();
    beganIn_ = session_;
}

bool Connection::beginPending() const {
    return beganIn_ != 0 && beganIn_ == session_ && isOpen();
}

bool Connection::dropPendingBegin() {
    const bool pending = beginPending();
    beganIn_ = 0;
    return pending;
}

std::vector<Connection::Sent> Connection::encode(const std::vector<Query>& queries) {
    std::vector<Sent> sent;
    sent.reserve(queries.size());
    for (const Query& query : queries)
        sent.push_back({query.sql.toUtf8(), TextParameters(query.parameters)});
    return sent;
}

Connection::Results Connection::executeAll(const std::vector<Query>& queries) {
    const std::vector<Sent> statements = encode(queries);
    const Hold statement(*this); // released afterwards in disconnected mode
    open();
    Answers answers = fly(statements, !inTransaction(), nullptr);
    Results results;
    results.results_ = std::move(answers.results);
    if (answers.failed) {
        const DatabaseError failure = failureOf(answers.failed.get());
        if (results.results_.size() == queries.size()) // the commit failed
            throw failure;
        results.failure_ = std::make_exception_ptr(failure);
    }
    return results;
}

PgResult Connection::Results::take(std::size_t index) {
    if (index < results_.size())
        return std::move(results_[index]);
    std::rethrow_exception(failure_);
}

PgResult Connection::execute(const QString& sql,
                             const std::vector<std::optional<QString>>& parameters) {
    return executeAll({{sql, parameters}}).take(0);
}

void Connection::executeStreamed(const QString& sql,
                                 const std::vector<std::optional<QString>>& parameters,
                                 const std::function<bool(const PgResult&)>& take) {
    executeStreamed({}, sql, parameters, take);
}

std::vector<PgResult>
Connection::executeStreamed(const std::vector<Query>& first, const QString& sql,
                            const std::vector<std::optional<QString>>& parameters,
                            const std::function<bool(const PgResult&)>& take) {
    std::vector<Query> queries = first;
    queries.push_back({sql, parameters});
    const std::vector<Sent> statements = encode(queries);
    const Hold statement(*this); // released afterwards in disconnected mode
    open();
    Answers answers = fly(statements, !inTransaction(), &take);
    if (answers.failed)
        fail(answers.failed.get());
    return std::move(answers.results);
}

Connection::Answers Connection::fly(const std::vector<Sent>& statements, bool ownTransaction,
                                    const Take* take) {
    PGconn* const connection = connection_.get();
    // Every statement goes through the extended protocol, each with its own
    // unnamed statement, which connection poolers pass on.
    if (PQpipelineStatus(connection) == PQ_PIPELINE_OFF && PQenterPipelineMode(connection) != 1)
        fail(nullptr);
    // Set in the transaction, not the session: a pooler that hands each
    // transaction another server session would lose, or pass on, a session
    // setting, and refuses settings sent at connect. The server keeps both
    // bounds itself, whatever becomes of the client.
    std::vector<Sent> prologue;
    if (ownTransaction || dropPendingBegin()) {
        prologue.push_back({"BEGIN", TextParameters({})});
        prologue.push_back({"SET LOCAL statement_timeout = " +
                                QByteArray::number(qint64{statementTimeoutSeconds_} * 1000),
                            TextParameters({})});
        prologue.push_back(
            {"SET LOCAL lock_timeout = " + QByteArray::number(qint64{lockTimeoutSeconds_} * 1000),
             TextParameters({})});
    }
    std::vector<Sent> epilogue;
    if (ownTransaction)
        epilogue.push_back({"COMMIT", TextParameters({})});
    for (const std::vector<Sent>* part :
         std::initializer_list<const std::vector<Sent>*>{&prologue, &statements, &epilogue})
        for (const Sent& sent : *part)
            send(sent);
    if (PQpipelineSync(connection) != 1)
        fail(nullptr);
    ++flights_;

    // Whatever ends the reading before the server's last answer leaves the
    // rest of them unread: only a new session is sure to be usable.
    struct CloseUnlessRead {
        Connection& connection;
        bool read = false;
        ~CloseUnlessRead() {
            if (!read)
                connection.close();
        }
    } guard{*this};
    Answers answers;
    const std::size_t count = prologue.size() + statements.size() + epilogue.size();
    const std::size_t streamed = take ? prologue.size() + statements.size() - 1 : count;
    for (std::size_t index = 0; index < count; ++index) {
        const bool isStatement = index >= prologue.size() && index < count - epilogue.size();
        // The rows come one by one once the statements before them are read.
        if (index == streamed && !answers.failed && PQsetSingleRowMode(connection) != 1)
            fail(nullptr);
        while (PgResult result = nextResult()) {
            switch (PQresultStatus(result.get())) {
            case PGRES_SINGLE_TUPLE:
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK:
            case PGRES_EMPTY_QUERY:
                if (index == streamed) {
                    if (!(*take)(result)) {
                        answers.stopped = true;
                        return answers; // the rest unread: closed
                    }
                } else if (isStatement) {
                    answers.results.push_back(std::move(result));
                }
                break;
            case PGRES_PIPELINE_ABORTED: // not run after a failure
                break;
            default:
                if (!answers.failed)
                    answers.failed = std::move(result);
                break;
            }
            if (PQstatus(connection) != CONNECTION_OK)
                fail(answers.failed.get());
        }
    }
    const PgResult sync = nextResult();
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
        fail(answers.failed ? answers.failed.get() : sync.get());
    guard.read = true;
    // A failure ends the statements' own transaction too: the server keeps
    // it open, failed, until it is rolled back.
    if (ownTransaction && answers.failed && PQtransactionStatus(connection) == PQTRANS_INERROR) {
        try {
            fly({{"ROLLBACK", TextParameters({})}}, false, nullptr);
        } catch (...) {
            close(); // never a failed transaction left on a connection that stays
        }
        if (isOpen() && PQtransactionStatus(connection) != PQTRANS_IDLE)
            close();
    }
    return answers;
}

void Connection::send(const Sent& statement) {
    if (PQsendQueryParams(connection_.get(), statement.text.constData(),
                          statement.parameters.count(), nullptr, statement.parameters.values(),
                          nullptr, nullptr, 0) != 1)
        fail(nullptr);
}

PgResult Connection::nextResult() {
    awaitServer();
    return PgResult(PQgetResult(connection_.get()));
}

DatabaseError Connection::failureOf(const PGresult* result) {
    // Told once every result is read: by then the client knows whether the
    // session ended with the failure.
    DatabaseError error = errorOf(result);
    if (error.connectionLost())
        close(); // the next statement connects afresh
    return error;
}

void Connection::fail(const PGresult* result) {
    throw failureOf(result);
}

void Connection::awaitServer() {
    using Clock = std::chrono::steady_clock;
    const std::chrono::seconds answerWait(statementTimeoutSeconds_ + answerGraceSeconds);
    Clock::time_point deadline = Clock::now() + answerWait;
    PGconn* connection = connection_.get();
    for (;;) {
        const int flushed = PQflush(connection); // 1: more to send
        if (flushed < 0 || (flushed == 0 && !PQisBusy(connection)))
            return; // a failure is the next result's
        const platform::SocketReadiness ready = platform::waitForSocket(
            PQsocket(connection), flushed == 1,
            std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()),
                     std::chrono::milliseconds(0)),
            abandoned_);
        if (ready.interrupted)
            giveUp(abandonedMessage());
        if (ready.readable && PQconsumeInput(connection) == 0)
            return;
        if (ready.readable || ready.writable) {
            deadline = Clock::now() + answerWait; // the server answers, or takes what is sent
        } else {                                  // the time is up
            giveUp(QStringLiteral("The database server %1:%2 did not answer within %3 seconds; "
                                  "the connection to it was closed")
                       .arg(QString::fromUtf8(PQhost(connection)),
                            QString::fromUtf8(PQport(connection)))
                       .arg(answerWait.count()));
        }
    }
}

void Connection::giveUp(const QString& message) {
    sendCancelRequest(connection_.get());
    close();
    throw DatabaseError(message, QString(), true);
}

DatabaseError Connection::errorOf(const PGresult* result) const {
    const QString message =
        clientMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_.get()));
    const char* sqlState = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool lost = PQstatus(connection_.get()) != CONNECTION_OK;
    return DatabaseError(message, sqlState ? QString::fromLatin1(sqlState) : QString(), lost);
}

bool Connection::sameSettings(const Connection& other) const {
    return user_ == other.user_ && server_ == other.server_ && port_ == other.port_ &&
           database_ == other.database_ && sslMode_ == other.sslMode_ &&
           sslRootCert_ == other.sslRootCert_ && passFile_ == other.passFile_ &&
           lockTimeoutSeconds_ == other.lockTimeoutSeconds_ &&
           statementTimeoutSeconds_ == other.statementTimeoutSeconds_;
}

void Connection::handSessionTo(Connection& to) {
    if (!isOpen() || inTransaction() || to.isOpen() || !sameSettings(to) ||
        abandoned_.interrupted() || to.abandoned_.interrupted())
        return;
    const std::scoped_lock lock(lifetime_, to.lifetime_);
    if (holds_ > 0 || !connection_)
        return;
    to.connection_ = std::move(connection_);
    ++to.session_;
    to.lastUsed_ = Clock::now();
    to.connectedUnverified_ = to.connectedUnverified_ || connectedUnverified_;
    to.releaseIfIdleLocked(to.lastUsed_);
}

Connection::Hold::Hold(Connection& connection) : connection_(connection) {
    const std::lock_guard lock(connection_.lifetime_);
    ++connection_.holds_;
}

Connection::Hold::~Hold() {
    const std::lock_guard lock(connection_.lifetime_);
    if (--connection_.holds_ > 0)
        return;
    const Clock::time_point now = Clock::now();
    connection_.lastUsed_ = now; // idle from here
    connection_.releaseIfIdleLocked(now);
}

} // namespace wtarvel
