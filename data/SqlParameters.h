#pragma once

#include <QString>
#include <QStringList>

namespace wtarvel {

// Statement text with its :name parameters turned into the server's $n
// placeholders, so that values always travel as parameters.
struct ParsedSql {
    QString text;               // :name replaced by $n
    QStringList parameterNames; // $n is parameterNames[n - 1]; first spelling kept
};

// Finds :name parameters (a letter or '_' after the colon, then letters,
// digits and '_'). The same name, compared without case, gets the same
// number. Nothing inside quoted strings ('...', E'...', $tag$...$tag$),
// quoted identifiers or comments is a parameter, nor is a "::" cast.
ParsedSql parseSqlParameters(const QString& sql);

} // namespace wtarvel
