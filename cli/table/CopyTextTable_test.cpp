#include "cli/table/CopyTextTable.h"
#include "cli/table/TableFormatError.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace wtarvel::cli;

namespace {

// A text handed out at most `step` bytes per read, so that every byte of it
// falls at the end of a piece once.
class TrickleDevice : public QIODevice {
  public:
    TrickleDevice(const std::string& text, qint64 step) : text_(text), step_(step) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return static_cast<qint64>(text_.size()); }
    int reads = 0;

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        ++reads;
        const qint64 n = std::min({maxSize, step_, size() - pos()});
        std::memcpy(data, text_.data() + pos(), static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::string text_;
    qint64 step_;
};

using Row = std::vector<std::optional<std::u16string>>;

std::vector<Row> rowsOf(CopyTextTable& table) {
    std::vector<Row> rows;
    std::vector<std::optional<std::u16string_view>> values;
    for (int i = 0; i < table.rowCount(); ++i) {
        table.readRow(i, values);
        Row& row = rows.emplace_back();
        for (const auto& value : values)
            row.push_back(value ? std::optional<std::u16string>(*value) : std::nullopt);
    }
    return rows;
}

// The message the table raises for the text, or "" when it reads. A short
// text is also read a few bytes at a time, which must give the same.
std::string problemOf(const std::string& text) {
    const auto problem = [&](qint64 step) -> std::string {
        try {
            if (step == 0)
                CopyTextTable table(text, "t.txt");
            else
                CopyTextTable table(std::make_unique<TrickleDevice>(text, step), "t.txt");
            return {};
        } catch (const TableFormatError& e) {
            return e.what();
        }
    };
    const std::string whole = problem(0);
    if (text.size() < 65536) {
        EXPECT_EQ(problem(3), whole);
    }
    return whole;
}

} // namespace

// Each escape of the format in a one-column table.
TEST(CopyTextTable, DecodesEveryEscape) {
    const struct {
        std::string field;
        std::optional<std::u16string> value;
    } cases[] = {
        {"plain", u"plain"},
        {"", u""},
        {"\\N", std::nullopt},
        {"\\\\N", u"\\N"},
        {"a\\N", u"aN"},
        {"\\Nx", u"Nx"},
        {"\\b\\f\\n\\r\\t\\v", u"\b\f\n\r\t\v"},
        {"\\\\", u"\\"},
        {"\\q\\ \\\"", u"q \""},
        {"\\101\\0411\\7\\60", u"A!1\a0"},
        {"\\x41\\x4a\\x4Z\\xZ\\x", u"AJ\x04ZxZx"},
        {"\\303\\244\\xc8\\x9b", u"\u00e4\u021b"},
        {"  &<>\"' _x0041_ ", u"  &<>\"' _x0041_ "},
        {"\xc8\x9a\xf0\x9f\x98\x80\xef\xbf\xbf", u"\u021a\U0001F600\uFFFF"},
        {"a\\\nb\\\rc", u"a\nb\rc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CopyTextTable table("caption\n" + c.field + "\n", "t.txt");
        ASSERT_EQ(table.rowCount(), 1);
        EXPECT_EQ(rowsOf(table), std::vector<Row>{Row{c.value}});
    }
}

// Captions, field splitting, the three kinds of line ends, a last line
// without its line end and the end-of-data marker.
TEST(CopyTextTable, ReadsRowsAndCaptions) {
    const std::vector<Row> expected = {Row{u"1", std::nullopt, u""}, Row{u"x y", u"\t", u"z"}};
    const std::string texts[] = {
        "a\tb\\tc\t\xc8\x9b\n1\t\\N\t\nx y\t\\t\tz\n",
        "a\tb\\tc\t\xc8\x9b\r\n1\t\\N\t\r\nx y\t\\t\tz\r\n",
        "a\tb\\tc\t\xc8\x9b\r1\t\\N\t\rx y\t\\t\tz",
        "a\tb\\tc\t\xc8\x9b\n1\t\\N\t\nx y\t\\t\tz\n\\.\n",
        "a\tb\\tc\t\xc8\x9b\n1\t\\N\t\nx y\t\\t\tz\n\\.",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CopyTextTable table(text, "t.txt");
        ASSERT_EQ(table.columnCount(), 3);
        EXPECT_EQ(table.caption(0), u"a");
        EXPECT_EQ(table.caption(1), u"b\tc");
        EXPECT_EQ(table.caption(2), u"\u021b");
        EXPECT_EQ(rowsOf(table), expected);
    }

    // However the input is cut into pieces, the same rows come out.
    for (const qint64 step : {1, 2, 5}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(step);
            auto device = std::make_unique<TrickleDevice>(text, step);
            const TrickleDevice& reads = *device;
            CopyTextTable table(std::move(device), "t.txt");
            EXPECT_GE(reads.reads, static_cast<int>(text.size() / step));
            EXPECT_EQ(rowsOf(table), expected);
        }
    }

    CopyTextTable headerOnly("a\tb\n", "t.txt");
    EXPECT_EQ(headerOnly.columnCount(), 2);
    EXPECT_EQ(headerOnly.rowCount(), 0);
}

// Every malformed table names its file and the line where the problem is.
TEST(CopyTextTable, MalformedTablesNameTheLine) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Line 1 of \"t.txt\": the header line with the column captions is missing"},
        {"\\.\n", "Line 1 of \"t.txt\": the header line with the column captions is missing"},
        {"a\t\\N\n", "Line 1 of \"t.txt\": column 2 has \\N (null) as caption"},
        {"a\xff\n", "Line 1 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xff"},
        {"a\tb\n1\t2\n3\n", "Line 3 of \"t.txt\": missing data for column \"b\""},
        {"a\t\xc8\x9b\n\n", "Line 2 of \"t.txt\": missing data for column \"\xc8\x9b\""},
        {"a\tb\n1\t2\t3\n", "Line 2 of \"t.txt\": extra data after last expected column"},
        {"a\tb\n1\\\n2\n", "Line 2 of \"t.txt\": missing data for column \"b\""},
        {"a\nok\n\xc3(\n",
         "Line 3 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xc3 0x28"},
        {"a\n\\0\n", "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0x00"},
        {"a\nx\\000y\n", "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0x00"},
        {"a\n\\355\\240\\200\n",
         "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xed 0xa0 0x80"},
        {"a\n\xe2\x82\n",
         "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xe2 0x82"},
        {"a\n\xf4\x90\x80\x80\n",
         "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xf4 0x90 0x80 0x80"},
        {"a\n\xc0\xaf\n",
         "Line 2 of \"t.txt\": invalid byte sequence for encoding \"UTF8\": 0xc0 0xaf"},
        {"a\n1\nx\\", "Line 3 of \"t.txt\": backslash at the end of the file"},
        {"a\nx\\.y\n", "Line 2 of \"t.txt\": end-of-copy marker \\. not alone on its line"},
        {"a\n\\.x\n", "Line 2 of \"t.txt\": end-of-copy marker \\. not alone on its line"},
        {"a\n1\n\\.\n2\n", "Line 4 of \"t.txt\": data after the end-of-copy marker \\."},
        {"a\n1\r2\n", "Line 2 of \"t.txt\": literal carriage return found in data; use \"\\r\" "
                      "for a carriage return"},
        {"a\r\n1\r2\r\n", "Line 2 of \"t.txt\": literal carriage return found in data; use "
                          "\"\\r\" for a carriage return"},
        {"a\r\n1\n", "Line 2 of \"t.txt\": literal newline found in data; use \"\\n\" for a "
                     "newline"},
        {"a\r1\n", "Line 2 of \"t.txt\": literal newline found in data; use \"\\n\" for a "
                   "newline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(problemOf(c.text), c.message);
    }
}

// A sheet holds 16384 columns and 1048576 rows; the table may fill them, not
// more.
TEST(CopyTextTable, SheetLimits) {
    std::string header = "c";
    for (int i = 1; i < CopyTextTable::MaxColumns; ++i)
        header += "\tc";
    EXPECT_EQ(CopyTextTable(header + "\n", "t.txt").columnCount(), 16384);
    EXPECT_EQ(problemOf(header + "\tc\n"),
              "Line 1 of \"t.txt\": a sheet holds at most 16384 columns");

    std::string full = "c\n";
    for (int i = 0; i < CopyTextTable::MaxRecords; ++i)
        full += "x\n";
    EXPECT_EQ(CopyTextTable(full, "t.txt").rowCount(), 1048575);
    EXPECT_EQ(problemOf(full + "y\n"), "Line 1048577 of \"t.txt\": a sheet holds at most "
                                       "1048576 rows, the header and 1048575 records");
}

std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Rows are read again from the file as they are asked for, in any order,
// also when they lie far apart; a file that changes after it was checked is
// reported, never read as something else.
TEST(CopyTextTable, RowsAreReadFromTheFileAsAskedFor) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "wtarvel-copy-table-test.txt";
    std::string text = "a\tb\n";
    const std::string longField(3 << 20, 'x'); // longer than a piece of input
    for (int i = 0; i < 2000; ++i)
        text +=
            std::to_string(i) + "\t" + (i == 1000 ? longField : "r\\n" + std::to_string(i)) + "\n";
    std::ofstream(path, std::ios::binary) << text;

    CopyTextTable table = CopyTextTable::fromFile(QString::fromStdString(path.string()));
    ASSERT_EQ(table.rowCount(), 2000);
    std::vector<std::optional<std::u16string_view>> values;
    for (const int row : {0, 1, 1999, 1000, 1001, 5, 6, 7}) {
        SCOPED_TRACE(row);
        table.readRow(row, values);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], u16(std::to_string(row)));
        if (row == 1000)
            EXPECT_EQ(values[1]->size(), longField.size());
        else
            EXPECT_EQ(values[1], u"r\n" + u16(std::to_string(row)));
    }

    std::ofstream(path, std::ios::binary) << "a\tb\n1\n";
    try {
        table.readRow(0, values);
        ADD_FAILURE() << "a changed file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The file \"" + path.string() + "\" changed while it was read.");
    }
    std::filesystem::remove(path);
}
