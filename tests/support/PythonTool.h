#pragma once

#include <string>
#include <vector>

namespace wtarvel::test {

struct CheckResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs one of the independent checkers in tests/tools with Debian's Python,
// which has zipfile, xml.etree and openpyxl.
CheckResult runPythonTool(const std::string& script, const std::vector<std::string>& arguments);

} // namespace wtarvel::test
