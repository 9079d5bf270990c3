#include "data/SslMode.h"

#include <QStringList>
#include <array>

namespace wtarvel {

namespace {

constexpr std::array<SslMode, 6> allModes{SslMode::Disable, SslMode::Allow,    SslMode::Prefer,
                                          SslMode::Require, SslMode::VerifyCa, SslMode::VerifyFull};

} // namespace

const char* sslModeKeyword(SslMode mode) {
    switch (mode) {
    case SslMode::Disable:
        return "disable";
    case SslMode::Allow:
        return "allow";
    case SslMode::Prefer:
        return "prefer";
    case SslMode::Require:
        return "require";
    case SslMode::VerifyCa:
        return "verify-ca";
    case SslMode::VerifyFull:
        return "verify-full";
    }
    return "require";
}

bool verifiesServer(SslMode mode) {
    return mode == SslMode::VerifyCa || mode == SslMode::VerifyFull;
}

std::optional<SslMode> sslModeFromKeyword(QStringView keyword) {
    for (SslMode mode : allModes)
        if (keyword.compare(QLatin1StringView(sslModeKeyword(mode)), Qt::CaseInsensitive) == 0)
            return mode;
    return std::nullopt;
}

QString sslModeKeywordList() {
    QStringList names;
    for (SslMode mode : allModes)
        names << QString::fromLatin1(sslModeKeyword(mode));
    return names.join(QStringLiteral(", "));
}

} // namespace wtarvel
