// The processor-load sampler on performance blocks of any content: two samples from two blocks cut
// from the input, then the load of each processor asked for and a few beyond. A damaged block may
// make the sampler raise its errors; it never reads outside the block or overflows.
//
// Input: two bytes giving where the first block ends, then the bytes of both blocks.
#include "FuzzSupport.h"

#include "Machine.h"
#include "common/CpuLoadSampler.h"
#include "host/Version.h"
#include "services/Registry.h"
#include "vcl/SysUtils.h"

#include <cstring>

namespace {

// HKEY_PERFORMANCE_DATA answering with the blocks it is given, one per query, as the host's does:
// ERROR_MORE_DATA with the size needed when the caller's buffer is too small.
class Blocks : public platform::DynamicRegistryRoot {
public:
    std::vector<std::string> blocks;
    std::size_t next = 0;

    LONG openKey(std::string_view path) override { return path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; }
    LONG queryValue(std::string_view, std::string_view, DWORD* type, BYTE* data, DWORD* cbData) override
    {
        const std::string& block = blocks[std::min(next, blocks.size() - 1)];
        if (type)
            *type = REG_BINARY;
        if (!data || *cbData < block.size()) {
            *cbData = static_cast<DWORD>(block.size());
            return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
        }
        std::memcpy(data, block.data(), block.size());
        *cbData = static_cast<DWORD>(block.size());
        ++next;
        return ERROR_SUCCESS;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Blocks blocks;
    static platform::host::HostVersion version;
    static const bool installed = [] {
        platform::Machine m;
        m.performanceData = &blocks;
        m.version = &version;
        platform::installMachine(m);
        return true;
    }();
    (void)installed;
    if (size < 2)
        return 0;
    const std::size_t cut = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    blocks.blocks = {std::string(bytes, cut), std::string(bytes + cut, size - 2 - cut)};
    blocks.next = 0;

    CpuLoadSamplerStart();
    for (int sample = 0; sample < 2; ++sample) {
        try {
            TakeCpuSample();
        } catch (const vcl::Exception&) {
        }
    }
    for (int i = -1; i < 6; ++i) {
        try {
            ProcessorLoad(i);
        } catch (const vcl::Exception&) {
        }
    }
    CpuLoadSamplerEnd();
    return 0;
}
