// The user32 subset for finding windows: the single-instance tests of both programs.
#pragma once

#include "win32/WinTypes.h"

// A top-level window (hidden ones included) of this class and exactly this caption, in any process of
// the prefix; a null class or caption matches any.
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
