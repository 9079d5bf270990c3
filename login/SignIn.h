#pragma once

#include "data/Statement.h"

#include <QString>

namespace wtarvel {

class Field;
class LoginTable;
class TdmCon;

// The checks behind the login dialog's Login button, without the dialog:
// remembers the typed company and user name, finds the company in the
// registry, points conTez at the company's database, verifies the operator
// there, checks that the tool is enabled for the company and the operator,
// and fills the context strings of dmCon.
//
// The registry row's server must be one host name or address: an empty
// value, a list of hosts or a local socket folder is refused, naming the
// company, before conTez changes.
//
// Texts are used exactly as typed, never trimmed. Every failure is an
// exception carrying the message the error box shows: SignInError for the
// checks of this class, the data layer's or the remembered-login file's own
// errors otherwise. Whatever happens after the registry look-up has opened,
// dsTezMobil, dsEmitent and dsAplicatieMob are closed again on return.
class SignIn {
  public:
    // The registry look-up, on conTezMob.
    static QStringList dsTezMobilSql();

    // dsLogin is the table bound to the company and user boxes, saved to
    // loginFilePath first thing; applicationName is the key of the
    // enablement checks and is quoted in their messages.
    SignIn(TdmCon& dmCon, LoginTable& dsLogin, QString loginFilePath, QString applicationName);
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;

    const QString& loginFilePath() const { return loginFilePath_; }
    const QString& applicationName() const { return applicationName_; }

    // Signs in with the current texts of the company, user and password
    // boxes. Returns normally on success, with the context strings filled,
    // dsAplicatieMobEmitent and dsEu open; the caller then clears the
    // password box and closes the dialog with OK.
    void run(const QString& company, const QString& user, const QString& password);

    // The value compared with operator_parola when the company stores
    // SHA-256 digests: the digest of the text's UTF-8 bytes as 64 lower-case
    // hexadecimal digits.
    static QString passwordDigest(const QString& password);
    // "http" when the address contains "8080" anywhere, otherwise "https".
    static QString jasProtocolFor(const QString& jasIp);
    // The pw_hash_type value that means digests; compared exactly.
    static QString sha256HashType() { return QStringLiteral("HashSHA2"); }

  private:
    TdmCon& dmCon_;
    LoginTable& dsLogin_;
    QString loginFilePath_;
    QString applicationName_;

  public:
    // The company registry look-up (pNumeFirma), with a field for every
    // column of m_firma the tool knows.
    Statement dsTezMobil;
    Field& dsTezMobilip;
    Field& dsTezMobilport;
    Field& dsTezMobildb_name;
    Field& dsTezMobilpw_hash_type;
};

} // namespace wtarvel
