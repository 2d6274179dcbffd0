// HKEY_PERFORMANCE_DATA for tests: serves a block that the test crafts (see PerfBlockSpec), grown,
// damaged or stamped as it likes, and records every query. It can be told to answer ERROR_MORE_DATA
// or another failure a number of times before it serves the block.
#pragma once

#include "services/Registry.h"
#include "win32/Time.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_machine {

// One object of a crafted block. Each instance has a counter block holding one 8-byte value per
// counter definition, in definition order (CounterOffset 8, 16, ...); the counter with title index 6
// holds the instance's value from `idle`, any other counter a filler.
struct PerfObjectSpec {
    DWORD titleIndex = 238;
    std::vector<DWORD> counters = {6};
    std::vector<std::int64_t> idle;        // one entry per instance, in 100 ns units
    std::optional<LONG> claimedInstances;  // NumInstances as written; the real count when empty
};

struct PerfBlockSpec {
    SYSTEMTIME time{2024, 3, 5, 14, 12, 0, 0, 0};  // 14 March 2024, 12:00:00.000
    std::vector<PerfObjectSpec> objects;
    std::optional<DWORD> claimedObjects;  // NumObjectTypes as written; the real count when empty
    DWORD trailingBytes = 0;              // zero bytes after the last object (to make a block large)
};

// The block in the platform's 32-bit layout: PERF_DATA_BLOCK (88 bytes), then per object a
// PERF_OBJECT_TYPE (64), its PERF_COUNTER_DEFINITIONs (40 each), then per instance a
// PERF_INSTANCE_DEFINITION (24 + name "0", "1", ..., 8-aligned) and its PERF_COUNTER_BLOCK.
std::vector<BYTE> buildPerfBlock(const PerfBlockSpec& layout);

// A time `ms` milliseconds after the layout's default stamp (within the same day).
SYSTEMTIME perfTimeAfter(std::uint32_t ms);

class FakePerformanceData : public platform::DynamicRegistryRoot {
public:
    std::vector<BYTE> block;  // what a query serves

    struct Query {
        std::string name;
        DWORD offered;  // the caller's buffer size
        LONG result;
    };
    std::vector<Query> queries;

    // The next `times` queries answer `code` (ERROR_MORE_DATA with the block's size plus 4096 as the
    // needed size), leaving the caller's buffer untouched.
    void failNext(LONG code, int times = 1);

    void serve(const PerfBlockSpec& layout) { block = buildPerfBlock(layout); }

    LONG openKey(std::string_view path) override;
    LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                    DWORD* cbData) override;

private:
    std::deque<LONG> m_failures;
};

}  // namespace testing_machine
