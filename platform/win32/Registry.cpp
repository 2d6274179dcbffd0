// The registry functions: argument checks, the handle table, and a call into the machine's store or
// dynamic root. HKEY values handed out are small numbers (0x10, 0x11, ...), reused after RegCloseKey
// as handles are; the predefined roots need no opening.
#include "win32/Registry.h"

#include "Machine.h"
#include "services/Registry.h"
#include "win32/Trace.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

using platform::DynamicRegistryRoot;
using platform::RegistryStore;

// Rights beyond the access bits that grant everything a key handle can do.
constexpr REGSAM MaximumAllowed = 0x02000000;
// Either this bit or MaximumAllowed makes allows() say yes to whatever is asked.
constexpr REGSAM GenericAll = 0x10000000;
// In allows() this stands for KEY_SET_VALUE, and GenericRead for KEY_QUERY_VALUE.
constexpr REGSAM GenericWrite = 0x40000000;
constexpr REGSAM GenericRead = 0x80000000;

// What a handle stands for: a key of the store, or a key path below a dynamic root.
struct Target {
    // In a target filled by a successful lookup(), exactly one of store and root is set, and the
    // functions below branch on store. The id has a meaning only with a store, the path only with
    // a root, where an empty path is the root itself.
    RegistryStore* store = nullptr;
    RegistryStore::KeyId id = 0;
    DynamicRegistryRoot* root = nullptr;
    std::string path;
    // The default lets the predefined roots pass the access checks, as lookup() builds them from a
    // fresh Target. openKey() and createKey() replace it with the rights the caller asked for.
    REGSAM access = KEY_ALL_ACCESS;
};

// A closed slot stays in the vector with used = false, so the positions of the others, and thus
// their handle values, do not shift.
struct Slot {
    bool used = false;
    Target target;
};

// A handle's value is this plus its slot's index: slot 0 is 0x10, slot 2 is 0x12. Starting above 0
// keeps NULL from being a valid handle.
constexpr ULONG_PTR FirstHandle = 0x10;

// Guards g_slots and g_free. It is held just for the table work in allocate(), lookup() and
// closeKey(), not while a store or dynamic root does its work.
std::mutex g_lock;
std::vector<Slot> g_slots;
// Indexes of closed slots, used as a stack: the slot closed last is handed out first.
std::vector<std::size_t> g_free;

ULONG_PTR handleValue(HKEY h) { return reinterpret_cast<ULONG_PTR>(h); }

// These values have no slot, so they must be told apart before the table is consulted. The range
// is wider than what lookup() can serve; it answers ERROR_BADKEY for the rest.
bool isPredefined(HKEY h) { return handleValue(h) >= 0x80000000u && handleValue(h) <= 0x80000006u; }

// Puts the target in a free slot, or in a new one at the end, and returns its handle. Growing the
// table may throw bad_alloc, which guarded() turns into an error code, so this must run inside it.
HKEY allocate(Target target)
{
    std::lock_guard guard(g_lock);
    std::size_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        // The size before the append is the index the new slot will have.
        index = g_slots.size();
        g_slots.emplace_back();
    }
    g_slots[index].used = true;
    g_slots[index].target = std::move(target);
    return reinterpret_cast<HKEY>(FirstHandle + index);
}

// The key a handle names, as the installed machine has it. A handle opened on a machine that has since
// been replaced is no longer valid.
LONG lookup(HKEY h, Target& out)
{
    const auto& m = platform::machine();
    if (isPredefined(h)) {
        // Clears whatever the caller's target held, so that the default full access applies to a
        // predefined root.
        out = Target{};
        if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) {
            if (!m.registry)
                return ERROR_BADDB;
            out.store = m.registry;
            // The root key's id is asked of the current store each time, so predefined handles
            // keep working after the machine is replaced, unlike opened ones.
            out.id = m.registry->rootKey(h == HKEY_CURRENT_USER ? platform::Hive::CurrentUser
                                                                 : platform::Hive::LocalMachine);
            return ERROR_SUCCESS;
        }
        // A null root covers both a predefined key that is not served here and a machine that
        // lacks this dynamic root.
        out.root = h == HKEY_PERFORMANCE_DATA ? m.performanceData : h == HKEY_DYN_DATA ? m.dynData : nullptr;
        return out.root ? ERROR_SUCCESS : ERROR_BADKEY;
    }
    const ULONG_PTR value = handleValue(h);
    std::lock_guard guard(g_lock);
    // The order matters: the values are unsigned, so 0x5 - 0x10 would wrap to a huge number, and
    // the slot may be read only once the index is known to be within the table.
    if (value < FirstHandle || value - FirstHandle >= g_slots.size() || !g_slots[value - FirstHandle].used)
        return ERROR_INVALID_HANDLE;
    const Target& t = g_slots[value - FirstHandle].target;
    // The remembered pointer may belong to a machine that is gone, so it is compared with the
    // current ones and not followed.
    if (t.store ? t.store != m.registry : (t.root != m.performanceData && t.root != m.dynData))
        return ERROR_INVALID_HANDLE;
    // Copied while the lock is held: another thread may close the handle or make the table grow
    // and move its slots, and the caller goes on using the target after the lock is released.
    out = t;
    return ERROR_SUCCESS;
}

// Tells whether the rights a handle was opened with cover `wanted`, which the callers here set to
// either KEY_QUERY_VALUE or KEY_SET_VALUE.
bool allows(REGSAM granted, REGSAM wanted)
{
    if (granted & (MaximumAllowed | GenericAll))
        return true;
    // The generic bits are compared with one exact right. A combination such as query and set
    // together is decided by the plain bit test at the end.
    if ((granted & GenericRead) && wanted == KEY_QUERY_VALUE)
        return true;
    if ((granted & GenericWrite) && wanted == KEY_SET_VALUE)
        return true;
    // All wanted bits must be present: a handle with KEY_QUERY_VALUE alone fails for
    // KEY_SET_VALUE.
    return (granted & wanted) == wanted;
}

// Without a sub-key the path stays that of the parent. An empty base gets no backslash in front:
// "" and "A" give "A", then "A" and "B" give "A\B".
std::string joinPath(const std::string& base, const char* sub)
{
    if (!sub || !*sub)
        return base;
    return base.empty() ? std::string(sub) : base + "\\" + sub;
}

// The registry functions never throw: running out of memory is reported as the platform would.
template <typename F> LONG guarded(F&& body)
{
    // The handler for bad_alloc has to stand before the catch-all, which would otherwise take it
    // and report ERROR_BADDB.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_BADDB;
    }
}

using platform::trace::dec;
using platform::trace::hex;
using platform::trace::ptr;
using platform::trace::str;

std::string key(HKEY h) { return hex(handleValue(h)); }

// An HKEY that the call returned: {0x12} after success, {NULL} otherwise.
std::string result(const HKEY* out, LONG rc)
{
    // The handle is read only after success. A failed call may have returned before it stored
    // anything there.
    if (!out)
        return "NULL";
    return rc == ERROR_SUCCESS ? "{" + key(*out) + "}" : "{NULL}";
}

std::string count(const DWORD* p) { return p ? dec(*p) : "NULL"; }

// Callers test enabled() first, so the text is not even built when tracing is off.
void trace(std::string text, LONG rc)
{
    text += " = ";
    text += dec(rc);
    platform::trace::line(text);
}

// Resolves the parent, has the store or root confirm the child, and takes a slot last, so a failed
// open uses up no handle. *phkResult is set to NULL early and stays so on any later failure, an
// exception included.
LONG openKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Target parent;
    if (const LONG rc = lookup(hKey, parent); rc != ERROR_SUCCESS)
        return rc;
    Target child;
    // The requested rights are just recorded here; the value functions check them when the handle
    // is used.
    child.access = samDesired;
    if (parent.store) {
        child.store = parent.store;
        // The store fills child.id, and a null sub-key reaches it as an empty name.
        if (const LONG rc = parent.store->openKey(parent.id, lpSubKey ? lpSubKey : "", child.id);
            rc != ERROR_SUCCESS)
            return rc;
    } else {
        child.root = parent.root;
        // A dynamic root has no key ids, so each handle carries its whole path from the root,
        // built from the parent's path.
        child.path = joinPath(parent.path, lpSubKey);
        if (const LONG rc = parent.root->openKey(child.path); rc != ERROR_SUCCESS)
            return rc;
    }
    *phkResult = allocate(std::move(child));
    return ERROR_SUCCESS;
}

LONG createKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    // Unlike openKey(), a null sub-key is refused here.
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Target parent;
    if (const LONG rc = lookup(hKey, parent); rc != ERROR_SUCCESS)
        return rc;
    if (!parent.store) {
        // Dynamic roots are made by the system: an existing key opens, nothing can be created.
        const LONG rc = openKey(hKey, lpSubKey, samDesired, phkResult);
        // The disposition can only be "opened", as a successful call on a dynamic root found the
        // key there.
        if (rc == ERROR_SUCCESS && lpdwDisposition)
            *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        // Not found would mean creating the key, so it becomes ERROR_ACCESS_DENIED. Other errors
        // pass unchanged.
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : rc;
    }
    Target child;
    child.store = parent.store;
    child.access = samDesired;
    bool created = false;
    // The store reports through `created` whether the key is new, which decides the disposition
    // below.
    if (const LONG rc = parent.store->createKey(parent.id, lpSubKey, child.id, created); rc != ERROR_SUCCESS)
        return rc;
    *phkResult = allocate(std::move(child));
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Size-only queries (no lpData) report type and size; a buffer too small for the data gets
// ERROR_MORE_DATA and the size needed, and is left untouched.
LONG queryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                LPDWORD lpcbData)
{
    // A buffer needs a size with it, but a size without a buffer is allowed: that is the size-only
    // query.
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    const char* name = lpValueName ? lpValueName : "";
    // The root fills the caller's type, data and size itself; the access check and the buffer
    // handling below apply to store keys alone.
    if (!t.store)
        return t.root->queryValue(t.path, name, lpType, lpData, lpcbData);
    if (!allows(t.access, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;

    platform::RegValue value;
    if (const LONG rc = t.store->queryValue(t.id, name, value); rc != ERROR_SUCCESS)
        return rc;
    const auto size = static_cast<DWORD>(value.data.size());
    LONG rc = ERROR_SUCCESS;
    if (lpData) {
        // An offer of 4 bytes for a 10-byte value copies nothing, returns ERROR_MORE_DATA and
        // leaves 10 in *lpcbData, so the caller can retry with enough room.
        if (*lpcbData < size)
            rc = ERROR_MORE_DATA;
        else if (size)
            std::memcpy(lpData, value.data.data(), size);
    }
    if (lpType)
        *lpType = value.type;
    // Must come after the comparison above, since it overwrites the size the caller offered.
    if (lpcbData)
        *lpcbData = size;
    return rc;
}

LONG setValue(HKEY hKey, LPCSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    // Null data is accepted with a length of 0, which stores an empty value.
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    // Values below a dynamic root cannot be written, whatever rights the handle was opened with.
    if (!t.store || !allows(t.access, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return t.store->setValue(t.id, lpValueName ? lpValueName : "", dwType, lpData, cbData);
}

LONG deleteValue(HKEY hKey, LPCSTR lpValueName)
{
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    // Deleting a value needs the same right as setting one.
    if (!t.store || !allows(t.access, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return t.store->deleteValue(t.id, lpValueName ? lpValueName : "");
}

LONG deleteKey(HKEY hKey, LPCSTR lpSubKey)
{
    // Checked before the handle, so a null sub-key with a bad handle gives
    // ERROR_INVALID_PARAMETER.
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    if (!t.store)
        return ERROR_ACCESS_DENIED;
    return t.store->deleteKey(t.id, lpSubKey);
}

// Copies `text` with its NUL into a buffer of *cch characters; ERROR_MORE_DATA when it does not fit.
LONG copyName(const std::string& text, LPSTR buffer, LPDWORD cch)
{
    // On the way in *cch counts the NUL, on the way out it does not: "Display" needs 8 and reports
    // 7. When the name does not fit, both buffer and count keep what they held.
    if (text.size() + 1 > *cch)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *cch = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

LONG enumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
             LPDWORD lpcchClass, void* lpftLastWriteTime)
{
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    // Sub-keys of a dynamic root are not listed: the enumeration ends at index 0.
    if (!t.store)
        return ERROR_NO_MORE_ITEMS;
    std::string name;
    // The store's own code for an index past the last key goes back to the caller and ends its
    // loop.
    if (const LONG rc = t.store->enumKey(t.id, dwIndex, name); rc != ERROR_SUCCESS)
        return rc;
    // The name goes first, so when it does not fit, the class and the time are still untouched.
    if (const LONG rc = copyName(name, lpName, lpcchName); rc != ERROR_SUCCESS)
        return rc;
    // Keys have no class and no recorded write time here.
    if (lpClass && *lpcchClass) {
        // The nonzero count tested above guarantees room for this NUL.
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    // The eight bytes are the size of a FILETIME, which the parameter takes as a plain void
    // pointer.
    if (lpftLastWriteTime)
        std::memset(lpftLastWriteTime, 0, 8);
    return ERROR_SUCCESS;
}

LONG enumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
               LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Target t;
    if (const LONG rc = lookup(hKey, t); rc != ERROR_SUCCESS)
        return rc;
    if (!t.store)
        return ERROR_NO_MORE_ITEMS;
    if (!allows(t.access, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    platform::RegValue value;
    if (const LONG rc = t.store->enumValue(t.id, dwIndex, value); rc != ERROR_SUCCESS)
        return rc;
    const auto size = static_cast<DWORD>(value.data.size());
    // Tested before the name is copied, so a data buffer that is too small leaves the name and its
    // count as they were. The caller can repeat the same index with the size reported here.
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    // If the name does not fit, the function ends here with data, type and data size unwritten.
    if (const LONG rc = copyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS)
        return rc;
    // By now both name and data are known to fit. An empty value skips the copy, as its data
    // pointer may be null.
    if (lpData && size)
        std::memcpy(lpData, value.data.data(), size);
    if (lpType)
        *lpType = value.type;
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG closeKey(HKEY hKey)
{
    // Predefined roots own no slot, so closing one succeeds and changes nothing; it stays usable.
    if (isPredefined(hKey))
        return ERROR_SUCCESS;
    const ULONG_PTR value = handleValue(hKey);
    std::lock_guard guard(g_lock);
    // The same range test as in lookup(), but without comparing machines: a handle left from a
    // replaced machine can still be closed, which gives its slot back.
    if (value < FirstHandle || value - FirstHandle >= g_slots.size() || !g_slots[value - FirstHandle].used)
        return ERROR_INVALID_HANDLE;
    Slot& slot = g_slots[value - FirstHandle];
    // Closing the handle again now fails instead of putting its index in g_free twice, which would
    // give two later keys the same handle.
    slot.used = false;
    // Frees the path and drops the pointers, so an unused slot holds on to nothing.
    slot.target = Target{};
    // From here the next allocate() may return this same value for another key, so a caller must
    // forget a handle once it is closed.
    g_free.push_back(value - FirstHandle);
    return ERROR_SUCCESS;
}

}  // namespace

// Reserved, lpClass, dwOptions and lpSecurityAttributes appear in the trace but have no effect on
// the result.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    const LONG rc = guarded([&] { return createKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition); });
    if (platform::trace::enabled())
        trace("RegCreateKeyExA(" + key(hKey) + ", " + str(lpSubKey) + ", " + dec(Reserved) + ", " + str(lpClass) +
                  ", " + hex(dwOptions) + ", " + hex(samDesired) + ", " + ptr(lpSecurityAttributes) + ", " +
                  result(phkResult, rc) + ", " + ptr(lpdwDisposition) + ")",
              rc);
    return rc;
}

// ulOptions is traced and otherwise ignored.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    const LONG rc = guarded([&] { return openKey(hKey, lpSubKey, samDesired, phkResult); });
    if (platform::trace::enabled())
        trace("RegOpenKeyExA(" + key(hKey) + ", " + str(lpSubKey) + ", " + hex(ulOptions) + ", " +
                  hex(samDesired) + ", " + result(phkResult, rc) + ")",
              rc);
    return rc;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    // The trace shows the size the caller offered, so it is taken before the call changes it.
    const bool tracing = platform::trace::enabled();
    const std::string offered = tracing ? count(lpcbData) : std::string();
    const LONG rc = guarded([&] { return queryValue(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData); });
    if (tracing)
        trace("RegQueryValueExA(" + key(hKey) + ", " + str(lpValueName) + ", " + ptr(lpReserved) + ", " +
                  ptr(lpType) + ", " + ptr(lpData) + ", " + offered + ")",
              rc);
    return rc;
}

// Reserved is traced without being checked.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData)
{
    const LONG rc = guarded([&] { return setValue(hKey, lpValueName, dwType, lpData, cbData); });
    if (platform::trace::enabled())
        trace("RegSetValueExA(" + key(hKey) + ", " + str(lpValueName) + ", " + dec(Reserved) + ", " +
                  dec(dwType) + ", " + ptr(lpData) + ", " + dec(cbData) + ")",
              rc);
    return rc;
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    const LONG rc = guarded([&] { return deleteValue(hKey, lpValueName); });
    if (platform::trace::enabled())
        trace("RegDeleteValueA(" + key(hKey) + ", " + str(lpValueName) + ")", rc);
    return rc;
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    const LONG rc = guarded([&] { return deleteKey(hKey, lpSubKey); });
    if (platform::trace::enabled())
        trace("RegDeleteKeyA(" + key(hKey) + ", " + str(lpSubKey) + ")", rc);
    return rc;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, void* lpftLastWriteTime)
{
    const bool tracing = platform::trace::enabled();
    // enumKey() replaces this count with the name's length, so the offered one is kept as text
    // beforehand, and only when tracing.
    const std::string offered = tracing ? count(lpcchName) : std::string();
    const LONG rc = guarded([&] {
        return enumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
    });
    if (tracing)
        trace("RegEnumKeyExA(" + key(hKey) + ", " + dec(dwIndex) + ", " + ptr(lpName) + ", " + offered + ", " +
                  ptr(lpReserved) + ", " + ptr(lpClass) + ", " + ptr(lpcchClass) + ", " +
                  ptr(lpftLastWriteTime) + ")",
              rc);
    return rc;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    const bool tracing = platform::trace::enabled();
    // Both counts are in-out parameters, so both are saved before the call.
    const std::string offeredName = tracing ? count(lpcchValueName) : std::string();
    const std::string offeredData = tracing ? count(lpcbData) : std::string();
    const LONG rc = guarded([&] {
        return enumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
    });
    if (tracing)
        trace("RegEnumValueA(" + key(hKey) + ", " + dec(dwIndex) + ", " + ptr(lpValueName) + ", " +
                  offeredName + ", " + ptr(lpReserved) + ", " + ptr(lpType) + ", " + ptr(lpData) + ", " +
                  offeredData + ")",
              rc);
    return rc;
}

LONG RegCloseKey(HKEY hKey)
{
    // Even closing runs guarded, because adding the index to g_free can need memory.
    const LONG rc = guarded([&] { return closeKey(hKey); });
    if (platform::trace::enabled())
        trace("RegCloseKey(" + key(hKey) + ")", rc);
    return rc;
}
