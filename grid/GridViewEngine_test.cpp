#include "grid/GridViewEngine.h"
#include "grid/RomanianText.h"
#include "grid/TestRecordSource.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

using Records = std::vector<RecordId>;
using Group = GridViewEngine::Group;
using SortKey = GridViewEngine::SortKey;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// City, name, code.
TestRecordSource people() {
    return TestRecordSource({
        {"Iași", "Ion", "3"},       // 0
        {"Arad", "Maria", "1"},     // 1
        {std::nullopt, "Zoe", "7"}, // 2
        {"arad", "Ana", "5"},       // 3
        {"Cluj", "Dan", "2"},       // 4
        {"Iaşi", "ana", "4"},       // 5 (cedilla)
        {"Arad", "Ana", "6"},       // 6
    });
}
constexpr int City = 0, Name = 1, Code = 2;

int compareValues(CellText a, CellText b) {
    if (a.isNull || b.isNull)
        return int(b.isNull) - int(a.isNull);
    return RomanianText::compare(a.utf8, b.utf8);
}

// The visible rows, one string each, indented by level: a group row as "+"
// (expanded) or "-" and its value, a data row as its record.
std::vector<std::string> describeRows(const GridViewEngine& engine) {
    std::vector<std::string> rows;
    for (int i = 0; i < engine.rowCount(); ++i) {
        const GridViewEngine::Row row = engine.row(i);
        std::string text(std::size_t(engine.level(i)), ' ');
        if (row.isGroup()) {
            const CellText value = engine.groupValue(row.group);
            text += engine.groups()[row.group].expanded ? '+' : '-';
            text += value.isNull ? "NULL" : std::string(value.utf8);
        } else {
            text += std::to_string(row.record);
        }
        rows.push_back(text);
    }
    return rows;
}

// The lookups agree with the rows, hidden things are -1, and the tree is
// well formed: children tile their parent's records, leaves tile the
// filtered records, siblings are in value order and every record of a group
// has the group's value.
void expectConsistent(const GridViewEngine& engine, const RecordSource& source) {
    std::vector<int> groupRows(engine.groups().size(), -1);
    std::vector<int> recordRows(engine.filteredRecords().size(), -1);
    for (int i = 0; i < engine.rowCount(); ++i) {
        const GridViewEngine::Row row = engine.row(i);
        if (row.isGroup()) {
            groupRows[row.group] = i;
            EXPECT_EQ(engine.level(i), engine.groups()[row.group].level);
        } else {
            EXPECT_EQ(engine.viewRowOfRecord(row.record), i);
            EXPECT_EQ(engine.level(i), int(engine.grouping().size()));
        }
    }
    for (int g = 0; g < int(groupRows.size()); ++g)
        EXPECT_EQ(engine.viewRowOfGroup(g), groupRows[g]) << g;
    int visibleRecords = 0;
    for (int position = 0; position < int(engine.filteredRecords().size()); ++position) {
        const RecordId record = engine.filteredRecords()[position];
        visibleRecords += engine.viewRowOfRecord(record) >= 0;
        EXPECT_EQ(engine.filteredPosition(record), position);
        // The record's group is the leaf whose range holds it.
        const int group = engine.groupOfRecord(record);
        if (engine.grouping().empty()) {
            EXPECT_EQ(group, -1);
            continue;
        }
        ASSERT_GE(group, 0);
        const Group& leaf = engine.groups()[group];
        EXPECT_EQ(leaf.childCount, 0);
        EXPECT_GE(position, leaf.firstRecord);
        EXPECT_LT(position, leaf.firstRecord + leaf.recordCount);
    }
    int visibleGroups =
        int(std::count_if(groupRows.begin(), groupRows.end(), [](int row) { return row >= 0; }));
    EXPECT_EQ(visibleGroups + visibleRecords, engine.rowCount());

    const auto& groups = engine.groups();
    if (engine.grouping().empty()) {
        EXPECT_TRUE(groups.empty());
        return;
    }
    const auto checkSiblings = [&](int first, int count, int parent, int begin, int end) {
        int next = begin;
        for (int g = first; g < first + count; ++g) {
            const Group& group = groups[g];
            EXPECT_EQ(group.parent, parent);
            EXPECT_EQ(group.indexInParent, g - first);
            EXPECT_EQ(group.lastOfSiblings, g == first + count - 1);
            EXPECT_EQ(group.firstRecord, next);
            EXPECT_GT(group.recordCount, 0);
            next += group.recordCount;
            if (g > first) {
                EXPECT_LT(compareValues(engine.groupValue(g - 1), engine.groupValue(g)), 0);
            }
            const int column = engine.grouping()[group.level];
            for (int p = group.firstRecord; p < group.firstRecord + group.recordCount; ++p)
                EXPECT_EQ(compareValues(source.cell(engine.filteredRecords()[p], column),
                                        engine.groupValue(g)),
                          0);
        }
        EXPECT_EQ(next, end);
    };
    checkSiblings(0, engine.topLevelGroupCount(), -1, 0, int(engine.filteredRecords().size()));
    for (int g = 0; g < int(groups.size()); ++g) {
        const Group& group = groups[g];
        const bool leaf = group.level == int(engine.grouping().size()) - 1;
        EXPECT_EQ(group.childCount == 0, leaf) << g;
        if (!leaf)
            checkSiblings(group.firstChild, group.childCount, g, group.firstRecord,
                          group.firstRecord + group.recordCount);
    }
}

struct ExpectedGroup {
    int parent, level, indexInParent, firstChild, childCount, firstRecord, recordCount;
    bool lastOfSiblings;
    bool operator==(const ExpectedGroup&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExpectedGroup& g) {
    return out << "{parent " << g.parent << ", level " << g.level << ", index " << g.indexInParent
               << ", children " << g.firstChild << "+" << g.childCount << ", records "
               << g.firstRecord << "+" << g.recordCount << (g.lastOfSiblings ? ", last}" : "}");
}

std::vector<ExpectedGroup> shapeOf(const std::vector<Group>& groups) {
    std::vector<ExpectedGroup> shape;
    for (const Group& g : groups)
        shape.push_back({g.parent, g.level, g.indexInParent, g.firstChild, g.childCount,
                         g.firstRecord, g.recordCount, g.lastOfSiblings});
    return shape;
}

} // namespace

TEST(GridViewEngine, FiltersByEveryConditionOnTheWholeText) {
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> filters; // applied in order
        Records records;
    } cases[] = {
        {"no condition", {}, {0, 1, 2, 3, 4, 5, 6}},
        {"exact, any case", {{Name, "ana"}}, {3, 5, 6}},
        {"contains", {{Name, "%A%"}}, {1, 3, 4, 5, 6}},
        {"cedilla and comma alike", {{City, "IAȘI"}}, {0, 5}},
        {"both columns must hold", {{City, "arad"}, {Name, "ana"}}, {3, 6}},
        {"no record holds both", {{City, "Cluj"}, {Name, "Ana"}}, {}},
        {"% keeps NULL", {{City, "%"}}, {0, 1, 2, 3, 4, 5, 6}},
        {"_% drops NULL", {{City, "_%"}}, {0, 1, 3, 4, 5, 6}},
        {"(Blanks) keeps NULL", {{City, "(Blanks)"}}, {2}},
        {"(NonBlanks) drops NULL", {{City, "(NonBlanks)"}}, {0, 1, 3, 4, 5, 6}},
        {"(NonBlanks) with another condition", {{City, "(NonBlanks)"}, {Name, "ana"}}, {3, 5, 6}},
        {"empty value removes the condition", {{Name, "ana"}, {Name, ""}}, {0, 1, 2, 3, 4, 5, 6}},
        {"a new value replaces the old", {{Name, "ana"}, {Name, "Zoe"}}, {2}},
    };
    const TestRecordSource source = people();
    for (const auto& c : cases) {
        GridViewEngine engine(source, 3);
        engine.reset(source.records());
        for (const auto& [column, value] : c.filters)
            engine.setFilter(column, q(value));
        EXPECT_EQ(engine.filteredRecords(), c.records) << c.what;
        EXPECT_EQ(engine.rowCount(), int(c.records.size())) << c.what;
        EXPECT_EQ(engine.totalRecordCount(), 7) << c.what;
    }
}

// A value that is exactly one of the source's named conditions keeps the
// records whose cell the source finds meeting it, in that column only; any
// other spelling of it is text.
TEST(GridViewEngine, NamedConditionsAreAskedOfTheSource) {
    TestRecordSource source = people();
    source.addCondition(q("(Pare)"), [](RecordId, int) { return false; });
    source.addCondition(q("(Impare)"), [](RecordId record, int column) {
        return column == Code && record % 2 == 1;
    });
    const struct {
        const char* what;
        int column;
        const char* value;
        Records records;
    } cases[] = {
        {"the second condition", Code, "(Impare)", {1, 3, 5}},
        {"the first condition", Code, "(Pare)", {}},
        {"the source decides by column", Name, "(Impare)", {}},
        {"another case is text", Code, "(impare)", {}},
        {"a pattern is text", Code, "(Impare)%", {}},
    };
    for (const auto& c : cases) {
        GridViewEngine engine(source, 3);
        engine.reset(source.records());
        engine.setFilter(c.column, q(c.value));
        EXPECT_EQ(engine.filteredRecords(), c.records) << c.what;
        EXPECT_EQ(engine.filter(c.column), q(c.value)) << c.what;
    }
    TestRecordSource texts({{"(Impare)"}, {"x"}});
    texts.addCondition(q("(Impare)"), [](RecordId, int) { return false; });
    GridViewEngine engine(texts, 1);
    engine.reset(texts.records());
    engine.setFilter(0, q("(impare)"));
    EXPECT_EQ(engine.filteredRecords(), (Records{0}));
    engine.setFilter(0, q("(Impare)"));
    EXPECT_EQ(engine.filteredRecords(), Records{});
}

TEST(GridViewEngine, EmptyFilterValuesShowEveryRecordAgain) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setFilter(City, q("arad"));
    engine.setFilter(Code, q("6"));
    ASSERT_EQ(engine.filteredRecords(), (Records{6}));
    engine.setFilter(Code, QString());
    EXPECT_EQ(engine.filteredRecords(), (Records{1, 3, 6}));
    engine.setFilter(City, QString());
    EXPECT_EQ(engine.filteredRecords(), (Records{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(engine.filter(City), QString());
    EXPECT_EQ(engine.filter(Code), QString());
    EXPECT_THROW(engine.setFilter(3, q("x")), std::out_of_range);
}

TEST(GridViewEngine, DistinctValuesInGroupOrderAsFirstHeldWhateverTheFilter) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setFilter(Name, q("Zoe"));
    std::vector<std::string> values;
    for (const CellText value : engine.distinctValues(City))
        values.push_back(value.isNull ? "NULL" : std::string(value.utf8));
    EXPECT_EQ(values, (std::vector<std::string>{"NULL", "Arad", "Cluj", "Iași"}));
}

TEST(GridViewEngine, SortsInRomanianOrderWithoutCaseStablyWithNullFirst) {
    const TestRecordSource source({
        {"b"},
        {"ă"},
        {"A"},
        {"â"},
        {"a"},
        {std::nullopt},
        {"ș"},
        {"t"},
        {"s"},
        {"ş"},
        {""},
        {"B"},
    });
    const struct {
        std::vector<SortKey> keys;
        Records records;
    } cases[] = {
        {{{0}}, {5, 10, 2, 4, 1, 3, 0, 11, 8, 6, 9, 7}},
        // Descending reverses the order but not the ties; NULL comes last.
        {{{0, true}}, {7, 6, 9, 8, 0, 11, 3, 1, 2, 4, 10, 5}},
        {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        GridViewEngine engine(source, 1);
        engine.reset(source.records());
        engine.setSortKeys(c.keys);
        EXPECT_EQ(engine.filteredRecords(), c.records) << c.keys.size();
    }
}

TEST(GridViewEngine, SortsBySeveralKeys) {
    const TestRecordSource source({
        {"Iași", "Ion"},       // 0
        {"Arad", "maria"},     // 1
        {"iasi", "Ana"},       // 2
        {"Arad", "Ana"},       // 3
        {std::nullopt, "Zoe"}, // 4
        {"Iași", "ana"},       // 5
    });
    const struct {
        std::vector<SortKey> keys;
        const char* nameFilter;
        Records records;
    } cases[] = {
        {{{0}, {1}}, "", {4, 3, 1, 2, 5, 0}},
        {{{0, true}, {1}}, "", {5, 0, 2, 3, 1, 4}},
        {{{1}}, "", {2, 3, 5, 0, 1, 4}},
        {{{1, true}, {0}}, "", {4, 1, 0, 3, 2, 5}},
        // Filtering keeps the sort order.
        {{{1, true}, {0}}, "%a%", {1, 3, 2, 5}},
    };
    for (const auto& c : cases) {
        GridViewEngine engine(source, 2);
        engine.reset(source.records());
        engine.setFilter(1, q(c.nameFilter));
        engine.setSortKeys(c.keys);
        EXPECT_EQ(engine.filteredRecords(), c.records);
    }
}

TEST(GridViewEngine, SortAgreesWithAStableSortByTheTextOrder) {
    // Long shared beginnings make the sort look far into the texts; other
    // scripts take five key bytes a letter.
    const std::vector<std::string> pieces = {"a", "A", "ă", "Ă", "â",    "b", "s",
                                             "ș", "ş", "t", "ț", "Ţ",    " ", "-",
                                             "1", "é", "ø", "z", "\xFF", "я", "Σ"};
    const std::vector<std::string> beginnings = {
        "", "Șurub autoforant ", "ȘURUB AUTOFORANT 4",
        "Șurub autoforant cap hexagonal zincat DIN 7981 4,2x13 ", "Шуруп самонарезающий "};
    std::mt19937 random(7);
    TestRecordSource source;
    for (int i = 0; i < 3000; ++i) {
        TestRecordSource::Value text;
        if (random() % 10 != 0) {
            text = beginnings[random() % beginnings.size()];
            for (int length = int(random() % 6); length > 0; --length)
                *text += pieces[random() % pieces.size()];
        }
        const char* small[] = {"x", "X", "y", nullptr};
        const char* other = small[random() % 4];
        source.add({text, other ? TestRecordSource::Value(other) : std::nullopt});
    }
    const std::vector<std::vector<SortKey>> cases = {
        {{0}}, {{0, true}}, {{1}, {0, true}}, {{1, true}, {0}}};
    for (const auto& keys : cases) {
        Records expected = source.records();
        std::stable_sort(expected.begin(), expected.end(), [&](RecordId a, RecordId b) {
            for (const SortKey& key : keys) {
                const int order =
                    compareValues(source.cell(a, key.column), source.cell(b, key.column));
                if (order != 0)
                    return key.descending ? order > 0 : order < 0;
            }
            return false;
        });
        GridViewEngine engine(source, 2);
        engine.reset(source.records());
        engine.setSortKeys(keys);
        EXPECT_EQ(engine.filteredRecords(), expected) << keys.size() << keys[0].descending;
    }
}

TEST(GridViewEngine, GroupsByOneColumnInValueOrder) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setSortKeys({{Name}});
    engine.setGrouping({City});

    // NULL, Arad (Ana, Ana, Maria), Cluj, Iași (ana, Ion).
    EXPECT_EQ(engine.filteredRecords(), (Records{2, 3, 6, 1, 4, 5, 0}));
    EXPECT_EQ(engine.topLevelGroupCount(), 4);
    EXPECT_EQ(shapeOf(engine.groups()), (std::vector<ExpectedGroup>{
                                            {-1, 0, 0, -1, 0, 0, 1, false},
                                            {-1, 0, 1, -1, 0, 1, 3, false},
                                            {-1, 0, 2, -1, 0, 4, 1, false},
                                            {-1, 0, 3, -1, 0, 5, 2, true},
                                        }));
    // A group shows the value of its first record.
    const QString caption = q("Oraș");
    EXPECT_EQ(engine.groupText(0, caption), q("Oraș : "));
    EXPECT_EQ(engine.groupText(1, caption), q("Oraș : arad"));
    EXPECT_EQ(engine.groupText(2, caption), q("Oraș : Cluj"));
    EXPECT_EQ(engine.groupText(3, caption), q("Oraș : Iaşi"));
    EXPECT_TRUE(engine.groupValue(0).isNull);

    // Groups start collapsed.
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-NULL", "-arad", "-Cluj", "-Iaşi"}));
    EXPECT_EQ(engine.viewRowOfRecord(3), -1);
    expectConsistent(engine, source);

    engine.setExpanded(1, true);
    EXPECT_EQ(describeRows(engine),
              (std::vector<std::string>{"-NULL", "+arad", " 3", " 6", " 1", "-Cluj", "-Iaşi"}));
    EXPECT_EQ(engine.viewRowOfRecord(1), 4);
    EXPECT_EQ(engine.viewRowOfGroup(3), 6);
    expectConsistent(engine, source);

    engine.setGrouping({});
    EXPECT_TRUE(engine.groups().empty());
    EXPECT_EQ(engine.filteredRecords(), (Records{3, 5, 6, 4, 0, 1, 2}));
    EXPECT_EQ(engine.level(0), 0);
    EXPECT_THROW(engine.row(engine.rowCount()), std::out_of_range);
}

TEST(GridViewEngine, GroupsByTwoColumns) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setGrouping({City, Name});

    EXPECT_EQ(engine.filteredRecords(), (Records{2, 3, 6, 1, 4, 5, 0}));
    EXPECT_EQ(shapeOf(engine.groups()), (std::vector<ExpectedGroup>{
                                            {-1, 0, 0, 4, 1, 0, 1, false}, // NULL
                                            {-1, 0, 1, 5, 2, 1, 3, false}, // Arad
                                            {-1, 0, 2, 7, 1, 4, 1, false}, // Cluj
                                            {-1, 0, 3, 8, 2, 5, 2, true},  // Iași
                                            {0, 1, 0, -1, 0, 0, 1, true},  // Zoe
                                            {1, 1, 0, -1, 0, 1, 2, false}, // Ana
                                            {1, 1, 1, -1, 0, 3, 1, true},  // Maria
                                            {2, 1, 0, -1, 0, 4, 1, true},  // Dan
                                            {3, 1, 0, -1, 0, 5, 1, false}, // ana
                                            {3, 1, 1, -1, 0, 6, 1, true},  // Ion
                                        }));
    expectConsistent(engine, source);

    engine.setExpanded(1, true);
    engine.setExpanded(5, true);
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-NULL", "+arad", " +Ana", "  3",
                                                              "  6", " -Maria", "-Cluj", "-Iaşi"}));
    EXPECT_EQ(engine.viewRowOfRecord(1), -1);
    EXPECT_EQ(engine.viewRowOfGroup(8), -1);
    expectConsistent(engine, source);

    // A collapsed parent hides its children but keeps their state.
    engine.setExpanded(1, false);
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-NULL", "-arad", "-Cluj", "-Iaşi"}));
    EXPECT_EQ(engine.viewRowOfRecord(3), -1);
    engine.setExpanded(1, true);
    EXPECT_EQ(engine.viewRowOfRecord(6), 4);
    expectConsistent(engine, source);
}

TEST(GridViewEngine, GroupsRandomRecordsIntoOrderedContiguousRanges) {
    const std::vector<const char*> cities = {"Arad",   "ARAD", "Iași", "IAŞI", "Brăila",
                                             "Braila", "",     "Ștei", "Stei", nullptr};
    std::mt19937 random(11);
    TestRecordSource source;
    for (int i = 0; i < 2000; ++i) {
        const char* a = cities[random() % cities.size()];
        const char* b = cities[random() % cities.size()];
        source.add({a ? TestRecordSource::Value(a) : std::nullopt,
                    b ? TestRecordSource::Value(b) : std::nullopt, std::to_string(random() % 100)});
    }
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setSortKeys({{2, true}});
    engine.setGrouping({0, 1});
    engine.expandAll();
    expectConsistent(engine, source);
    EXPECT_EQ(engine.topLevelGroupCount(), 8); // fold-equal cities are one group
    EXPECT_EQ(engine.rowCount(), int(engine.groups().size()) + 2000);
    // Inside a leaf group the sort order holds.
    for (const Group& group : engine.groups()) {
        if (group.childCount > 0)
            continue;
        for (int p = group.firstRecord + 1; p < group.firstRecord + group.recordCount; ++p) {
            const RecordId a = engine.filteredRecords()[p - 1], b = engine.filteredRecords()[p];
            const int order = compareValues(source.cell(a, 2), source.cell(b, 2));
            EXPECT_TRUE(order > 0 || (order == 0 && a < b));
        }
    }

    engine.setFilter(2, q("1%"));
    expectConsistent(engine, source);
    engine.collapseAll();
    engine.setExpanded(1, true);
    expectConsistent(engine, source);
}

TEST(GridViewEngine, ExpandedGroupsStayExpandedByTheirValues) {
    TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setGrouping({City, Name});
    engine.setExpanded(1, true); // Arad
    engine.setExpanded(5, true); // Arad / Ana
    engine.setExpanded(3, true); // Iași
    // A group shows its first record's value.
    const std::vector<std::string> expanded = {"-NULL",   "+arad", " +Ana", "  3",   "  6",
                                               " -Maria", "-Cluj", "+Iaşi", " -ana", " -Ion"};
    ASSERT_EQ(describeRows(engine), expanded);

    engine.setFilter(Name, q("Maria"));
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"+Arad", " -Maria"}));
    // Iași now starts with its comma record instead of its cedilla one: the
    // same group.
    engine.setFilter(Name, q("Ion"));
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"+Iași", " -Ion"}));
    engine.setFilter(Name, QString());
    EXPECT_EQ(describeRows(engine), expanded);

    engine.setSortKeys({{Code, true}});
    EXPECT_EQ(describeRows(engine),
              (std::vector<std::string>{"-NULL", "+Arad", " +Ana", "  6", "  3", " -Maria", "-Cluj",
                                        "+Iaşi", " -ana", " -Ion"}));
    engine.setSortKeys({});

    // Other grouping columns are other paths.
    engine.setGrouping({Name});
    EXPECT_EQ(describeRows(engine),
              (std::vector<std::string>{"-Ana", "-Dan", "-Ion", "-Maria", "-Zoe"}));
    engine.setGrouping({City, Name});
    EXPECT_EQ(describeRows(engine), expanded);

    // New records with values equal but for case and cedillas.
    source.set(3, City, "ARAD");
    source.set(6, City, "ARAD");
    source.set(1, City, "ARAD");
    source.set(3, Name, "ANA");
    engine.reset(source.records());
    EXPECT_EQ(describeRows(engine),
              (std::vector<std::string>{"-NULL", "+ARAD", " +ANA", "  3", "  6", " -Maria", "-Cluj",
                                        "+Iaşi", " -ana", " -Ion"}));
    expectConsistent(engine, source);
}

TEST(GridViewEngine, ExpandAllAndCollapseAllSetTheStateOfNewGroupsToo) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setGrouping({City, Name});
    engine.expandAll();
    EXPECT_EQ(engine.rowCount(), 10 + 7);
    EXPECT_TRUE(std::all_of(engine.groups().begin(), engine.groups().end(),
                            [](const Group& g) { return g.expanded; }));

    engine.setExpanded(1, false); // Arad
    engine.setFilter(Name, q("%a%"));
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-arad", "+Cluj", " +Dan", "  4",
                                                              "+Iaşi", " +ana", "  5"}));
    engine.setCurrentRecord(5);
    engine.collapseAll();
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-arad", "-Cluj", "-Iaşi"}));
    // The current record's group row is now current.
    EXPECT_EQ(engine.currentRow(), 2);
    engine.setFilter(Name, QString());
    EXPECT_EQ(engine.rowCount(), 4);
    EXPECT_EQ(engine.currentRow(), 3);
    expectConsistent(engine, source);
}

TEST(GridViewEngine, CurrentRowAndPositionText) {
    TestRecordSource many;
    for (int i = 0; i < 169; ++i)
        many.add({std::to_string(i)});
    GridViewEngine engine(many, 1);
    EXPECT_EQ(engine.currentRow(), -1);
    EXPECT_EQ(engine.positionText(), q("0 of 0"));
    engine.reset(many.records());
    EXPECT_EQ(engine.currentRow(), 0);
    EXPECT_EQ(engine.positionText(), q("1 of 169"));

    const struct {
        int requested, current;
        const char* position;
    } moves[] = {{41, 41, "42 of 169"},
                 {168, 168, "169 of 169"},
                 {500, 168, "169 of 169"},
                 {-3, 0, "1 of 169"}};
    for (const auto& m : moves) {
        engine.setCurrentRow(m.requested);
        EXPECT_EQ(engine.currentRow(), m.current) << m.requested;
        EXPECT_EQ(engine.positionText(), q(m.position)) << m.requested;
    }

    engine.setFilter(0, q("1%"));
    EXPECT_EQ(engine.positionText(), q("1 of 80")); // 1, 10-19, 100-168
    engine.setFilter(0, q("nothing"));
    EXPECT_EQ(engine.currentRow(), -1);
    EXPECT_EQ(engine.positionText(), q("0 of 0"));
    engine.setCurrentRow(0);
    EXPECT_EQ(engine.currentRow(), -1);
    engine.reset({});
    EXPECT_EQ(engine.positionText(), q("0 of 0"));
}

TEST(GridViewEngine, CurrentRecordFollowsSortingAndFiltering) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setCurrentRecord(4);
    EXPECT_EQ(engine.currentRow(), 4);
    engine.setSortKeys({{Name}});
    EXPECT_EQ(engine.currentRow(), 3); // Ana, Ana, ana, Dan
    EXPECT_EQ(engine.positionText(), q("4 of 7"));
    engine.setFilter(Name, q("%n%"));
    EXPECT_EQ(engine.filteredRecords(), (Records{3, 5, 6, 4, 0}));
    EXPECT_EQ(engine.positionText(), q("4 of 5"));
    // Filtered out: the first row becomes current.
    engine.setFilter(Name, q("ana"));
    EXPECT_EQ(engine.currentRow(), 0);
    EXPECT_EQ(engine.positionText(), q("1 of 3"));
    // A record that is filtered out cannot become current.
    engine.setCurrentRecord(4);
    EXPECT_EQ(engine.currentRow(), 0);
    // reset() moves to the first row.
    engine.setCurrentRow(2);
    engine.reset(source.records());
    EXPECT_EQ(engine.currentRow(), 0);
}

TEST(GridViewEngine, CurrentRowInGroups) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    // The current record (0) stays current: its collapsed group's row shows it.
    engine.setGrouping({City, Name});
    EXPECT_EQ(engine.currentRow(), 3);
    EXPECT_EQ(engine.row(3).group, 3);
    EXPECT_EQ(engine.positionText(), q("6 of 7"));

    // Moving to a record in collapsed groups expands them.
    engine.setCurrentRecord(6);
    EXPECT_TRUE(engine.groups()[1].expanded);
    EXPECT_TRUE(engine.groups()[5].expanded);
    EXPECT_EQ(engine.currentRow(), 4);
    EXPECT_EQ(engine.row(4).record, 6u);
    EXPECT_EQ(engine.positionText(), q("3 of 7"));

    // A group row counts as its first record.
    engine.setCurrentRow(5); // Arad / Maria
    EXPECT_TRUE(engine.row(5).isGroup());
    EXPECT_EQ(engine.positionText(), q("4 of 7"));

    // Collapsing around the current row moves it to the group's row.
    engine.setCurrentRecord(3);
    engine.setExpanded(1, false);
    EXPECT_EQ(engine.currentRow(), 1);
    EXPECT_EQ(engine.positionText(), q("2 of 7"));

    // A current group row is found again by its values.
    engine.setFilter(Name, q("ana"));
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"-arad", "-Iaşi"}));
    EXPECT_EQ(engine.currentRow(), 0);
    engine.setCurrentRow(1);
    engine.setFilter(Name, QString());
    EXPECT_EQ(engine.currentRow(), 3);
    EXPECT_EQ(engine.row(3).group, 3);
}

TEST(GridViewEngine, InsertedRecordIsShownWhereAskedUntilTheNextChange) {
    TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setSortKeys({{Name}});
    engine.setFilter(Name, q("%a%"));
    ASSERT_EQ(engine.filteredRecords(), (Records{3, 5, 6, 4, 1}));

    // Neither filtered (no "a") nor sorted.
    const RecordId before = source.add({"Cluj", "Bob", "8"});
    engine.insertRecord(before, 1);
    const RecordId atEnd = source.add({"Cluj", "Aaron", "9"});
    engine.insertRecord(atEnd, engine.rowCount());
    const RecordId beyond = source.add({std::nullopt, std::nullopt, std::nullopt});
    engine.insertRecord(beyond, 100);
    EXPECT_EQ(engine.filteredRecords(), (Records{3, before, 5, 6, 4, 1, atEnd, beyond}));
    EXPECT_EQ(engine.totalRecordCount(), 10);
    EXPECT_EQ(engine.viewRowOfRecord(atEnd), 6);
    EXPECT_EQ(engine.positionText(), q("1 of 8"));

    // The next change filters and sorts them like the others.
    engine.setFilter(Name, q("%"));
    EXPECT_EQ(engine.filteredRecords(), (Records{beyond, atEnd, 3, 5, 6, before, 4, 0, 1, 2}));
}

TEST(GridViewEngine, InsertedRecordJoinsTheGroupOfTheRowItIsInsertedAt) {
    TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setGrouping({City});
    engine.expandAll();
    ASSERT_EQ(engine.filteredRecords(), (Records{2, 1, 3, 6, 4, 0, 5}));

    const RecordId x = source.add({std::nullopt, "X", "10"});
    engine.insertRecord(x, engine.viewRowOfRecord(3));
    const RecordId y = source.add({std::nullopt, "Y", "11"});
    engine.insertRecord(y, engine.viewRowOfGroup(2)); // at the end of Cluj
    EXPECT_EQ(engine.filteredRecords(), (Records{2, 1, x, 3, 6, 4, y, 0, 5}));
    EXPECT_EQ(
        describeRows(engine),
        (std::vector<std::string>{"+NULL", " 2", "+Arad", " 1", " " + std::to_string(x), " 3", " 6",
                                  "+Cluj", " 4", " " + std::to_string(y), "+Iași", " 0", " 5"}));
    EXPECT_EQ(shapeOf(engine.groups()), (std::vector<ExpectedGroup>{
                                            {-1, 0, 0, -1, 0, 0, 1, false},
                                            {-1, 0, 1, -1, 0, 1, 4, false},
                                            {-1, 0, 2, -1, 0, 5, 2, false},
                                            {-1, 0, 3, -1, 0, 7, 2, true},
                                        }));

    // An empty view gets groups of the record's own values.
    engine.setFilter(Name, q("nobody"));
    EXPECT_EQ(engine.rowCount(), 0);
    const RecordId z = source.add({"Deva", "Zeno", "12"});
    engine.insertRecord(z, 0);
    EXPECT_EQ(describeRows(engine), (std::vector<std::string>{"+Deva", " " + std::to_string(z)}));
    EXPECT_EQ(engine.positionText(), q("1 of 1"));
    expectConsistent(engine, source);
}

TEST(GridViewEngine, RemovedRecordLeavesItsGroupsAndTheCurrentRowMovesOn) {
    const TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setGrouping({City, Name});
    engine.expandAll();
    // +NULL +Zoe 2 +Arad +Ana 3 6 +Maria 1 +Cluj +Dan 4 +Iași +ana 5 +Ion 0
    engine.setCurrentRecord(3);
    ASSERT_EQ(engine.currentRow(), 5);

    engine.removeRecord(3);
    EXPECT_EQ(engine.totalRecordCount(), 6);
    EXPECT_EQ(engine.currentRow(), 5);
    EXPECT_EQ(engine.row(5).record, 6u);
    EXPECT_EQ(engine.groups()[5].recordCount, 1);
    // The group shows its next record's value now.
    EXPECT_EQ(std::string(engine.groupValue(5).utf8), "Ana");

    // Emptied groups go, with their parents when those empty too.
    engine.removeRecord(4);
    EXPECT_EQ(engine.topLevelGroupCount(), 3);
    engine.removeRecord(0);
    EXPECT_EQ(describeRows(engine),
              (std::vector<std::string>{"+NULL", " +Zoe", "  2", "+Arad", " +Ana", "  6", " +Maria",
                                        "  1", "+Iaşi", " +ana", "  5"}));
    EXPECT_EQ(shapeOf(engine.groups()), (std::vector<ExpectedGroup>{
                                            {-1, 0, 0, 3, 1, 0, 1, false},
                                            {-1, 0, 1, 4, 2, 1, 2, false},
                                            {-1, 0, 2, 6, 1, 3, 1, true},
                                            {0, 1, 0, -1, 0, 0, 1, true},
                                            {1, 1, 0, -1, 0, 1, 1, false},
                                            {1, 1, 1, -1, 0, 2, 1, true},
                                            {2, 1, 0, -1, 0, 3, 1, true},
                                        }));
    expectConsistent(engine, source);

    // A current group row that goes: its row's next occupant is current.
    engine.setCurrentRow(0);
    engine.removeRecord(2);
    EXPECT_EQ(engine.currentRow(), 0);
    EXPECT_EQ(engine.row(0).group, 0);
    EXPECT_EQ(std::string(engine.groupValue(0).utf8), "Arad");

    // Unknown records change nothing; filtered-out ones only leave the data set.
    engine.removeRecord(99);
    engine.setFilter(Name, q("ana"));
    engine.removeRecord(1);
    EXPECT_EQ(engine.totalRecordCount(), 2);
    EXPECT_EQ(engine.filteredRecords(), (Records{6, 5}));
    expectConsistent(engine, source);
}

TEST(GridViewEngine, ChangedRecordKeepsItsPlaceUntilTheNextChange) {
    TestRecordSource source = people();
    GridViewEngine engine(source, 3);
    engine.reset(source.records());
    engine.setSortKeys({{Name}});
    engine.setGrouping({City});
    const Records before = engine.filteredRecords();

    source.set(4, Name, "Aaron");
    source.set(4, City, "Arad");
    engine.recordChanged(4);
    EXPECT_EQ(engine.filteredRecords(), before);
    engine.setFilter(Code, q("%"));
    EXPECT_EQ(engine.filteredRecords(), (Records{2, 4, 3, 6, 1, 5, 0}));
    expectConsistent(engine, source);
}

// Records that arrive in batches: a filtered view shows those that pass at
// once, in data set order; a sorted or grouped one shows those that have
// arrived arranged among themselves, as setting the order would. The first
// row stays current.
TEST(GridViewEngine, RecordsArrivingInBatches) {
    const TestRecordSource source = people();
    struct Case {
        const char* name;
        std::function<void(GridViewEngine&)> setUp;
        std::vector<std::vector<std::string>> shownAfterEachBatch;
    } cases[] = {
        {"as fetched",
         [](GridViewEngine&) {},
         {{"0", "1", "2"}, {"0", "1", "2", "3", "4", "5"}, {"0", "1", "2", "3", "4", "5", "6"}}},
        {"filtered",
         [](GridViewEngine& e) { e.setFilter(Name, q("an%")); },
         {{}, {"3", "5"}, {"3", "5", "6"}}},
        {"sorted",
         [](GridViewEngine& e) {
             e.setSortKeys({{Code, false}});
         },
         {{"1", "0", "2"}, {"1", "4", "0", "5", "3", "2"}, {"1", "4", "0", "5", "3", "6", "2"}}},
        {"sorted and filtered",
         [](GridViewEngine& e) {
             e.setSortKeys({{Code, true}});
             e.setFilter(Name, q("an%"));
         },
         {{}, {"3", "5"}, {"6", "3", "5"}}},
        {"grouped",
         [](GridViewEngine& e) { e.setGrouping({City}); },
         {{"-NULL", "-Arad", "-Iași"},
          {"-NULL", "-Arad", "-Cluj", "-Iași"},
          {"-NULL", "-Arad", "-Cluj", "-Iași"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridViewEngine engine(source, 3);
        c.setUp(engine);
        engine.reset({});
        const std::pair<RecordId, RecordId> batches[] = {{0, 3}, {3, 6}, {6, 7}};
        for (std::size_t i = 0; i < std::size(batches); ++i) {
            const auto [first, end] = batches[i];
            const std::vector<RecordId> shown = engine.arrivingRows(first, end);
            engine.appendRecords(first, end, shown);
            EXPECT_EQ(describeRows(engine), c.shownAfterEachBatch[i]);
            EXPECT_EQ(engine.currentRow(), engine.rowCount() > 0 ? 0 : -1);
            expectConsistent(engine, source);
        }
        EXPECT_EQ(engine.totalRecordCount(), 7);
    }
}

// A current row other than the first stays on its record, or its group, as
// more records are arranged among the rows.
TEST(GridViewEngine, ARowMadeCurrentWhileRecordsArriveStaysCurrent) {
    const TestRecordSource source = people();
    const struct {
        const char* name;
        std::function<void(GridViewEngine&)> setUp;
        std::function<void(GridViewEngine&)> moveAfterTheFirstBatch;
        std::string currentAtTheEnd;
    } cases[] = {
        {"sorted",
         [](GridViewEngine& e) {
             e.setSortKeys({{Code, false}});
         },
         [](GridViewEngine& e) { e.setCurrentRecord(0); }, "0"},
        {"grouped", [](GridViewEngine& e) { e.setGrouping({City}); },
         [](GridViewEngine& e) { e.setCurrentRow(2); }, "-Iași"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridViewEngine engine(source, 3);
        c.setUp(engine);
        engine.reset({});
        engine.appendRecords(0, 3, engine.arrivingRows(0, 3));
        c.moveAfterTheFirstBatch(engine);
        engine.appendRecords(3, 7, engine.arrivingRows(3, 7));
        ASSERT_GT(engine.currentRow(), 0);
        EXPECT_EQ(describeRows(engine)[std::size_t(engine.currentRow())], c.currentAtTheEnd);
        expectConsistent(engine, source);
    }
}
