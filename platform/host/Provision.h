// The keys and values that a fresh machine's registry holds before any program has run.
#pragma once

#include "services/Registry.h"

namespace platform::host {

// Gives a store that has not been provisioned yet what a fresh machine has, adding only what is
// missing and changing nothing that is there, then records that the store is provisioned; a store that
// already is stays untouched, so keys a user deletes stay deleted. Programs call it each time they open
// the store. Under HKEY_LOCAL_MACHINE: the Run key; "FS Templates" naming the "Desktop" template, with
// the "Desktop", "Mobile" and "Server" templates' name and path cache sizes; the file-system key.
// Under HKEY_CURRENT_USER: "Software". A store that refuses a write is left unrecorded, so the next
// opening tries again.
void provisionRegistry(RegistryStore& store);

}  // namespace platform::host
