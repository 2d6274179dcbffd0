// The meminfo reader, on a text alone and through the file a query reads. A query of the file gives
// what the parse of its text gives, cut to the last whole line where the file is larger than the
// query's buffer.
#include "FuzzSupport.h"

#include "host/Memory.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path dir = fuzz::scratch();
    static platform::host::HostMemoryInfo memory(dir);
    // The text in a buffer of its own size, so that a read past it is seen.
    const auto text = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(text.get(), data, size);
    platform::MemoryFigures parsed{};
    const bool ok = platform::host::HostMemoryInfo::parse(text.get(), size, parsed);
    if (size < 8192) {
        fuzz::writeFile(dir / "meminfo.new", std::string_view(text.get(), size));
        std::filesystem::rename(dir / "meminfo.new", dir / "meminfo");
        platform::MemoryFigures queried{};
        const bool read = memory.query(queried);
        FUZZ_CHECK(read == ok, "the query and the parse disagree");
        if (ok)
            FUZZ_CHECK(std::memcmp(&queried, &parsed, sizeof parsed) == 0, "the query and the parse disagree");
    }
    return 0;
}
