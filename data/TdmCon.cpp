#include "data/TdmCon.h"

#include "data/TableDefinitions.h"

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

void setUp(Connection& connection, const Settings& settings) {
    connection.setUser(TdmCon::serviceRole());
    connection.setPassFile(settings.passFile);
    connection.setLockTimeoutSeconds(settings.lockTimeoutSeconds);
    connection.setStatementTimeoutSeconds(settings.statementTimeoutSeconds);
}

} // namespace

TdmCon::TdmCon(const Settings& settings)
    : settings_(settings), conTezMob(u"conTezMob"_s), conTez(u"conTez"_s),
      dsEmitent(u"dsEmitent"_s, conTez,
                {u"select *"_s, u"from emitent"_s, u"where emitent = :pEmitent"_s,
                 u"  and operator_parola = :pP"_s, u";"_s},
                emitentTable()),
      dsAplicatieMob(u"dsAplicatieMob"_s, conTez,
                     {u"select *"_s, u"from aplicatie_mob"_s,
                      u"where lower(aplicatie_mob) = lower(:pAplicatieMob)"_s, u"  and activ"_s,
                      u";"_s},
                     aplicatieMobTable()),
      dsAplicatieMobEmitent(u"dsAplicatieMobEmitent"_s, conTez,
                            {u"select *"_s, u"from aplicatie_mob_emitent"_s,
                             u"where emitent = :pEmitent"_s,
                             u"  and lower(aplicatie_mob) = lower(:pAplicatieMob)"_s, u";"_s},
                            aplicatieMobEmitentTable()),
      dsEu(u"dsEu"_s, conTez, {u"select *"_s, u"from eu"_s, u";"_s}, euTable()),
      dsEmitenteu_punct_lucru(dsEmitent.field(u"dsEmitenteu_punct_lucru"_s)),
      dsAplicatieMobEmitentrol(dsAplicatieMobEmitent.field(u"dsAplicatieMobEmitentrol"_s)),
      dsEujas_ip(dsEu.field(u"dsEujas_ip"_s)), gridStyleSheet(articleGridStyleSheet()) {
    setUp(conTezMob, settings_);
    conTezMob.setServer(settings_.registryHost);
    conTezMob.setPort(settings_.registryPort);
    conTezMob.setDatabase(registryDatabase());
    conTezMob.setSslMode(settings_.registrySslMode);
    conTezMob.setSslRootCert(settings_.registrySslRootCert);
    conTezMob.setDisconnectedMode(false);

    // Server, port and database are placeholders until sign-in sets the
    // company's; the TLS mode becomes the company mode then.
    setUp(conTez, settings_);
    conTez.setDatabase(u"tez1"_s);
    conTez.setSslMode(SslMode::Require);
    conTez.setSslRootCert(settings_.companySslRootCert);
    conTez.setDisconnectedMode(true);
    conTez.setIdleReleaseSeconds(settings_.idleReleaseSeconds);
}

} // namespace wtarvel
