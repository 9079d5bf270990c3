#pragma once

// Reading and writing whole files in tests that name files by QString.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace wtarvel::test {

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A file of the tests' own, with this content.
inline void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

inline void writeFile(const QString& path, const std::string& content) {
    writeFile(path, QByteArray::fromStdString(content));
}

inline void writeFile(const QString& path, const char* content) {
    writeFile(path, QByteArray(content));
}

} // namespace wtarvel::test
