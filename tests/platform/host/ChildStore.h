// For tests that write the settings store from forked children: each child opens the store itself (a
// connection never crosses a fork) and reports through its exit code; _exit skips the parent's
// destructors.
#pragma once

#include "host/Registry.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace store_children {

[[noreturn]] inline void childExit(int code) { _exit(code); }

// The store at `file`, opened in the child; a child that cannot open it ends with code 90.
inline std::unique_ptr<platform::host::SqliteRegistry> childStore(const std::filesystem::path& file)
{
    std::string error;
    auto store = platform::host::SqliteRegistry::open(file, error);
    if (!store)
        childExit(90);
    return store;
}

} // namespace store_children
