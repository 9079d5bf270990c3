#pragma once

// Remembered-login documents as the tests expect them, byte for byte.

#include <QByteArray>
#include <string>

namespace wtarvel::test {

inline const std::string Bom = "\xEF\xBB\xBF";

inline std::string columnJson(const std::string& name, int sourceId) {
    return R"({"class":"Column","Name":")" + name + R"(","SourceName":")" + name +
           R"(","SourceID":)" + std::to_string(sourceId) +
           R"(,"DataType":"WideString","Size":200,"Searchable":true,"AllowNull":true,"Base":true,)"
           R"("OAllowNull":true,"OInUpdate":true,"OInWhere":true,"OriginColName":")" +
           name + R"(","SourceSize":200})";
}

// The whole document of dsLogin with the given row objects (comma-separated)
// and journal counter.
inline QByteArray loginDocument(const std::string& rows, long long savePoint) {
    const std::string journal =
        savePoint == 0 ? std::string() : R"("SavePoint":)" + std::to_string(savePoint) + ",";
    const std::string text =
        Bom +
        R"({"FDBS":{"Version":16,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",)"
        R"("Name":"dsLogin","SourceName":"dsLogin","TabID":0,"MinimumCapacity":50,)"
        R"("CheckNotNull":false,"ColumnList":[)" +
        columnJson("company", 1) + "," + columnJson("username", 2) +
        R"(],"ConstraintList":[],"ViewList":[],"RowList":[)" + rows +
        R"(]}],"RelationList":[],"UpdatesJournal":{)" + journal + R"("Changes":[]}}}})";
    return QByteArray::fromStdString(text);
}

} // namespace wtarvel::test
