// The tray monitor's machine for its tests: the test machine (fresh prefix, real settings store) with
// fakes for the notification area, memory blocks, sound, clipboard, display, power and process start,
// a 64 MB machine with 30 MB free and a 32 x 32 standard icon. Nothing ticks on its own: no event loop
// runs, so tests drive the form's timer by hand.
#pragma once

#include "FakeClipboard.h"
#include "FakeDisplay.h"
#include "FakeNotificationArea.h"
#include "FakePower.h"
#include "FakeProcessStarter.h"
#include "FakeSound.h"
#include "FakeVirtualMemory.h"
#include "GuiApplication.h"
#include "TestMachine.h"
#include "win32/Window.h"

namespace testing_machine {

struct TrayMachine {
    TestMachine tm;
    FakeNotificationArea area;
    FakeVirtualMemory blocks;
    FakeSound sounds;
    FakeClipboard clipboard;
    FakeDisplay display;
    FakePower power;
    FakeProcessStarter processes;

    TrayMachine()
    {
        ensureGuiApplication();
        auto& m = tm.machine();
        m.notificationArea = &area;
        m.virtualMemory = &blocks;
        m.sound = &sounds;
        m.clipboard = &clipboard;
        m.display = &display;
        m.power = &power;
        m.processes = &processes;
        display.metrics = {{SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CYMENUSIZE, 18}};
        // No performance data is installed: a processor sample fails and counts as a quiet processor.
        tm.memory.setMegabytes(64, 30);
    }
};

}  // namespace testing_machine
