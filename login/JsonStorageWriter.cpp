#include "login/JsonStorageWriter.h"

#include "base/Utf8.h"

#include <iterator>
#include <vector>

namespace wtarvel {

namespace {

// The part of a text that the file keeps: the storage's texts end at the
// first U+0000. Whether a member equals its default, or another member, is
// decided on that part, so that a document reads back to the same document.
QStringView stored(const QString& text) {
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? QStringView(text) : QStringView(text).left(end);
}

// Places the commas: every member or element but the first of its container
// is preceded by one.
class DocumentOutput {
  public:
    DocumentOutput() {
        out_.append("\xEF\xBB\xBF{");
        first_.push_back(true);
    }

    QByteArray finish() {
        out_.append('}');
        return std::move(out_);
    }

    void beginObject(QStringView key) {
        writeKey(key);
        open('{');
    }
    void beginElementObject() {
        separate();
        open('{');
    }
    void beginArray(QStringView key) {
        writeKey(key);
        open('[');
    }
    void endObject() { close('}'); }
    void endArray() { close(']'); }

    void string(QStringView key, QStringView value) {
        writeKey(key);
        JsonStorageWriter::appendString(out_, value);
    }
    void stringUnlessDefault(QStringView key, const QString& value, QStringView fallback) {
        if (stored(value) != fallback)
            string(key, stored(value));
    }
    void number(QStringView key, std::int64_t value) {
        writeKey(key);
        out_.append(QByteArray::number(static_cast<qlonglong>(value)));
    }
    void numberUnlessDefault(QStringView key, std::int64_t value, std::int64_t fallback) {
        if (value != fallback)
            number(key, value);
    }
    void booleanUnlessDefault(QStringView key, bool value, bool fallback) {
        if (value == fallback)
            return;
        writeKey(key);
        out_.append(value ? "true" : "false");
    }
    // One member with the value true per bit set, in bit order.
    template <std::size_t N>
    void flags(const std::array<const char*, N>& names, std::uint32_t bits) {
        for (std::size_t i = 0; i < N; ++i)
            booleanUnlessDefault(QString::fromLatin1(names[i]), (bits & (1u << i)) != 0, false);
    }

  private:
    void separate() {
        if (!first_.back())
            out_.append(',');
        first_.back() = false;
    }
    void writeKey(QStringView key) {
        separate();
        JsonStorageWriter::appendString(out_, key);
        out_.append(':');
    }
    void open(char bracket) {
        out_.append(bracket);
        first_.push_back(true);
    }
    void close(char bracket) {
        out_.append(bracket);
        first_.pop_back();
    }

    QByteArray out_;
    std::vector<bool> first_;
};

void writeColumn(DocumentOutput& out, const StorageColumnDef& column) {
    out.beginElementObject();
    out.string(u"class", u"Column");
    out.stringUnlessDefault(u"Name", column.name, QStringLiteral("Column"));
    out.stringUnlessDefault(u"SourceName", column.sourceName, QString());
    out.numberUnlessDefault(u"SourceID", column.sourceId, 0);
    out.stringUnlessDefault(u"DataType", column.dataType, QStringLiteral("Unknown"));
    out.numberUnlessDefault(u"Precision", column.precision, 0);
    out.numberUnlessDefault(u"Scale", column.scale, 0);
    out.numberUnlessDefault(u"Size", column.size, 0);
    out.flags(ColumnAttributeNames, column.attributes);
    out.booleanUnlessDefault(u"AutoIncrement", column.autoIncrement,
                             (column.attributes & AttrAutoInc) != 0);
    out.numberUnlessDefault(u"AutoIncrementSeed", column.autoIncrementSeed, 1);
    out.numberUnlessDefault(u"AutoIncrementStep", column.autoIncrementStep, 1);
    if (stored(column.caption) != stored(column.name))
        out.stringUnlessDefault(u"Caption", column.caption, QString());
    out.stringUnlessDefault(u"Expression", column.expression, QString());
    out.flags(ColumnOptionNames, column.options);
    out.stringUnlessDefault(u"OriginTabName", column.originTabName, QString());
    out.stringUnlessDefault(u"OriginColName",
                            stored(column.originColName).isEmpty() ? column.sourceName
                                                                   : column.originColName,
                            QString());
    if (stored(column.sourceDataType) != stored(column.dataType))
        out.stringUnlessDefault(u"SourceDataType", column.sourceDataType, QString());
    out.numberUnlessDefault(u"SourcePrecision", column.sourcePrecision, 0);
    out.numberUnlessDefault(u"SourceScale", column.sourceScale, 0);
    out.numberUnlessDefault(u"SourceSize", column.sourceSize, 0);
    out.stringUnlessDefault(u"SourceDataTypeName", column.sourceDataTypeName, QString());
    out.stringUnlessDefault(u"SourceDirectory", column.sourceDataTypeName, QString());
    out.stringUnlessDefault(u"SourceGenerator", column.sourceGenerator, QString());
    out.endObject();
}

// Null values are left out; the object is written even when all are null.
void writeValues(DocumentOutput& out, QStringView key, const std::vector<StorageColumnDef>& columns,
                 const std::optional<RowValues>& values) {
    if (!values)
        return;
    out.beginObject(key);
    for (std::size_t i = 0; i < columns.size() && i < values->size(); ++i) {
        if ((*values)[i])
            out.string(columns[i].name, *(*values)[i]);
    }
    out.endObject();
}

void writeRow(DocumentOutput& out, const StorageTableDef& table, const TableRow& row) {
    out.beginElementObject();
    out.numberUnlessDefault(u"RowID", row.rowId, -1);
    if (row.state != RowState::Unchanged)
        out.string(u"RowState", rowStateName(row.state));
    if (row.priorState != RowState::Detached)
        out.string(u"RowPriorState", rowStateName(row.priorState));
    writeValues(out, u"Original", table.columns, row.original);
    writeValues(out, u"Current", table.columns, row.current);
    writeValues(out, u"Proposed", table.columns, row.proposed);
    out.endObject();
}

void writeTable(DocumentOutput& out, const StorageTableDef& table) {
    out.beginElementObject();
    out.string(u"class", u"Table");
    out.stringUnlessDefault(u"Name", table.name, QStringLiteral("Table"));
    out.stringUnlessDefault(u"SourceName", table.sourceName, QString());
    out.numberUnlessDefault(u"SourceID", table.sourceId, 0);
    out.numberUnlessDefault(u"TabID", table.tabId, -1);
    out.booleanUnlessDefault(u"CaseSensitive", table.caseSensitive, true);
    out.booleanUnlessDefault(u"EnforceConstraints", table.enforceConstraints, true);
    out.numberUnlessDefault(u"Locale", table.locale, 1024);
    out.numberUnlessDefault(u"MinimumCapacity", table.minimumCapacity, 0);
    out.booleanUnlessDefault(u"Nested", table.nested, false);
    out.booleanUnlessDefault(u"Round2Scale", table.round2Scale, false);
    out.booleanUnlessDefault(u"CheckPrecision", table.checkPrecision, false);
    out.booleanUnlessDefault(u"StrsTrim2Len", table.strsTrim2Len, false);
    out.booleanUnlessDefault(u"CheckNotNull", table.checkNotNull, true);
    out.booleanUnlessDefault(u"CheckReadOnly", table.checkReadOnly, true);
    out.numberUnlessDefault(u"InlineDataSize", table.inlineDataSize, 1000);
    out.beginArray(u"ColumnList");
    for (const StorageColumnDef& column : table.columns)
        writeColumn(out, column);
    out.endArray();
    out.beginArray(u"ConstraintList");
    out.endArray();
    out.beginArray(u"ViewList");
    out.endArray();
    out.beginArray(u"RowList");
    for (const TableRow& row : table.rows)
        writeRow(out, table, row);
    out.endArray();
    out.endObject();
}

void writeJournal(DocumentOutput& out, const UpdatesJournal& journal) {
    out.beginObject(u"UpdatesJournal");
    out.numberUnlessDefault(u"SavePoint", journal.savePoint, 0);
    out.beginArray(u"Changes");
    for (const JournalChange& change : journal.changes) {
        out.beginElementObject();
        out.numberUnlessDefault(u"TabID", change.tabId, -1);
        out.numberUnlessDefault(u"RowID", change.rowId, -1);
        out.numberUnlessDefault(u"ChangeNumber", change.changeNumber, -1);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

} // namespace

QByteArray JsonStorageWriter::write(const TableSet& set) {
    DocumentOutput out;
    out.beginObject(u"FDBS");
    out.number(u"Version", 16);
    out.beginObject(u"Manager");
    out.stringUnlessDefault(u"Name", set.name, QStringLiteral("Manager"));
    out.booleanUnlessDefault(u"CaseSensitive", set.caseSensitive, true);
    out.booleanUnlessDefault(u"EnforceConstraints", set.enforceConstraints, true);
    out.numberUnlessDefault(u"Locale", set.locale, 1024);
    out.booleanUnlessDefault(u"UpdatesRegistry", set.updatesRegistry, false);
    out.booleanUnlessDefault(u"Round2Scale", set.round2Scale, false);
    out.booleanUnlessDefault(u"CheckPrecision", set.checkPrecision, false);
    out.booleanUnlessDefault(u"StrsTrim2Len", set.strsTrim2Len, false);
    out.booleanUnlessDefault(u"CheckNotNull", set.checkNotNull, true);
    out.booleanUnlessDefault(u"CheckReadOnly", set.checkReadOnly, true);
    out.beginArray(u"TableList");
    for (const StorageTableDef& table : set.tables)
        writeTable(out, table);
    out.endArray();
    out.beginArray(u"RelationList");
    out.endArray();
    if (set.updatesRegistry)
        writeJournal(out, set.journal);
    out.endObject(); // Manager
    out.endObject(); // FDBS
    return out.finish();
}

void JsonStorageWriter::appendString(QByteArray& out, QStringView text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out.append('"');
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case 0x0000:
            // The storage's texts end at the first U+0000.
            out.append('"');
            return;
        case u'\b':
            out.append("\\b");
            continue;
        case u'\t':
            out.append("\\t");
            continue;
        case u'\n':
            out.append("\\n");
            continue;
        case u'\f':
            out.append("\\f");
            continue;
        case u'\r':
            out.append("\\r");
            continue;
        case u'"':
            out.append("\\\"");
            continue;
        case u'/':
            out.append("\\/");
            continue;
        case u'\\':
            out.append("\\\\");
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            out.append("\\u00");
            out.append(Hex[unit >> 4]);
            out.append(Hex[unit & 0xF]);
        } else {
            // Surrogates too: each half of a pair is a unit of its own.
            utf8::encode(unit, std::back_inserter(out));
        }
    }
    out.append('"');
}

} // namespace wtarvel
