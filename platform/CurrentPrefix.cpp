// The prefix the program works in, the same on every platform: where each host finds it by default is
// its own Prefix.cpp.
#include "Prefix.h"

#include <memory>

namespace platform {

namespace {

std::unique_ptr<Prefix>& currentSlot()
{
    static std::unique_ptr<Prefix> slot;
    return slot;
}

}  // namespace

const Prefix& currentPrefix()
{
    auto& slot = currentSlot();
    if (!slot)
        slot = std::make_unique<Prefix>(Prefix::defaultLocation());
    return *slot;
}

void setCurrentPrefix(const Prefix& prefix)
{
    auto& slot = currentSlot();
    if (slot)
        *slot = prefix;
    else
        slot = std::make_unique<Prefix>(prefix);
}

}  // namespace platform
