// The native backend's stand-ins for the types the framework's headers name (vcl/Native.h). The tray
// monitor's forms are hidden and its controls never drawn, so a control keeps its state here and its
// window, where it needs one, is a real window of the platform layer.
#pragma once

#include "vcl/Native.h"

#include <cstdint>

namespace vcl::native {

struct Object {
    virtual ~Object() = default;
};
struct Widget : Object {};
struct Label : Widget {};
struct Application {};
struct SocketNotifier {};
// A TTimer's real timer: its id on the timers' window.
struct Timer {
    std::uintptr_t id = 0;
    bool running = false;
};

}  // namespace vcl::native
