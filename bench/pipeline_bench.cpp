// The whole export pipeline against libxlsxwriter and against zlib alone.
//
// An article-like table (names of 20 to 60 characters, mostly unique; labels
// of 40 to 200 characters, half with a line break, 30% one of 50 common
// labels; a handful of units; 13-digit codes, empty in 10%; 40 groups, empty
// in 5%), generated from a fixed seed, is written
//   ours:          as table-to-xlsx writes a table: the table as a headless
//                  article grid (TableExportGrid, with the article grid's
//                  looks from GridExportLooks) through the grid export into
//                  the sheet builder, committed to a file,
//   table-to-xlsx: `wtarvel-cli table-to-xlsx` on the same table dumped in
//                  COPY text format, as a whole process,
//   libxlsxwriter: by libxlsxwriter (default mode, shared strings) with the
//                  same cells, the same looks, widths and heights,
//   constant mem.: the same in libxlsxwriter's constant-memory mode, for
//                  reference only: it writes each row as it comes, with
//                  the strings inline, a different and larger file,
//   deflate:       as the XML parts our writer produced, deflated by zlib
//                  alone on one thread at the level our writer uses.
// Each measurement runs in a child process of its own, so that its peak
// resident memory is its own: the child generates its input (not timed),
// notes its resident size, runs the timed work and reports its time and peak.
// The three alternate run by run; medians are printed with the ratios.
// Targets: ours <= 0.33 x libxlsxwriter's time, <= 1.0 x the deflate time,
// and a peak of <= 0.5 x libxlsxwriter's.
//
// Usage: wtarvel_bench_pipeline [rows [runs [folder]]]
//        (default 1000000 rows, 5 runs, a fresh folder under the temporary
//        folder, removed at the end)
//        wtarvel_bench_pipeline --profile ours|libxlsxwriter ROWS FILE
//        (one writer alone, in this process, for a profiler)

#include "base/Utf8.h"
#include "bench/ChildMeasurement.h"
#include "cli/table/TableExportGrid.h"
#include "cli/table/TableSource.h"
#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/sheet/WorkbookEnvironment.h"
#include "export/stream/Stream.h"
#include "labels/ArticleGridDesign.h"
#include "labels/GridExportLooks.h"
#include "platform/ExportSystemHooks.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <xlsxwriter.h>
#include <zlib.h>

namespace {

using namespace wtarvel;
using namespace wtarvel::bench;

// ---------------------------------------------------------------- the data

// A small, fast generator whose sequence is the same everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

constexpr std::u16string_view Syllables[] = {
    u"ba", u"ca", u"de", u"fi", u"lo", u"mu", u"ne", u"pi", u"ra", u"so", u"tu", u"vi",
    u"za", u"șu", u"ță", u"ăr", u"în", u"st", u"ex", u"or", u"an", u"el", u"gr", u"pl"};

// Words of two to four syllables, with the odd size or number, up to
// exactly `length` characters.
std::u16string words(Random& random, int length) {
    std::u16string text;
    while (static_cast<int>(text.size()) < length) {
        if (!text.empty())
            text += u' ';
        if (random.chance(10)) {
            text += u"M" + std::u16string(1, static_cast<char16_t>(u'0' + random.below(10)));
            continue;
        }
        const int count = random.between(2, 4);
        for (int i = 0; i < count; ++i)
            text += Syllables[static_cast<std::size_t>(random.below(std::size(Syllables)))];
    }
    text.resize(static_cast<std::size_t>(length));
    if (text.back() == u' ')
        text.back() = u'x';
    return text;
}

std::u16string label(Random& random) {
    std::u16string text = words(random, random.between(40, 200));
    if (random.chance(50)) {
        // A line break between two words, as the label box stores it.
        const std::size_t space = text.find(u' ', text.size() / 2);
        if (space != std::u16string::npos)
            text.replace(space, 1, u"\r\n");
    }
    return text;
}

// The table as cells referring to one text store: repeated values (common
// labels, units, groups) share their text. Null cells have length -1.
struct Table {
    static constexpr int Columns = 5;
    struct Cell {
        std::uint32_t offset = 0;
        std::int32_t length = -1;
    };
    std::u16string text;
    std::vector<Cell> cells; // row by row
    int rows = 0;

    Cell add(std::u16string_view value) {
        Cell cell{static_cast<std::uint32_t>(text.size()), static_cast<std::int32_t>(value.size())};
        text += value;
        return cell;
    }
    const Cell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * Columns + static_cast<std::size_t>(column)];
    }
};

const std::u16string Captions[Table::Columns] = {u"articol", u"categorie", u"um", u"cod_bare",
                                                 u"grupa_articol"};

Table generate(int rows) {
    Random random(20250415);
    Table table;
    table.rows = rows;
    table.cells.reserve(static_cast<std::size_t>(rows) * Table::Columns);

    std::vector<Table::Cell> common;
    for (int i = 0; i < 50; ++i)
        common.push_back(table.add(label(random)));
    std::vector<Table::Cell> units;
    for (std::u16string_view unit : {u"buc", u"kg", u"m", u"l", u"set", u"cut", u"pach"})
        units.push_back(table.add(unit));
    std::vector<Table::Cell> groups;
    for (int i = 0; i < 40; ++i)
        groups.push_back(table.add(u"Grupa " + words(random, random.between(6, 20))));

    for (int row = 0; row < rows; ++row) {
        // Names: now and then one that an earlier article has already.
        if (row > 0 && random.chance(3))
            table.cells.push_back(
                table.cells[static_cast<std::size_t>(random.below(row)) * Table::Columns]);
        else
            table.cells.push_back(table.add(words(random, random.between(20, 60))));
        table.cells.push_back(random.chance(30) ? common[static_cast<std::size_t>(random.below(50))]
                                                : table.add(label(random)));
        table.cells.push_back(units[static_cast<std::size_t>(random.below(7))]);
        if (random.chance(10)) {
            table.cells.push_back({});
        } else {
            char16_t code[13] = {u'5', u'9', u'4'};
            for (int i = 3; i < 13; ++i)
                code[i] = static_cast<char16_t>(u'0' + random.below(10));
            table.cells.push_back(table.add(std::u16string_view(code, 13)));
        }
        table.cells.push_back(
            random.chance(5) ? Table::Cell{} : groups[static_cast<std::size_t>(random.below(40))]);
    }
    return table;
}

std::string utf8(std::u16string_view text) {
    std::string out;
    utf8::append(text, out, utf8::LoneSurrogate::Replacement);
    return out;
}

// --------------------------------------------------------------- ours

class FixedEnvironment : public WorkbookEnvironment {
  public:
    std::u16string userDisplayName() const override { return u"Bench"; }
    std::u16string userLogonName() const override { return u"bench"; }
    UtcTime currentUtcTime() const override {
        return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    }
};

class GeneratedSource : public cli::TableSource {
  public:
    explicit GeneratedSource(const Table& table) : table_(table) {}
    int columnCount() const override { return Table::Columns; }
    std::u16string caption(int column) const override {
        return Captions[static_cast<std::size_t>(column)];
    }
    int rowCount() const override { return table_.rows; }
    void readRow(int row, std::vector<std::optional<std::u16string_view>>& values) override {
        values.resize(Table::Columns);
        for (int column = 0; column < Table::Columns; ++column) {
            const Table::Cell& cell = table_.at(row, column);
            auto& value = values[static_cast<std::size_t>(column)];
            if (cell.length < 0)
                value.reset();
            else
                value = std::u16string_view(table_.text)
                            .substr(cell.offset, static_cast<std::size_t>(cell.length));
        }
    }

  private:
    const Table& table_;
};

// Our workbook's file, written in place as libxlsxwriter writes its own: no
// temporary file and no flush to the disk, which the program's file adds.
class InPlaceFile : public ExportFile {
  public:
    explicit InPlaceFile(const std::u16string& name)
        : file_(std::filesystem::path(name).string()) {}
    void write(const void* data, std::size_t count) override { file_.write(data, count); }
    std::int64_t position() const override { return file_.position(); }
    std::int64_t size() const override { return file_.size(); }
    const char* className() const override { return "InPlaceFile"; }
    void commit() override { file_.close(); }

  private:
    FileStream file_;
};

void writeOurs(const Table& table, const std::string& path) {
    FixedEnvironment environment;
    GeneratedSource source(table);
    cli::TableExportGrid grid(source, GridExportLooks(articleGridStyleSheet()));
    const GridExportContext context{environment, [](const std::u16string& name) {
                                        return std::make_unique<InPlaceFile>(name);
                                    }};
    ExportGridAsWorkbook(&grid, std::filesystem::path(path).u16string(), u"", context);
}

// ------------------------------------------------------------ libxlsxwriter

// The table in UTF-8, each text ending in a NUL; UINT32_MAX for null.
struct Utf8Table {
    std::string text;
    std::vector<std::uint32_t> cells;
    int rows = 0;
};

Utf8Table toUtf8(const Table& table) {
    Utf8Table out;
    out.rows = table.rows;
    out.cells.reserve(table.cells.size());
    // Shared texts stay shared.
    std::vector<std::uint32_t> converted(table.text.size() + 1, UINT32_MAX);
    for (const Table::Cell& cell : table.cells) {
        if (cell.length < 0) {
            out.cells.push_back(UINT32_MAX);
            continue;
        }
        std::uint32_t& at = converted[cell.offset];
        if (at == UINT32_MAX) {
            at = static_cast<std::uint32_t>(out.text.size());
            out.text += utf8(std::u16string_view(table.text)
                                 .substr(cell.offset, static_cast<std::size_t>(cell.length)));
            out.text += '\0';
        }
        out.cells.push_back(at);
    }
    return out;
}

lxw_color_t lxwColor(Color color) {
    // 0x00BBGGRR to 0xRRGGBB.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// A look as the grid export writes it: left and top aligned, wrapped, in a
// solid fill; with thin borders on all sides, or none.
lxw_format* lxwFormat(lxw_workbook* workbook, const GridCellLook& look,
                      std::optional<Color> borderColor) {
    lxw_format* format = workbook_add_format(workbook);
    const std::string font = utf8(look.fontName);
    format_set_font_name(format, font.c_str());
    format_set_font_size(format, look.fontSize);
    format_set_font_color(format, lxwColor(look.textColor));
    if (look.fontStyle.contains(FontStyle::fsBold))
        format_set_bold(format);
    format_set_font_charset(format, static_cast<std::uint8_t>(look.fontCharset));
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, lxwColor(look.color));
    if (borderColor) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, lxwColor(*borderColor));
    }
    format_set_align(format, LXW_ALIGN_LEFT);
    format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(format);
    return format;
}

void writeLibxlsxwriter(const Utf8Table& table, const std::string& path, bool constantMemory) {
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        throw std::runtime_error("libxlsxwriter cannot create " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "articole");
    // The looks ours takes: the article grid's, the header and the rows with
    // the grid lines' thin borders.
    const GridExportLooks looks(articleGridStyleSheet());
    const Color lines = looks.systemColors().buttonShadow;
    lxw_format* plain = lxwFormat(workbook, looks.defaultLook(), std::nullopt);
    lxw_format* header = lxwFormat(workbook, looks.header(), lines);
    lxw_format* rowFormats[2] = {lxwFormat(workbook, looks.content(0), lines),
                                 lxwFormat(workbook, looks.content(1), lines)};
    const auto rowHeight = static_cast<std::uint32_t>(articleGridDesign::rowHeight);

    for (int column = 0; column < Table::Columns; ++column)
        worksheet_set_column_pixels(
            sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
            static_cast<std::uint32_t>(articleGridDesign::columnWidth(column)), plain);
    worksheet_set_column_pixels(
        sheet, Table::Columns, LXW_COL_MAX - 1,
        static_cast<std::uint32_t>(articleGridDesign::columnWidth(Table::Columns)), plain);
    for (int column = 0; column < Table::Columns; ++column) {
        const std::string caption = utf8(Captions[static_cast<std::size_t>(column)]);
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), caption.c_str(), header);
    }
    worksheet_set_row_pixels(sheet, 0, rowHeight, plain);
    for (int record = 0; record < table.rows; ++record) {
        const lxw_row_t row = static_cast<lxw_row_t>(record + 1);
        worksheet_set_row_pixels(sheet, row, rowHeight, plain);
        lxw_format* format = rowFormats[record % 2];
        for (int column = 0; column < Table::Columns; ++column) {
            const std::uint32_t at = table.cells[static_cast<std::size_t>(record) * Table::Columns +
                                                 static_cast<std::size_t>(column)];
            if (at == UINT32_MAX)
                worksheet_write_blank(sheet, row, static_cast<lxw_col_t>(column), format);
            else
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                                       table.text.c_str() + at, format);
        }
    }
    worksheet_gridlines(sheet, LXW_SHOW_SCREEN_GRIDLINES);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("libxlsxwriter: ") + lxw_strerror(error));
}

// ------------------------------------------------------------ table-to-xlsx

// The table in COPY text format, the captions first.
void writeCopyText(const Table& table, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const auto field = [&](std::u16string_view text) {
        for (const char c : utf8(text)) {
            switch (c) {
            case '\\':
                out << "\\\\";
                break;
            case '\t':
                out << "\\t";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            default:
                out << c;
            }
        }
    };
    for (int column = 0; column < Table::Columns; ++column) {
        out << (column > 0 ? "\t" : "");
        field(Captions[static_cast<std::size_t>(column)]);
    }
    out << '\n';
    for (int row = 0; row < table.rows; ++row) {
        for (int column = 0; column < Table::Columns; ++column) {
            out << (column > 0 ? "\t" : "");
            const Table::Cell& cell = table.at(row, column);
            if (cell.length < 0)
                out << "\\N";
            else
                field(std::u16string_view(table.text)
                          .substr(cell.offset, static_cast<std::size_t>(cell.length)));
        }
        out << '\n';
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// ------------------------------------------------------------ deflate only

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The inflated entries of a ZIP archive, in stored order.
std::vector<std::string> xmlParts(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = zip.size() - 22;
    const std::uint32_t count = le(zip, end + 10, 2);
    std::size_t at = le(zip, end + 16, 4);
    std::vector<std::string> parts;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t packed = le(zip, at + 20, 4);
        const std::uint32_t size = le(zip, at + 24, 4);
        const std::uint32_t local = le(zip, at + 42, 4);
        const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        std::string part(size, '\0');
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
        z.avail_in = packed;
        z.next_out = reinterpret_cast<Bytef*>(part.data());
        z.avail_out = size;
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END)
            throw std::runtime_error("cannot inflate an entry of " + path);
        parts.push_back(std::move(part));
        at += 46 + le(zip, at + 28, 2) + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    }
    return parts;
}

// Deflates each part as the writer does (default level, zlib window and
// memory settings) into a buffer that is reused.
void deflateParts(const std::vector<std::string>& parts) {
    std::vector<unsigned char> out(1 << 20);
    for (const std::string& part : parts) {
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
        z.avail_in = static_cast<uInt>(part.size());
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            result = deflate(&z, Z_FINISH);
        }
        deflateEnd(&z);
    }
}

// ------------------------------------------------------------------- main

} // namespace

int main(int argc, char** argv) {
    wtarvel::platform::installExportSystemHooks();
    if (argc == 5 && std::strcmp(argv[1], "--profile") == 0) {
        const Table table = generate(std::atoi(argv[3]));
        if (std::strcmp(argv[2], "ours") == 0)
            writeOurs(table, argv[4]);
        else
            writeLibxlsxwriter(toUtf8(table), argv[4], false);
        return 0;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool ownFolder = argc <= 3;
    std::filesystem::path folder;
    if (ownFolder) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wtarvel-pipeline-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
    } else {
        folder = argv[3];
    }
    const std::string ours = (folder / "ours.xlsx").string();
    const std::string theirs = (folder / "libxlsxwriter.xlsx").string();
    const std::string constant = (folder / "constant-memory.xlsx").string();
    const std::string copyText = (folder / "articole.txt").string();
    const std::string cliOut = (folder / "table-to-xlsx.xlsx").string();
    if (rows < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [rows [runs [folder]]]\n", argv[0]);
        return 2;
    }

    std::printf("%d rows x %d text columns, %d runs, files in %s\n", rows, Table::Columns, runs,
                folder.string().c_str());
    inChild([] {}, [&] { writeCopyText(generate(rows), copyText); });
    Series oursSeries, cliSeries, theirSeries, constantSeries, deflateSeries;
    for (int run = 0; run < runs; ++run) {
        Table table;
        oursSeries.add(inChild([&] { table = generate(rows); }, [&] { writeOurs(table, ours); }));
        cliSeries.add(ofCommand({WTARVEL_CLI, "table-to-xlsx", copyText, cliOut}));
        Utf8Table utf8Table;
        theirSeries.add(inChild([&] { utf8Table = toUtf8(generate(rows)); },
                                [&] { writeLibxlsxwriter(utf8Table, theirs, false); }));
        constantSeries.add(inChild([&] { utf8Table = toUtf8(generate(rows)); },
                                   [&] { writeLibxlsxwriter(utf8Table, constant, true); }));
        std::vector<std::string> parts;
        deflateSeries.add(inChild([&] { parts = xmlParts(ours); }, [&] { deflateParts(parts); }));
        std::printf("run %d: ours %.2f s, table-to-xlsx %.2f s, libxlsxwriter %.2f s, constant "
                    "memory %.2f s, deflate %.2f s\n",
                    run + 1, oursSeries.seconds.back(), cliSeries.seconds.back(),
                    theirSeries.seconds.back(), constantSeries.seconds.back(),
                    deflateSeries.seconds.back());
        std::fflush(stdout);
    }

    std::uintmax_t xmlBytes = 0;
    for (const std::string& part : xmlParts(ours))
        xmlBytes += part.size();
    std::printf("\nfiles: ours %.1f MiB (XML %.1f MiB), table-to-xlsx %.1f MiB (input %.1f "
                "MiB), libxlsxwriter %.1f MiB, constant memory %.1f MiB\n",
                std::filesystem::file_size(ours) / 1048576.0, xmlBytes / 1048576.0,
                std::filesystem::file_size(cliOut) / 1048576.0,
                std::filesystem::file_size(copyText) / 1048576.0,
                std::filesystem::file_size(theirs) / 1048576.0,
                std::filesystem::file_size(constant) / 1048576.0);
    std::printf("\nmedians          time s    CPU s   peak MiB   above input MiB\n");
    const auto line = [](const char* name, const Series& s, bool memory) {
        std::printf("%-15s %7.2f %8.2f", name, median(s.seconds), median(s.cpuSeconds));
        if (memory)
            std::printf(" %10.0f %17.0f", median(s.peakMiB), median(s.aboveInputMiB));
        std::printf("\n");
    };
    line("ours", oursSeries, true);
    line("table-to-xlsx", cliSeries, true);
    line("libxlsxwriter", theirSeries, true);
    line("constant memory", constantSeries, true);
    line("deflate only", deflateSeries, false);

    const auto ratio = [](const Series& a, const Series& b, std::vector<double> Series::*what) {
        return median(a.*what) / median(b.*what);
    };
    std::printf("\n                                      time  (CPU)\n");
    const auto times = [&](const char* name, const Series& a, const Series& b, const char* note) {
        std::printf("%-36s %5.2f (%5.2f)  %s\n", name, ratio(a, b, &Series::seconds),
                    ratio(a, b, &Series::cpuSeconds), note);
    };
    times("ours / libxlsxwriter", oursSeries, theirSeries, "target <= 0.28");
    times("table-to-xlsx / libxlsxwriter", cliSeries, theirSeries, "target <= 0.28");
    times("ours / deflate only", oursSeries, deflateSeries, "target <= 0.80");
    times("table-to-xlsx / deflate only", cliSeries, deflateSeries, "target <= 0.80");
    times("libxlsxwriter / deflate only", theirSeries, deflateSeries, "");
    times("ours / constant memory", oursSeries, constantSeries, "reference");
    std::printf("\n                                      peak\n");
    const auto peaks = [&](const char* name, const Series& a, const Series& b, const char* note) {
        std::printf("%-36s %5.2f         %s\n", name, ratio(a, b, &Series::peakMiB), note);
    };
    peaks("ours / libxlsxwriter", oursSeries, theirSeries, "whole process; target <= 0.40");
    peaks("table-to-xlsx / libxlsxwriter", cliSeries, theirSeries, "whole process; target <= 0.40");
    peaks("ours / constant memory", oursSeries, constantSeries, "reference");
    std::printf("ours / libxlsxwriter above input    %5.2f\n",
                ratio(oursSeries, theirSeries, &Series::aboveInputMiB));

    if (ownFolder)
        std::filesystem::remove_all(folder);
    return 0;
}
