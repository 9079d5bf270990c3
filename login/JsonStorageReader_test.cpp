/*
 * Tests the reader mostly through round trips: a set is written, read and compared, or a known
 * login document is altered as text, read and written again. Comparing the rewritten bytes with
 * the plain document shows that an alteration changed nothing that is kept. Where members are lost
 * or replaced by defaults, the tests look at single fields instead. Malformed input is run through
 * readError, which turns the exception into its message so that number, byte position and name are
 * checked together, mainly from one table of cases.
 */
#include "login/JsonStorageError.h"
#include "login/JsonStorageReader.h"
#include "login/JsonStorageWriter.h"
#include "login/LoginTable.h"
#include "login/LoginTestDocuments.h"

#include <cctype>
#include <gtest/gtest.h>
#include <limits>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// The row used by most tests. Several of them search for parts of this text, so a change to its
// spelling or member order has to be carried over to their search strings.
const std::string OneRow = R"({"RowID":0,"Original":{"company":"Acme","username":"ion"}})";

// The document with its first occurrence of `from` replaced by `to`.
QByteArray replaced(const QByteArray& document, const std::string& from, const std::string& to) {
    std::string text = document.toStdString();
    const std::size_t at = text.find(from);
    // A search text that is not there fails the test but does not stop it, since gtest's fatal
    // assertions cannot be used in a function that returns a value. The test below then keeps
    // replace from being called with npos, which would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return QByteArray::fromStdString(text);
}

// The position is a byte offset and normally lies just past the token or byte that was refused:
// for "[]" it is 1, behind the bracket.
std::string invalid(qsizetype position) {
    return "[wTarvel][Storage]-719. Invalid JSON storage format. Position [" +
           std::to_string(position) + "]";
}

// Only JsonStorageError is turned into text; an exception of another type passes through and fails
// the test. A document that reads without error gives "no error", which matches none of the
// expected messages.
std::string readError(const QByteArray& document) {
    try {
        JsonStorageReader::read(document);
    } catch (const JsonStorageError& e) {
        return e.what();
    }
    return "no error";
}

TEST(JsonStorageReader, ReadsTheLoginDocumentBack) {
    const TableSet set = JsonStorageReader::read(loginDocument(OneRow, 1));
    TableSet expected = LoginTable::emptyDefinition();
    // The file carries the origin column name, the table keeps it.
    expected.tables[0].columns[0].originColName = QStringLiteral("company");
    expected.tables[0].columns[1].originColName = QStringLiteral("username");
    TableRow& row = expected.tables[0].rows.emplace_back();
    row.rowId = 0;
    // Values stand in column order, company before username, as the reader fills them by column
    // index and not by the order of the keys.
    row.original = RowValues{QStringLiteral("Acme"), QStringLiteral("ion")};
    expected.journal.savePoint = 1;
    EXPECT_EQ(set, expected);
}

// Uses two tables, each with two columns and two rows, so that a list which stops after its first
// element, or an element that takes over values from the one before, shows up in the comparison.
TEST(JsonStorageReader, EveryMemberSurvivesWriteAndRead) {
    TableSet set;
    set.name = QStringLiteral("M");
    set.caseSensitive = false;
    set.enforceConstraints = false;
    set.locale = 1048;
    set.updatesRegistry = true;
    set.round2Scale = true;
    set.checkPrecision = true;
    set.strsTrim2Len = true;
    set.checkNotNull = false;
    set.checkReadOnly = false;
    set.journal.savePoint = 12;
    set.journal.changes = {{0, 5, 10}, {1, 2, 11}};
    for (int t = 0; t < 2; ++t) {
        StorageTableDef& table = set.tables.emplace_back();
        table.name = QStringLiteral("T%1").arg(t);
        table.sourceName = QStringLiteral("S");
        table.sourceId = 9;
        table.tabId = t;
        table.caseSensitive = false;
        table.enforceConstraints = false;
        table.locale = 7;
        table.minimumCapacity = 50;
        table.nested = true;
        table.round2Scale = true;
        table.checkPrecision = true;
        table.strsTrim2Len = true;
        table.checkNotNull = false;
        table.checkReadOnly = false;
        table.inlineDataSize = 4;
        StorageColumnDef& column = table.columns.emplace_back();
        column.name = QStringLiteral("c");
        column.sourceName = QStringLiteral("sc");
        column.sourceId = 1;
        column.dataType = QStringLiteral("WideString");
        column.precision = 1;
        column.scale = 2;
        column.size = 3;
        // Sets bits 0, 2, 5, 7, 8, 10, 13 and 15. The uneven pattern makes a flag name that is
        // missing or in the wrong place change the result, which a value with all bits set could
        // hide.
        column.attributes = 0xA5A5;
        column.autoIncrement = false;
        column.autoIncrementSeed = 0;
        column.autoIncrementStep = -1;
        column.caption = QStringLiteral("C");
        column.expression = QStringLiteral("e");
        // Sets bits 1, 3, 4 and 6, for the same reason as the attributes above.
        column.options = 0x5A;
        column.originTabName = QStringLiteral("ot");
        column.originColName = QStringLiteral("oc");
        column.sourceDataType = QStringLiteral("AnsiString");
        column.sourcePrecision = 4;
        column.sourceScale = 5;
        column.sourceSize = 6;
        column.sourceDataTypeName = QStringLiteral("varchar");
        column.sourceGenerator = QStringLiteral("gen");
        StorageColumnDef& second = table.columns.emplace_back();
        second.name = QStringLiteral("d");
        // Flag and member agree here, which is also what the reader assumes when the AutoIncrement
        // member is absent.
        second.attributes = AttrAutoInc;
        second.autoIncrement = true;
        TableRow& row = table.rows.emplace_back();
        row.rowId = 5;
        row.state = RowState::Deleted;
        row.priorState = RowState::Inserted;
        // The three versions mix null and empty values on purpose: a null must come back as null
        // and an empty text as a text.
        row.original = RowValues{QStringLiteral("o"), std::nullopt};
        row.current = RowValues{std::nullopt, QStringLiteral("")};
        row.proposed = RowValues{QStringLiteral("p"), QStringLiteral("q")};
        table.rows.emplace_back(); // every member at its default
    }
    const QByteArray written = JsonStorageWriter::write(set);
    EXPECT_EQ(JsonStorageReader::read(written), set);
    // Comparing the bytes as well guards against a difference that the equality of TableSet might
    // not look at.
    EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(written)), written);
}

// The texts cover escapes, control characters, letters of two to four bytes in UTF-8 and
// surrogates without a partner, which must come back as the same UTF-16 units.
TEST(JsonStorageReader, HardTextsSurviveWriteAndRead) {
    const std::vector<QString> texts{
        QStringLiteral("\"quoted\" \\ back / slash\ttab\nline\r\f\b"),
        QStringLiteral("\u0001\u001F\u007F"),
        QStringLiteral("Societatea Română de Ţesături ăâîșțĂÂÎȘȚ"),
        QStringLiteral("€ \uFFFF \U0001F600 \U00010000 \U0010FFFF"),
        QString(QChar(0xD800)) + QChar(u'x') + QChar(0xDFFF), // lone surrogates
        QString(200, QChar(u'/')),
        QString(),
    };
    for (const QString& text : texts) {
        TableSet set = LoginTable::emptyDefinition();
        set.tables[0].rows.emplace_back().original = RowValues{text, text};
        const TableSet read = JsonStorageReader::read(JsonStorageWriter::write(set));
        // These two stop the test when a list comes back with the wrong size, before the indexing
        // below could go out of bounds.
        ASSERT_EQ(read.tables.size(), 1u);
        ASSERT_EQ(read.tables[0].rows.size(), 1u);
        // For the null QString the text may come back empty instead: QString's comparison treats
        // the two as equal, but both differ from a missing value.
        EXPECT_EQ(read.tables[0].rows[0].original, set.tables[0].rows[0].original)
            << text.toStdString();
    }
}

// A table set with one awkward text and one awkward number in every member
// that holds a text or a number, in the forms the tool itself makes: a
// caption other than the name, an origin column name of its own and a source
// type other than the type (the writer leaves those out otherwise, and the
// reader then gives the default back).
TableSet awkwardSet(const QString& text, std::int64_t number) {
    TableSet set;
    set.name = text;
    set.locale = number;
    set.updatesRegistry = true;
    set.journal.savePoint = number;
    // The order is table, row, change number. The second entry has small fixed values beside the
    // awkward one, so swapped members would be noticed.
    set.journal.changes = {{number, number, number}, {0, -1, number}};
    StorageTableDef& table = set.tables.emplace_back();
    table.name = text;
    table.sourceName = text;
    table.sourceId = number;
    table.tabId = number;
    table.locale = number;
    table.minimumCapacity = number;
    table.inlineDataSize = number;
    StorageColumnDef& column = table.columns.emplace_back();
    column.name = text;
    column.sourceName = text;
    column.sourceId = number;
    column.dataType = text;
    column.precision = number;
    column.scale = number;
    column.size = number;
    // With the AutoInc attribute set, an absent AutoIncrement member is read as true. The false on
    // the next line therefore has to be written out to survive.
    column.attributes = 0xFFFF;
    column.autoIncrement = false;
    column.autoIncrementSeed = number;
    column.autoIncrementStep = number;
    // The prefix keeps the caption different from the name for any text: with an empty text it is
    // "caption " against "". The origin name and source type below get theirs for the same
    // purpose.
    column.caption = QStringLiteral("caption ") + text;
    column.expression = text;
    column.options = 0xFF;
    column.originTabName = text;
    column.originColName = QStringLiteral("origin ") + text;
    column.sourceDataType = QStringLiteral("source ") + text;
    column.sourcePrecision = number;
    column.sourceScale = number;
    column.sourceSize = number;
    column.sourceDataTypeName = text;
    column.sourceGenerator = text;
    // A second column with a fixed name makes room for the two values in each row version and
    // checks that its key is still found after an awkward one.
    table.columns.emplace_back().name = QStringLiteral("second");
    for (const RowState state : {RowState::Unchanged, RowState::Modified, RowState::Deleted}) {
        TableRow& row = table.rows.emplace_back();
        row.rowId = number;
        row.state = state;
        row.priorState = RowState::Inserted;
        row.original = RowValues{text, std::nullopt};
        row.current = RowValues{std::nullopt, text};
        row.proposed = RowValues{text, text};
    }
    return set;
}

TEST(JsonStorageReader, AwkwardValuesSurviveWriteAndRead) {
    QString controls;
    // Gives U+0001 to U+001F. U+0000 is left out because a text is cut there, which has a test of
    // its own.
    for (char16_t unit = 1; unit < 0x20; ++unit)
        controls += QChar(unit);
    controls += QChar(0x7F);
    const std::vector<QString> texts{
        QString(),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral("\\\"\\\\\"\\"),
        QStringLiteral("\"\\/\b\f\n\r\t"),
        controls,
        QStringLiteral("\U0001F600"),
        QStringLiteral("\U00010000\U0010FFFF"),
        QString(QChar(0xD83D)),                 // a high surrogate alone
        QString(QChar(0xDE00)) + QChar(0xD83D), // the halves in the wrong order
        QStringLiteral("\u0080\u07FF\u0800\uFEFF\uFFFF"),
        QStringLiteral("Societatea \"Ș\" \\ Țesături S.R.L."),
        QString(200, QChar(u'ș')),
        QStringLiteral("null"),
        QStringLiteral("{\"FDBS\":[]}"),
        QStringLiteral(" "),
    };
    // The largest and smallest 64-bit values show that numbers are not taken through a double,
    // which cannot hold 9223372036854775807 exactly.
    const std::vector<std::int64_t> numbers{std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::min(), 0, -1, 1};
    // Sixteen texts with five numbers each give 80 sets. The trace names a text by its index, as
    // many of them would be hard to recognise in print.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (const std::int64_t number : numbers) {
            SCOPED_TRACE(testing::Message() << "text " << i << ", number " << number);
            const TableSet set = awkwardSet(texts[i], number);
            const QByteArray written = JsonStorageWriter::write(set);
            const TableSet read = JsonStorageReader::read(written);
            EXPECT_EQ(read, set);
            EXPECT_EQ(JsonStorageWriter::write(read), written);
        }
    }
}

// What follows the U+0000 is lost, so the first value comes back as "Acme". The second has nothing
// before it and comes back as an empty text, not as null.
TEST(JsonStorageReader, TextIsCutAtUPlus0000) {
    TableSet set = LoginTable::emptyDefinition();
    set.tables[0].rows.emplace_back().original =
        RowValues{QStringLiteral("Acme") + QChar(0) + QStringLiteral("tail"), QString(QChar(0))};
    const TableSet read = JsonStorageReader::read(JsonStorageWriter::write(set));
    EXPECT_EQ(read.tables[0].rows[0].original,
              (RowValues{QStringLiteral("Acme"), QStringLiteral("")}));
}

// Whether a member is left out as its default, or written apart from
// another, is judged on the text the file keeps, so a text that U+0000 cuts
// to its default is left out, and the document reads back to itself.
TEST(JsonStorageReader, MembersCutAtUPlus0000ReadBackToTheSameDocument) {
    const QString nul(QChar(0));
    TableSet set = LoginTable::emptyDefinition();
    StorageColumnDef& column = set.tables[0].columns[0];
    column.sourceName = nul + QStringLiteral("company");      // kept as "": left out
    column.caption = column.name + nul + QStringLiteral("x"); // kept as the name: left out
    column.sourceDataType = column.dataType + nul;            // kept as the type: left out
    column.originColName = nul;                               // kept as "": the source name
    column.expression = nul;
    // The set read back cannot equal the one built here, whose texts still hold U+0000, so the
    // test compares two written documents instead.
    const QByteArray written = JsonStorageWriter::write(set);
    EXPECT_FALSE(written.contains("\"SourceName\":\"\""));
    EXPECT_FALSE(written.contains("\"Caption\""));
    EXPECT_FALSE(written.contains("\"SourceDataType\""));
    EXPECT_FALSE(written.contains("\"Expression\""));
    EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(written)), written);
}

TEST(JsonStorageReader, EscapesAndSequencesDecodeToUtf16Units) {
    // Lower-case hex digits, an escaped solidus, a raw two-byte letter and
    // the CESU-style halves of U+1F600.
    const QByteArray document =
        replaced(loginDocument(OneRow, 1), R"("company":"Acme")",
                 "\"company\":\"\\u00e9\\u00C9\\/\xC8\x99\xED\xA0\xBD\xED\xB8\x80\"");
    const TableSet set = JsonStorageReader::read(document);
    // The raw bytes ED A0 BD and ED B8 80 decode to the units D83D and DE00, which together are
    // U+1F600: 0x10000 + (0x3D << 10) + 0x200. C8 99 is the letter U+0219.
    EXPECT_EQ(set.tables[0].rows[0].original->at(0), QStringLiteral("éÉ/ș\U0001F600"));
}

// Changes the case of keys, of a class name and of a column name used as a key. Each replacement
// works on the result of the one before.
TEST(JsonStorageReader, KeysMatchWithoutAsciiCase) {
    QByteArray document = loginDocument(OneRow, 1);
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {R"("FDBS")", R"("fdbs")"},
             {R"("Manager")", R"("MANAGER")"},
             {R"("TableList")", R"("tablelist")"},
             {R"("class":"Table")", R"("CLASS":"table")"},
             {R"("MinimumCapacity")", R"("minimumcapacity")"},
             {R"("Searchable")", R"("sEARCHABLE")"},
             {R"("RowID")", R"("rowid")"},
             {R"("Original":{"company")", R"("ORIGINAL":{"Company")"},
             {R"("SavePoint")", R"("savepoint")"},
         })
        document = replaced(document, from, to);
    // The writer uses its own spelling, so getting the plain document back proves that the changed
    // keys were matched and their values kept.
    EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(document)),
              loginDocument(OneRow, 1));
}

// The search text is split after its second byte because a hex escape in C++ takes as many hex
// digits as follow, and the e and a of the rest would count as such.
TEST(JsonStorageReader, NonAsciiLettersDoNotMatchCaseInsensitively) {
    // U+017F LATIN SMALL LETTER LONG S folds to "s" in Unicode, but keys
    // compare by ASCII letters only: the key is not "Searchable", so it and
    // every member after it in that column are not read.
    const QByteArray document = replaced(loginDocument(OneRow, 1), R"("Searchable")",
                                         "\"\xC5\xBF"
                                         "earchable\"");
    const StorageTableDef table = JsonStorageReader::read(document).tables[0];
    EXPECT_EQ(table.columns[0].attributes, 0u);
    // The source size comes much later in the column than the changed key, so its 0 shows that the
    // members behind an unexpected key are lost with it.
    EXPECT_EQ(table.columns[0].sourceSize, 0);
    // Only the first occurrence was changed. The rest of the first column is passed over up to its
    // brace, so the second column is read in full.
    EXPECT_EQ(table.columns[1].attributes, AttrSearchable | AttrAllowNull | AttrBase);
}

TEST(JsonStorageReader, ByteOrderMarkIsOptionalAndWhitespaceIsSkipped) {
    const QByteArray withMark = loginDocument(OneRow, 1);
    // Drops the three bytes EF BB BF of the mark.
    const QByteArray withoutMark = withMark.mid(3);
    QByteArray spaced = withoutMark;
    // These replacements do not tell structure from text, so the document must not have a comma,
    // colon, opening brace or closing square bracket inside a string.
    spaced.replace(",", " ,\r\n\t").replace(":", "\t: ").replace("{", "{ \n").replace("]", "\n]");
    const TableSet expected = JsonStorageReader::read(withMark);
    EXPECT_EQ(JsonStorageReader::read(withoutMark), expected);
    EXPECT_EQ(JsonStorageReader::read(spaced), expected);
}

TEST(JsonStorageReader, MissingMembersTakeTheirDefaults) {
    QByteArray document = loginDocument(OneRow, 1);
    // Each text is removed at its first occurrence only. The leading quote matters: "Size":200
    // does not match inside "SourceSize":200.
    for (const char* member :
         {R"("Version":16,)", R"("UpdatesRegistry":true,)", R"("MinimumCapacity":50,)",
          R"("CheckNotNull":false,)", R"("SourceID":1,)", R"("Size":200,)", R"("Base":true,)",
          R"("OInWhere":true,)", R"("SavePoint":1,)"})
        document = replaced(document, member, "");
    const TableSet set = JsonStorageReader::read(document);
    EXPECT_FALSE(set.updatesRegistry);
    const StorageTableDef& table = set.tables[0];
    EXPECT_EQ(table.minimumCapacity, 0);
    // The default is true here although the document said false, so a missing member is not simply
    // read as zero or false.
    EXPECT_TRUE(table.checkNotNull);
    EXPECT_EQ(table.columns[0].sourceId, 0);
    EXPECT_EQ(table.columns[0].size, 0);
    EXPECT_EQ(table.columns[0].attributes, AttrSearchable | AttrAllowNull);
    EXPECT_EQ(table.columns[0].options, OptAllowNull | OptInUpdate);
    // The second column keeps its number, since only the first column lost its SourceID.
    EXPECT_EQ(table.columns[1].sourceId, 2);
    // The journal is still read; only the counter fell back to 0.
    EXPECT_EQ(set.journal.savePoint, 0);
    // A member behind the removed ones is still found: an absent key, unlike an unexpected one,
    // does not hide what follows.
    EXPECT_EQ(table.rows[0].original->at(1), QStringLiteral("ion"));
}

TEST(JsonStorageReader, AbsentAndNullColumnValuesStayNull) {
    const QByteArray document = loginDocument(
        R"({"RowID":0,"Original":{"company":null}},{"RowID":1,"Original":{"username":"u"}})", 2);
    const TableSet set = JsonStorageReader::read(document);
    // One null is written out and the other comes from an absent key. Both rows have an Original
    // version, so the result is a list of nulls and not a missing version.
    EXPECT_EQ(set.tables[0].rows[0].original, (RowValues{std::nullopt, std::nullopt}));
    EXPECT_EQ(set.tables[0].rows[1].original, (RowValues{std::nullopt, QStringLiteral("u")}));
}

TEST(JsonStorageReader, MembersOutOfOrderAreNotRestoredAsWritten) {
    // RowID after Original: RowID is not where it is read, takes -1, and is
    // passed over with the rest of the object.
    const QByteArray document =
        loginDocument(R"({"Original":{"username":"u","company":"c"},"RowID":0})", 1);
    const TableRow row = JsonStorageReader::read(document).tables[0].rows[0];
    EXPECT_EQ(row.rowId, -1);
    // The company column is tried first and finds username next, so it stays null; username then
    // matches, and the late company is passed over with the end of the object.
    EXPECT_EQ(row.original, (RowValues{std::nullopt, QStringLiteral("u")}));
}

TEST(JsonStorageReader, UnknownMembersAtTheEndOfAnObjectArePassedOver) {
    const QByteArray document = replaced(
        loginDocument(OneRow, 1), R"("username":"ion"}})",
        R"("username":"ion","extra":{"a":[1,-2.5e3,true,false,null,"s",{"b":[]}]}},"more":[[]]})");
    // The member extra stands at the end of Original and more at the end of the row, so two
    // closing levels are tried. The value -2.5e3 is accepted because numbers passed over are not
    // converted to whole ones.
    EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(document)),
              loginDocument(OneRow, 1));
}

// A member passed over may nest objects and arrays as deep as the limit;
// one level more is malformed at the bracket that opens it, instead of
// running the reader out of stack.
TEST(JsonStorageReader, PassedOverMembersNestOnlySoDeep) {
    const std::string anchor = R"("username":"ion")";
    // Levels are counted from the value that is passed over, so the row, table and manager around
    // it do not use up the limit of 128.
    const int limit = JsonStorageReader::MaxNesting;
    const auto repeat = [](const std::string& text, int times) {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    };
    const struct {
        const char* what;
        std::string value;
        // Found by counting characters per level. Each {"a": has five, so the 129th object opens
        // at 5 * 128 = 640. Each [{"a": has six and opens two levels, so 64 of them come first,
        // giving 384. In the last case nine characters open three levels, so the bracket too deep
        // is the 126th of the run, at 9 + 125 = 134.
        int opening; // index in `value` of the bracket one level too deep, -1 for none
    } cases[] = {
        {"arrays at the limit", repeat("[", limit) + repeat("]", limit), -1},
        {"objects at the limit", repeat(R"({"a":)", limit - 1) + "{}" + repeat("}", limit - 1), -1},
        {"arrays one too deep", repeat("[", limit + 1) + repeat("]", limit + 1), limit},
        {"objects one too deep", repeat(R"({"a":)", limit + 1) + "1" + repeat("}", limit + 1),
         5 * limit},
        // (the limit being even, the level one too deep opens with a '[')
        {"mixed one too deep", repeat(R"([{"a":)", limit), 6 * (limit / 2)},
        {"200000 arrays, never closed", repeat("[", 200000), limit},
        {"200000 objects", repeat(R"({"":)", 200000) + "0" + repeat("}", 200000), 4 * limit},
        {"deep in a list", "[1,[2,[3," + repeat("[", limit) + "]]]", 9 + limit - 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray document =
            replaced(loginDocument(OneRow, 1), anchor, anchor + R"(,"deep":)" + c.value);
        if (c.opening < 0) {
            EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(document)),
                      loginDocument(OneRow, 1));
        } else {
            // The key with its quotes and colon is seven bytes long, so this is the index of the
            // value's first byte.
            const auto valueStart = document.indexOf(R"("deep":)") + 7;
            // One more than the index of the bracket, since the error is reported just past it.
            // The unclosed case also shows that reading stops there and not at the end of the
            // text.
            EXPECT_EQ(readError(document), invalid(valueStart + c.opening + 1));
        }
    }
}

TEST(JsonStorageReader, DocumentWithoutTheFdbsWrapperIsTheStorageObject) {
    std::string text = loginDocument(OneRow, 1).toStdString();
    // The nine characters {"FDBS":{ become a single brace, and the matching brace at the end goes
    // with pop_back. A byte-order mark in front is left alone.
    text.replace(text.find(R"({"FDBS":{)"), 9, "{");
    text.pop_back();
    EXPECT_EQ(JsonStorageWriter::write(JsonStorageReader::read(QByteArray::fromStdString(text))),
              loginDocument(OneRow, 1));
}

// An inserted row has a Current version but no Original, and its change is still listed in the
// journal. Both have to come back, along with the save point of 4.
TEST(JsonStorageReader, UncommittedChangesAreKept) {
    const QByteArray document =
        replaced(loginDocument(R"({"RowID":0,"RowState":"Inserted","Current":{"company":"c"}})", 4),
                 R"("Changes":[])", R"("Changes":[{"TabID":0,"RowID":0,"ChangeNumber":3}])");
    const TableSet set = JsonStorageReader::read(document);
    ASSERT_EQ(set.journal.changes.size(), 1u);
    EXPECT_EQ(set.journal.changes[0], (JournalChange{0, 0, 3}));
    EXPECT_EQ(set.tables[0].rows[0].state, RowState::Inserted);
    EXPECT_EQ(JsonStorageWriter::write(set), document);
}

// The label also becomes part of the test's name, so two cases may not have labels that turn into
// the same name.
struct ErrorCase {
    const char* what;
    QByteArray document;
    std::string message;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ErrorCase.
// Failures then show the label instead of the document's bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.what;
}

std::string cannotRead(const std::string& name) {
    return "[wTarvel][Storage]-712. Cannot read [" + name + "] object";
}

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

// Compares the whole message, so a right error number with a wrong position or name still fails.
TEST_P(ReaderErrors, NameTheFaultAndWhere) {
    EXPECT_EQ(readError(GetParam().document), GetParam().message);
}

// Has to stand below OneRow: objects at namespace scope in one file are initialised in the order
// of their definition.
const QByteArray Row = loginDocument(OneRow, 1);

// Positions count bytes up to and including what was refused. In the unknown row state, "RowID":0,
// takes 10 bytes, "RowState": 11 and "Gone" 6, hence 27 from the start of RowID. Where the text
// simply ends, the position is its length, as with the mark and four whitespace bytes giving 7. An
// incomplete mark is not skipped, so its first byte is already refused, at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderErrors,
    testing::Values(
        ErrorCase{"empty file", "", invalid(0)},
        ErrorCase{"byte-order mark alone", "\xEF\xBB\xBF", invalid(3)},
        ErrorCase{"only whitespace after the mark", "\xEF\xBB\xBF \r\n\t", invalid(7)},
        ErrorCase{"first token not an object", "[]", invalid(1)},
        ErrorCase{"first token a string", "\xEF\xBB\xBF\"x\"", invalid(6)},
        ErrorCase{"incomplete byte-order mark", "\xEF\xBB{}", invalid(1)},
        ErrorCase{"character starting no token", "{\"FDBS\":{\"Version\":16,x", invalid(23)},
        ErrorCase{"bad escape", "{\"a\\q\"}", invalid(5)},
        ErrorCase{"unicode escape with a non-hex digit", "{\"\\u00G0\"}", invalid(7)},
        ErrorCase{"end inside a unicode escape", "{\"\\u00", invalid(6)},
        ErrorCase{"bad continuation byte",
                  "{\"\xC8"
                  "A\"}",
                  invalid(4)},
        ErrorCase{"bad third byte", "{\"\xE2\x82\xC0\"}", invalid(5)},
        ErrorCase{"unterminated string", "{\"abc", invalid(5)},
        ErrorCase{"misspelt true",
                  "{\"FDBS\":{\"Version\":16,\"Manager\":{\"UpdatesRegistry\":tru}", invalid(55)},
        ErrorCase{"misspelt null", "{\"FDBS\":{\"Version\":nul", invalid(22)},
        ErrorCase{"missing colon", "{\"FDBS\" {", invalid(9)},
        ErrorCase{"string where a number is read", "{\"FDBS\":{\"Version\":\"16\"", invalid(23)},
        ErrorCase{"number not whole", "{\"FDBS\":{\"Version\":16.5}", invalid(23)},
        ErrorCase{"number where a boolean is read",
                  "{\"FDBS\":{\"Version\":16,\"Manager\":{\"UpdatesRegistry\":1}", invalid(52)},
        ErrorCase{"unknown row state",
                  replaced(Row, R"("RowID":0,)", R"("RowID":0,"RowState":"Gone",)"),
                  invalid(Row.indexOf(R"("RowID":0,)") + 27)},
        ErrorCase{"truncated inside an object", Row.left(Row.size() - 2), invalid(Row.size() - 2)},
        ErrorCase{"no storage at all", "{}", cannotRead("Manager")},
        ErrorCase{"no manager", "{\"FDBS\":{\"Version\":16}}", cannotRead("Manager")},
        ErrorCase{"FDBS not an object", "{\"FDBS\":1}", cannotRead("Manager")},
        ErrorCase{"manager not an object", "{\"FDBS\":{\"Manager\":[]}}", cannotRead("Manager")},
        ErrorCase{"no table list", "{\"FDBS\":{\"Manager\":{\"RelationList\":[]}}}",
                  cannotRead("TableList")},
        ErrorCase{"column list missing", replaced(Row, R"("ColumnList")", R"("Columns")"),
                  cannotRead("ColumnList")},
        ErrorCase{"row not an object", replaced(Row, OneRow, "0"), cannotRead("<unknown>")},
        ErrorCase{"version not an object", replaced(Row, R"("Original":{)", R"("Original":[{)"),
                  cannotRead("Original")},
        ErrorCase{"unknown kind", replaced(Row, R"("class":"Table")", R"("class":"Query")"),
                  "[wTarvel][Storage]-715. Class [Query] is not registered"},
        ErrorCase{"element without a kind", replaced(Row, R"("class":"Column",)", ""),
                  "[wTarvel][Storage]-715. Class [] is not registered"},
        ErrorCase{"table where a column is read",
                  replaced(Row, R"("class":"Column")", R"("class":"Table")"), cannotRead("Column")},
        ErrorCase{"element in a list of no known kind",
                  replaced(Row, R"("ViewList":[])", R"("ViewList":[{"class":"Column"}])"),
                  cannotRead("<unknown>")},
        ErrorCase{"constraint of an unknown kind",
                  replaced(Row, R"("ConstraintList":[])",
                           R"("ConstraintList":[{"class":"UniqueConstraint"}])"),
                  "[wTarvel][Storage]-715. Class [UniqueConstraint] is not registered"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in these names: "byte-order mark
        // alone" becomes byte_order_mark_alone. The cast is needed because isalnum is undefined
        // for negative char values.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
