// The running processes, for tests: a list the test sets, counted listings, a failure on command and
// a hook that runs during each listing (a test's clock can move on there).
#pragma once

#include "services/ProcessList.h"

#include <functional>
#include <vector>

namespace testing_machine {

class FakeProcessList : public platform::ProcessList {
public:
    std::vector<platform::ProcessRecord> processes;
    bool fail = false;
    int listings = 0;
    std::function<void()> duringListing;

    // `count` processes with ids 100, 101, ..., each the child of the one before.
    void makeProcesses(int count)
    {
        processes.clear();
        for (int i = 0; i < count; ++i)
            processes.push_back({static_cast<DWORD>(100 + i), static_cast<DWORD>(i ? 99 + i : 1), 1, 8,
                                 "process" + std::to_string(i)});
    }

    bool ids(std::vector<DWORD>& out) override
    {
        ++listings;
        if (duringListing)
            duringListing();
        out.clear();
        if (fail)
            return false;
        for (const auto& p : processes)
            out.push_back(p.id);
        return true;
    }
    bool describe(DWORD id, platform::ProcessRecord& record) override
    {
        for (const auto& p : processes)
            if (p.id == id) {
                record = p;
                return true;
            }
        return false;
    }
};

}  // namespace testing_machine
