#include "data/TdmCon.h"

#include "data/TableDefinitions.h"
#include "platform/SystemColors.h"

namespace wtarvel {

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t navy = 0x800000;
constexpr std::uint32_t windowText = platform::colorValue(platform::SystemColor::WindowText);

GridFont msSansSerif(bool bold, std::uint32_t color) {
    GridFont font;
    font.name = u"MS Sans Serif"_s;
    font.height = -11;
    font.bold = bold;
    font.color = color;
    return font;
}

GridLook look(std::optional<std::uint32_t> color, std::optional<std::uint32_t> textColor,
              std::optional<GridFont> font = std::nullopt) {
    return GridLook{color, textColor, std::move(font)};
}

GridStyleSheet makeGridStyleSheet() {
    using Slot = GridStyleSlot;
    GridStyleSheet sheet(u"gridStyleSheet"_s);
    sheet.setLook(Slot::Background, look(15793151, std::nullopt)); // cream
    sheet.setLook(Slot::Content, look(16247513, black, msSansSerif(false, black)));
    sheet.setLook(Slot::ContentEven, look(16247513, black));
    sheet.setLook(Slot::ContentOdd, look(16511978, black));
    sheet.setLook(Slot::FilterBox, look(14811135, black));
    sheet.setLook(Slot::IncSearch, look(4707838, black));
    sheet.setLook(Slot::Footer, look(14811135, navy, msSansSerif(true, windowText)));
    sheet.setLook(Slot::Group, look(14872561, std::nullopt));
    sheet.setLook(Slot::GroupByBox, look(4707838, black));
    sheet.setLook(Slot::Header, look(12937777, white, msSansSerif(true, windowText)));
    sheet.setLook(Slot::Inactive, look(15451300, std::nullopt));
    sheet.setLook(Slot::Indicator, look(15451300, std::nullopt));
    sheet.setLook(Slot::Preview, look(14811135, navy, msSansSerif(true, navy)));
    sheet.setLook(Slot::Selection, look(12937777, white));
    return sheet;
}

void setUp(Connection& connection, const Settings& settings) {
    connection.setUser(TdmCon::serviceRole());
    connection.setPassFile(settings.passFile);
}

} // namespace

TdmCon::TdmCon(const Settings& settings)
    : m_settings(settings), conTezMob(u"conTezMob"_s), conTez(u"conTez"_s),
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
      dsEujas_ip(dsEu.field(u"dsEujas_ip"_s)), gridStyleSheet(makeGridStyleSheet()) {
    setUp(conTezMob, m_settings);
    conTezMob.setServer(m_settings.registryHost);
    conTezMob.setPort(m_settings.registryPort);
    conTezMob.setDatabase(registryDatabase());
    conTezMob.setSslMode(m_settings.registrySslMode);
    conTezMob.setDisconnectedMode(false);

    // Server, port and database are placeholders until sign-in sets the
    // company's; the TLS mode becomes the company mode then.
    setUp(conTez, m_settings);
    conTez.setDatabase(u"tez1"_s);
    conTez.setSslMode(SslMode::Require);
    conTez.setDisconnectedMode(true);
}

} // namespace wtarvel
