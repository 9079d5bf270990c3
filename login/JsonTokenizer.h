#pragma once

#include <QByteArray>
#include <QString>

namespace wtarvel {

// Splits a remembered-login document into tokens. Strings are decoded into
// UTF-16 one UTF-8 sequence of at most three bytes at a time, so the two
// three-byte halves of a surrogate pair come back as the pair. Positions are
// byte offsets from the start of the data, byte-order mark included.
class JsonTokenizer {
  public:
    enum class Kind {
        End, // no more data
        BeginObject,
        EndObject,
        BeginArray,
        EndArray,
        Colon,
        Comma,
        String,
        Number,
        True,
        False,
        Null,
    };

    struct Token {
        Kind kind = Kind::End;
        QString text;      // the decoded string
        QByteArray number; // the characters of a number
    };

    // Skips a leading byte-order mark EF BB BF.
    explicit JsonTokenizer(QByteArray data);

    // The next token; throws JsonStorageError 719 where no token can start or
    // a string or literal is malformed.
    Token next();

    // Just past the last byte read.
    qsizetype position() const { return pos_; }
    // Goes back to a position taken earlier, to look ahead without reading.
    void rewind(qsizetype position) { pos_ = position; }

    // Throws JsonStorageError 719 at the current position.
    [[noreturn]] void fail() const;

  private:
    unsigned char take();
    QString readString();
    void readLiteralRest(const char* rest);

    QByteArray data_;
    qsizetype pos_ = 0;
};

} // namespace wtarvel
