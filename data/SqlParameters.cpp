#include "data/SqlParameters.h"

namespace wtarvel {

namespace {

bool isIdentifierStart(QChar c) {
    return c == u'_' || c.isLetter();
}

bool isIdentifierChar(QChar c) {
    return c == u'_' || c.isLetterOrNumber();
}

// Index just past the literal or quoted identifier that starts at `start`
// with `quote`; a doubled quote stands for itself, a backslash escapes the
// next character when `backslashEscapes`. Unterminated: the end of the text.
qsizetype skipQuoted(const QString& sql, qsizetype start, QChar quote, bool backslashEscapes) {
    qsizetype i = start + 1;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (backslashEscapes && c == u'\\') {
            i += 2;
        } else if (c == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return sql.size();
}

// Index just past a block comment starting at `start` ("/*"); block comments
// nest.
qsizetype skipBlockComment(const QString& sql, qsizetype start) {
    int depth = 0;
    qsizetype i = start;
    while (i < sql.size()) {
        if (sql[i] == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (sql[i] == u'*' && i + 1 < sql.size() && sql[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

// When a dollar-quoted string ($$...$$ or $tag$...$tag$) starts at `start`,
// the index just past it; otherwise -1.
qsizetype skipDollarQuoted(const QString& sql, qsizetype start) {
    qsizetype i = start + 1;
    if (i < sql.size() && sql[i].isDigit())
        return -1; // $1 is a positional parameter, not a tag
    while (i < sql.size() && isIdentifierChar(sql[i]) && sql[i] != u'$')
        ++i;
    if (i >= sql.size() || sql[i] != u'$')
        return -1;
    const QString tag = sql.mid(start, i - start + 1);
    const qsizetype end = sql.indexOf(tag, i + 1);
    return end < 0 ? sql.size() : end + tag.size();
}

} // namespace

ParsedSql parseSqlParameters(const QString& sql) {
    ParsedSql parsed;
    QString& out = parsed.text;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        const bool afterIdentifier = i > 0 && isIdentifierChar(sql[i - 1]);
        qsizetype end = -1;
        if (c == u'\'') {
            // E'...' (not the end of a longer identifier) takes backslash escapes.
            const bool escaped = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 !(i > 1 && isIdentifierChar(sql[i - 2]));
            end = skipQuoted(sql, i, c, escaped);
        } else if (c == u'"') {
            end = skipQuoted(sql, i, c, false);
        } else if (c == u'-' && next == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? sql.size() : end;
        } else if (c == u'/' && next == u'*') {
            end = skipBlockComment(sql, i);
        } else if (c == u'$' && !afterIdentifier) {
            end = skipDollarQuoted(sql, i);
        } else if (c == u':' && next == u':') {
            end = i + 2;
        } else if (c == u':' && isIdentifierStart(next)) {
            qsizetype j = i + 1;
            while (j < sql.size() && isIdentifierChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype number = -1;
            for (qsizetype k = 0; k < parsed.parameterNames.size() && number < 0; ++k)
                if (parsed.parameterNames[k].compare(name, Qt::CaseInsensitive) == 0)
                    number = k;
            if (number < 0) {
                parsed.parameterNames << name;
                number = parsed.parameterNames.size() - 1;
            }
            out += u'$' + QString::number(number + 1);
            i = j;
            continue;
        }
        if (end < 0)
            end = i + 1;
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return parsed;
}

} // namespace wtarvel
