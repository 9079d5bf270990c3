#include "tests/support/PythonTool.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>

namespace wtarvel::test {

namespace {

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

CheckResult runPythonTool(const std::string& script, const std::vector<std::string>& arguments) {
    std::string command = shellQuoted(WTARVEL_PYTHON) + " " +
                          shellQuoted(std::string(WTARVEL_TEST_TOOLS) + "/" + script);
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    command += " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    CheckResult result;
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace wtarvel::test
