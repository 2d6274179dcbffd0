/*
 * Imitates performance data keys in memory, answering with Win32 error codes. Reading the CPU
 * usage value under StartStat sets `running` and under StopStat clears it, while StatData serves
 * `usage` and the extra entries in statValues. Opens and matched reads are counted per key under
 * one canonical spelling.
 */
#include "FakeDynData.h"

#include <algorithm>

#include <strings.h>

namespace testing_machine {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first so that a mere prefix does not match.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string FakeDynData::canonical(std::string_view path)
{
    for (const char* known : {StartStat, StatData, StopStat, "PerfStats"})
        if (sameName(path, known))
            return known;
    return std::string(path);
}

LONG FakeDynData::openKey(std::string_view path)
{
    const std::string key = canonical(path);
    // Counted before the checks, so unknown and refused keys are included.
    ++m_opens[key];
    if (key != StartStat && key != StatData && key != StopStat && key != "PerfStats")
        return ERROR_FILE_NOT_FOUND;
    return m_refused.count(key) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

LONG FakeDynData::queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                             DWORD* cbData)
{
    const std::string key = canonical(keyPath);
    if (key != StartStat && key != StatData && key != StopStat)
        return ERROR_FILE_NOT_FOUND;
    if (key == StatData) {
        for (const auto& [valueName, value] : statValues) {
            if (!sameName(name, valueName))
                continue;
            // Size queries with null `data` count as reads too.
            ++m_reads[key];
            const DWORD size = static_cast<DWORD>(value.data.size());
            if (type)
                *type = value.type;
            if (!data) {
                if (cbData)
                    *cbData = size;
                return ERROR_SUCCESS;
            }
            if (!cbData)
                return ERROR_INVALID_PARAMETER;
            if (*cbData < size) {
                *cbData = size;
                return ERROR_MORE_DATA;
            }
            std::copy(value.data.begin(), value.data.end(), data);
            *cbData = size;
            return ERROR_SUCCESS;
        }
    }
    // Reached for StatData only when no statValues entry has the name, so such an entry takes
    // precedence over `usage`.
    if (!sameName(name, "KERNEL\\CPUUsage"))
        return ERROR_FILE_NOT_FOUND;
    ++m_reads[key];
    if (type)
        *type = REG_BINARY;
    if (!data) {
        if (cbData)
            *cbData = 4;
        return ERROR_SUCCESS;
    }
    if (!cbData)
        return ERROR_INVALID_PARAMETER;
    if (*cbData < 4) {
        *cbData = 4;
        return ERROR_MORE_DATA;
    }
    DWORD value = 0;
    // Only a read that delivers the value gets this far; a size query or a short buffer leaves
    // `running` unchanged.
    if (key == StartStat) {
        running = true;
        value = startValue;
    } else if (key == StopStat) {
        running = false;
        value = stopValue;
    } else {
        if (failDataReads)
            return ERROR_CANTREAD;
        value = usage;
    }
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<BYTE>(value >> (8 * i));
    *cbData = 4;
    return ERROR_SUCCESS;
}

}  // namespace testing_machine
