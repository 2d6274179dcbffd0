// HKEY_DYN_DATA of a Windows 98 machine, for tests: the processor statistic under "PerfStats". Reading
// "KERNEL\CPUUsage" from "StartStat" starts it, from "StatData" gives the usage in percent, from
// "StopStat" stops it. Opens and reads are counted per key; opens can be refused and data reads
// failed on command.
#pragma once

#include "services/Registry.h"

#include <map>
#include <set>
#include <string>

namespace testing_machine {

class FakeDynData : public platform::DynamicRegistryRoot {
public:
    static constexpr char StartStat[] = "PerfStats\\StartStat";
    static constexpr char StatData[] = "PerfStats\\StatData";
    static constexpr char StopStat[] = "PerfStats\\StopStat";

    DWORD usage = 0;       // what StatData reports
    DWORD startValue = 0;  // what StartStat and StopStat report
    DWORD stopValue = 0;
    bool running = false;  // started and not stopped since
    bool failDataReads = false;
    // Further values of "StatData" by name (any case), served as stored; they take the place of a
    // built-in value of the same name.
    std::map<std::string, platform::RegValue> statValues;
    // A value of `size` bytes of REG_BINARY holding `value` little-endian (cut or padded with zeros).
    void setStat(const std::string& name, DWORD value, DWORD type = REG_BINARY, std::size_t size = 4)
    {
        platform::RegValue v{name, type, std::vector<BYTE>(size, 0)};
        for (std::size_t i = 0; i < size && i < 4; ++i)
            v.data[i] = static_cast<BYTE>(value >> (8 * i));
        statValues[name] = v;
    }

    // Opens of `key` (one of the three names above, any case) fail from now on / succeed again.
    void refuseOpen(const std::string& key) { m_refused.insert(canonical(key)); }
    void allowOpen(const std::string& key) { m_refused.erase(canonical(key)); }

    int opens(const std::string& key) const { return count(m_opens, key); }
    int reads(const std::string& key) const { return count(m_reads, key); }

    LONG openKey(std::string_view path) override;
    LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                    DWORD* cbData) override;

private:
    // The key's name as spelled above, or the path as given when it is none of them.
    static std::string canonical(std::string_view path);
    int count(const std::map<std::string, int>& counts, const std::string& key) const
    {
        auto it = counts.find(canonical(key));
        return it == counts.end() ? 0 : it->second;
    }

    std::set<std::string> m_refused;
    std::map<std::string, int> m_opens, m_reads;
};

}  // namespace testing_machine
