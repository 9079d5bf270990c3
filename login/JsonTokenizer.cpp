#include "login/JsonTokenizer.h"

#include "base/HexDigit.h"
#include "login/JsonStorageError.h"

namespace wtarvel {

namespace {

bool isNumberChar(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

} // namespace

JsonTokenizer::JsonTokenizer(QByteArray data) : data_(std::move(data)) {
    if (data_.startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
}

void JsonTokenizer::fail() const {
    throw JsonStorageError::invalidFormat(pos_);
}

unsigned char JsonTokenizer::take() {
    if (pos_ >= data_.size())
        fail();
    return static_cast<unsigned char>(data_[pos_++]);
}

JsonTokenizer::Token JsonTokenizer::next() {
    while (pos_ < data_.size()) {
        const char c = data_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++pos_;
    }
    Token token;
    if (pos_ >= data_.size())
        return token;

    const unsigned char c = take();
    switch (c) {
    case '{':
        token.kind = Kind::BeginObject;
        break;
    case '}':
        token.kind = Kind::EndObject;
        break;
    case '[':
        token.kind = Kind::BeginArray;
        break;
    case ']':
        token.kind = Kind::EndArray;
        break;
    case ':':
        token.kind = Kind::Colon;
        break;
    case ',':
        token.kind = Kind::Comma;
        break;
    case '"':
        token.kind = Kind::String;
        token.text = readString();
        break;
    case 't':
        readLiteralRest("rue");
        token.kind = Kind::True;
        break;
    case 'f':
        readLiteralRest("alse");
        token.kind = Kind::False;
        break;
    case 'n':
        readLiteralRest("ull");
        token.kind = Kind::Null;
        break;
    default:
        if (!isNumberChar(c))
            fail();
        token.kind = Kind::Number;
        token.number.append(static_cast<char>(c));
        while (pos_ < data_.size() && isNumberChar(static_cast<unsigned char>(data_[pos_])))
            token.number.append(data_[pos_++]);
        break;
    }
    return token;
}

void JsonTokenizer::readLiteralRest(const char* rest) {
    for (; *rest != '\0'; ++rest) {
        if (take() != static_cast<unsigned char>(*rest))
            fail();
    }
}

QString JsonTokenizer::readString() {
    QString text;
    for (;;) {
        const unsigned char c = take();
        if (c == '"')
            return text;
        if (c == '\\') {
            const unsigned char escape = take();
            switch (escape) {
            case '"':
            case '/':
            case '\\':
                text.append(QChar(escape));
                break;
            case 'b':
                text.append(QChar(u'\b'));
                break;
            case 'f':
                text.append(QChar(u'\f'));
                break;
            case 'n':
                text.append(QChar(u'\n'));
                break;
            case 'r':
                text.append(QChar(u'\r'));
                break;
            case 't':
                text.append(QChar(u'\t'));
                break;
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigitValue(take());
                    if (digit < 0)
                        fail();
                    unit = static_cast<char16_t>((unit << 4) | digit);
                }
                text.append(QChar(unit));
                break;
            }
            default:
                fail();
            }
        } else if (c >= 0x80) {
            // Two bytes, or three when bit 0x20 of the lead byte is set; a
            // sequence yields exactly one UTF-16 code unit.
            const bool threeBytes = (c & 0x20) != 0;
            unsigned unit = threeBytes ? (c & 0x0Fu) : (c & 0x1Fu);
            for (int i = threeBytes ? 2 : 1; i > 0; --i) {
                const unsigned char follow = take();
                if (follow < 0x80 || follow > 0xBF)
                    fail();
                unit = (unit << 6) | (follow & 0x3Fu);
            }
            text.append(QChar(static_cast<char16_t>(unit)));
        } else {
            text.append(QChar(c));
        }
    }
}

} // namespace wtarvel
