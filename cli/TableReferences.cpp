// Writes the tables of the reference workbooks in cli/testdata, for checking
// another build of table-to-xlsx against them (scripts/windows --test):
//   wtarvel-table-references DIR
// writes DIR/N.txt, the table of the N-th reference, and prints one line per
// reference: N, the reference's file name and OUT as the tests give it,
// separated by tabs.
#include "cli/TableToXlsxReference.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: wtarvel-table-references DIR\n", stderr);
        return 2;
    }
    int n = 0;
    for (const wtarvel::test::TableToXlsxReference& c : wtarvel::test::tableToXlsxReferences()) {
        const std::string name = std::string(argv[1]) + "/" + std::to_string(n) + ".txt";
        std::ofstream file(name, std::ios::binary);
        file << c.input;
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
        std::printf("%d\t%s\t%s\n", n, c.reference.c_str(), c.out.c_str());
        ++n;
    }
    return 0;
}
