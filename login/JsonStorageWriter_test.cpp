#include "login/JsonStorageWriter.h"
#include "login/LoginTable.h"
#include "login/LoginTestDocuments.h"

#include <cctype>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

QString units(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

struct EncodingCase {
    const char* what;
    std::u16string_view text;
    const char* bytes; // without the quotes
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.what;
}

class StringEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(StringEncoding, IsWrittenOneCodeUnitAtATime) {
    QByteArray out;
    JsonStorageWriter::appendString(out, units(GetParam().text));
    EXPECT_EQ(out.toStdString(), std::string("\"") + GetParam().bytes + "\"");
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, StringEncoding,
    testing::Values(EncodingCase{"plain", u"Acme SRL", "Acme SRL"}, EncodingCase{"empty", u"", ""},
                    EncodingCase{"quotation mark", u"a\"b", "a\\\"b"},
                    EncodingCase{"reverse solidus", u"C:\\x", "C:\\\\x"},
                    EncodingCase{"solidus", u"a/b", "a\\/b"},
                    EncodingCase{"short escapes", u"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
                    EncodingCase{"other controls", u"\u0001\u0007\u000B\u000E\u001A\u001F",
                                 "\\u0001\\u0007\\u000B\\u000E\\u001A\\u001F"},
                    EncodingCase{"DEL is one byte", u"\u007F", "\x7F"},
                    EncodingCase{"two-byte range", u"\u0080\u0103\u0219\u021B\u07FF",
                                 "\xC2\x80\xC4\x83\xC8\x99\xC8\x9B\xDF\xBF"},
                    EncodingCase{"three-byte range", u"\u0800\u20AC\uFFFF",
                                 "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
                    EncodingCase{"outside the BMP", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
                    EncodingCase{"lone low surrogate", u"\xDC00", "\xED\xB0\x80"},
                    EncodingCase{"U+0000 cuts the text", u"ab\0cd"sv, "ab"},
                    EncodingCase{"U+0000 first", u"\0x"sv, ""}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(JsonStorageWriter, EmptyLoginTableIsTheDocumentWithoutRows) {
    EXPECT_EQ(JsonStorageWriter::write(LoginTable::emptyDefinition()), loginDocument("", 0));
}

TEST(JsonStorageWriter, RowStatesVersionsAndJournal) {
    TableSet set = LoginTable::emptyDefinition();
    TableRow& row = set.tables[0].rows.emplace_back();
    row.rowId = 3;
    row.state = RowState::Modified;
    row.priorState = RowState::Unchanged;
    row.original = RowValues{QStringLiteral("a"), std::nullopt};
    row.current = RowValues{std::nullopt, std::nullopt};
    row.proposed = RowValues{QStringLiteral(""), QStringLiteral("u")};
    set.journal.savePoint = 7;
    set.journal.changes.push_back({0, 3, 6});
    set.journal.changes.push_back({});

    std::string expected =
        loginDocument(R"({"RowID":3,"RowState":"Modified","RowPriorState":"Unchanged",)"
                      R"("Original":{"company":"a"},"Current":{},)"
                      R"("Proposed":{"company":"","username":"u"}})",
                      7)
            .toStdString();
    expected.replace(expected.find(R"("Changes":[])"), 12,
                     R"("Changes":[{"TabID":0,"RowID":3,"ChangeNumber":6},{}])");
    EXPECT_EQ(JsonStorageWriter::write(set).toStdString(), expected);
}

TEST(JsonStorageWriter, DefaultsAreLeftOutAndOtherValuesWrittenInOrder) {
    TableSet set;
    set.name = QStringLiteral("M");
    set.caseSensitive = false;
    set.enforceConstraints = false;
    set.locale = 1048;
    set.round2Scale = true;
    set.checkPrecision = true;
    set.strsTrim2Len = true;
    set.checkNotNull = false;
    set.checkReadOnly = false;
    StorageTableDef& table = set.tables.emplace_back();
    table.sourceId = 4;
    table.caseSensitive = false;
    table.enforceConstraints = false;
    table.locale = -1;
    table.nested = true;
    table.round2Scale = true;
    table.checkPrecision = true;
    table.strsTrim2Len = true;
    table.checkReadOnly = false;
    table.inlineDataSize = 0;
    StorageColumnDef& column = table.columns.emplace_back();
    column.precision = 10;
    column.scale = 2;
    column.attributes = AttrFixedLen | AttrAutoInc | AttrExpr;
    column.autoIncrement = false;
    column.autoIncrementSeed = -5;
    column.autoIncrementStep = 0;
    column.caption = QStringLiteral("Cap");
    column.expression = QStringLiteral("x+1");
    column.options = OptUnique | OptAfterUpdChanged;
    column.originTabName = QStringLiteral("t");
    column.originColName = QStringLiteral("o");
    column.sourceDataType = QStringLiteral("Int32");
    column.sourcePrecision = 3;
    column.sourceScale = 1;
    column.sourceDataTypeName = QStringLiteral("int4");
    column.sourceGenerator = QStringLiteral("g");
    StorageColumnDef& defaults = table.columns.emplace_back();
    defaults.caption = defaults.name;            // equal to the name: left out
    defaults.sourceDataType = defaults.dataType; // equal to the type: left out
    defaults.attributes = AttrAutoInc;           // AutoIncrement follows the flag
    defaults.autoIncrement = true;

    const std::string expected =
        Bom +
        R"({"FDBS":{"Version":16,"Manager":{"Name":"M","CaseSensitive":false,)"
        R"("EnforceConstraints":false,"Locale":1048,"Round2Scale":true,"CheckPrecision":true,)"
        R"("StrsTrim2Len":true,"CheckNotNull":false,"CheckReadOnly":false,"TableList":[)"
        R"({"class":"Table","SourceID":4,"CaseSensitive":false,"EnforceConstraints":false,)"
        R"("Locale":-1,"Nested":true,"Round2Scale":true,"CheckPrecision":true,"StrsTrim2Len":true,)"
        R"("CheckReadOnly":false,"InlineDataSize":0,"ColumnList":[)"
        R"({"class":"Column","Precision":10,"Scale":2,"FixedLen":true,"AutoInc":true,"Expr":true,)"
        R"("AutoIncrement":false,"AutoIncrementSeed":-5,"AutoIncrementStep":0,"Caption":"Cap",)"
        R"("Expression":"x+1","OUnique":true,"OAfterUpdChanged":true,"OriginTabName":"t",)"
        R"("OriginColName":"o","SourceDataType":"Int32","SourcePrecision":3,"SourceScale":1,)"
        R"("SourceDataTypeName":"int4","SourceDirectory":"int4","SourceGenerator":"g"},)"
        R"({"class":"Column","AutoInc":true}],)"
        R"("ConstraintList":[],"ViewList":[],"RowList":[]}],"RelationList":[]}}})";
    EXPECT_EQ(JsonStorageWriter::write(set).toStdString(), expected);
}

TEST(JsonStorageWriter, EveryAttributeAndOptionFlagInBitOrder) {
    TableSet set;
    StorageColumnDef& column = set.tables.emplace_back().columns.emplace_back();
    column.attributes = 0xFFFF;
    column.autoIncrement = true;
    column.options = 0xFF;
    const std::string written = JsonStorageWriter::write(set).toStdString();
    const std::string expected =
        R"({"class":"Column","Searchable":true,"AllowNull":true,"FixedLen":true,)"
        R"("BlobData":true,"ReadOnly":true,"AutoInc":true,"ROWID":true,"Default":true,)"
        R"("RowVersion":true,"Internal":true,"Calculated":true,"Volatile":true,"Unnamed":true,)"
        R"("Virtual":true,"Base":true,"Expr":true,"OAllowNull":true,"OUnique":true,)"
        R"("OReadOnly":true,"OInUpdate":true,"OInWhere":true,"OInKey":true,)"
        R"("OAfterInsChanged":true,"OAfterUpdChanged":true})";
    EXPECT_NE(written.find(expected), std::string::npos) << written;
}

} // namespace
