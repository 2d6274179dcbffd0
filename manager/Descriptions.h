// The two-line descriptions the Manager shows for the control under the pointer.
#pragma once

#include <string>

namespace descriptions {

struct Pair {
    const char* first;  // Label8
    const char* second; // Label9
};

// Pair 0 is empty (both lines cleared); pairs 1 to 21 describe the settings.
constexpr int kPairCount = 22;
extern const Pair kPairs[kPairCount];

// A pair as one text (the two lines joined by a blank), as assistive technology reads it.
std::string joined(int pair);

// The first page's background describes the row under the pointer: the target row (pair 1), the
// minimum row (pair 3), or nothing (pair 0).
int freeRamPageBackground(int x, int y);

} // namespace descriptions
