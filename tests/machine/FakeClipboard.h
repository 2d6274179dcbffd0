// A clipboard double: counts the clears, and refuses them when told (another program holding the
// clipboard open).
#pragma once

#include "services/Clipboard.h"

namespace testing_machine {

class FakeClipboard : public platform::Clipboard {
public:
    bool refuse = false;
    int clears = 0;    // successful clears
    int attempts = 0;  // every call, refused ones included

    bool clear() override
    {
        ++attempts;
        if (refuse)
            return false;
        ++clears;
        return true;
    }
};

}  // namespace testing_machine
