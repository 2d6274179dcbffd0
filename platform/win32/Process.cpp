#include "win32/Process.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/ProcessStarter.h"
#include "win32/Trace.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// "Z:\opt\pelmora\Manager.exe -x" → the path and the arguments. A quoted path may hold blanks. An
// unquoted one is the longest text, ending at a blank or at the line's end, that names an existing
// program:
//
//   line                                    on the disk                      runs
//   Z:\home\me\my apps\bin\Manager.exe      .../my apps/bin/Manager, .../my   .../my apps/bin/Manager
//   Z:\opt\tool.exe -x                      /opt/tool                        /opt/tool with "-x"
//   Z:\opt\missing.exe -x                   nothing                          nothing (the whole line)
//
// Windows tries the shortest text first, so a program (or a plain file) planted at "Z:\home\me\my"
// would run instead of, or block, the one the line names; the longest match never does.
struct CommandLine {
    std::string program;
    std::vector<std::string> args;
};

std::vector<std::string> splitArgs(const std::string& rest)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (char c : rest) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !current.empty())
                out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty())
        out.push_back(current);
    return out;
}

std::filesystem::path hostProgram(const std::string& windowsPath)
{
    auto host = platform::currentPrefix().toHostPath(windowsPath);
    if (!host)
        return {};
    std::filesystem::path path = *host;
    // Programs here carry no ".exe": "Manager.exe" is the program "Manager" of that folder.
    if (path.extension() == ".exe" || path.extension() == ".EXE")
        path.replace_extension();
    return path;
}

// A file that can be run: a plain file that is not executable is no program, and never shadows one.
bool isProgram(const std::filesystem::path& path)
{
    return !path.empty() && std::filesystem::is_regular_file(path) && platform::mayRun(path);
}

CommandLine parse(const std::string& line)
{
    CommandLine cmd;
    if (!line.empty() && line.front() == '"') {
        const auto close = line.find('"', 1);
        cmd.program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos)
            cmd.args = splitArgs(line.substr(close + 1));
        return cmd;
    }
    for (std::size_t end = line.size(); end != std::string::npos && end > 0; end = line.rfind(' ', end - 1)) {
        const std::string candidate = line.substr(0, end);
        if (isProgram(hostProgram(candidate))) {
            cmd.program = candidate;
            if (end < line.size())
                cmd.args = splitArgs(line.substr(end + 1));
            return cmd;
        }
    }
    cmd.program = line;
    return cmd;
}

}  // namespace

UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow)
{
    UINT result = ERROR_FILE_NOT_FOUND;
    if (lpCmdLine && platform::machine().processes) {
        const CommandLine cmd = parse(lpCmdLine);
        const std::filesystem::path program = hostProgram(cmd.program);
        if (program.empty())
            result = ERROR_PATH_NOT_FOUND;
        else if (platform::machine().processes->start(program, cmd.args, program.parent_path()))
            result = 33;
    }
    if (platform::trace::enabled())
        platform::trace::line("WinExec(" + platform::trace::str(lpCmdLine) + ", " + platform::trace::dec(uCmdShow) +
                              ") = " + platform::trace::dec(result));
    return result;
}
