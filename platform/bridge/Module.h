// The running program: its file, its current folder, and whether it has a desktop to show a box on.
#pragma once

#include <filesystem>

namespace platform::bridge {

// GetModuleFileNameW of the program; empty when it cannot be read.
std::filesystem::path programFile();
// SetCurrentDirectoryW.
bool enterFolder(const std::filesystem::path& folder);
// Whether the process's window station is one a user sees (a service's is not).
bool hasVisibleDesktop();
// Whether the process has a standard error to write to: a console, a pipe or a file. A program of the
// desktop started from Explorer or a shortcut has none.
bool hasStandardError();

}  // namespace platform::bridge
