#pragma once

// Helpers shared by the XLSX writer tests: a pinned environment, a sample
// workbook built through the grid export's call sequence, reading a package
// back and the independent Python checker.

#include "export/sheet/ExportCellStyle.h"
#include "export/sheet/WorkbookEnvironment.h"
#include "export/zip/ZipTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wtarvel {
class SheetBuilder;
class Workbook;
} // namespace wtarvel

namespace wtarvel::test {

// "Ana Pop" (logon "apop") at 2025-04-15 08:30:05.120 UTC.
class PinnedEnvironment : public WorkbookEnvironment {
  public:
    std::u16string userDisplayName() const override { return displayName; }
    std::u16string userLogonName() const override { return u"apop"; }
    UtcTime currentUtcTime() const override { return time; }

    static UtcTime pinnedTime();

    std::u16string displayName = u"Ana Pop";
    UtcTime time = pinnedTime();
};

// A record of the sample sheet; an absent value is a null.
using SampleRow = std::vector<std::optional<std::u16string>>;

// Drives the builder through the grid export's call sequence for a sample
// sheet of five columns ("articol", "categorie", "um", "cod_bare",
// "grupa_articol"; 387, 325, 36, 123 and 150 pixels wide, rows of 19) and
// the given records (a null in the second column as empty text, the way a
// memo column gives it, other nulls as blank cells), then commits. Its looks
// are these tests' own: a default look (Arial 10, black on RGB #F2F2F2, no
// borders), a header look (Arial 10 bold, white on RGB #1F4E79) and two row
// looks (Georgia 9, black on RGB #FFF2CC for rows 1, 3 ... and on RGB
// #E2EFDA for rows 2, 4 ...), the header and rows with thin borders in RGB
// #808080.
void buildSampleSheet(SheetBuilder& builder, const std::u16string& name,
                      const std::vector<SampleRow>& records);

// The entries of a ZIP archive in stored order, with their inflated
// content.
std::vector<std::pair<std::string, std::string>>
readPackage(const std::vector<std::uint8_t>& archive);
std::map<std::string, std::string> packageParts(const std::vector<std::uint8_t>& archive);

// What a cell must hold when read back.
struct ExpectedValue {
    static ExpectedValue text(std::u16string_view text);
    static ExpectedValue none() { return {"None"}; }
    static ExpectedValue number(double value);
    static ExpectedValue boolean(bool value) { return {value ? "B:1" : "B:0"}; }
    static ExpectedValue error(const std::string& text) { return {"E:" + text}; }

    std::string encoded; // as xlsxcheck.py --values reads it
};

// Runs tests/tools/xlsxcheck.py on the package; every listed cell must hold
// its expected value.
CheckResult runXlsxCheck(const std::filesystem::path& package,
                         const std::vector<std::pair<std::string, ExpectedValue>>& values = {});
// Writes the archive to a temporary file and runs the check on it.
CheckResult checkPackage(const std::vector<std::uint8_t>& archive,
                         const std::vector<std::pair<std::string, ExpectedValue>>& values = {});

std::string utf8(std::u16string_view text);

// Writes the workbook with an XlsxWriter into memory and returns the
// archive.
std::vector<std::uint8_t> writeWorkbook(Workbook& workbook);

// The element `name` of an XML text, from its start tag to its end tag (or
// the end of an empty element); empty when absent. Elements of that name
// must not nest.
std::string element(const std::string& xml, const std::string& name);

} // namespace wtarvel::test
