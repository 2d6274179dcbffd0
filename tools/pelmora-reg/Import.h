// Importing a REGEDIT4 file into the registry: the whole file is checked before the first write, and
// then applied in one transaction of the store, so that a file that fails part-way, or an import that
// is killed, leaves the store as it was.
#pragma once

#include "RegFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class RegistryStore;
}

namespace regtool {

// A key as a user or a file names it: its root, the path below it, and the full name shown back.
struct KeyName {
    HKEY root = nullptr;
    std::string rootName;  // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"
    std::string path;      // without trailing '\'; empty for the root itself

    std::string full() const { return path.empty() ? rootName : rootName + "\\" + path; }
    KeyName child(const std::string& name) const
    {
        KeyName k = *this;
        k.path = path.empty() ? name : path + "\\" + name;
        return k;
    }
};

// "HKCU\path", "HKLM\path" or the full root names, in any case; false for any other root.
bool parseKeyName(std::string_view text, KeyName& key);

// `s` with its ASCII letters in upper case: key, value and switch names compare so.
std::string upper(std::string_view s);

// What a registry result code means, in the words the tool prints.
std::string errorText(LONG rc);

// Applies `keys` through the registry functions of the installed machine, whose store is `store`, in
// one transaction of that store. False with `error` ("line N: ...") when a key cannot be imported: a
// root other than HKCU or HKLM or the deletion of a root is found before anything is written; a write
// that fails undoes every write before it.
bool importKeys(const std::vector<FileKey>& keys, platform::RegistryStore& store, std::string& error);

}  // namespace regtool
