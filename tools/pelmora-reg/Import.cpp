/*
 * Applies the parsed sections of a registry file to the settings in two passes. importKeys first
 * turns each section's name into a root and a path, so a bad name is reported before the
 * transaction begins. It then applies the sections in file order inside one transaction, ended
 * with true after the last section or with false at the first failure. Errors tied to a section
 * carry its line number.
 */
#include "Import.h"

#include "services/Registry.h"
#include "win32/Registry.h"

namespace regtool {

namespace {

std::string lineOf(const FileKey& key)
{
    return "line " + std::to_string(key.line) + ": ";
}

// Writes one [key] section (or deletes the key of a [-key] section); the first failure stops it.
LONG applyKey(const FileKey& key, const KeyName& name)
{
    // Deleting what is not there counts as success, for keys here and for values below, so
    // importing the same file twice works. The values listed under a [-key] section are ignored.
    if (key.remove) {
        const LONG rc = RegDeleteKeyA(name.root, name.path.c_str());
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    HKEY h = nullptr;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(name.root, name.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &h, &disposition);
    if (rc != ERROR_SUCCESS)
        return rc;
    for (const FileValue& v : key.values) {
        if (v.remove) {
            rc = RegDeleteValueA(h, v.name.c_str());
            if (rc == ERROR_FILE_NOT_FOUND)
                rc = ERROR_SUCCESS;
        } else {
            rc = RegSetValueExA(h, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        }
        // Leaves the loop rather than the function, so the key is closed on failure too.
        if (rc != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(h);
    return rc;
}

}  // namespace

std::string upper(std::string_view s)
{
    // Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool parseKeyName(std::string_view text, KeyName& key)
{
    // Without a backslash cut is npos and the whole text is the root, so "HKCU" alone gives an
    // empty path. "hklm\Software\Test\" gives HKEY_LOCAL_MACHINE and "Software\Test".
    const auto cut = text.find('\\');
    const std::string root = upper(text.substr(0, cut));
    key = KeyName{};
    if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
        key.root = HKEY_CURRENT_USER;
        key.rootName = "HKEY_CURRENT_USER";
    } else if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
        key.root = HKEY_LOCAL_MACHINE;
        key.rootName = "HKEY_LOCAL_MACHINE";
    } else {
        return false;
    }
    if (cut != std::string_view::npos) {
        std::string_view rest = text.substr(cut + 1);
        while (!rest.empty() && rest.back() == '\\')
            rest.remove_suffix(1);
        key.path = rest;
    }
    return true;
}

std::string errorText(LONG rc)
{
    switch (rc) {
    case ERROR_FILE_NOT_FOUND: return "The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_KEY_DELETED: return "The key was deleted meanwhile.";
    case ERROR_BADDB: return "The settings store is damaged.";
    case ERROR_CANTREAD: return "The settings store could not be read.";
    case ERROR_CANTWRITE: return "The settings store could not be written.";
    default: return "The registry operation failed (error " + std::to_string(rc) + ").";
    }
}

bool importKeys(const std::vector<FileKey>& keys, platform::RegistryStore& store, std::string& error)
{
    // names[i] belongs to keys[i] in both passes.
    std::vector<KeyName> names(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!parseKeyName(keys[i].name, names[i])) {
            error = lineOf(keys[i]) + "Invalid key name \"" + keys[i].name +
                    "\"; it must start with HKCU\\ or HKLM\\.";
            return false;
        }
        // Both "HKCU" and "HKCU\" end up with an empty path and are refused here.
        if (keys[i].remove && names[i].path.empty()) {
            error = lineOf(keys[i]) + "a root key cannot be deleted.";
            return false;
        }
    }

    if (const LONG rc = store.beginTransaction(); rc != ERROR_SUCCESS) {
        error = errorText(rc);
        return false;
    }
    // File order matters: a [-key] section followed by [key] clears the key and then fills it
    // anew.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const LONG rc = applyKey(keys[i], names[i]); rc != ERROR_SUCCESS) {
            store.endTransaction(false);
            error = lineOf(keys[i]) + errorText(rc);
            return false;
        }
    }
    // Ending the transaction can fail as well; no single section is to blame, so the message has
    // no line number.
    if (const LONG rc = store.endTransaction(true); rc != ERROR_SUCCESS) {
        error = errorText(rc);
        return false;
    }
    return true;
}

}  // namespace regtool
