#include "tests/support/PythonTool.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#ifdef _WIN32
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace wtarvel::test {

#ifdef _WIN32

namespace {

// Wine's kernel32 names the Unix file behind a Windows path; Windows has no
// such function.
using UnixFileName = char*(__cdecl*)(const wchar_t*);

UnixFileName wineUnixFileName() {
    return reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

// The argument with its Windows path (all of it, or what follows "name=")
// given by the path's Unix name, for a Unix program.
std::string withUnixPath(const std::string& argument, UnixFileName unixName) {
    const std::size_t drive = argument.find(":\\");
    if (drive == std::string::npos || drive == 0)
        return argument;
    const std::string path = argument.substr(drive - 1);
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(
                          CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                          static_cast<int>(wide.size()));
    char* name = unixName(wide.c_str());
    if (!name)
        throw std::runtime_error("no Unix name for " + path);
    std::string result = argument.substr(0, drive - 1) + name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Under Wine the checker is Debian's Python, a Unix program: it inherits
// no pipes, and its process handle neither waits for it nor has its exit
// status, so wine_runner.py leaves output and status in files, the status
// file last.
CheckResult runUnixPythonTool(const std::string& script, const std::vector<std::string>& arguments,
                              UnixFileName unixName) {
    static std::atomic<unsigned> runs{0};
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() /
        ("wtarvel-check-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(::GetTickCount64()) + "-" + std::to_string(runs++) + ".txt");
    std::string command = quoted(WTARVEL_PYTHON) + " " +
                          quoted(std::string(WTARVEL_TEST_TOOLS) + "/wine_runner.py") + " " +
                          quoted(withUnixPath(output.string(), unixName)) + " " +
                          quoted(std::string(WTARVEL_TEST_TOOLS) + "/" + script);
    for (const std::string& argument : arguments)
        command += " " + quoted(withUnixPath(argument, unixName));
    // Wine reuses process ids from one run to the next: no file of an
    // earlier run may stand for this one's.
    const std::filesystem::path statusFile = output.string() + ".status";
    std::filesystem::remove(output);
    std::filesystem::remove(statusFile);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        throw std::runtime_error("cannot run " + command);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    for (int waited = 0; !std::filesystem::exists(statusFile); ++waited) {
        if (waited == 6000)
            throw std::runtime_error("no exit status after ten minutes from " + command);
        ::Sleep(100);
    }
    CheckResult result;
    result.output = fileText(output);
    result.exitCode = std::stoi(fileText(statusFile));
    std::filesystem::remove(output);
    std::filesystem::remove(statusFile);
    return result;
}

// cmd.exe takes the line between the outer quotes as it is.
std::FILE* openPipe(const std::string& command) {
    return ::_popen(quoted(command).c_str(), "r");
}

int closePipe(std::FILE* pipe) {
    return ::_pclose(pipe);
}

} // namespace

#else

namespace {

std::string quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::FILE* openPipe(const std::string& command) {
    return ::popen(command.c_str(), "r");
}

int closePipe(std::FILE* pipe) {
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

#endif

CheckResult runPythonTool(const std::string& script, const std::vector<std::string>& arguments) {
#ifdef _WIN32
    if (const UnixFileName unixName = wineUnixFileName())
        return runUnixPythonTool(script, arguments, unixName);
#endif
    std::string command =
        quoted(WTARVEL_PYTHON) + " " + quoted(std::string(WTARVEL_TEST_TOOLS) + "/" + script);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    command += " 2>&1";
    std::FILE* pipe = openPipe(command);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    CheckResult result;
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    result.exitCode = closePipe(pipe);
    return result;
}

} // namespace wtarvel::test
