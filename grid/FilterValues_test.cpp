#include "grid/FilterValues.h"
#include "grid/GridViewEngine.h"
#include "grid/TestRecordSource.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

TEST(FilterValues, DistinctShownValuesInRomanianOrderWithoutBlanks) {
    using Value = TestRecordSource::Value;
    const struct {
        const char* what;
        std::vector<Value> cells; // of column 1; column 0 holds "x"
        std::vector<std::string> values;
    } cases[] = {
        {"none", {}, {}},
        {"blanks left out", {std::nullopt, "", "b", " "}, {" ", "b"}},
        {"Romanian order", {"t", "ș", "s", "â", "ă", "a"}, {"a", "ă", "â", "s", "ș", "t"}},
        {"equal but for case or cedillas: the first met",
         {"Ana", "ana", "ANA", "Şa", "șa"},
         {"Ana", "Şa"}},
        {"line breaks as spaces, once",
         {"Bere\r\nblonda", "bere blonda", "Bere\nblonda", "a\rb", "a!", "a\nb", "ab"},
         {"a b", "a!", "ab", "bere blonda"}},
        {"equal beyond the first sixteen bytes",
         {"Produs cu nume lung B", "produs cu nume lung a", "Produs cu nume lung A",
          "produs cu nume lung b"},
         {"produs cu nume lung a", "Produs cu nume lung B"}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<Value>> rows;
        for (const Value& cell : c.cells)
            rows.push_back({"x", cell});
        const TestRecordSource source(rows);
        GridViewEngine view(source, 2);
        view.reset(source.records());
        EXPECT_EQ(filterValues(view, 1), c.values) << c.what;
        // Whatever the filter.
        view.setFilter(1, QStringLiteral("a"));
        EXPECT_EQ(filterValues(view, 1), c.values) << c.what << ", filtered";
    }
}
