// HKEY_PERFORMANCE_DATA on Windows: the real block, passed through. Where it has no processor object
// (Wine gives a block without objects), one is built from GetSystemTimes in the layout the Linux host
// builds: the first instance, "_Total", carries the machine's idle time divided by the number of
// processors; Windows gives no figure per processor here, so each processor's instance carries that
// same share. Once Windows has answered without the object, it is not asked again: Wine's answer costs
// tens of milliseconds, and the processor gate asks every second.
#pragma once

#include "services/Registry.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::host {

class WindowsPerformanceData : public DynamicRegistryRoot {
public:
    // The root itself (empty path) is the only key.
    LONG openKey(std::string_view path) override;
    // Any value name Windows takes ("238", "Global", ...): the real block when it holds the processor
    // object (title index 238), else the built one (with the object when "238" or "Global" is asked
    // for). ERROR_MORE_DATA with the needed size when `data` is too small; with `data` null only the
    // size. ERROR_CANTREAD when neither can be had.
    LONG queryValue(std::string_view keyPath, std::string_view name, DWORD* type, BYTE* data,
                    DWORD* cbData) override;

    // Whether `block` holds an object of title index `object` (its records walked as laid out).
    static bool holdsObject(const std::vector<BYTE>& block, DWORD object);

private:
    // The real block of the last query, kept to save its allocation.
    std::vector<unsigned char> m_real;
    bool m_realLacksProcessor = false;
    std::mutex m_lock;
};

}  // namespace platform::host
