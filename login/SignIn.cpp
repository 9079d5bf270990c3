#include "login/SignIn.h"

#include "data/TableDefinitions.h"
#include "data/TdmCon.h"
#include "login/LoginTable.h"
#include "login/SignInError.h"

#include <QCryptographicHash>

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

// Closes what a sign-in attempt opened for its checks, also when a check
// fails or a statement raises. dsAplicatieMobEmitent and dsEu stay open: a
// successful sign-in keeps the operator's rows in them.
class CheckStatementsCloser {
  public:
    CheckStatementsCloser(TdmCon& dmCon, Statement& dsTezMobil)
        : dmCon_(dmCon), dsTezMobil_(dsTezMobil) {}
    CheckStatementsCloser(const CheckStatementsCloser&) = delete;
    CheckStatementsCloser& operator=(const CheckStatementsCloser&) = delete;
    ~CheckStatementsCloser() {
        if (dmCon_.dsAplicatieMob.isOpen())
            dmCon_.dsAplicatieMob.close();
        if (dmCon_.dsEmitent.isOpen())
            dmCon_.dsEmitent.close();
        dsTezMobil_.close();
    }

  private:
    TdmCon& dmCon_;
    Statement& dsTezMobil_;
};

// A path that the client takes for the folder of a local socket: absolute
// (also as Windows writes it, with a drive letter or a backslash), or an
// abstract socket's name starting with "@".
bool isSocketPath(QStringView server) {
    const auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    const auto asciiLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (server.isEmpty())
        return false;
    return separator(server[0]) || server[0] == u'@' ||
           (server.size() >= 3 && asciiLetter(server[0]) && server[1] == u':' &&
            separator(server[2]));
}

// The company's server must be one host name or address: the client would
// try every host of a list in turn, and would reach a socket folder (or the
// local default socket, for an empty value) without TLS, whatever the
// settings ask.
void checkCompanyServer(const QString& company, const QString& server) {
    QString problem;
    if (server.isEmpty())
        problem = u"empty"_s;
    else if (server.contains(u','))
        problem = u"\""_s + server + u"\", a list of hosts"_s;
    else if (isSocketPath(server))
        problem = u"\""_s + server + u"\", a local socket folder"_s;
    else
        return;
    throw SignInError(u"The server of company \""_s + company + u"\" in the registry is "_s +
                      problem + u"; it must be one host name or address"_s);
}

} // namespace

QStringList SignIn::dsTezMobilSql() {
    return {u"select *"_s, u"from m_firma"_s, u"where nume_firma = :pNumeFirma"_s, u";"_s};
}

SignIn::SignIn(TdmCon& dmCon, LoginTable& dsLogin, QString loginFilePath, QString applicationName)
    : dmCon_(dmCon), dsLogin_(dsLogin), loginFilePath_(std::move(loginFilePath)),
      applicationName_(std::move(applicationName)),
      dsTezMobil(u"dsTezMobil"_s, dmCon.conTezMob, dsTezMobilSql(), mFirmaTable()),
      dsTezMobilip(dsTezMobil.field(u"dsTezMobilip"_s)),
      dsTezMobilport(dsTezMobil.field(u"dsTezMobilport"_s)),
      dsTezMobildb_name(dsTezMobil.field(u"dsTezMobildb_name"_s)),
      dsTezMobilpw_hash_type(dsTezMobil.field(u"dsTezMobilpw_hash_type"_s)) {}

QString SignIn::passwordDigest(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SignIn::jasProtocolFor(const QString& jasIp) {
    return jasIp.contains(u"8080"_s) ? u"http"_s : u"https"_s;
}

void SignIn::run(const QString& company, const QString& user, const QString& password) {
    TdmCon& dm = dmCon_;

    // Remembered before any check, so that what was typed is kept even when
    // the sign-in then fails.
    dsLogin_.SaveToFile(loginFilePath_);
    dm.glNumeFirma = company;

    // The registry is always reached with its own TLS mode (require unless
    // the settings ask for a stricter one).
    dm.conTezMob.setSslMode(dm.settings().registrySslMode);
    dsTezMobil.setParameter(u"pNumeFirma"_s, company);
    dsTezMobil.open();
    const CheckStatementsCloser closer(dm, dsTezMobil);

    if (dsTezMobil.rowCount() == 0)
        throw SignInError(u"Companie inexistenta"_s);

    checkCompanyServer(company, dsTezMobilip.asString());
    // The TLS mode changes only at the first sign-in, before conTez ever
    // connected; a connection kept from an earlier sign-in to another
    // company closes when it is pointed elsewhere.
    dm.conTez.setServer(dsTezMobilip.asString());
    dm.conTez.setPort(dsTezMobilport.asInteger());
    dm.conTez.setDatabase(dsTezMobildb_name.asString());
    dm.conTez.setSslMode(dm.settings().companySslMode);

    dm.dsEmitent.close();
    dm.dsEmitent.setParameter(u"pEmitent"_s, user);
    dm.dsEmitent.setParameter(u"pP"_s, dsTezMobilpw_hash_type.asString() == sha256HashType()
                                           ? passwordDigest(password)
                                           : password);
    dm.dsAplicatieMob.close();
    dm.dsAplicatieMob.setParameter(u"pAplicatieMob"_s, applicationName_);
    dm.dsAplicatieMobEmitent.setParameter(u"pEmitent"_s, user);
    dm.dsAplicatieMobEmitent.setParameter(u"pAplicatieMob"_s, applicationName_);
    // The company's statements go to its server at once, in one round trip
    // (conTez connects to it now). They only read, so the checks take their
    // answers in turn as if each had run on its own: a check that fails
    // reports its own message whatever the later statements answered.
    Connection::Results checks =
        dm.conTez.executeAll({dm.dsEmitent.query(), dm.dsAplicatieMob.query(),
                              dm.dsAplicatieMobEmitent.query(), dm.dsEu.query()});

    dm.dsEmitent.openWith(checks.take(0));
    if (dm.dsEmitent.rowCount() == 0)
        throw SignInError(u"User, Password eronate"_s);

    dm.dsAplicatieMob.openWith(checks.take(1));
    if (dm.dsAplicatieMob.rowCount() == 0)
        throw SignInError(u"Aplicatia "_s + applicationName_ + u" nu este disponibila"_s);

    dm.dsAplicatieMobEmitent.close();
    dm.dsAplicatieMobEmitent.openWith(checks.take(2));
    if (dm.dsAplicatieMobEmitent.rowCount() == 0)
        throw SignInError(u"Aplicatia "_s + applicationName_ +
                          u" nu este disponibila pentru user-ul "_s + user);

    dm.glUser = user;
    dm.glUserPass = password;
    dm.glDataBase = dsTezMobildb_name.asString();
    dm.glUserRol = dm.dsAplicatieMobEmitentrol.asString();
    dm.glEuPL = dm.dsEmitenteu_punct_lucru.asString();

    if (dm.dsEu.isOpen())
        dm.dsEu.refreshWith(checks.take(3));
    else
        dm.dsEu.openWith(checks.take(3));
    dm.glJasIP = dm.dsEujas_ip.asString();
    dm.glJasProtocol = jasProtocolFor(dm.glJasIP);
}

} // namespace wtarvel
