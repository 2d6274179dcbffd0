#include "host/ProcessList.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::host {

namespace {

bool allDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// The base priority on the platform's scale from the nice value: below 0 high, above 0 idle.
LONG basePriority(long nice)
{
    return nice < 0 ? 13 : nice > 0 ? 4 : 8;
}

}  // namespace

bool HostProcessList::ids(std::vector<DWORD>& out)
{
    out.clear();
    DIR* dir = opendir(m_dir.c_str());
    if (!dir)
        return false;
    while (const dirent* e = readdir(dir)) {
        if (allDigits(e->d_name))
            out.push_back(static_cast<DWORD>(std::strtoul(e->d_name, nullptr, 10)));
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return true;
}

// "pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime
// cstime priority nice num_threads ...": the name may hold blanks and parentheses, so it ends at the
// last ')'.
bool HostProcessList::parseStat(std::string_view line, ProcessRecord& record)
{
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    const std::string head(line.substr(0, open));
    char* end = nullptr;
    const unsigned long pid = std::strtoul(head.c_str(), &end, 10);
    if (end == head.c_str())
        return false;
    const std::string rest(line.substr(close + 1));
    // Fields from the state on, numbered as the kernel's manual numbers them (state is 3).
    long fields[21] = {};
    const char* p = rest.c_str();
    int field = 3;
    while (*p && field <= 20) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        if (field == 3) {
            while (*p && *p != ' ')
                ++p;
        } else {
            fields[field] = std::strtol(p, &end, 10);
            if (end == p)
                return false;
            p = end;
        }
        ++field;
    }
    if (field <= 20)
        return false;
    record.id = static_cast<DWORD>(pid);
    record.exeFile = std::string(line.substr(open + 1, close - open - 1));
    record.parentId = static_cast<DWORD>(fields[4]);
    record.basePriority = basePriority(fields[19]);
    record.threads = static_cast<DWORD>(fields[20]);
    return true;
}

bool HostProcessList::describe(DWORD id, ProcessRecord& record)
{
    const std::string path = (m_dir / std::to_string(id) / "stat").string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return false;
    return parseStat(std::string_view(buffer, static_cast<std::size_t>(n)), record);
}

}  // namespace platform::host
