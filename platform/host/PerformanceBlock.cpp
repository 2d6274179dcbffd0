#include "host/PerformanceBlock.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::host {

namespace {

// Record sizes of the 32-bit layout.
constexpr DWORD kDataBlockSize = 88;      // PERF_DATA_BLOCK
constexpr DWORD kObjectTypeSize = 64;     // PERF_OBJECT_TYPE
constexpr DWORD kCounterDefSize = 40;     // PERF_COUNTER_DEFINITION
constexpr DWORD kInstanceDefSize = 24;    // PERF_INSTANCE_DEFINITION, before its name
constexpr DWORD kCounterBlockSize = 16;   // PERF_COUNTER_BLOCK: ByteLength, padding, the 8-byte value
constexpr DWORD kValueOffset = 8;         // the value's place in the counter block

constexpr DWORD kProcessorObject = 238;   // "Processor"
constexpr DWORD kProcessorHelp = 239;
constexpr DWORD kProcessorTime = 6;       // "% Processor Time"
constexpr DWORD kProcessorTimeHelp = 7;
constexpr DWORD kDetailNovice = 100;
constexpr LONG kNoUniqueId = -1;

// The counter type, composed from its parts: a 64-bit rate counter over a 100 ns timer, shown as an
// inverted percentage (what is counted is the idle time).
constexpr DWORD kSizeLarge = 0x00000100;
constexpr DWORD kTypeCounter = 0x00000400;
constexpr DWORD kCounterRate = 0x00010000;
constexpr DWORD kTimer100Ns = 0x00100000;
constexpr DWORD kDeltaCounter = 0x00400000;
constexpr DWORD kInverseCounter = 0x01000000;
constexpr DWORD kDisplayPercent = 0x20000000;
constexpr DWORD k100NsecTimerInv =
    kSizeLarge | kTypeCounter | kCounterRate | kTimer100Ns | kDeltaCounter | kInverseCounter | kDisplayPercent;

DWORD align8(DWORD v) { return (v + 7) & ~DWORD(7); }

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
// ASCII text as NUL-terminated UTF-16LE; returns the bytes written.
DWORD putName(std::vector<BYTE>& b, std::size_t at, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(b, at + 2 * i, static_cast<unsigned char>(name[i]));
    put16(b, at + 2 * name.size(), 0);
    return static_cast<DWORD>(2 * (name.size() + 1));
}
DWORD nameBytes(std::string_view name) { return static_cast<DWORD>(2 * (name.size() + 1)); }


bool equalsWithoutCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool wantsProcessorObject(std::string_view name)
{
    while (!name.empty()) {
        const std::size_t start = name.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        name = name.substr(start);
        const std::size_t end = name.find(' ');
        const std::string_view token = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end);
        if (token == "238")
            return true;
        if (equalsWithoutCase(token, "Global"))
            return true;
    }
    return false;
}

std::vector<BYTE> buildProcessorBlock(const std::string& system, const BlockTime& time,
                                      const std::vector<ProcessorInstance>& instances, bool withObject)
{
    const DWORD headerLength = align8(kDataBlockSize + nameBytes(system));
    const DWORD definitionLength = kObjectTypeSize + kCounterDefSize;
    DWORD objectLength = definitionLength;
    for (const auto& instance : instances)
        objectLength += align8(kInstanceDefSize + nameBytes(instance.name)) + kCounterBlockSize;
    const DWORD total = headerLength + (withObject ? objectLength : 0);

    std::vector<BYTE> b(total, 0);
    // PERF_DATA_BLOCK
    putName(b, 0, "PERF");  // the signature: four UTF-16 characters; the terminator is overwritten next
    put32(b, 8, 1);         // LittleEndian
    put32(b, 12, 1);        // Version
    put32(b, 16, 1);        // Revision
    put32(b, 20, total);    // TotalByteLength
    put32(b, 24, headerLength);
    put32(b, 28, withObject ? 1 : 0);  // NumObjectTypes
    put32(b, 32, kProcessorObject);    // DefaultObject
    put16(b, 36, time.year);
    put16(b, 38, time.month);
    put16(b, 40, time.dayOfWeek);
    put16(b, 42, time.day);
    put16(b, 44, time.hour);
    put16(b, 46, time.minute);
    put16(b, 48, time.second);
    put16(b, 50, time.milliseconds);
    // 52..55: padding before the 8-byte fields
    put64(b, 56, time.perfTime);
    put64(b, 64, time.perfFreq);
    put64(b, 72, time.perfTime100nSec);
    put32(b, 80, nameBytes(system));   // SystemNameLength
    put32(b, 84, kDataBlockSize);      // SystemNameOffset
    putName(b, kDataBlockSize, system);
    if (!withObject)
        return b;

    // PERF_OBJECT_TYPE
    const std::size_t obj = headerLength;
    put32(b, obj + 0, objectLength);       // TotalByteLength
    put32(b, obj + 4, definitionLength);   // DefinitionLength
    put32(b, obj + 8, kObjectTypeSize);    // HeaderLength
    put32(b, obj + 12, kProcessorObject);  // ObjectNameTitleIndex
    // obj + 16: ObjectNameTitle, a pointer, null in the data
    put32(b, obj + 20, kProcessorHelp);    // ObjectHelpTitleIndex
    // obj + 24: ObjectHelpTitle, null
    put32(b, obj + 28, kDetailNovice);     // DetailLevel
    put32(b, obj + 32, 1);                 // NumCounters
    put32(b, obj + 36, 0);                 // DefaultCounter
    put32(b, obj + 40, static_cast<std::uint32_t>(instances.size()));  // NumInstances
    put32(b, obj + 44, 0);                 // CodePage: names are UTF-16
    put64(b, obj + 48, time.perfTime);
    put64(b, obj + 56, time.perfFreq);

    // PERF_COUNTER_DEFINITION
    const std::size_t def = obj + kObjectTypeSize;
    put32(b, def + 0, kCounterDefSize);    // ByteLength
    put32(b, def + 4, kProcessorTime);     // CounterNameTitleIndex
    put32(b, def + 12, kProcessorTimeHelp);
    put32(b, def + 20, 0);                 // DefaultScale
    put32(b, def + 24, kDetailNovice);
    put32(b, def + 28, k100NsecTimerInv);  // CounterType
    put32(b, def + 32, 8);                 // CounterSize
    put32(b, def + 36, kValueOffset);      // CounterOffset

    // The instances, each a PERF_INSTANCE_DEFINITION with its name, then its PERF_COUNTER_BLOCK.
    std::size_t at = obj + definitionLength;
    for (const auto& instance : instances) {
        const DWORD instanceLength = align8(kInstanceDefSize + nameBytes(instance.name));
        put32(b, at + 0, instanceLength);  // ByteLength, the name included
        put32(b, at + 4, 0);               // ParentObjectTitleIndex
        put32(b, at + 8, 0);               // ParentObjectInstance
        put32(b, at + 12, static_cast<std::uint32_t>(kNoUniqueId));
        put32(b, at + 16, kInstanceDefSize);  // NameOffset
        put32(b, at + 20, nameBytes(instance.name));  // NameLength, the terminator included
        putName(b, at + kInstanceDefSize, instance.name);
        at += instanceLength;
        put32(b, at, kCounterBlockSize);   // PERF_COUNTER_BLOCK.ByteLength
        put64(b, at + kValueOffset, instance.idle);
        at += kCounterBlockSize;
    }
    return b;
}

LONG copyBlock(const std::vector<BYTE>& block, DWORD* type, BYTE* data, DWORD* cbData)
{
    if (type)
        *type = REG_BINARY;
    const DWORD needed = static_cast<DWORD>(block.size());
    if (!data) {
        if (cbData)
            *cbData = needed;
        return ERROR_SUCCESS;
    }
    if (*cbData < needed) {
        *cbData = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, block.data(), block.size());
    *cbData = needed;
    return ERROR_SUCCESS;
}

}  // namespace platform::host
