#pragma once

// tests/tools/delay_proxy.py as a test's helper: a slow link before a port
// of the test servers' host that counts the round trips through it.
// WTARVEL_PYTHON and WTARVEL_TEST_TOOLS are given by the build.

#include "tests/support/PgTestServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wtarvel::test {

class DelayProxy {
  public:
    // What went through the proxy since its start or the last reset.
    struct Counts {
        int connections = -1; // accepted from clients
        int roundTrips = -1;  // a client's chunk answered by its server
        bool operator==(const Counts&) const = default;
    };

    // Forwards to `port` on the test servers' host, delaying each way by
    // delayMs (0: no delay, for counting alone).
    explicit DelayProxy(const std::string& port, int delayMs = 0) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(WTARVEL_PYTHON),
                       {QStringLiteral(WTARVEL_TEST_TOOLS "/delay_proxy.py"),
                        QString::fromStdString(pgTestServer()->host), QString::fromStdString(port),
                        QStringLiteral("--delay-ms"), QString::number(delayMs)});
        const QStringList first = answer();
        if (first.size() == 2 && first[0] == u"port")
            port_ = first[1].toStdString();
        else
            ADD_FAILURE() << "the delay proxy did not start: " << first.join(u' ').toStdString();
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;
    ~DelayProxy() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }

    const std::string& port() const { return port_; }

    Counts count() {
        // "connections C round-trips R turns T"
        const QStringList words = ask("count");
        if (words.size() != 6 || words[0] != u"connections" || words[2] != u"round-trips") {
            ADD_FAILURE() << "unexpected count: " << words.join(u' ').toStdString();
            return {};
        }
        return {words[1].toInt(), words[3].toInt()};
    }

    void reset() { EXPECT_EQ(ask("reset"), QStringList{QStringLiteral("reset")}); }

  private:
    QStringList ask(const char* command) {
        process_.write(QByteArray(command) + '\n');
        process_.waitForBytesWritten(10000);
        return answer();
    }

    QStringList answer() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return {QStringLiteral("(no answer: %1)").arg(process_.errorString())};
        return QString::fromUtf8(process_.readLine()).trimmed().split(u' ');
    }

    QProcess process_;
    std::string port_;
};

inline std::ostream& operator<<(std::ostream& out, const DelayProxy::Counts& counts) {
    return out << counts.connections << " connections, " << counts.roundTrips << " round trips";
}

} // namespace wtarvel::test
