#include "tests/support/SqlFixtures.h"

#include "data/TableDefinitions.h"

#include <QStringList>
#include <stdexcept>

namespace wtarvel::test {

namespace {

QString plainValue(FieldType type) {
    switch (type) {
    case FieldType::WideString:
    case FieldType::WideMemo:
        return QStringLiteral("'x'");
    case FieldType::Integer:
    case FieldType::Float:
        return QStringLiteral("0");
    case FieldType::Boolean:
        return QStringLiteral("false");
    case FieldType::Date:
    case FieldType::DateTime:
        return QStringLiteral("'2000-01-01'");
    }
    return QStringLiteral("NULL");
}

} // namespace

QString insertRowStatement(const TableDef& table, const std::map<QString, QString>& literals) {
    for (const auto& [name, literal] : literals) {
        bool known = false;
        for (const ColumnDef& column : table.columns)
            known = known || column.name == name;
        if (!known)
            throw std::invalid_argument("no column " + name.toStdString() + " in " +
                                        table.name.toStdString());
    }
    QStringList names;
    QStringList values;
    for (const ColumnDef& column : table.columns) {
        const auto given = literals.find(column.name);
        if (given == literals.end() && !column.notNull)
            continue;
        names << u'"' + column.name + u'"';
        values << (given != literals.end() ? given->second : plainValue(column.type));
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3);\n")
        .arg(table.name, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString companyArticolTableSql() {
    return createTableSql(articolTable()) +
           ";\nALTER TABLE articol ADD PRIMARY KEY (articol);\n"
           "ALTER TABLE articol ALTER discontinued SET DEFAULT false;\n";
}

QString sqlLiteral(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

} // namespace wtarvel::test
