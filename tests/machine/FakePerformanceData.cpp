/*
 * Builds performance blocks byte by byte and serves them through the registry query interface. The
 * builder appends header, objects and instances to one growing vector, addressing fields by offset
 * from each structure's start and filling in total lengths once the parts behind them exist.
 * Queries first use up queued failures, then follow the usual registry protocol of size probe,
 * short buffer and full copy. Each query is logged with the buffer size it came in with.
 */
#include "FakePerformanceData.h"

#include <cstring>

namespace testing_machine {

namespace {

void put16(std::vector<BYTE>& b, std::size_t at, WORD v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}
void put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void put64(std::vector<BYTE>& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
std::size_t align8(std::size_t v) { return (v + 7) & ~std::size_t(7); }

}  // namespace

std::vector<BYTE> buildPerfBlock(const PerfBlockSpec& layout)
{
    constexpr std::size_t header = 88;
    std::vector<BYTE> b(header, 0);
    // The signature is four 16-bit characters, so the odd bytes stay zero.
    b[0] = 'P', b[2] = 'E', b[4] = 'R', b[6] = 'F';
    put32(b, 8, 1);
    put32(b, 12, 1);
    put32(b, 16, 1);
    put32(b, 24, header);
    // A claimed count goes in unchecked, which lets a test make the header disagree with the
    // objects that follow.
    put32(b, 28, layout.claimedObjects.value_or(static_cast<DWORD>(layout.objects.size())));
    put32(b, 32, 238);
    // Walks SYSTEMTIME as eight consecutive WORDs, from wYear to wMilliseconds, into offsets 36 to
    // 51.
    const WORD* t = &layout.time.wYear;
    for (int i = 0; i < 8; ++i)
        put16(b, 36 + 2 * i, t[i]);

    for (const auto& object : layout.objects) {
        // Positions are kept as indices because each resize may move the vector's storage. With
        // two counters the definitions take 64 + 40 * 2 = 144 bytes, and the first instance starts
        // right after them.
        const std::size_t start = b.size();
        const std::size_t counters = object.counters.size();
        const std::size_t definitionLength = 64 + 40 * counters;
        b.resize(start + definitionLength, 0);
        put32(b, start + 4, static_cast<std::uint32_t>(definitionLength));
        put32(b, start + 8, 64);
        put32(b, start + 12, object.titleIndex);
        put32(b, start + 32, static_cast<std::uint32_t>(counters));
        put32(b, start + 40,
              static_cast<std::uint32_t>(object.claimedInstances.value_or(static_cast<LONG>(object.idle.size()))));
        for (std::size_t k = 0; k < counters; ++k) {
            const std::size_t def = start + 64 + 40 * k;
            put32(b, def + 0, 40);
            put32(b, def + 4, object.counters[k]);
            put32(b, def + 28, 0x21510500);
            put32(b, def + 32, 8);
            // Offsets count from the start of the instance's counter block, whose first 8 bytes
            // hold its length and padding: 8 for the first counter, 16 for the second.
            put32(b, def + 36, static_cast<std::uint32_t>(8 + 8 * k));
        }
        for (std::size_t i = 0; i < object.idle.size(); ++i) {
            const std::string name = std::to_string(i);
            const std::size_t instance = b.size();
            // The name is stored as 16-bit characters with a terminator. For "0" that is 24 + 4 =
            // 28 bytes, rounded up to 32, so the 8-byte counter values stay aligned relative to
            // the instance.
            const std::size_t instanceLength = align8(24 + 2 * (name.size() + 1));
            const std::size_t blockLength = 8 + 8 * counters;
            b.resize(instance + instanceLength + blockLength, 0);
            put32(b, instance + 0, static_cast<std::uint32_t>(instanceLength));
            put32(b, instance + 12, 0xFFFFFFFF);
            put32(b, instance + 16, 24);
            put32(b, instance + 20, static_cast<std::uint32_t>(2 * (name.size() + 1)));
            for (std::size_t c = 0; c < name.size(); ++c)
                put16(b, instance + 24 + 2 * c, static_cast<WORD>(name[c]));
            const std::size_t counterBlock = instance + instanceLength;
            put32(b, counterBlock, static_cast<std::uint32_t>(blockLength));
            for (std::size_t k = 0; k < counters; ++k)
                put64(b, counterBlock + 8 + 8 * k,
                      object.counters[k] == 6 ? static_cast<std::uint64_t>(object.idle[i]) : 0x5A5A5A5A5A5A5A5Aull);
        }
        // The object's length covers its definitions and all instances, so it can only be written
        // here; a reader adds it to the object's start to reach the next one.
        put32(b, start, static_cast<std::uint32_t>(b.size() - start));
    }
    b.resize(b.size() + layout.trailingBytes, 0);
    // Written last so that the total includes the trailing bytes.
    put32(b, 20, static_cast<std::uint32_t>(b.size()));
    return b;
}

SYSTEMTIME perfTimeAfter(std::uint32_t ms)
{
    SYSTEMTIME t = PerfBlockSpec{}.time;
    // Works in milliseconds since midnight: 61500 ms after 12:00:00.000 gives 43261500, which
    // splits into 12:01:01.500. The date is never carried, so the offset must stay below twelve
    // hours.
    std::uint32_t total = t.wHour * 3600000u + t.wMinute * 60000u + t.wSecond * 1000u + t.wMilliseconds + ms;
    t.wHour = static_cast<WORD>(total / 3600000u);
    t.wMinute = static_cast<WORD>(total / 60000u % 60);
    t.wSecond = static_cast<WORD>(total / 1000u % 60);
    t.wMilliseconds = static_cast<WORD>(total % 1000u);
    return t;
}

void FakePerformanceData::failNext(LONG code, int times)
{
    for (int i = 0; i < times; ++i)
        m_failures.push_back(code);
}

LONG FakePerformanceData::openKey(std::string_view path)
{
    return path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG FakePerformanceData::queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                                     DWORD* cbData)
{
    // Taken before any path below overwrites *cbData with the needed size.
    const DWORD offered = cbData ? *cbData : 0;
    auto answer = [&](LONG result) {
        queries.push_back({std::string(name), offered, result});
        return result;
    };
    // A query below the root fails here without using up a queued failure.
    if (!keyPath.empty())
        return answer(ERROR_FILE_NOT_FOUND);
    if (!m_failures.empty()) {
        const LONG code = m_failures.front();
        m_failures.pop_front();
        if (code == ERROR_MORE_DATA && cbData)
            *cbData = static_cast<DWORD>(block.size() + 4096);
        return answer(code);
    }
    if (type)
        *type = REG_BINARY;
    const DWORD needed = static_cast<DWORD>(block.size());
    // A null buffer is a size probe and succeeds, while a buffer that is too small gets
    // ERROR_MORE_DATA; both report the needed size.
    if (!data) {
        if (cbData)
            *cbData = needed;
        return answer(ERROR_SUCCESS);
    }
    if (!cbData)
        return answer(ERROR_INVALID_PARAMETER);
    if (*cbData < needed) {
        *cbData = needed;
        return answer(ERROR_MORE_DATA);
    }
    std::memcpy(data, block.data(), block.size());
    *cbData = needed;
    return answer(ERROR_SUCCESS);
}

}  // namespace testing_machine
