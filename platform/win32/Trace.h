// The relay trace: with PELMORA_TRACE naming a file, every platform call appends one line, the call
// as it would be written in C, then " = " and its result:
//   VirtualAlloc(NULL, 16777216, 0x1000, 0x204) = NULL
// Sizes and counts in decimal, flags and handles in hex, strings in double quotes, NULL for a null
// pointer. Off (and nearly free) when the variable is unset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::trace {

// True when a trace file is open. Checked before any formatting.
bool enabled();
// Opens the trace from PELMORA_TRACE (or closes it when unset); called once at machine install.
void configure();
// Appends one line (a newline is added) and flushes it, so a killed process loses nothing.
void line(std::string_view text);

// Formatting helpers for the argument forms above.
std::string str(const char* s);          // "text" with \" and \\ escaped, or NULL
std::string hex(std::uint64_t v);        // 0x1f
std::string ptr(const void* p);          // NULL or 0x...
std::string dec(std::int64_t v);

}  // namespace platform::trace
