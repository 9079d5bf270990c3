#include "cli/table/CopyTextTable.h"
#include "cli/table/TableExportGrid.h"
#include "cli/TableToXlsxReference.h"
#include "data/GridStyleSheet.h"
#include "export/grid/ExportGridAsWorkbook.h"
#include "export/stream/Stream.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "labels/GridExportLooks.h"
#include "platform/UserName.h"
#include "tests/support/CliProcess.h"
#include "tests/support/RecordingExportProvider.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

const char* const Usage = "usage: wtarvel-cli table-to-xlsx IN OUT\n";

const std::string ArticleHeader = "articol\tcategorie\tum\tcod_bare\tgrupa_articol\n";

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

QString q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

CliResult convert(const std::filesystem::path& in, const std::filesystem::path& out) {
    return runCli({"table-to-xlsx", q(in), q(out)});
}

// A reference workbook in cli/testdata.
std::filesystem::path referenceFile(const std::string& name) {
    return std::filesystem::path(WTARVEL_CLI_TESTDATA) / name;
}

// The lines of the reader's report that start with `prefix`.
std::vector<std::string> reportLines(const std::string& report, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos)
            end = report.size();
        const std::string line = report.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

const std::string HeaderLook =
    "font=\"MS Sans Serif\",8,b,FFFFFFFF fill=solid,FF316AC5,FF316AC5 "
    "border=thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0 align=left,top,wrap "
    "numfmt=\"General\"";
const std::string EvenLook =
    "font=\"Segoe UI\",9,-,FF000000 fill=solid,FFD9EAF7,FFD9EAF7 "
    "border=thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0 align=left,top,wrap "
    "numfmt=\"General\"";
const std::string OddLook =
    "font=\"Segoe UI\",9,-,FF000000 fill=solid,FFEAF3FB,FFEAF3FB "
    "border=thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0,thin:FFA0A0A0 align=left,top,wrap "
    "numfmt=\"General\"";

} // namespace

// Hard texts of every kind, read back by the independent reader: values (a
// null is a blank cell with its row's look), looks, widths and heights.
TEST(TableToXlsxCommand, HardTextsReadBack) {
    TempDir dir;
    const std::string label(40000, 'L');
    writeText(dir.file("in.txt"),
              ArticleHeader +
                  "\xc8\x98urub M4 &<>\"'\tLinia 1\\nLinia 2\\r\\nLinia 3\\rLinia 4\tbuc\t\\N\t"
                  "  Grupa  \n"
                  "\\x01 ctl\\t tab\\x7f\t" +
                  label + "\t\\N\t5941234567890\t\xf0\x9f\x98\x80 non-BMP \xef\xbf\xbf\n" +
                  "_x0041_\t\t\\\\N\t0012\t\\N\n");
    const CliResult result = convert(dir.file("in.txt"), dir.file("Raport 15.04.2025.xlsx"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    const CheckResult check =
        runXlsxCheck(dir.file("Raport 15.04.2025.xlsx"),
                     {
                         {"A1", ExpectedValue::text(u"articol")},
                         {"E1", ExpectedValue::text(u"grupa_articol")},
                         {"A2", ExpectedValue::text(u"\u0218urub M4 &<>\"'")},
                         // The package's XML turns every line break into a line feed.
                         {"B2", ExpectedValue::text(u"Linia 1\nLinia 2\nLinia 3\nLinia 4")},
                         {"C2", ExpectedValue::text(u"buc")},
                         {"D2", ExpectedValue::none()},
                         {"E2", ExpectedValue::text(u"  Grupa  ")},
                         {"A3", ExpectedValue::text(u"\x01 ctl\t tab\x7f")},
                         // Spreadsheet programs hold 32767 units in a cell.
                         {"B3", ExpectedValue::text(std::u16string(32767, u'L'))},
                         {"C3", ExpectedValue::none()},
                         {"D3", ExpectedValue::text(u"5941234567890")},
                         {"E3", ExpectedValue::text(u"\U0001F600 non-BMP \uFFFF")},
                         {"A4", ExpectedValue::text(u"_x0041_")},
                         {"B4", ExpectedValue::text(u"")},
                         {"C4", ExpectedValue::text(u"\\N")},
                         {"D4", ExpectedValue::text(u"0012")},
                         {"E4", ExpectedValue::none()},
                     });
    EXPECT_EQ(check.exitCode, 0) << check.output;

    EXPECT_EQ(reportLines(check.output, "sheet "),
              std::vector<std::string>{
                  "sheet \"Raport 15.04.2025\" state=visible dimensions=A1:E4 gridlines=True"});
    EXPECT_EQ(reportLines(check.output, "cols "),
              (std::vector<std::string>{
                  "cols 1-1 width=55.28515625 custom=True hidden=False",
                  "cols 2-2 width=46.42578125 custom=True hidden=False",
                  "cols 3-3 width=5.140625 custom=True hidden=False",
                  "cols 4-4 width=17.5703125 custom=True hidden=False",
                  "cols 5-5 width=21.42578125 custom=True hidden=False",
                  "cols 6-16384 width=12.140625 custom=True hidden=False",
              }));
    EXPECT_EQ(reportLines(check.output, "row "),
              (std::vector<std::string>{
                  "row 1 height=14.25 custom=True", "row 2 height=14.25 custom=True",
                  "row 3 height=14.25 custom=True", "row 4 height=14.25 custom=True"}));
    // Every cell of the area exists with its row's look.
    const std::vector<std::string> cells = reportLines(check.output, "cell ");
    ASSERT_EQ(cells.size(), 20u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(cells[i]);
        const std::string& look = i < 5 ? HeaderLook : (i / 5) % 2 == 1 ? EvenLook : OddLook;
        EXPECT_EQ(cells[i].substr(cells[i].size() - look.size()), look);
        EXPECT_EQ(cells[i].substr(5, 2), std::string(1, char('A' + i % 5)) + char('1' + i / 5));
    }
}

// The workbooks are those the tool wrote before it went through the grid
// export: made here with the environment pinned, they hold the reference
// workbooks' entries in the same order, each with the same name, header
// fields, date, CRC-32, size and inflated content. Only the compressed bytes
// may differ, as the compressor's output is not part of what is kept.
TEST(TableToXlsxCommand, WorkbooksKeepEveryEntryOfTheReferences) {
    TempDir dir;
    for (const TableToXlsxReference& c : tableToXlsxReferences()) {
        SCOPED_TRACE(c.reference);
        writeText(dir.file("in.txt"), c.input);
        cli::CopyTextTable table = cli::CopyTextTable::fromFile(q(dir.file("in.txt")));
        cli::TableExportGrid grid(table, GridExportLooks(articleGridStyleSheet()));
        const PinnedEnvironment environment;
        MemoryStream stream;
        exportGridToStream(stream, sheetNameOfFile(QString::fromStdString(c.out).toStdU16String()),
                           grid, environment);
        const std::vector<std::uint8_t> reference = readFile(referenceFile(c.reference));
        ASSERT_FALSE(reference.empty());
        const auto written = archiveEntries(pinZipTimes(stream.bytes()));
        const auto expected = archiveEntries(reference);
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(written[i].name, expected[i].name);
            EXPECT_EQ(written[i].crc32, crcOf(written[i].content));
            EXPECT_TRUE(written[i] == expected[i]);
        }
    }
}

// The program writes them too: every part but the document properties, which
// carry this machine's user and clock, is the reference's.
TEST(TableToXlsxCommand, TheProgramWritesTheReferenceWorkbooks) {
    TempDir dir;
    QString user = wtarvel::platform::currentUserDisplayName();
    if (user.isEmpty())
        user = wtarvel::platform::currentUserName();
    const std::string stamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z";
    const QRegularExpression properties(QString::fromStdString(
        "<dc:creator>" + user.toStdString() + "</dc:creator><cp:lastModifiedBy>" +
        user.toStdString() + "</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
        stamp + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + stamp +
        "</dcterms:modified>"));
    for (const TableToXlsxReference& c : tableToXlsxReferences()) {
        SCOPED_TRACE(c.reference);
        writeText(dir.file("in.txt"), c.input);
        const std::filesystem::path out = dir.path() / std::u8string(c.out.begin(), c.out.end());
        const CliResult result = convert(dir.file("in.txt"), out);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");

        const auto written = readPackage(readFile(out));
        const auto expected = readPackage(readFile(referenceFile(c.reference)));
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(expected[i].first);
            EXPECT_EQ(written[i].first, expected[i].first);
            if (expected[i].first != "docProps/core.xml")
                EXPECT_TRUE(written[i].second == expected[i].second);
            else
                EXPECT_TRUE(properties.match(QString::fromStdString(written[i].second)).hasMatch())
                    << written[i].second;
        }
        std::filesystem::remove(out);
    }
}

// The table as a grid, asserted call by call for two article records: the
// default look, the header look five times, the even and the odd row looks
// five times each, the designed widths, rows of 19 pixels, the whole area in
// the default look, then the header and the records; every column takes its
// value as it is (a text, an empty text, a null).
TEST(TableExportGrid, TwoArticlesCallByCall) {
    cli::CopyTextTable table(ArticleHeader +
                                 "A001\tEticheta 1\\nrand 2\tbuc\t5941234567890\tGrupa A\n"
                                 "B002\t\\N\tkg\t\t\\N\n",
                             "in.txt");
    cli::TableExportGrid grid(table, GridExportLooks(articleGridStyleSheet()));
    RecordingExportProvider provider;
    exportGridTo(provider, u"Articole_15.04", grid);

    EXPECT_EQ(provider.calls(), flatGridCalls("Articole_15.04", {387, 325, 36, 123, 150}, 19, 19,
                                              {{"text:articol", "text:categorie", "text:um",
                                                "text:cod_bare", "text:grupa_articol"},
                                               {"text:A001", "text:Eticheta 1\nrand 2", "text:buc",
                                                "text:5941234567890", "text:Grupa A"},
                                               {"text:B002", "null", "text:kg", "text:", "null"}}));

    // The article grid's looks: cream default without borders, blue header,
    // two row colours, thin borders in the button-shadow colour.
    const struct {
        const char* name;
        ExportCellStyle look;
        const char16_t* font;
        int size;
        bool bold;
        Color text, background;
        bool borders;
    } looks[] = {
        {"default", provider.defaultLook(), u"MS Sans Serif", 8, false, 0x000000, 0xF0FBFF, false},
        {"header", provider.looks().at(1), u"MS Sans Serif", 8, true, 0xFFFFFF, 0xC56A31, true},
        {"even", provider.looks().at(2), u"Segoe UI", 9, false, 0x000000, 0xF7EAD9, true},
        {"odd", provider.looks().at(3), u"Segoe UI", 9, false, 0x000000, 0xFBF3EA, true},
    };
    ASSERT_EQ(provider.looks().size(), 4u);
    EXPECT_TRUE(sameLook(provider.looks().at(0), provider.defaultLook()));
    for (const auto& l : looks) {
        SCOPED_TRACE(l.name);
        EXPECT_TRUE(l.look.fontName == l.font);
        EXPECT_EQ(l.look.fontSize, l.size);
        EXPECT_EQ(l.look.fontStyle.contains(FontStyle::fsBold), l.bold);
        EXPECT_EQ(l.look.fontColor, l.text);
        EXPECT_EQ(l.look.brushBkColor, l.background);
        EXPECT_EQ(l.look.alignText, TextAlignment::catLeft);
        for (const CellBorder& border : l.look.borders) {
            EXPECT_EQ(border.isDefault, !l.borders);
            if (l.borders) {
                EXPECT_EQ(border.width, 1);
                EXPECT_EQ(border.color, 0xA0A0A0u);
            }
        }
    }
}

// The sheet is named after OUT; columns beyond the grid's five get the
// sheet's default width; a table of captions alone gives the header row.
TEST(TableToXlsxCommand, SheetNamesAndShapes) {
    TempDir dir;
    const struct {
        std::string input;
        std::string out;
        std::vector<std::string> report; // sheet, cols and row lines
    } cases[] = {
        {"a\tb\tc\td\te\tf\tg\n1\t2\t3\t4\t5\t6\t7\n",
         "export",
         {"sheet \"export\" state=visible dimensions=A1:G2 gridlines=True",
          "cols 1-1 width=55.28515625 custom=True hidden=False",
          "cols 2-2 width=46.42578125 custom=True hidden=False",
          "cols 3-3 width=5.140625 custom=True hidden=False",
          "cols 4-4 width=17.5703125 custom=True hidden=False",
          "cols 5-5 width=21.42578125 custom=True hidden=False",
          "cols 6-7 width=12.140625 custom=True hidden=False",
          "cols 8-16384 width=12.140625 custom=True hidden=False", "row 1 height=14.25 custom=True",
          "row 2 height=14.25 custom=True"}},
        {"articol\n",
         "'a:b?c*d[e]f\\g' plus a name of more than thirty-one characters.xlsx",
         {"sheet \"a b c d e f g' plus a name of \" state=visible dimensions=A1:A1 gridlines=True",
          "cols 1-1 width=55.28515625 custom=True hidden=False",
          "cols 2-16384 width=12.140625 custom=True hidden=False",
          "row 1 height=14.25 custom=True"}},
        {"x\n\\N\n",
         ".xlsx",
         {"sheet \"Sheet1\" state=visible dimensions=A1:A2 gridlines=True",
          "cols 1-1 width=55.28515625 custom=True hidden=False",
          "cols 2-16384 width=12.140625 custom=True hidden=False", "row 1 height=14.25 custom=True",
          "row 2 height=14.25 custom=True"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        writeText(dir.file("in.txt"), c.input);
        const CliResult result = convert(dir.file("in.txt"), dir.file(c.out));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The reader goes by the extension, which ".xlsx" alone lacks.
        std::filesystem::copy_file(dir.file(c.out), dir.file("check.xlsx"),
                                   std::filesystem::copy_options::overwrite_existing);
        const CheckResult check = runXlsxCheck(dir.file("check.xlsx"));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        std::vector<std::string> report = reportLines(check.output, "sheet ");
        for (const char* prefix : {"cols ", "row "}) {
            for (std::string& line : reportLines(check.output, prefix))
                report.push_back(std::move(line));
        }
        EXPECT_EQ(report, c.report);
    }
}

// A malformed table is reported with its line before OUT is touched: an
// existing OUT keeps its bytes, a missing one is not created.
TEST(TableToXlsxCommand, MalformedInputNamesTheLine) {
    TempDir dir;
    const std::string in = dir.file("in.txt").string();
    const struct {
        std::string input;
        std::string err;
    } cases[] = {
        {"", "Line 1 of \"" + in + "\": the header line with the column captions is missing.\n"},
        {ArticleHeader + "A\tB\tC\tD\tE\nA\tB\tC\tD\n",
         "Line 3 of \"" + in + "\": missing data for column \"grupa_articol\"\n"},
        {ArticleHeader + "A\tB\tC\tD\tE\tF\n",
         "Line 2 of \"" + in + "\": extra data after last expected column.\n"},
        {ArticleHeader + "A\tB\\\n\xff\tC\tD\tE\n",
         "Line 2 of \"" + in + "\": invalid byte sequence for encoding \"UTF8\": 0xff.\n"},
        {ArticleHeader + "A\tB\tC\tD\tE\nA\tB\tC\tD\tE\\",
         "Line 3 of \"" + in + "\": backslash at the end of the file.\n"},
    };
    const std::string previous = "previous content";
    writeText(dir.file("kept.xlsx"), previous);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        writeText(dir.file("in.txt"), c.input);
        for (const char* out : {"kept.xlsx", "new.xlsx"}) {
            const CliResult result = convert(dir.file("in.txt"), dir.file(out));
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
        EXPECT_EQ(readText(dir.file("kept.xlsx")), previous);
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.xlsx")));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // in.txt and kept.xlsx: no temporary file is left
}

// Files that cannot be read or written: the system's reason, exit 1.
TEST(TableToXlsxCommand, FileErrors) {
    TempDir dir;
    writeText(dir.file("in.txt"), "a\n1\n");
    const std::string missing = dir.file("missing.txt").string();
    const std::string folderless = dir.file("no/out.xlsx").string();
    const struct {
        std::filesystem::path in;
        std::filesystem::path out;
        std::string err;
    } cases[] = {
        {missing, dir.file("out.xlsx"),
         "Cannot open file \"" + missing + "\". No such file or directory.\n"},
        {dir.file("in.txt"), folderless,
         "Cannot create file \"" + folderless + "\". No such file or directory.\n"},
        // Inputs that are no file are refused before they are opened: a
        // pipe would block the opening, a device would never end.
        {dir.path(), dir.file("out.xlsx"),
         "Cannot open file \"" + dir.path().string() + "\". Not a regular file.\n"},
#ifndef _WIN32
        {"/dev/zero", dir.file("out.xlsx"),
         "Cannot open file \"/dev/zero\". Not a regular file.\n"},
        {dir.file("pipe"), dir.file("out.xlsx"),
         "Cannot open file \"" + dir.file("pipe").string() + "\". Not a regular file.\n"},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult result = convert(c.in, c.out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.xlsx")));
}

#ifndef _WIN32
// An export that fails half-way (here the file size limit stops the writes)
// leaves no truncated workbook: an existing OUT keeps its bytes, a new one
// does not appear, and the temporary file is gone.
TEST(TableToXlsxCommand, AFailedWriteLeavesNoFile) {
    TempDir dir;
    std::string table = ArticleHeader;
    std::uint32_t seed = 1;
    for (int row = 0; row < 2000; ++row) {
        for (int column = 0; column < 5; ++column) {
            for (int i = 0; i < 12; ++i) {
                seed = seed * 1103515245u + 12345u;
                table += static_cast<char>('a' + (seed >> 16) % 26);
            }
            table += column < 4 ? '\t' : '\n';
        }
    }
    writeText(dir.file("in.txt"), table);
    writeText(dir.file("kept.xlsx"), "previous content");

    for (const char* out : {"kept.xlsx", "new.xlsx"}) {
        SCOPED_TRACE(out);
        QProcess process;
        process.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead
            const rlimit limit{8192, 8192};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QStringLiteral(WTARVEL_CLI),
                      {"table-to-xlsx", q(dir.file("in.txt")), q(dir.file(out))});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "Cannot write to file \"" + dir.file(out).string() + "\". File too large.\n");
    }
    EXPECT_EQ(readText(dir.file("kept.xlsx")), "previous content");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.xlsx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);

    // Without the limit the same table is written, replacing the old file.
    const CliResult result = convert(dir.file("in.txt"), dir.file("kept.xlsx"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const CheckResult check = runXlsxCheck(dir.file("kept.xlsx"));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(reportLines(check.output, "cell ").size(), 5u * 2001u);
}
#endif

// --config, which every subcommand takes, may stand among the arguments.
TEST(TableToXlsxCommand, TakesConfigAnywhere) {
    TempDir dir;
    writeText(dir.file("in.txt"), "a\n1\n");
    const QString in = q(dir.file("in.txt")), out = q(dir.file("out.xlsx"));
    const QStringList cases[] = {
        {"--config", "unused.ini", "table-to-xlsx", in, out},
        {"table-to-xlsx", "--config", "unused.ini", in, out},
        {"table-to-xlsx", in, "--config", "unused.ini", out},
        {"table-to-xlsx", in, out, "--config", "unused.ini"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        std::filesystem::remove(dir.file("out.xlsx"));
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(std::filesystem::exists(dir.file("out.xlsx")));
    }
}

TEST(TableToXlsxCommand, WrongUsage) {
    const struct {
        QStringList arguments;
        std::string err;
    } cases[] = {
        {{"table-to-xlsx"},
         "wtarvel-cli table-to-xlsx: expected 2 argument(s), got 0\n" + std::string(Usage)},
        {{"table-to-xlsx", "in.txt"},
         "wtarvel-cli table-to-xlsx: expected 2 argument(s), got 1\n" + std::string(Usage)},
        {{"table-to-xlsx", "a", "b", "c"},
         "wtarvel-cli table-to-xlsx: expected 2 argument(s), got 3\n" + std::string(Usage)},
        {{"table-to-xlsx", "--sheet", "x", "in.txt", "out.xlsx"},
         "wtarvel-cli table-to-xlsx: unknown option --sheet\n" + std::string(Usage)},
        {{"table-to-xlsx", "in.txt", ""},
         "wtarvel-cli table-to-xlsx: IN and OUT must not be empty\n" + std::string(Usage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

#ifndef _WIN32
// A row may hold as much as the database allows in a line, not more: a file
// of nothing but zero bytes is refused once the row passes the limit,
// instead of being read until memory runs out.
TEST(TableToXlsxCommand, ARowLongerThanTheLimitIsRefused) {
    TempDir dir;
    const std::filesystem::path in = dir.file("zeros.txt");
    { std::ofstream(in, std::ios::binary) << "a\n"; }
    // Sparse: the zeros take no room on the disk.
    std::filesystem::resize_file(in, cli::CopyTextTable::MaxRowBytes + (2 << 20));
    const CliResult result = convert(in, dir.file("out.xlsx"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Line 2 of \"" + in.string() + "\": row longer than 1073741823 bytes.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.xlsx")));
}
#endif
