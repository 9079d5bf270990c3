#pragma once

#include "data/Connection.h"
#include "data/GridStyleSheet.h"
#include "data/Settings.h"
#include "data/Statement.h"

#include <QString>

namespace wtarvel {

// The connection module: both connections, the statements that sign-in runs
// on the company database, the context strings and the grid style sheet.
// Creating it only builds these with their settings; nothing connects until
// a statement opens. One instance, dmCon, lives for the whole run.
class TdmCon {
  public:
    // The service role both connections use, and the registry database.
    static QString serviceRole() { return QStringLiteral("tez"); }
    static QString registryDatabase() { return QStringLiteral("tez_mob"); }

    explicit TdmCon(const Settings& settings);
    TdmCon(const TdmCon&) = delete;
    TdmCon& operator=(const TdmCon&) = delete;

    const Settings& settings() const { return settings_; }

  private:
    Settings settings_; // first: the connections are built from it

  public:
    // The central company registry ("tez_mob"); stays open once connected.
    Connection conTezMob;
    // The signed-in company's database; sign-in points it at the company.
    // Disconnected mode: released once idle for the settings'
    // idleReleaseSeconds (IdleReleaseTimer releases it where an event loop
    // runs).
    Connection conTez;

    // On conTez. dsEmitent: the operator check (pEmitent, pP).
    Statement dsEmitent;
    // Is this tool enabled at all (pAplicatieMob).
    Statement dsAplicatieMob;
    // Is this tool enabled for this operator (pEmitent, pAplicatieMob).
    Statement dsAplicatieMobEmitent;
    // The company profile.
    Statement dsEu;

    // The fields sign-in reads; every other declared field is reachable
    // through its statement's field().
    Field& dsEmitenteu_punct_lucru;
    Field& dsAplicatieMobEmitentrol;
    Field& dsEujas_ip;

    // Context strings: empty at creation, written only by sign-in.
    QString glNumeFirma;
    QString glUser;
    QString glUserPass;
    QString glDataBase;
    QString glUserRol;
    QString glEuPL;
    QString glJasIP;
    QString glJasProtocol;

    // The looks of the article grid, also carried into its export
    // (articleGridStyleSheet()).
    const GridStyleSheet gridStyleSheet;
};

} // namespace wtarvel
