#pragma once

// The tables whose workbooks table-to-xlsx must keep writing byte for byte,
// and the names of their reference workbooks in cli/testdata. The references
// were written with the environment pinned to "Ana Pop" (logon "apop") at
// 2025-04-15 08:30:05.120 UTC and their ZIP entries dated with
// ReferenceZipTime; a workbook is compared after pinZipTimes().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wtarvel::test {

struct TableToXlsxReference {
    std::string reference; // file name in cli/testdata
    std::string input;     // the table in COPY text format
    std::string out;       // OUT as given on the command line (names the sheet)
};

inline std::vector<TableToXlsxReference> tableToXlsxReferences() {
    const std::string articles = "articol\tcategorie\tum\tcod_bare\tgrupa_articol\n";

    // Nulls and empty texts in every column, more than five columns, lines
    // ending in CR LF.
    std::string nullsAndEmpty = "c1\tc2\tc3\tc4\tc5\tc6\tc7\t\r\n";
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int kind = (row + column) % 3;
            if (column > 0)
                nullsAndEmpty += '\t';
            if (kind == 0)
                nullsAndEmpty += "\\N";
            else if (kind == 2)
                nullsAndEmpty.append("v")
                    .append(std::to_string(row))
                    .append(".")
                    .append(std::to_string(column));
        }
        nullsAndEmpty += "\r\n";
    }

    // Some hundreds of records drawn from a few values each: repeated
    // strings and both row looks many times over.
    std::string manyRows = articles;
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t count) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % count;
    };
    static const char* const Labels[] = {"Eticheta", "Cutie\\nmare", "", "\\N"};
    static const char* const Units[] = {"buc", "kg", "l"};
    static const char* const Groups[] = {"Grupa A", "Grupa B", "\\N"};
    for (int row = 0; row < 300; ++row) {
        std::string code = std::to_string(row);
        code.insert(0, 4 - code.size(), '0');
        // One draw after the other, the last column first, as the reference
        // holds them: within one expression the order would be the compiler's.
        const char* const group = Groups[next(3)];
        const std::uint32_t barcode = next(1000000);
        const char* const unit = Units[next(3)];
        const char* const label = Labels[next(4)];
        manyRows += "ART" + code + '\t' + label + '\t' + unit + '\t' +
                    std::to_string(5940000000000ull + barcode) + '\t' + group + '\n';
    }

    return {
        {"hard-texts.xlsx",
         articles +
             "\xc8\x98urub M4 &<>\"'\tLinia 1\\nLinia 2\\r\\nLinia 3\\rLinia 4\tbuc\t\\N\t"
             "  Grupa  \n"
             "\\x01 ctl\\t tab\\x7f\t" +
             std::string(40000, 'L') +
             "\t\\N\t5941234567890\t\xf0\x9f\x98\x80 non-BMP \xef\xbf\xbf\n" +
             "_x0041_\t\t\\\\N\t0012\t\\N\n",
         "Raport 15.04.2025.xlsx"},
        {"two-articles.xlsx",
         articles + "A001\tEticheta 1\\r\\nrand 2\tbuc\t5941234567890\tGrupa A\n"
                    "B002\t\tkg\t\\N\tGrupa A\n",
         "articole.xlsx"},
        {"seven-columns.xlsx", "a\tb\tc\td\te\tf\tg\n1\t2\t3\t4\t5\t6\t7\n", "export"},
        {"caption-only.xlsx", "articol\n",
         "'a:b?c*d[e]f\\g' plus a name of more than thirty-one characters.xlsx"},
        {"one-null.xlsx", "x\n\\N\n", ".xlsx"},
        {"header-only.xlsx", articles, "Articole_15.04.2025.xlsx"},
        {"nulls-and-empty.xlsx", nullsAndEmpty, "goluri.xlsx"},
        {"unicode.xlsx",
         "articol \xc8\x99\xc8\x9b\xc4\x83\xc3\xae\xc3\xa2\tcategorie "
         "\xe4\xb8\xad\xe6\x96\x87\tum\t"
         "cod_bare\tgrupa_articol \xf0\x9f\x98\x80\tnot\xc4\x83\n"
         "\xc5\x9e\xc5\xa2\xc4\x82\xc3\x8e\xc3\x82 \xc8\x99\xc8\x9b\xc4\x83\xc3\xae\xc3\xa2\t"
         "\xce\x91\xce\xb2\xce\xb3 "
         "\xd0\xb4\xd0\xb6\t\xc2\xb5m\t\\N\t\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\t"
         "\xc2\xa0\xe2\x80\xa8\xe2\x80\x8b\n"
         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\t\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\tm\xc2\xb2\t"
         "\xd9\xa0\xd9\xa1\xd9\xa2\t\t\\N\n",
         "Situa\xc8\x9bie \xc8\x99i \xc3\xae\xc5\x9f.xlsx"},
        {"many-rows.xlsx", manyRows, "multe.xlsx"},
    };
}

// The date and time (MS-DOS format) every entry of a reference is dated with:
// 2025-04-15 11:30:04.
constexpr std::uint32_t ReferenceZipTime =
    ((2025u - 1980u) << 25) | (4u << 21) | (15u << 16) | (11u << 11) | (30u << 5) | (4u / 2u);

// The archive with every entry's modification date and time, in its local
// header and in the central directory, set to `dosDateTime`; the archive
// returned unchanged when it is not one.
inline std::vector<std::uint8_t> pinZipTimes(std::vector<std::uint8_t> zip,
                                             std::uint32_t dosDateTime = ReferenceZipTime) {
    const auto get16 = [&zip](std::size_t at) {
        return static_cast<std::uint32_t>(zip[at] | (zip[at + 1] << 8));
    };
    const auto get32 = [&](std::size_t at) { return get16(at) | (get16(at + 2) << 16); };
    const auto put32 = [&zip](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    if (zip.size() < 22 || get32(zip.size() - 22) != 0x06054b50u)
        return zip;
    const std::size_t end = zip.size() - 22;
    const std::uint32_t count = get16(end + 10);
    std::size_t entry = get32(end + 16);
    for (std::uint32_t i = 0; i < count && entry + 46 <= end; ++i) {
        const std::size_t local = get32(entry + 42);
        put32(entry + 12, dosDateTime);
        if (local + 30 <= zip.size())
            put32(local + 10, dosDateTime);
        entry += 46 + get16(entry + 28) + get16(entry + 30) + get16(entry + 32);
    }
    return zip;
}

} // namespace wtarvel::test
