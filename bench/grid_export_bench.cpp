// Exporting a loaded article grid of a million rows.
//
// The generated articles of the article benchmarks are loaded by Cauta into
// the article list (the view model of the window, no window needed); then,
// each in a child process of its own and alternating run by run:
//   grid:          the grid export of the loaded list (the headless grid
//                  with the designed layout, into a file written as a whole),
//                  timed from the export call to the file written;
//   table-to-xlsx: `wtarvel-cli table-to-xlsx` on the same rows dumped in
//                  COPY text format, as a whole process;
//   libxlsxwriter: libxlsxwriter (default mode, shared strings) writing the
//                  same sheet from the same loaded list, with the same looks,
//                  widths and heights.
// Memory is the peak above what the loaded list holds (grid, libxlsxwriter)
// and the whole process. A warm-up run comes first; medians are printed with
// the ratios and the targets.
//
// Usage: scripts/bench wtarvel_bench_grid_export [records [runs]]
//        (default 1000000 records, 5 runs)

#include "bench/BenchArticleDatabase.h"
#include "bench/ChildMeasurement.h"
#include "data/Connection.h"
#include "data/GridStyleSheet.h"
#include "data/TableDefinitions.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "labels/ArticleExportGrid.h"
#include "labels/ArticleGridDesign.h"
#include "labels/ArticleList.h"
#include "labels/GridExportLooks.h"
#include "platform/ExportSystemHooks.h"
#include "platform/SaveFileStream.h"
#include "platform/SystemWorkbookEnvironment.h"
#include "tests/support/DataTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <xlsxwriter.h>

using namespace wtarvel;
using namespace wtarvel::bench;
using namespace wtarvel::test;

namespace {

namespace fs = std::filesystem;

// The rows of the article query in COPY text format, the captions first.
void dumpCopyText(const fs::path& path, const ArticleList& list) {
    PgConnPtr connection =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, articleDatabase, "require");
    std::string query = dsArticoleSql().join(u'\n').toStdString();
    while (!query.empty() && (query.back() == ';' || query.back() == '\n'))
        query.pop_back();
    const std::string sql = "COPY (" + query + ") TO STDOUT";
    PGresult* result = PQexec(connection.get(), sql.c_str());
    if (PQresultStatus(result) != PGRES_COPY_OUT)
        throw std::runtime_error(PQerrorMessage(connection.get()));
    PQclear(result);
    std::ofstream out(path, std::ios::binary);
    for (int column = 0; column < list.columnCount(); ++column)
        out << (column ? "\t" : "") << list.columnName(column).toStdString();
    out << '\n';
    char* buffer = nullptr;
    int length = 0;
    while ((length = PQgetCopyData(connection.get(), &buffer, 0)) > 0) {
        out.write(buffer, length);
        PQfreemem(buffer);
    }
    while ((result = PQgetResult(connection.get())))
        PQclear(result);
}

// The list loaded as after Cauta; kept for the rest of the child's life.
struct LoadedList {
    LoadedList() : conTez(QStringLiteral("conTez")) {
        setUpConTez(conTez);
        list = std::make_unique<ArticleList>(conTez);
        list->cauta();
    }
    Connection conTez;
    std::unique_ptr<ArticleList> list;
};

void exportGrid(ArticleList& list, const fs::path& out) {
    DesignedExportGrid grid = designedArticleGrid(list);
    const platform::SystemWorkbookEnvironment environment;
    ExportGridAsWorkbook(&grid, out.u16string(), u"xlsx",
                         GridExportContext{environment, platform::SaveFileStream::factory()});
}

lxw_format* lxwFormat(lxw_workbook* workbook, const GridCellLook& look, bool borders) {
    const auto rgb = [](Color c) {
        return static_cast<lxw_color_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    };
    lxw_format* format = workbook_add_format(workbook);
    const std::string name = QString::fromStdU16String(look.fontName).toStdString();
    format_set_font_name(format, name.c_str());
    format_set_font_size(format, look.fontSize);
    format_set_font_color(format, rgb(look.textColor));
    if (look.fontStyle.contains(FontStyle::fsBold))
        format_set_bold(format);
    format_set_bg_color(format, rgb(look.color));
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_align(format, LXW_ALIGN_LEFT);
    format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(format);
    if (borders) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, rgb(0xA0A0A0));
    }
    return format;
}

// The same sheet through libxlsxwriter, from the loaded list.
void writeWithLibxlsxwriter(const ArticleList& list, const fs::path& out) {
    const GridExportLooks looks(articleGridStyleSheet());
    lxw_workbook* workbook = workbook_new(out.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Articole");
    lxw_format* header = lxwFormat(workbook, looks.header(), true);
    lxw_format* rows[2] = {lxwFormat(workbook, looks.content(0), true),
                           lxwFormat(workbook, looks.content(1), true)};
    const int columns = list.columnCount();
    for (int column = 0; column < columns; ++column) {
        const lxw_col_t c = static_cast<lxw_col_t>(column);
        // Pixels to character widths as the format counts them for the
        // default font.
        worksheet_set_column(sheet, c, c, (articleGridDesign::columnWidth(column) - 5) / 7.0,
                             nullptr);
        worksheet_write_string(sheet, 0, c, list.columnName(column).toStdString().c_str(), header);
    }
    const double height = articleGridDesign::rowHeight * 0.75;
    worksheet_set_row(sheet, 0, height, nullptr);
    const std::vector<RecordId>& records = list.view().filteredRecords();
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const lxw_row_t row = static_cast<lxw_row_t>(i + 1);
        worksheet_set_row(sheet, row, height, nullptr);
        for (int column = 0; column < columns; ++column) {
            const CellText cell = list.cells().cell(records[i], column);
            const lxw_col_t c = static_cast<lxw_col_t>(column);
            if (cell.isNull) {
                worksheet_write_blank(sheet, row, c, rows[i % 2]);
                continue;
            }
            text.assign(cell.utf8);
            worksheet_write_string(sheet, row, c, text.c_str(), rows[i % 2]);
        }
    }
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("libxlsxwriter: ") + lxw_strerror(error));
}

} // namespace

int main(int argc, char** argv) {
    platform::installExportSystemHooks();
    const std::optional<ArticleBenchSize> benchSize = prepareArticleBench(argc, argv);
    if (!benchSize)
        return 2;
    const int records = benchSize->records;
    const int runs = benchSize->runs;
    const fs::path folder =
        fs::temp_directory_path() / ("wtarvel-grid-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path copyText = folder / "articole.txt";
    inChild([] {},
            [&] {
                LoadedList loaded;
                dumpCopyText(copyText, *loaded.list);
            });

    Series grid, cli, lxw;
    for (int run = 0; run <= runs; ++run) {
        std::unique_ptr<LoadedList> loaded;
        grid.add(inChild([&] { loaded = std::make_unique<LoadedList>(); },
                         [&] { exportGrid(*loaded->list, folder / "grid.xlsx"); }));
        cli.add(ofCommand(
            {WTARVEL_CLI, "table-to-xlsx", copyText.string(), (folder / "table.xlsx").string()}));
        lxw.add(inChild([&] { loaded = std::make_unique<LoadedList>(); },
                        [&] { writeWithLibxlsxwriter(*loaded->list, folder / "lxw.xlsx"); }));
        std::printf("%s %d: grid export %.2f s, table-to-xlsx %.2f s, libxlsxwriter %.2f s\n",
                    run ? "run" : "warm-up", run, grid.seconds.back(), cli.seconds.back(),
                    lxw.seconds.back());
        if (run == 0)
            grid = cli = lxw = Series();
        std::fflush(stdout);
    }
    const auto size = [&](const char* name) { return fs::file_size(folder / name) / 1048576.0; };
    std::printf("\nfiles: grid %.1f MiB, table-to-xlsx %.1f MiB, libxlsxwriter %.1f MiB\n",
                size("grid.xlsx"), size("table.xlsx"), size("lxw.xlsx"));
    std::printf("\n%d records, medians of %d runs   time s   CPU s   peak MiB   above loaded MiB\n",
                records, runs);
    const auto row = [](const char* name, const Series& s, bool above) {
        std::printf("%-16s %26.2f %7.2f %10.0f %13s\n", name, median(s.seconds),
                    median(s.cpuSeconds), median(s.peakMiB),
                    above ? std::to_string(static_cast<int>(median(s.aboveInputMiB))).c_str()
                          : "-");
    };
    row("grid export", grid, true);
    row("table-to-xlsx", cli, false);
    row("libxlsxwriter", lxw, true);
    std::printf("loaded list: %.0f MiB\n\n", median(grid.inputMiB));
    std::printf("grid export / table-to-xlsx time   %.2f (CPU %.2f)   target <= 1.15\n",
                median(grid.seconds) / median(cli.seconds),
                median(grid.cpuSeconds) / median(cli.cpuSeconds));
    std::printf("grid export / libxlsxwriter memory %.2f above the loaded list   target <= 0.25\n",
                median(grid.aboveInputMiB) / median(lxw.aboveInputMiB));
    std::printf("grid export above the loaded list / libxlsxwriter whole peak %.2f\n",
                median(grid.aboveInputMiB) / median(lxw.peakMiB));
    fs::remove_all(folder);
    return 0;
}
