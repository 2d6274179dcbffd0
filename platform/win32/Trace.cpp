/*
 * Appends call records to one shared file. configure opens or closes it, line writes to it, and a
 * mutex keeps the two apart; the formatting helpers touch no shared state.
 */
#include "win32/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::trace {

namespace {
std::FILE* g_file = nullptr;
std::mutex g_lock;
}  // namespace

bool enabled() { return g_file != nullptr; }

void configure()
{
    std::lock_guard guard(g_lock);
    if (g_file) {
        std::fclose(g_file);
        g_file = nullptr;
    }
    const char* path = std::getenv("PELMORA_TRACE");
    // Mode "a" keeps earlier records and "e" closes the file in programs started by exec. If
    // opening fails, tracing stays off.
    if (path && *path)
        g_file = std::fopen(path, "ae");
}

void line(std::string_view text)
{
    std::lock_guard guard(g_lock);
    // Tested again under the lock, as configure may have closed the file since the caller asked
    // enabled.
    if (!g_file)
        return;
    std::fwrite(text.data(), 1, text.size(), g_file);
    std::fputc('\n', g_file);
    std::fflush(g_file);
}

std::string str(const char* s)
{
    if (!s)
        return "NULL";
    std::string out = "\"";
    for (const char* p = s; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    out += '"';
    return out;
}

std::string hex(std::uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string ptr(const void* p) { return p ? hex(reinterpret_cast<std::uintptr_t>(p)) : "NULL"; }

std::string dec(std::int64_t v) { return std::to_string(v); }

}  // namespace platform::trace
