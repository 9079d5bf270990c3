#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace wtarvel {

// The client's TLS modes, with its meanings: require = encrypted, no
// certificate check (unless a root certificate is installed); prefer =
// encrypted when the server offers it.
enum class SslMode { Disable, Allow, Prefer, Require, VerifyCa, VerifyFull };

// verify-ca and verify-full: the server's certificate is checked against the
// root certificates (verify-full also its host name).
bool verifiesServer(SslMode mode);

// The client's keyword: "disable", "allow", "prefer", "require", "verify-ca",
// "verify-full".
const char* sslModeKeyword(SslMode mode);

// Parses a keyword, ignoring ASCII case; nullopt for anything else.
std::optional<SslMode> sslModeFromKeyword(QStringView keyword);

// The keywords, comma-separated, for error messages.
QString sslModeKeywordList();

} // namespace wtarvel
