#include "data/SqlParameters.h"

#include <gtest/gtest.h>

using namespace wtarvel;

TEST(SqlParameters, PlaceholdersAndNames) {
    struct Case {
        const char* sql;
        const char* expected;
        QStringList names;
    } cases[] = {
        {"where emitent = :pEmitent\n  and operator_parola = :pP",
         "where emitent = $1\n  and operator_parola = $2",
         {"pEmitent", "pP"}},
        // the same name, in any case, is one parameter
        {"lower(:pApp) = lower(:PAPP) or :pX = :papp",
         "lower($1) = lower($1) or $2 = $1",
         {"pApp", "pX"}},
        {"select :_a1, :b_2x", "select $1, $2", {"_a1", "b_2x"}},
        // casts, assignments and colons without a name are not parameters
        {"select :p::text, a::int, x := 1, '[1:2]', arr[1:2], :1",
         "select $1::text, a::int, x := 1, '[1:2]', arr[1:2], :1",
         {"p"}},
        // nothing quoted or commented is a parameter
        {"select ':a', 'it''s :b', E'\\' :c', \":d\", $$ :e $$, $t$ :f $t$, :g -- :h\n/* :i /* :j "
         "*/ "
         ":k */ :l",
         "select ':a', 'it''s :b', E'\\' :c', \":d\", $$ :e $$, $t$ :f $t$, $1 -- :h\n/* :i /* :j "
         "*/ "
         ":k */ $2",
         {"g", "l"}},
        // without E a backslash does not escape the quote
        {"select 'a\\', :p", "select 'a\\', $1", {"p"}},
        // $1 and a$b are not dollar quotes
        {"select $1, a$b, :p", "select $1, a$b, $1", {"p"}},
        // an unterminated literal runs to the end
        {"select :p, 'open :q", "select $1, 'open :q", {"p"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const ParsedSql parsed = parseSqlParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.text.toStdString(), c.expected) << c.sql;
        EXPECT_EQ(parsed.parameterNames, c.names) << c.sql;
    }
}
