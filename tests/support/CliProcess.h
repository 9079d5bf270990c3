#pragma once

// Runs the built programs as real processes. WTARVEL_CLI is the path of
// wtarvel-cli, given by the build to the tests that run it.

#include "tests/support/QtFiles.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace wtarvel::test {

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with the arguments, writes `input` to its standard input
// and closes it. `environment` adds to or replaces variables of this
// process's environment; `setUp` may change the process before it starts,
// such as where its standard streams go.
inline CliResult runProgram(const QString& program, const QStringList& arguments,
                            const QByteArray& input = QByteArray(),
                            const std::map<QString, QString>& environment = {},
                            const std::function<void(QProcess&)>& setUp = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    if (setUp)
        setUp(process);
    process.start(program, arguments);
    CliResult result;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString()
                      << " did not start: " << process.errorString().toStdString();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return result;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

#ifdef WTARVEL_CLI
// runProgram for wtarvel-cli.
inline CliResult runCli(const QStringList& arguments, const QByteArray& input = QByteArray(),
                        const std::map<QString, QString>& environment = {},
                        const std::function<void(QProcess&)>& setUp = {}) {
    return runProgram(QStringLiteral(WTARVEL_CLI), arguments, input, environment, setUp);
}
#endif

#ifndef _WIN32
// Set-ups for runCli: standard output written to a file, and a standard
// stream (0 input, 1 output, 2 error) that the program starts without.
inline std::function<void(QProcess&)> outputTo(const QString& file) {
    return [file](QProcess& process) { process.setStandardOutputFile(file); };
}

inline std::function<void(QProcess&)> withoutStream(int stream) {
    return [stream](QProcess& process) {
        process.setChildProcessModifier([stream] { ::close(stream); });
    };
}
#endif

} // namespace wtarvel::test
