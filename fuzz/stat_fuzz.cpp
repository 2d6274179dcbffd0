// The kernel's stat turned into a performance block, and the block read by the processor-load
// sampler. Whatever stat holds, a block that is built is whole: the sampler finds its processor
// object and counter, takes one processor per "cpu" line, and two samples of one unchanged file give
// a load of exactly 0 (same time stamp) or 1 (no idle time between them).
#include "FuzzSupport.h"

#include "Machine.h"
#include "common/CpuLoadSampler.h"
#include "host/PerformanceData.h"
#include "host/Version.h"
#include "vcl/SysUtils.h"
#include "win32/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path dir = fuzz::scratch();
    static platform::host::HostPerformanceData performance(dir);
    static platform::host::HostVersion version;
    static const bool installed = [] {
        platform::Machine m;
        m.performanceData = &performance;
        m.version = &version;
        platform::installMachine(m);
        return true;
    }();
    (void)installed;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(dir / "stat.new", text);
    std::filesystem::rename(dir / "stat.new", dir / "stat");

    DWORD needed = 0;
    if (performance.queryValue("", "238", nullptr, nullptr, &needed) != ERROR_SUCCESS)
        return 0;
    // The processors the block carries: the "cpu" lines at the top of the file.
    std::size_t cpuLines = 0;
    for (std::string_view rest = text; rest.substr(0, 3) == "cpu";) {
        ++cpuLines;
        const std::size_t nl = rest.find('\n');
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }

    CpuLoadSamplerStart();
    try {
        TakeCpuSample();
        TakeCpuSample();
    } catch (const vcl::Exception& e) {
        FUZZ_CHECK(false, std::string("a built block does not read: ") + e.what());
    }
    for (std::size_t i = 0; i < cpuLines; ++i) {
        double load = -1;
        try {
            load = ProcessorLoad(static_cast<int>(i));
        } catch (const vcl::Exception& e) {
            FUZZ_CHECK(false, "processor " + std::to_string(i) + ": " + e.what());
        }
        FUZZ_CHECK(load == 0.0 || load == 1.0, "an unchanged file gives a load of " + std::to_string(load));
    }
    bool outOfBounds = false;
    try {
        ProcessorLoad(static_cast<int>(cpuLines));
    } catch (const vcl::Exception&) {
        outOfBounds = true;
    }
    FUZZ_CHECK(outOfBounds, "a processor past the block's last one");
    CpuLoadSamplerEnd();
    return 0;
}
