#include "tests/support/GeneratedArticles.h"

#include "tests/support/SqlFixtures.h"

#include <QStringList>

namespace wtarvel::test {

namespace {

QString arrayLiteral(const QStringList& texts) {
    QStringList literals;
    for (const QString& text : texts)
        literals << sqlLiteral(text);
    return QStringLiteral("ARRAY[%1]").arg(literals.join(QStringLiteral(", ")));
}

const QStringList& products() {
    static const QStringList list{"Lapte UHT 3,5%",
                                  "Iaurt natural",
                                  "Smantana 20%",
                                  "Branza telemea",
                                  "Unt 82%",
                                  "Cascaval afumat",
                                  "Chefir",
                                  "Paine alba feliata",
                                  "Franzela",
                                  "Covrigi cu susan",
                                  "Chifle cu seminte",
                                  "Paine integrala",
                                  "Apa minerala",
                                  "Apa plata",
                                  "Suc de portocale",
                                  "Bere blonda",
                                  "Vin rosu sec",
                                  "Ceai de tei",
                                  "Faina alba 000",
                                  "Zahar tos",
                                  "Orez bob lung",
                                  "Malai extra",
                                  "Ulei de floarea-soarelui",
                                  "Paste penne",
                                  "Detergent lichid",
                                  "Burete de vase",
                                  "Saci menajeri",
                                  "Solutie geamuri",
                                  "Hartie igienica",
                                  "Surub autofiletant",
                                  "Diblu plastic",
                                  "Cui zincat",
                                  "Balama usa",
                                  "Lacat alama",
                                  "Cafea macinata",
                                  "Ciocolata cu lapte",
                                  "Biscuiti cu unt",
                                  "Napolitane cu alune",
                                  "Mustar dulce",
                                  "Ketchup picant",
                                  "Maioneza light",
                                  "Fasole boabe",
                                  "Mazare verde",
                                  "Porumb dulce",
                                  "Ton in ulei",
                                  "Sardine in sos tomat",
                                  "Mezeluri feliate",
                                  "Salam de Sibiu",
                                  "Carnati afumati",
                                  "Pate de ficat",
                                  "Masline verzi",
                                  "Otet de mere",
                                  "Sare iodata",
                                  "Piper negru macinat",
                                  "Boia dulce",
                                  "Drojdie uscata",
                                  "Praf de copt",
                                  "Sapun lichid",
                                  "Sampon pentru par",
                                  "Pasta de dinti",
                                  "Sirop de soc",
                                  "Miere de salcam",
                                  "Gem de caise"};
    return list;
}

const QStringList& brands() {
    static const QStringList list{"Carpatina",   "Dorna",         "Napolact",  "Boromir",
                                  "Vel Pitar",   "Ardealul",      "Casa Buna", "Tarvel",
                                  "Dealul Mare", "Valea Oltului", "Bucovina",  "Delta"};
    return list;
}

const QStringList& sizes() {
    static const QStringList list{"250 g", "500 g", "1 kg",   "0,5 l", "1 l",
                                  "2 l",   "6 buc", "10 buc", "mic",   "mare"};
    return list;
}

const QStringList& units() {
    static const QStringList list{"buc", "kg", "l", "set", "m", "pac"};
    return list;
}

const QStringList& groups() {
    static const QStringList list{"Lactate",
                                  "Branzeturi",
                                  "Panificatie",
                                  "Patiserie",
                                  "Apa",
                                  "Sucuri",
                                  "Bere",
                                  "Vinuri",
                                  "Spirtoase",
                                  "Cafea si ceai",
                                  "Bacanie",
                                  "Faina si malai",
                                  "Zahar si dulciuri",
                                  "Ulei si otet",
                                  "Paste fainoase",
                                  "Orez si cereale",
                                  "Conserve legume",
                                  "Conserve peste",
                                  "Conserve carne",
                                  "Mezeluri",
                                  "Carne proaspata",
                                  "Peste proaspat",
                                  "Legume",
                                  "Fructe",
                                  "Congelate",
                                  "Inghetata",
                                  "Condimente",
                                  "Sosuri",
                                  "Snacks",
                                  "Biscuiti",
                                  "Ciocolata",
                                  "Cosmetice",
                                  "Igiena orala",
                                  "Ingrijire par",
                                  "Detergenti",
                                  "Curatenie",
                                  "Hartie",
                                  "Menaj",
                                  "Feronerie",
                                  "Scule",
                                  "Electrice",
                                  "Gradina",
                                  "Animale",
                                  "Papetarie",
                                  "Jucarii",
                                  "Textile",
                                  "Bebelusi",
                                  "Diverse"};
    return list;
}

const QStringList& notes() {
    static const QStringList list{"A se pastra la loc uscat si racoros",
                                  "A se consuma de preferinta inainte de data inscrisa pe ambalaj",
                                  "Produs in Romania",
                                  "Nu contine gluten",
                                  "Dupa deschidere se pastreaza la frigider cel mult 3 zile",
                                  "A nu se lasa la indemana copiilor"};
    return list;
}

// The GS1 check digit of `body`, a number of twelve digits, as SQL.
QString checkDigitSql(const QString& body) {
    // Weights 3, 1, 3, ... from the last digit leftwards.
    QStringList terms;
    qint64 power = 1;
    for (int k = 0; k < 12; ++k, power *= 10)
        terms << QStringLiteral("(") + body + QStringLiteral(" / ") + QString::number(power) +
                     QStringLiteral(" % 10) * ") + QString::number(k % 2 == 0 ? 3 : 1);
    return QStringLiteral("(10 - (") + terms.join(QStringLiteral(" + ")) +
           QStringLiteral(") % 10) % 10");
}

} // namespace

QString generatedArticlesSql(int count) {
    // Each column picks from its list by a different stride, so that the
    // combinations spread; the code keeps every name unique. Barcodes are
    // EAN-13s with their check digits, each of its own, but for a few faults
    // planted in every 200,000: a wrong check digit, and an article with the
    // code of the third before it. One arg() call: the lists hold '%' signs
    // that a second call would scan again.
    const auto size = [](const QStringList& list) { return QString::number(list.size()); };
    return QStringLiteral(
               "INSERT INTO articol (articol, categorie, um, cod_bare, grupa_articol, "
               "discontinued)\n"
               "SELECT p || ' ' || b || ' ' || s || ' (G' || lpad(i::text, 7, '0') || ')',\n"
               "       CASE WHEN i % 2 = 0 THEN p || E'\\n' || b || ', ' || s || E'\\n' || n\n"
               "            ELSE p || ' ' || b || ', ' || s || '. ' || n END,\n"
               "       u,\n"
               "       CASE WHEN i % 10 = 3 THEN NULL\n"
               "            ELSE body::text || ((check_digit + (i % 200000 = 5)::int) % 10)::text "
               "END,\n"
               "       CASE WHEN i % 20 = 7 THEN NULL ELSE g END,\n"
               "       i % 25 = 11\n"
               "FROM generate_series(1, %1) AS i,\n"
               "     LATERAL (SELECT (%2)[1 + (i * 13 + i / 63) % %3] AS p,\n"
               "                     (%4)[1 + (i * 5 + i / 12) % %5] AS b,\n"
               "                     (%6)[1 + (i * 3 + i / 10) % %7] AS s,\n"
               "                     (%8)[1 + i % %9] AS u,\n"
               "                     (%10)[1 + (i * 7 + i / 48) % %11] AS g,\n"
               "                     (%12)[1 + (i / 7) % %13] AS n) AS pick,\n"
               "     LATERAL (SELECT 594000000000 + (CASE WHEN i % 200000 = 7 THEN i - 3 ELSE i "
               "END)::bigint * 7919 % 1000000000 AS body) AS code,\n"
               "     LATERAL (SELECT %14 AS check_digit) AS digit;\n")
        .arg(QString::number(count), arrayLiteral(products()), size(products()),
             arrayLiteral(brands()), size(brands()), arrayLiteral(sizes()), size(sizes()),
             arrayLiteral(units()), size(units()), arrayLiteral(groups()), size(groups()),
             arrayLiteral(notes()), size(notes()), checkDigitSql(QStringLiteral("body")));
}

QString generatedArticlesCondition() {
    return QStringLiteral("articol ~ ' \\(G[0-9]{7}\\)$'");
}

} // namespace wtarvel::test
