#include "host/windows/ProcessStarter.h"

#include "bridge/Process.h"

namespace platform::host {

namespace {

// One argument as the C runtime's parser reads it back.
void appendQuoted(std::wstring& line, const std::wstring& arg)
{
    if (!line.empty())
        line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Before the closing quote as well.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring WindowsProcessStarter::commandLine(const std::filesystem::path& program,
                                                const std::vector<std::string>& args)
{
    std::wstring line;
    appendQuoted(line, program.wstring());
    for (const std::string& arg : args)
        appendQuoted(line, std::filesystem::path(arg).wstring());
    return line;
}

bool WindowsProcessStarter::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& workingDir)
{
    std::uint32_t error = 0;
    return bridge::startProcess(program, commandLine(program, args), workingDir, error);
}

}  // namespace platform::host
