// Prints the SQL of the sample databases that scripts/demo loads:
//   wtarvel-demo-database registry COMPANY_PORT   the registry "tez_mob"
//   wtarvel-demo-database company                 the company "tez_demo"
//   wtarvel-demo-database articles COUNT          the generated articles, COUNT
//                                                 of them instead of those held
// The tables come from the product's own table definitions, so the sample
// always matches what the tool expects.
#include "data/TableDefinitions.h"
#include "labels/BarcodeCheck.h"
#include "tests/support/GeneratedArticles.h"
#include "tests/support/SqlFixtures.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace wtarvel;
using wtarvel::test::insertRowStatement;
using wtarvel::test::sqlLiteral;

namespace {

const char* const companyName = "Demo Tarvel SRL";
const char* const companyDatabase = "tez_demo";
const char* const operatorName = "demo";
const char* const operatorPassword = "demo1234";

QString registrySql(const QString& companyPort) {
    return createTableSql(mFirmaTable()) + ";\n" +
           insertRowStatement(mFirmaTable(), {{"nume_firma", sqlLiteral(companyName)},
                                              {"ip", "'127.0.0.1'"},
                                              {"port", QString::number(companyPort.toInt())},
                                              {"db_name", sqlLiteral(companyDatabase)},
                                              {"activ", "true"},
                                              {"m_site", "false"},
                                              {"pw_hash_type", "'HashSHA2'"}});
}

// The sample articles that carry a planted barcode fault, or the code that
// one repeats.
constexpr int plantedAt[] = {3, 7, 12, 30, 31, 41, 55, 64, 93, 120};

// The barcode of the sample article `index` (from 0): EAN-13s with their
// check digits, but for a few faults planted for the barcode check: wrong
// check digits, codes two articles share, spaces around a code; and an
// in-store number two articles share, which is no fault.
QString sampleBarcode(int index, std::mt19937& random, std::vector<QString>& made) {
    QString body = QStringLiteral("594%1").arg(random() % 1000000000ULL, 9, 10, QLatin1Char('0'));
    int check = gs1CheckDigit(body.toStdString());
    QString code;
    switch (index) {
    case 7:
    case 41:
    case 93:
        code = body + QString::number((check + 3) % 10); // a wrong check digit
        break;
    case 12:
    case 64:
        code = made[std::size_t(index - 9)]; // the code of an article before
        break;
    case 120:
        code = QStringLiteral(" %1%2 ").arg(body).arg(check);
        break;
    case 30:
    case 31:
        code = QStringLiteral("2001234567893");
        break;
    default:
        code = body + QString::number(check);
    }
    made.push_back(code);
    return code;
}

// A few hundred articles of a small shop, from a fixed seed.
QString articlesSql() {
    struct Group {
        const char* name;
        const char* unit;
        QStringList products;
    };
    const Group groups[] = {
        {"Lactate",
         "buc",
         {"Lapte UHT 3,5%", "Iaurt natural", "Smantana 20%", "Branza telemea", "Unt 82%",
          "Cascaval Dalia", "Chefir"}},
        {"Panificatie",
         "buc",
         {"Paine alba feliata", "Franzela", "Covrigi cu susan", "Chifle cu seminte",
          "Paine integrala"}},
        {"Bauturi",
         "l",
         {"Apa minerala", "Apa plata", "Suc de portocale", "Bere blonda", "Vin rosu sec",
          "Ceai de tei"}},
        {"Bacanie",
         "kg",
         {"Faina alba 000", "Zahar tos", "Orez bob lung", "Malai extra", "Ulei de floarea-soarelui",
          "Paste penne"}},
        {"Menaj",
         "buc",
         {"Detergent lichid", "Burete de vase", "Saci menajeri", "Solutie geamuri",
          "Hartie igienica"}},
        {"Feronerie",
         "set",
         {"Surub autofiletant", "Diblu plastic", "Cui zincat", "Balama usa", "Lacat alama"}},
    };
    const char* const sizes[] = {"250 g", "500 g", "1 kg",   "0,5 l", "1 l",
                                 "2 l",   "6 buc", "10 buc", "mic",   "mare"};
    const char* const brands[] = {"Carpatina", "Dorna",    "Napolact",  "Boromir",
                                  "Vel Pitar", "Ardealul", "Casa Buna", "Tarvel"};
    std::mt19937 random(20250415);
    QString sql;
    int count = 0;
    std::vector<QString> barcodes;
    for (const Group& group : groups) {
        for (const QString& product : group.products) {
            for (const char* brand : brands) {
                if (random() % 3 == 0)
                    continue;
                const QString size = sizes[random() % std::size(sizes)];
                const QString name = QStringLiteral("%1 %2 %3").arg(product, brand, size);
                QString label = QStringLiteral("%1\n%2, %3").arg(product, brand, size);
                if (random() % 4 == 0)
                    label += QStringLiteral("\nA se pastra la loc uscat si racoros");
                const QString barcode = sampleBarcode(count, random, barcodes);
                // The planted faults, and the codes they repeat, stay listed.
                const bool planted = std::find(std::begin(plantedAt), std::end(plantedAt), count) !=
                                     std::end(plantedAt);
                const bool noBarcode = random() % 10 == 0 && !planted;
                const bool discontinued = random() % 25 == 0 && !planted;
                sql += insertRowStatement(articolTable(),
                                          {{"articol", sqlLiteral(name)},
                                           {"categorie", sqlLiteral(label)},
                                           {"um", sqlLiteral(group.unit)},
                                           {"cod_bare", noBarcode ? "NULL" : sqlLiteral(barcode)},
                                           {"grupa_articol", sqlLiteral(group.name)},
                                           {"discontinued", discontinued ? "true" : "false"}});
                ++count;
            }
        }
    }
    return sql;
}

QString companySql() {
    QString sql;
    for (const TableDef* table : tableDefinitions())
        if (table != &mFirmaTable() && table != &articolTable())
            sql += createTableSql(*table) + ";\n";
    sql += wtarvel::test::companyArticolTableSql();
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(operatorPassword), QCryptographicHash::Sha256).toHex());
    sql += insertRowStatement(emitentTable(), {{"emitent", sqlLiteral(operatorName)},
                                               {"operator_parola", sqlLiteral(digest)},
                                               {"este_operator", "true"},
                                               {"eu_punct_lucru", "'Sediu central'"}});
    sql += insertRowStatement(aplicatieMobTable(),
                              {{"aplicatie_mob", "'wtarvel'"}, {"activ", "true"}});
    sql += insertRowStatement(aplicatieMobEmitentTable(), {{"aplicatie_mob", "'wtarvel'"},
                                                           {"emitent", sqlLiteral(operatorName)},
                                                           {"rol", "'operator'"}});
    sql += insertRowStatement(euTable(),
                              {{"eu", sqlLiteral(companyName)}, {"jas_ip", "'127.0.0.1:8443'"}});
    return sql + articlesSql();
}

// Replaces the generated articles by `count` new ones; the sample articles
// stay.
QString generatedArticlesReplacedSql(int count) {
    QString sql =
        "DELETE FROM articol WHERE " + wtarvel::test::generatedArticlesCondition() + ";\n";
    if (count > 0)
        sql += wtarvel::test::generatedArticlesSql(count);
    return sql + "ANALYZE articol;\n";
}

// A count of articles, or -1 when the text is not a whole number from 0 on.
int articleCount(const char* text) {
    bool ok = false;
    const int count = QByteArray(text).toInt(&ok);
    return ok && count >= 0 ? count : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString sql;
    if (what == "registry" && argc == 3)
        sql = registrySql(QString::fromLocal8Bit(argv[2]));
    else if (what == "company" && argc == 2)
        sql = companySql();
    else if (what == "articles" && argc == 3 && articleCount(argv[2]) >= 0)
        sql = generatedArticlesReplacedSql(articleCount(argv[2]));
    else if (what == "credentials" && argc == 2) {
        std::printf("company=%s\nuser=%s\npassword=%s\ndatabase=%s\n", companyName, operatorName,
                    operatorPassword, companyDatabase);
        return 0;
    } else {
        std::fputs(
            "usage: wtarvel-demo-database registry COMPANY_PORT | company | articles COUNT | "
            "credentials\n",
            stderr);
        return 2;
    }
    std::fputs(("BEGIN;\n" + sql + "COMMIT;\n").toUtf8().constData(), stdout);
    return 0;
}
