// The running program: its file, its current folder, and whether it has a desktop to show a box on.
#pragma once

#include <filesystem>

namespace platform::bridge {

// GetModuleFileNameW of the program; empty when it cannot be read.
std::filesystem::path programFile();
// SetCurrentDirectoryW.
bool enterFolder(const std::filesystem::path& folder);
// Whether the process's window station is one a user sees (a service's or a headless one is not).
bool hasVisibleDesktop();

}  // namespace platform::bridge
