// The storage behind the model: the string table, cells, rows and the
// registration of looks, kept small and fast for sheets of a million rows.
// What is tested is what callers see: interning, reference counts, ids,
// order, values.

#include "export/sheet/Cell.h"
#include "export/sheet/SheetBuilder.h"
#include "export/sheet/SheetTestSupport.h"
#include "export/sheet/StringTable.h"
#include "export/sheet/Workbook.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wtarvel {
namespace {

using test::FakeEnvironment;

std::u16string textOf(int number, std::size_t length) {
    std::u16string text = u"s" + std::u16string(1, char16_t(u'a' + number % 26));
    for (int n = number; n > 0; n /= 10)
        text += char16_t(u'0' + n % 10);
    text.resize(std::max(text.size(), length), u'\x0103');
    return text;
}

// Thousands of strings added and released in a random order, some of them
// large, against a plain map: every live string is found again as the same
// entry, with its text intact and an id no other live entry has.
TEST(StringTableTest, InterningSurvivesAddingAndReleasingInAnyOrder) {
    StringTable table;
    std::map<std::u16string, PoolRef<StringTableEntry>> live;
    std::mt19937 random(7);
    std::size_t mostAlive = 0;
    for (int step = 0; step < 60000; ++step) {
        const int number = static_cast<int>(random() % 20000);
        // Mostly short texts; some long enough to fill several chunks, some
        // too long for a chunk.
        const std::size_t length = number % 997 == 0 ? 40000 : number % 7 == 0 ? 700 : 20;
        const std::u16string text = textOf(number, length);
        if (random() % 3 == 0) {
            live.erase(text);
        } else {
            PoolRef<StringTableEntry> entry = table.add(text);
            auto [it, inserted] = live.try_emplace(text, entry);
            if (!inserted) {
                ASSERT_EQ(it->second, entry) << step;
            }
        }
        mostAlive = std::max(mostAlive, live.size());
        ASSERT_EQ(table.size(), live.size()) << step;
    }
    std::set<std::uint32_t> ids;
    for (const auto& [text, entry] : live) {
        EXPECT_EQ(entry->text(), text);
        EXPECT_EQ(entry.referenceCount(), 1);
        EXPECT_TRUE(ids.insert(entry->id()).second);
        EXPECT_LT(entry->id(), table.idLimit());
        EXPECT_EQ(table.add(text), entry);
    }
    // Ids of freed entries are given again.
    EXPECT_LE(table.idLimit(), mostAlive);
}

// Entries referenced when their table goes stay readable and go with their
// last reference; a detached table starts afresh.
TEST(StringTableTest, EntriesOutliveTheirTable) {
    auto table = std::make_unique<StringTable>();
    PoolRef<StringTableEntry> small = table->add(u"buc");
    PoolRef<StringTableEntry> large = table->add(std::u16string(70000, u'x'));
    PoolRef<StringTableEntry> formatted = table->addFormatted(u"ab", {TextRun{2, {}}});

    table->detachAll();
    EXPECT_EQ(table->size(), 0u);
    const PoolRef<StringTableEntry> again = table->add(u"buc");
    EXPECT_NE(again, small);
    EXPECT_EQ(again->text(), u"buc");

    table.reset();
    EXPECT_EQ(small->text(), u"buc");
    EXPECT_EQ(large->text().size(), 70000u);
    EXPECT_EQ(formatted->runs(), (std::vector<TextRun>{TextRun{2, {}}}));
    PoolRef<StringTableEntry> copy = small;
    EXPECT_EQ(small.referenceCount(), 2);
    small.reset();
    copy.reset();
    large.reset();
    formatted.reset();
}

// Once the table keeps them, entries nothing refers to stay, and an equal
// text finds the same entry with its id; they go with the table, detached
// first or not (the sanitized build reports any that leak).
TEST(StringTableTest, KeptEntriesStayUnreferencedUntilTheTableGoes) {
    for (const bool detachFirst : {true, false}) {
        SCOPED_TRACE(detachFirst);
        auto table = std::make_unique<StringTable>();
        table->add(u"dus"); // freed at once: nothing kept it yet
        EXPECT_EQ(table->size(), 0u);
        table->keepUnreferenced();
        const std::vector<std::u16string> texts = {u"buc", std::u16string(70000, u'x')};
        std::vector<std::pair<const StringTableEntry*, std::uint32_t>> made;
        for (const std::u16string& text : texts) {
            const PoolRef<StringTableEntry> entry = table->add(text);
            made.emplace_back(entry.get(), entry->id());
        }
        table->addFormatted(u"ab", {TextRun{2, {}}});
        EXPECT_EQ(table->size(), 3u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const PoolRef<StringTableEntry> again = table->add(texts[i]);
            EXPECT_EQ(again.get(), made[i].first);
            EXPECT_EQ(again->id(), made[i].second);
        }
        const PoolRef<StringTableEntry> held = table->add(u"buc");
        if (detachFirst) {
            table->detachAll();
            EXPECT_EQ(table->size(), 0u);
        }
        table.reset();
        EXPECT_EQ(held->text(), u"buc");
    }
}

// Entries of every kind laid side by side in the table's store: plain and
// formatted, of odd lengths that leave the next entry unaligned unless the
// store aligns it, around the largest size a chunk takes and above it. They
// are freed in a random order with the table alive, their ids given again,
// and the rest outlive the table, as the workbook's teardown has them.
TEST(StringTableTest, EntriesOfEveryLayoutLiveAndGoInAnyOrder) {
    struct Kind {
        std::size_t length;
        char16_t fill; // ASCII takes one compact byte, U+0103 two
        int runs;
    };
    const Kind kinds[] = {
        {0, u'a', 0},     {1, u'a', 0},      {3, u'a', 0},          {5, u'\x0103', 0},
        {1, u'a', 1},     {7, u'\x0103', 2}, {32760, u'\x0103', 0}, {32780, u'\x0103', 0},
        {65500, u'a', 0}, {65600, u'a', 0},  {40000, u'\x0103', 3}, {70000, u'a', 1},
    };
    FakeEnvironment environment;
    Workbook workbook(environment);
    const PoolRef<CellFont> font = workbook.fonts().defaultEntry();
    const int fontReferences = font.referenceCount();

    struct Expected {
        std::u16string text;
        std::vector<TextRun> runs;
    };
    std::mt19937 random(11);
    auto table = std::make_unique<StringTable>();
    std::vector<std::pair<Expected, PoolRef<StringTableEntry>>> live;
    const auto add = [&](int number) {
        const Kind& kind = kinds[static_cast<std::size_t>(number) % std::size(kinds)];
        Expected expected;
        const std::string digits = std::to_string(number);
        expected.text.assign(digits.begin(), digits.end());
        expected.text.resize(std::max(expected.text.size(), kind.length), kind.fill);
        for (int run = 0; run < kind.runs; ++run)
            expected.runs.push_back(TextRun{run + 1, run % 2 ? PoolRef<CellFont>() : font});
        PoolRef<StringTableEntry> entry = expected.runs.empty()
                                              ? table->add(expected.text)
                                              : table->addFormatted(expected.text, expected.runs);
        live.emplace_back(std::move(expected), std::move(entry));
    };
    const auto check = [&] {
        std::set<std::uint32_t> ids;
        for (const auto& [expected, entry] : live) {
            ASSERT_EQ(entry->text(), expected.text);
            ASSERT_EQ(entry->runs(), expected.runs);
            ASSERT_EQ(entry.referenceCount(), 1);
            ASSERT_TRUE(ids.insert(entry->id()).second);
            if (entry->isFormatted()) {
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&entry->runs()) %
                              alignof(std::vector<TextRun>),
                          0u);
            }
        }
    };

    // Enough entries to fill several chunks, in a shuffled order of kinds.
    std::vector<int> numbers(600);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (const int number : numbers)
        add(number);
    ASSERT_NO_FATAL_FAILURE(check());
    const std::uint32_t idLimit = table->idLimit();
    EXPECT_EQ(idLimit, numbers.size());

    // Two thirds go while the table lives; the rest are still found.
    std::shuffle(live.begin(), live.end(), random);
    live.resize(live.size() / 3);
    EXPECT_EQ(table->size(), live.size());
    for (const auto& [expected, entry] : live) {
        EXPECT_EQ(expected.runs.empty() ? table->add(expected.text)
                                        : table->addFormatted(expected.text, expected.runs),
                  entry);
    }

    // New entries take the freed ids.
    for (int number = 600; number < 800; ++number)
        add(number);
    ASSERT_NO_FATAL_FAILURE(check());
    EXPECT_EQ(table->idLimit(), idLimit);

    // The table goes first; its entries go one by one after it.
    table->detachAll();
    table->add(u"after");
    table.reset();
    ASSERT_NO_FATAL_FAILURE(check());
    std::shuffle(live.begin(), live.end(), random);
    while (!live.empty()) {
        PoolRef<StringTableEntry> copy = live.back().second;
        live.pop_back();
        EXPECT_EQ(copy.referenceCount(), 1);
    }
    EXPECT_EQ(font.referenceCount(), fontReferences);
}

// Formatted strings differ from plain ones and from each other by their runs;
// an empty run list is a plain string.
TEST(StringTableTest, RunsTakePartInInterning) {
    FakeEnvironment environment;
    Workbook workbook(environment);
    StringTable& table = workbook.strings();
    const PoolRef<CellFont> font = workbook.fonts().defaultEntry();
    const PoolRef<StringTableEntry> plain = table.add(u"abc");
    const PoolRef<StringTableEntry> first = table.addFormatted(u"abc", {TextRun{1, font}});
    const PoolRef<StringTableEntry> second = table.addFormatted(u"abc", {TextRun{2, font}});
    EXPECT_NE(plain, first);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.addFormatted(u"abc", {TextRun{2, font}}), second);
    EXPECT_EQ(table.addFormatted(u"abc", {}), plain);
    EXPECT_EQ(second->runs(), (std::vector<TextRun>{TextRun{2, font}}));
    EXPECT_TRUE(plain->runs().empty());
    EXPECT_EQ(table.size(), 3u);
}

// Copying and moving cells keeps values and reference counts right.
TEST(CellTest, CopiesAndMovesKeepValuesAndReferences) {
    FakeEnvironment environment;
    Workbook workbook(environment);
    const PoolRef<CellStyle> style = workbook.defaultCellStyle();
    PoolRef<StringTableEntry> text = workbook.strings().add(u"Eticheta");

    Cell a(2, style);
    a.setString(text);
    EXPECT_EQ(text.referenceCount(), 2);
    Cell b = a;
    EXPECT_EQ(text.referenceCount(), 3);
    EXPECT_EQ(b.column(), 2);
    EXPECT_EQ(b.stringValue(), text);
    Cell c = std::move(a);
    EXPECT_EQ(text.referenceCount(), 3);
    EXPECT_EQ(a.dataType(), CellDataType::cdtBlank);
    EXPECT_FALSE(a.stringValue());

    Cell d(0, style);
    d.setFormula(u"=A1+1");
    c = d; // a string cell becomes a formula cell
    EXPECT_EQ(text.referenceCount(), 2);
    EXPECT_EQ(c.formulaText(), u"=A1+1");
    d.setFloat(2.5);
    EXPECT_EQ(c.formulaText(), u"=A1+1");
    c = std::move(b);
    EXPECT_EQ(text.referenceCount(), 2);
    EXPECT_EQ(c.stringValue(), text);
    c.setCurrency(-12345);
    EXPECT_EQ(text.referenceCount(), 1);
    EXPECT_EQ(c.numberValue(), -1.2345);
    EXPECT_FALSE(c.stringValue());

    const struct {
        void (*set)(Cell&);
        CellDataType type;
        double number;
    } values[] = {
        {[](Cell& cell) { cell.setBoolean(true); }, CellDataType::cdtBoolean, 0},
        {[](Cell& cell) { cell.setError(CellErrorCode::NotAvailable); }, CellDataType::cdtError, 0},
        {[](Cell& cell) { cell.setInteger(-7); }, CellDataType::cdtInteger, -7},
        {[](Cell& cell) { cell.setDateTime(45762.5); }, CellDataType::cdtDateTime, 45762.5},
        {[](Cell& cell) { cell.setBlank(); }, CellDataType::cdtBlank, 0},
    };
    for (const auto& value : values) {
        Cell cell(1, style);
        cell.setFormula(u"x");
        value.set(cell);
        const Cell copy = cell;
        EXPECT_EQ(copy.dataType(), value.type);
        EXPECT_EQ(copy.numberValue(), value.number);
        EXPECT_EQ(copy.booleanValue(), value.type == CellDataType::cdtBoolean);
        EXPECT_EQ(copy.errorValue(), value.type == CellDataType::cdtError
                                         ? CellErrorCode::NotAvailable
                                         : CellErrorCode::None);
        EXPECT_EQ(copy.formulaText(), u"");
    }
}

// Rows and cells made in any order are kept in index order, each once.
TEST(SheetStorageTest, RowsAndCellsInAnyOrder) {
    FakeEnvironment environment;
    Workbook workbook(environment);
    Sheet& sheet = workbook.sheet(0);
    const int rowOrder[] = {5, 9, 1, 7, 0, 9, 3, 8, 2, 5, 4, 6, 1000000};
    for (int row : rowOrder) {
        sheet.row(row).setSize(row + 10);
        for (int column : {3, 0, 7, 3, 1})
            sheet.cell(column, row).setInteger(row * 100 + column);
    }
    ASSERT_EQ(sheet.rows().size(), 11u);
    int previous = -1;
    for (const SheetRow& row : sheet.rows()) {
        EXPECT_GT(row.index(), previous);
        previous = row.index();
        EXPECT_EQ(row.size(), row.index() + 10);
        std::vector<int> columns;
        for (const Cell& cell : row.cells()) {
            columns.push_back(cell.column());
            EXPECT_EQ(cell.integerValue(), row.index() * 100 + cell.column());
        }
        EXPECT_EQ(columns, (std::vector<int>{0, 1, 3, 7}));
    }
    EXPECT_EQ(&sheet.row(7), sheet.findRow(7));
    EXPECT_EQ(sheet.findRow(10), nullptr);
    EXPECT_EQ(sheet.findCell(2, 7), nullptr);
    EXPECT_EQ(sheet.findCell(7, 1000000)->integerValue(), 100000007);
}

// The builder answers a look registered before with its index, also when
// looks alternate and after the default look changed.
TEST(SheetStorageTest, RegistrationIndexesStayWhateverTheOrder) {
    FakeEnvironment environment;
    test::FakeWriter writer;
    SheetBuilder builder(writer, environment);
    ExportCellStyle a;
    a.fontName = u"Segoe UI";
    a.fontSize = 9;
    ExportCellStyle b = a;
    b.brushBkColor = 0x00F7EAD9;
    ExportCellStyle c = a;
    c.fontName = u"Segoe UI Semibold";

    EXPECT_EQ(builder.registerStyle(a), 0);
    EXPECT_EQ(builder.registerStyle(a), 0);
    EXPECT_EQ(builder.registerStyle(b), 1);
    EXPECT_EQ(builder.registerStyle(a), 0);
    builder.setDefaultStyle(b);
    EXPECT_EQ(builder.registerStyle(b), 1);
    EXPECT_EQ(builder.registerStyle(c), 2);
    ExportCellStyle sameAsA = a;
    sameAsA.brushStyle = BrushStyle::cbsSolid; // ignored by the builder
    EXPECT_EQ(builder.registerStyle(sameAsA), 0);
    EXPECT_EQ(builder.registeredStyleCount(), 3);
    EXPECT_EQ(builder.getStyle(0).brushStyle, BrushStyle::cbsClear);
}

// A text given as a view is stored like a text value.
TEST(SheetStorageTest, TextViewsAreTextValues) {
    FakeEnvironment environment;
    test::FakeWriter writer;
    SheetBuilder builder(writer, environment);
    const std::u16string text = u"=1+2 007";
    builder.setCellValue(1, 2, std::u16string_view(text));
    builder.setCellValue(2, 2, Value(text));
    const Cell* viewCell = builder.sheet().findCell(1, 2);
    ASSERT_NE(viewCell, nullptr);
    EXPECT_EQ(viewCell->dataType(), CellDataType::cdtString);
    EXPECT_EQ(viewCell->stringValue(), builder.sheet().findCell(2, 2)->stringValue());
    EXPECT_EQ(builder.getFormatCode(1, 2), u"General");
    builder.setCellValue(1, 2, Value::null());
    EXPECT_EQ(builder.sheet().findCell(1, 2)->dataType(), CellDataType::cdtBlank);
    EXPECT_EQ(builder.workbook().strings().size(), 1u);
}

// Merged areas never overlap: spreadsheet programs refuse the whole workbook
// otherwise. The first of two intersecting areas stays; areas that only
// touch are both kept; a single cell is no merge.
TEST(SheetStorageTest, MergedAreasThatIntersectAnEarlierOneAreDropped) {
    FakeEnvironment environment;
    Workbook workbook(environment);
    Sheet& sheet = workbook.sheet(0);
    struct Case {
        MergedArea area;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 4, 0}, true},    // a group row
        {{0, 0, 4, 0}, false},   // the same area again
        {{2, 0, 2, 1}, false},   // reaching into it from below
        {{5, 0, 6, 0}, true},    // touching it on the right
        {{0, 1, 4, 1}, true},    // the next group row
        {{3, 3, 3, 3}, false},   // a single cell
        {{1, 5, 1, 40}, true},   // a tall area
        {{0, 39, 2, 39}, false}, // crossing it near its foot
        {{0, 41, 2, 41}, true},  // just below it
        {{1, 2, 1, 4}, true},    // just above it
        {{0, 2, 6, 2}, false},   // across the column of the last one
    };
    std::vector<MergedArea> expected;
    for (const Case& c : cases) {
        sheet.addMergedArea(c.area);
        if (c.kept)
            expected.push_back(c.area);
        EXPECT_EQ(sheet.mergedCells(), expected) << c.area.left << "," << c.area.top;
    }
}

} // namespace
} // namespace wtarvel
