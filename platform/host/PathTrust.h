// Whether a file could have been placed or changed by someone other than a given user and root: for a
// program that starts what a file names, on behalf of that user (the log-on runner).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace platform::host {

// Nothing when `path` and every folder above it are owned by `user` or root and no one else can write
// them; otherwise why not, as a phrase ("the folder /srv/apps can be written by other users",
// "/srv/apps/tool belongs to another user (uid 1001)"). The folders are checked as they lie: a link on
// the way is judged by the folder that holds it, and the path it resolves to is checked as well.
//
//   folder or file mode              verdict
//   owner user or root, 0755/0700    kept
//   owner anyone else                refused
//   world-writable (0777)            refused
//   group-writable (0775)            refused when the group has a member but user and root
//   sticky and world-writable (/tmp) kept only for an entry in it that is the user's own
//
// A path that does not exist (or cannot be looked at) is refused too.
std::optional<std::string> othersCanChange(const std::filesystem::path& path, uid_t user);

}  // namespace platform::host
