/*
 * Turns the JSON text of a stored table set into a TableSet in one forward pass, with no document
 * tree in between. The public read gives the bytes to a DocumentReader, which asks its tokenizer
 * for one key after another in a fixed order and rewinds when a different key comes next. Nested
 * objects and typed arrays are read by their own functions, and what remains in an object is then
 * passed over up to its closing brace. Failures leave as JsonStorageError, so a caller never gets
 * a half-filled set.
 */
#include "login/JsonStorageReader.h"

#include "login/JsonStorageError.h"
#include "login/JsonTokenizer.h"

namespace wtarvel {

namespace {

using Kind = JsonTokenizer::Kind;

// The kinds of typed-array elements this reader can create.
const char* const TableKind = "Table";
const char* const ColumnKind = "Column";
// The name reported when an unnamed item is not the object expected.
const char* const UnknownName = "<unknown>";

// Each readManager, readTable, readColumn, readRow and readJournal starts just after an opening
// brace and stops before the closing one; whoever opened the object calls endObject. Their calls
// must follow the order of the keys in the file, since a key passed too early cannot be reached
// again.
class DocumentReader {
  public:
    explicit DocumentReader(const QByteArray& document) : tokens_(document) {}

    TableSet read() {
        if (tokens_.next().kind != Kind::BeginObject)
            tokens_.fail();
        // The storage object normally sits under "FDBS"; without it the
        // root object itself is taken as the storage object.
        const qsizetype start = tokens_.position();
        // Becomes true only once the inner brace is read. For {"FDBS":1} the reader goes back to
        // just after the root's brace, meets FDBS where Manager is wanted, and throws 712 for
        // Manager.
        bool wrapped = false;
        if (nextKeyIs(u"FDBS")) {
            if (tokens_.next().kind == Kind::BeginObject)
                wrapped = true;
            else
                tokens_.rewind(start);
        }
        // The value is dropped, but the member has to be consumed: left in place, it would stand
        // before Manager and hide it.
        number(u"Version", 16); // layouts are not told apart
        TableSet set;
        beginObject(u"Manager");
        readManager(set);
        endObject();
        // Manager's brace was read just above; this one belongs to the FDBS object, so a document
        // cut off before it is malformed.
        if (wrapped)
            endObject();
        return set;
    }

  private:
    // Looks at the next key, after at most one comma. When it is the one
    // wanted, it and its colon are read; otherwise nothing is.
    bool nextKeyIs(QStringView key) {
        // Taken before the comma, so that a failed match gives the comma back too and the next key
        // tried sees the same input.
        const qsizetype start = tokens_.position();
        JsonTokenizer::Token token = tokens_.next();
        if (token.kind == Kind::Comma)
            token = tokens_.next();
        if (token.kind != Kind::String || !equalsIgnoringAsciiCase(token.text, key)) {
            tokens_.rewind(start);
            return false;
        }
        if (tokens_.next().kind != Kind::Colon)
            tokens_.fail();
        return true;
    }

    // An absent key gives the fallback, but a present one must hold a whole number that fits 64
    // bits: 16.5 and "16" are both malformed, at the byte just past the value.
    std::int64_t number(QStringView key, std::int64_t fallback) {
        if (!nextKeyIs(key))
            return fallback;
        const JsonTokenizer::Token token = tokens_.next();
        bool ok = false;
        const qlonglong value = token.number.toLongLong(&ok);
        if (token.kind != Kind::Number || !ok)
            tokens_.fail();
        return value;
    }

    bool boolean(QStringView key, bool fallback) {
        if (!nextKeyIs(key))
            return fallback;
        const Kind kind = tokens_.next().kind;
        if (kind != Kind::True && kind != Kind::False)
            tokens_.fail();
        return kind == Kind::True;
    }

    QString string(QStringView key, const QString& fallback) {
        if (!nextKeyIs(key))
            return fallback;
        const JsonTokenizer::Token token = tokens_.next();
        // An explicit null gives a null string, not the fallback; the fallback is for an absent
        // member only.
        if (token.kind == Kind::Null)
            return QString();
        if (token.kind != Kind::String)
            tokens_.fail();
        return token.text;
    }

    // The state is stored by name. A name that rowStateFromName does not know is malformed, not
    // replaced by the fallback.
    RowState state(QStringView key, RowState fallback) {
        if (!nextKeyIs(key))
            return fallback;
        const JsonTokenizer::Token token = tokens_.next();
        const std::optional<RowState> value =
            token.kind == Kind::String ? rowStateFromName(token.text) : std::nullopt;
        if (!value)
            tokens_.fail();
        return *value;
    }

    // The position of a name in the list is its bit: if only the third name is true, the result is
    // 1 << 2, or 4. The list must keep the order of the file, because an unexpected key hides the
    // flags behind it, and may not exceed 32 names.
    std::uint32_t flags(const auto& names) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (boolean(QString::fromLatin1(names[i]), false))
                bits |= 1u << i;
        }
        return bits;
    }

    // An object or array member the writer always writes.
    void beginObject(QStringView key) {
        if (!tryBegin(key, Kind::BeginObject))
            throw JsonStorageError::cannotReadObject(key.toString().toStdString());
    }
    void beginArray(QStringView key) {
        if (!tryBegin(key, Kind::BeginArray))
            throw JsonStorageError::cannotReadObject(key.toString().toStdString());
    }
    // An object member the writer may leave out.
    bool optionalObject(QStringView key) {
        // Absence is fine, but a present member of another type, null included, is an error. After
        // true the caller owes an endObject.
        if (!nextKeyIs(key))
            return false;
        if (tokens_.next().kind != Kind::BeginObject)
            throw JsonStorageError::cannotReadObject(key.toString().toStdString());
        return true;
    }
    // A wrong bracket is not given back to the tokenizer, so callers have to throw on false.
    bool tryBegin(QStringView key, Kind bracket) {
        return nextKeyIs(key) && tokens_.next().kind == bracket;
    }

    // Passes over the members not read and the closing brace.
    void endObject() {
        // Works with skipValue and skipArray, which call back here for nested objects. Running
        // into the end of the text lands in the default branch and is malformed.
        for (;;) {
            const JsonTokenizer::Token token = tokens_.next();
            switch (token.kind) {
            case Kind::EndObject:
                return;
            case Kind::Comma:
                break;
            case Kind::String:
                if (tokens_.next().kind != Kind::Colon)
                    tokens_.fail();
                skipValue(tokens_.next());
                break;
            default:
                tokens_.fail();
            }
        }
    }

    // Passing over calls itself once per level of nesting: the limit keeps a
    // file of endless brackets from running out of stack.
    void skipValue(const JsonTokenizer::Token& token) {
        switch (token.kind) {
        case Kind::BeginObject:
        case Kind::BeginArray:
            // Tested before counting, so with 128 brackets open the 129th fails as soon as it is
            // read.
            if (skipDepth_ == JsonStorageReader::MaxNesting)
                tokens_.fail();
            ++skipDepth_;
            if (token.kind == Kind::BeginObject)
                endObject();
            else
                skipArray();
            // A throw leaves the count raised, which does not matter: the DocumentReader is
            // dropped along with the failed read.
            --skipDepth_;
            return;
        case Kind::String:
        case Kind::Number:
        case Kind::True:
        case Kind::False:
        case Kind::Null:
            return;
        default:
            tokens_.fail();
        }
    }

    void skipArray() {
        for (;;) {
            const JsonTokenizer::Token element = tokens_.next();
            if (element.kind == Kind::EndArray)
                return;
            if (element.kind != Kind::Comma)
                skipValue(element);
        }
    }

    // True before the next element of the array being read, false once its
    // closing bracket has been read.
    bool nextElement() {
        // A look ahead that gives the element back but keeps the comma consumed, so that
        // beginElement meets the element's own first token.
        qsizetype elementStart = tokens_.position();
        JsonTokenizer::Token token = tokens_.next();
        if (token.kind == Kind::Comma) {
            elementStart = tokens_.position();
            token = tokens_.next();
        }
        if (token.kind == Kind::EndArray)
            return false;
        // Without this test, an array cut off by the end of the text would be reported by
        // beginElement as 712 instead of 719 with its position.
        if (token.kind == Kind::End)
            tokens_.fail();
        tokens_.rewind(elementStart);
        return true;
    }

    void beginElement(const char* expectedName) {
        if (tokens_.next().kind != Kind::BeginObject)
            throw JsonStorageError::cannotReadObject(expectedName);
    }

    // Reads the elements of a typed array; each is created from its "class"
    // member, which must name the kind this array holds (none: no kind is
    // read here).
    template <typename ReadElement>
    void typedArray(QStringView key, const char* kind, ReadElement readElement) {
        // The class member has to come first in the element. A name that is neither Table nor
        // Column, or none, gives 715; a known name of the wrong kind gives 712. With a null kind
        // no element can pass, so such a list must be empty.
        beginArray(key);
        const char* expectedName = kind ? kind : UnknownName;
        while (nextElement()) {
            beginElement(expectedName);
            const QString className = string(u"class", QString());
            const bool known = equalsIgnoringAsciiCase(className, QString::fromLatin1(TableKind)) ||
                               equalsIgnoringAsciiCase(className, QString::fromLatin1(ColumnKind));
            if (!known)
                throw JsonStorageError::classNotRegistered(className.toStdString());
            if (!kind || !equalsIgnoringAsciiCase(className, QString::fromLatin1(kind)))
                throw JsonStorageError::cannotReadObject(expectedName);
            readElement();
            endObject();
        }
    }

    // For lists whose elements carry no class member, such as rows and journal changes.
    template <typename ReadElement> void flatArray(QStringView key, ReadElement readElement) {
        beginArray(key);
        while (nextElement()) {
            beginElement(UnknownName);
            readElement();
            endObject();
        }
    }

    // Each field is passed as its own fallback, so the defaults are those of a fresh TableSet and
    // are not repeated here.
    void readManager(TableSet& set) {
        set.name = string(u"Name", set.name);
        set.caseSensitive = boolean(u"CaseSensitive", set.caseSensitive);
        set.enforceConstraints = boolean(u"EnforceConstraints", set.enforceConstraints);
        set.locale = number(u"Locale", set.locale);
        set.updatesRegistry = boolean(u"UpdatesRegistry", set.updatesRegistry);
        set.round2Scale = boolean(u"Round2Scale", set.round2Scale);
        set.checkPrecision = boolean(u"CheckPrecision", set.checkPrecision);
        set.strsTrim2Len = boolean(u"StrsTrim2Len", set.strsTrim2Len);
        set.checkNotNull = boolean(u"CheckNotNull", set.checkNotNull);
        set.checkReadOnly = boolean(u"CheckReadOnly", set.checkReadOnly);
        typedArray(u"TableList", TableKind, [&] { readTable(set.tables.emplace_back()); });
        typedArray(u"RelationList", nullptr, [] {});
        if (optionalObject(u"UpdatesJournal")) {
            readJournal(set.journal);
            endObject();
        }
    }

    void readTable(StorageTableDef& table) {
        table.name = string(u"Name", table.name);
        table.sourceName = string(u"SourceName", table.sourceName);
        table.sourceId = number(u"SourceID", table.sourceId);
        table.tabId = number(u"TabID", table.tabId);
        table.caseSensitive = boolean(u"CaseSensitive", table.caseSensitive);
        table.enforceConstraints = boolean(u"EnforceConstraints", table.enforceConstraints);
        table.locale = number(u"Locale", table.locale);
        table.minimumCapacity = number(u"MinimumCapacity", table.minimumCapacity);
        table.nested = boolean(u"Nested", table.nested);
        table.round2Scale = boolean(u"Round2Scale", table.round2Scale);
        table.checkPrecision = boolean(u"CheckPrecision", table.checkPrecision);
        table.strsTrim2Len = boolean(u"StrsTrim2Len", table.strsTrim2Len);
        table.checkNotNull = boolean(u"CheckNotNull", table.checkNotNull);
        table.checkReadOnly = boolean(u"CheckReadOnly", table.checkReadOnly);
        table.inlineDataSize = number(u"InlineDataSize", table.inlineDataSize);
        // Columns have to be read before the rows, which look up their values by column name and
        // size their versions by the column count.
        typedArray(u"ColumnList", ColumnKind, [&] { readColumn(table.columns.emplace_back()); });
        typedArray(u"ConstraintList", nullptr, [] {});
        typedArray(u"ViewList", nullptr, [] {});
        flatArray(u"RowList", [&] { readRow(table, table.rows.emplace_back()); });
    }

    void readColumn(StorageColumnDef& column) {
        column.name = string(u"Name", column.name);
        column.sourceName = string(u"SourceName", column.sourceName);
        column.sourceId = number(u"SourceID", column.sourceId);
        column.dataType = string(u"DataType", column.dataType);
        column.precision = number(u"Precision", column.precision);
        column.scale = number(u"Scale", column.scale);
        column.size = number(u"Size", column.size);
        column.attributes = flags(ColumnAttributeNames);
        // The fallback comes from the flag just read, so attributes must be read first: with
        // AutoInc set and no AutoIncrement member, the result is true.
        column.autoIncrement = boolean(u"AutoIncrement", (column.attributes & AttrAutoInc) != 0);
        column.autoIncrementSeed = number(u"AutoIncrementSeed", column.autoIncrementSeed);
        column.autoIncrementStep = number(u"AutoIncrementStep", column.autoIncrementStep);
        column.caption = string(u"Caption", column.caption);
        column.expression = string(u"Expression", column.expression);
        column.options = flags(ColumnOptionNames);
        column.originTabName = string(u"OriginTabName", column.originTabName);
        column.originColName = string(u"OriginColName", column.originColName);
        column.sourceDataType = string(u"SourceDataType", column.sourceDataType);
        column.sourcePrecision = number(u"SourcePrecision", column.sourcePrecision);
        column.sourceScale = number(u"SourceScale", column.sourceScale);
        column.sourceSize = number(u"SourceSize", column.sourceSize);
        column.sourceDataTypeName = string(u"SourceDataTypeName", column.sourceDataTypeName);
        // Read only to move past it; otherwise SourceGenerator would not be the next key and would
        // be lost.
        string(u"SourceDirectory", QString()); // repeats SourceDataTypeName
        column.sourceGenerator = string(u"SourceGenerator", column.sourceGenerator);
    }

    void readRow(const StorageTableDef& table, TableRow& row) {
        row.rowId = number(u"RowID", row.rowId);
        row.state = state(u"RowState", row.state);
        row.priorState = state(u"RowPriorState", row.priorState);
        if (optionalObject(u"Exception"))
            endObject(); // row errors are not kept
        row.original = values(u"Original", table.columns);
        row.current = values(u"Current", table.columns);
        row.proposed = values(u"Proposed", table.columns);
    }

    // A version of a row: the columns in column order, each absent or null
    // one null.
    std::optional<RowValues> values(QStringView key, const std::vector<StorageColumnDef>& columns) {
        // A missing version gives nullopt, while an empty object gives a version with one null for
        // each column.
        if (!optionalObject(key))
            return std::nullopt;
        RowValues result(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // The column stays null and the same key is tried for the next one. With columns
            // company and username, the keys username, company give null and the username; company
            // is left for endObject.
            if (!nextKeyIs(columns[i].name))
                continue;
            const JsonTokenizer::Token token = tokens_.next();
            if (token.kind == Kind::String)
                result[i] = token.text;
            else if (token.kind != Kind::Null)
                tokens_.fail();
        }
        endObject();
        return result;
    }

    void readJournal(UpdatesJournal& journal) {
        journal.savePoint = number(u"SavePoint", journal.savePoint);
        flatArray(u"Changes", [&] {
            JournalChange& change = journal.changes.emplace_back();
            change.tabId = number(u"TabID", change.tabId);
            change.rowId = number(u"RowID", change.rowId);
            change.changeNumber = number(u"ChangeNumber", change.changeNumber);
        });
    }

    JsonTokenizer tokens_;
    int skipDepth_ = 0; // objects and arrays open in the value being passed over
};

} // namespace

// Each call has its own tokenizer and depth count, so calls share no state.
TableSet JsonStorageReader::read(const QByteArray& document) {
    return DocumentReader(document).read();
}

} // namespace wtarvel
