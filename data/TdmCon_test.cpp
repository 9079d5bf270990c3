#include "data/DataError.h"
#include "data/TableDefinitions.h"
#include "data/TdmCon.h"
#include "platform/SystemColors.h"
#include "tests/support/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

Settings sampleSettings() {
    Settings settings;
    settings.registryHost = QStringLiteral("registry.example.org");
    settings.registryPort = 6432;
    settings.registrySslMode = SslMode::VerifyFull;
    settings.companySslMode = SslMode::Prefer;
    settings.lockTimeoutSeconds = 7;
    settings.statementTimeoutSeconds = 45;
    settings.idleReleaseSeconds = 30;
    settings.passFile = QStringLiteral("/etc/wtarvel/pgpass");
    settings.registrySslRootCert = QStringLiteral("/etc/wtarvel/registry-ca.crt");
    settings.companySslRootCert = QStringLiteral("/etc/wtarvel/company-ca.crt");
    return settings;
}

std::string openError(Statement& statement) {
    try {
        statement.open();
    } catch (const DataError& e) {
        return e.what();
    }
    ADD_FAILURE() << statement.name().toStdString() << " opened";
    return std::string();
}

} // namespace

TEST(TdmCon, CreatedWithItsSettingsAndNothingOpen) {
    const TdmCon dmCon(sampleSettings());
    EXPECT_EQ(dmCon.conTezMob.name(), u"conTezMob");
    EXPECT_EQ(dmCon.conTezMob.user(), u"tez");
    EXPECT_EQ(dmCon.conTezMob.server(), u"registry.example.org");
    EXPECT_EQ(dmCon.conTezMob.port(), 6432);
    EXPECT_EQ(dmCon.conTezMob.database(), u"tez_mob");
    EXPECT_EQ(dmCon.conTezMob.sslMode(), SslMode::VerifyFull);
    EXPECT_EQ(dmCon.conTezMob.sslRootCert(), u"/etc/wtarvel/registry-ca.crt");
    EXPECT_FALSE(dmCon.conTezMob.disconnectedMode());
    EXPECT_EQ(dmCon.conTezMob.passFile(), u"/etc/wtarvel/pgpass");
    EXPECT_EQ(dmCon.conTezMob.lockTimeoutSeconds(), 7);
    EXPECT_EQ(dmCon.conTezMob.statementTimeoutSeconds(), 45);

    EXPECT_EQ(dmCon.conTez.name(), u"conTez");
    EXPECT_EQ(dmCon.conTez.user(), u"tez");
    EXPECT_EQ(dmCon.conTez.port(), 0);
    EXPECT_EQ(dmCon.conTez.database(), u"tez1");
    EXPECT_EQ(dmCon.conTez.sslMode(), SslMode::Require);
    EXPECT_EQ(dmCon.conTez.sslRootCert(), u"/etc/wtarvel/company-ca.crt");
    EXPECT_TRUE(dmCon.conTez.disconnectedMode());
    EXPECT_EQ(dmCon.conTez.idleReleaseSeconds(), 30);
    EXPECT_EQ(dmCon.conTez.passFile(), u"/etc/wtarvel/pgpass");
    EXPECT_EQ(dmCon.conTez.lockTimeoutSeconds(), 7);
    EXPECT_EQ(dmCon.conTez.statementTimeoutSeconds(), 45);
    EXPECT_FALSE(dmCon.conTezMob.isOpen());
    EXPECT_FALSE(dmCon.conTez.isOpen());

    for (const QString* text :
         {&dmCon.glNumeFirma, &dmCon.glUser, &dmCon.glUserPass, &dmCon.glDataBase, &dmCon.glUserRol,
          &dmCon.glEuPL, &dmCon.glJasIP, &dmCon.glJasProtocol})
        EXPECT_TRUE(text->isEmpty());
}

TEST(TdmCon, Statements) {
    const TdmCon dmCon(sampleSettings());
    struct Case {
        const Statement& statement;
        const char* name;
        QStringList parameters;
        const TableDef& table;
    } cases[] = {
        {dmCon.dsEmitent, "dsEmitent", {"pEmitent", "pP"}, emitentTable()},
        {dmCon.dsAplicatieMob, "dsAplicatieMob", {"pAplicatieMob"}, aplicatieMobTable()},
        {dmCon.dsAplicatieMobEmitent,
         "dsAplicatieMobEmitent",
         {"pEmitent", "pAplicatieMob"},
         aplicatieMobEmitentTable()},
        {dmCon.dsEu, "dsEu", {}, euTable()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.statement.name().toStdString(), c.name);
        EXPECT_EQ(&c.statement.connection(), &dmCon.conTez) << c.name;
        EXPECT_EQ(c.statement.parameterNames(), c.parameters) << c.name;
        EXPECT_FALSE(c.statement.isOpen()) << c.name;
        ASSERT_EQ(static_cast<std::size_t>(c.statement.fieldCount()), c.table.columns.size());
        for (int i = 0; i < c.statement.fieldCount(); ++i) {
            const Field& field = c.statement.fieldAt(i);
            const ColumnDef& column = c.table.columns[static_cast<std::size_t>(i)];
            EXPECT_EQ(field.name(), c.statement.name() + column.name);
            EXPECT_EQ(field.type(), column.type) << field.name().toStdString();
            EXPECT_EQ(field.size(), column.size) << field.name().toStdString();
            EXPECT_EQ(field.notNull(), column.notNull) << field.name().toStdString();
        }
    }
    EXPECT_EQ(&dmCon.dsEmitenteu_punct_lucru,
              &dmCon.dsEmitent.field(QStringLiteral("dsEmitenteu_punct_lucru")));
    EXPECT_EQ(dmCon.dsEmitenteu_punct_lucru.size(), 50);
    EXPECT_EQ(dmCon.dsAplicatieMobEmitentrol.type(), FieldType::WideMemo);
    EXPECT_EQ(dmCon.dsEujas_ip.name(), u"dsEujas_ip");
}

TEST(TdmCon, GridStyleSheetLooks) {
    const TdmCon dmCon(sampleSettings());
    using Slot = GridStyleSlot;
    const std::uint32_t windowText = platform::colorValue(platform::SystemColor::WindowText);
    struct Case {
        Slot slot;
        const char* name;
        std::optional<std::uint32_t> rgb; // RGB(r,g,b) of the background
        std::optional<std::uint32_t> textColor;
        bool font;
        bool bold;
        std::uint32_t fontColor;
    } cases[] = {
        {Slot::Background, "Background", 0xFFFBF0, std::nullopt, false, false, 0},
        {Slot::Content, "Content", 0xD9EAF7, 0x000000, true, false, 0x000000},
        {Slot::ContentEven, "ContentEven", 0xD9EAF7, 0x000000, false, false, 0},
        {Slot::ContentOdd, "ContentOdd", 0xEAF3FB, 0x000000, false, false, 0},
        {Slot::FilterBox, "FilterBox", 0xFFFFE1, 0x000000, false, false, 0},
        {Slot::IncSearch, "IncSearch", 0xFED547, 0x000000, false, false, 0},
        {Slot::Footer, "Footer", 0xFFFFE1, 0x800000, true, true, windowText},
        {Slot::Group, "Group", 0xF1EFE2, std::nullopt, false, false, 0},
        {Slot::GroupByBox, "GroupByBox", 0xFED547, 0x000000, false, false, 0},
        {Slot::Header, "Header", 0x316AC5, 0xFFFFFF, true, true, windowText},
        {Slot::Inactive, "Inactive", 0xA4C4EB, std::nullopt, false, false, 0},
        {Slot::Indicator, "Indicator", 0xA4C4EB, std::nullopt, false, false, 0},
        {Slot::Preview, "Preview", 0xFFFFE1, 0x800000, true, true, 0x800000},
        {Slot::Selection, "Selection", 0x316AC5, 0xFFFFFF, false, false, 0},
        {Slot::Warning, "Warning", std::nullopt, 0x0000FF, false, false, 0},
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(gridStyleSlotCount));
    for (const Case& c : cases) {
        const GridLook& look = dmCon.gridStyleSheet.look(c.slot);
        EXPECT_EQ(gridStyleSlotName(c.slot).toStdString(), c.name);
        // The stored colour is 0x00BBGGRR: the table above is 0x00RRGGBB.
        const auto bgr = [](std::uint32_t rgb) {
            return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
        };
        EXPECT_EQ(look.color, c.rgb ? std::optional(bgr(*c.rgb)) : std::nullopt) << c.name;
        EXPECT_EQ(look.textColor, c.textColor) << c.name;
        ASSERT_EQ(look.font.has_value(), c.font) << c.name;
        if (!c.font)
            continue;
        EXPECT_EQ(look.font->name, u"MS Sans Serif") << c.name;
        EXPECT_EQ(look.font->height, -11) << c.name;
        EXPECT_EQ(look.font->pointSize(), 8) << c.name;
        EXPECT_EQ(look.font->bold, c.bold) << c.name;
        EXPECT_EQ(look.font->color, c.fontColor) << c.name;
        EXPECT_EQ(look.font->charset, GridFont::defaultCharset) << c.name;
    }
    // The colour numbers as the module's settings give them.
    EXPECT_EQ(dmCon.gridStyleSheet.look(Slot::Background).color, 15793151u);
    EXPECT_EQ(dmCon.gridStyleSheet.look(Slot::Header).color, 12937777u);
    // The exports without settings take the same sheet.
    EXPECT_EQ(dmCon.gridStyleSheet.name(), u"gridStyleSheet");
    EXPECT_TRUE(dmCon.gridStyleSheet == articleGridStyleSheet());
}

// The module's statements and the registry look-up over tables made from the
// definitions: every declared field passes the checks and reads its value.
TEST(TdmCon, StatementsOpenOverTablesFromTheDefinitions) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_data");
    pgRecreateDatabase(database);
    std::string sql;
    for (const TableDef* table : tableDefinitions())
        sql += createTableSql(*table).toStdString() + ";\n";
    sql += insertRowSql(mFirmaTable(), {{"nume_firma", "'Firma SRL'"},
                                        {"ip", "'127.0.0.1'"},
                                        {"port", pgTestServer()->port},
                                        {"db_name", "'" + database + "'"},
                                        {"pw_hash_type", "'HashSHA2'"}});
    sql += insertRowSql(
        emitentTable(),
        {{"emitent", "'ana'"}, {"operator_parola", "'pw'"}, {"eu_punct_lucru", "'Sediu'"}});
    sql += insertRowSql(aplicatieMobTable(), {{"aplicatie_mob", "'WTarvel'"}, {"activ", "true"}});
    sql += insertRowSql(aplicatieMobEmitentTable(),
                        {{"aplicatie_mob", "'wtarvel'"}, {"emitent", "'ana'"}, {"rol", "'admin'"}});
    sql += insertRowSql(euTable(), {{"jas_ip", "'jas.example.org:8080'"}});
    sql += insertRowSql(articolTable(), {{"articol", "'Surub'"},
                                         {"categorie", "'Eticheta'"},
                                         {"um", "'buc'"},
                                         {"discontinued", "false"}});
    execAsRole(database, sql);

    Settings settings = testServerSettings();
    TdmCon dmCon(settings);
    dmCon.conTezMob.setDatabase(QString::fromStdString(database));

    Statement dsTezMobil(QStringLiteral("dsTezMobil"), dmCon.conTezMob,
                         {QStringLiteral("select *"), QStringLiteral("from m_firma"),
                          QStringLiteral("where nume_firma = :pNumeFirma"), QStringLiteral(";")},
                         mFirmaTable());
    dsTezMobil.setParameter(QStringLiteral("pNumeFirma"), QStringLiteral("Firma SRL"));
    dsTezMobil.open();
    ASSERT_EQ(dsTezMobil.rowCount(), 1);
    EXPECT_TRUE(dmCon.conTezMob.isOpen()); // the registry connection stays open

    dmCon.conTez.setServer(dsTezMobil.field(QStringLiteral("dsTezMobilip")).asString());
    dmCon.conTez.setPort(dsTezMobil.field(QStringLiteral("dsTezMobilport")).asInteger());
    dmCon.conTez.setDatabase(dsTezMobil.field(QStringLiteral("dsTezMobildb_name")).asString());
    dmCon.conTez.setSslMode(settings.companySslMode);
    EXPECT_EQ(dsTezMobil.field(QStringLiteral("dsTezMobilpw_hash_type")).asString(), u"HashSHA2");

    dmCon.dsEmitent.setParameter(QStringLiteral("pEmitent"), QStringLiteral("ana"));
    dmCon.dsEmitent.setParameter(QStringLiteral("pP"), QStringLiteral("pw"));
    dmCon.dsEmitent.open();
    EXPECT_EQ(dmCon.dsEmitent.rowCount(), 1);
    EXPECT_EQ(dmCon.dsEmitenteu_punct_lucru.asString(), u"Sediu");
    // Kept for the next statements, until idle for the idle release time.
    const auto backend = [&] {
        return dmCon.conTez.execute(QStringLiteral("select pg_backend_pid()"), {}).text(0, 0);
    };
    const QString session = backend();

    // The application name compares in lower case on both sides.
    dmCon.dsAplicatieMob.setParameter(QStringLiteral("pAplicatieMob"), QStringLiteral("wTARVEL"));
    dmCon.dsAplicatieMob.open();
    EXPECT_EQ(dmCon.dsAplicatieMob.rowCount(), 1);

    dmCon.dsAplicatieMobEmitent.setParameter(QStringLiteral("pEmitent"), QStringLiteral("ana"));
    dmCon.dsAplicatieMobEmitent.setParameter(QStringLiteral("pAplicatieMob"),
                                             QStringLiteral("Wtarvel"));
    dmCon.dsAplicatieMobEmitent.open();
    EXPECT_EQ(dmCon.dsAplicatieMobEmitentrol.asString(), u"admin");

    dmCon.dsEu.open();
    EXPECT_EQ(dmCon.dsEujas_ip.asString(), u"jas.example.org:8080");

    Statement dsArticole(QStringLiteral("dsArticole"), dmCon.conTez,
                         {QStringLiteral("select articol,"), QStringLiteral("       categorie,"),
                          QStringLiteral("       um,"), QStringLiteral("       cod_bare,"),
                          QStringLiteral("       grupa_articol"), QStringLiteral("from articol"),
                          QStringLiteral("where not discontinued"),
                          QStringLiteral("order by articol"), QStringLiteral(";")},
                         articolTable());
    EXPECT_EQ(dsArticole.fieldCount(), 5);
    dsArticole.open();
    EXPECT_EQ(dsArticole.rowCount(), 1);
    EXPECT_EQ(dsArticole.field(QStringLiteral("dsArticolecategorie")).asString(), u"Eticheta");
    EXPECT_TRUE(dsArticole.field(QStringLiteral("dsArticolecod_bare")).isNull());
    EXPECT_EQ(backend(), session); // every statement in the one session
}

// Registry and profile tables that differ from the definitions.
TEST(TdmCon, TablesThatDifferFromTheDefinitions) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_data");
    pgRecreateDatabase(database);
    execAsRole(database, createTableSql(mFirmaTable()).toStdString() + ";\n" +
                             createTableSql(euTable()).toStdString() + ";\n" +
                             "ALTER TABLE eu ADD COLUMN extra_column integer;\n" +
                             insertRowSql(euTable(), {{"jas_ip", "NULL"}}));
    TdmCon dmCon(testServerSettings());
    dmCon.conTez.setServer(dmCon.settings().registryHost);
    dmCon.conTez.setPort(dmCon.settings().registryPort);
    dmCon.conTez.setDatabase(QString::fromStdString(database));
    dmCon.conTezMob.setDatabase(QString::fromStdString(database));

    // An extra column is ignored; a NULL reads as empty text.
    dmCon.dsEu.open();
    EXPECT_EQ(dmCon.dsEu.rowCount(), 1);
    EXPECT_EQ(dmCon.dsEujas_ip.asString(), QString());

    Statement dsTezMobil(QStringLiteral("dsTezMobil"), dmCon.conTezMob,
                         {QStringLiteral("select *"), QStringLiteral("from m_firma"),
                          QStringLiteral("where nume_firma = :pNumeFirma"), QStringLiteral(";")},
                         mFirmaTable());
    dsTezMobil.setParameter(QStringLiteral("pNumeFirma"), QStringLiteral("Firma"));
    execAsRole(database, "ALTER TABLE m_firma ALTER COLUMN port TYPE bigint;");
    EXPECT_EQ(openError(dsTezMobil),
              "dsTezMobil: Type mismatch for field 'port', expecting: Integer actual: LargeInt");
    EXPECT_FALSE(dsTezMobil.isOpen());
    execAsRole(database, "ALTER TABLE m_firma ALTER COLUMN port TYPE integer;\n"
                         "ALTER TABLE m_firma DROP COLUMN pw_hash_type;");
    EXPECT_EQ(openError(dsTezMobil), "dsTezMobil: Field 'pw_hash_type' not found");
    EXPECT_FALSE(dsTezMobil.isOpen());
    EXPECT_EQ(dsTezMobil.rowCount(), 0);
}
