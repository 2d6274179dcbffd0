// A display double: the mouse pointer where the test puts it, and the metrics it is told.
#pragma once

#include "services/Display.h"

#include <map>

namespace testing_machine {

class FakeDisplay : public platform::Display {
public:
    POINT cursor{0, 0};
    bool cursorReadable = true;
    std::map<int, int> metrics;  // by GetSystemMetrics index; 0 for the others

    bool cursorPos(POINT& pos) override
    {
        if (!cursorReadable)
            return false;
        pos = cursor;
        return true;
    }
    int metric(int index) override
    {
        auto it = metrics.find(index);
        return it == metrics.end() ? 0 : it->second;
    }
};

}  // namespace testing_machine
