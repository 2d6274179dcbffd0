// The chain of folders from the root to a file, each looked at with lstat.
#include "host/PathTrust.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform::host {

namespace {

// True when the group has a member other than `user` and root: one listed in the group, or one whose
// own group it is. An unknown group may hold anyone.
bool groupHasOthers(gid_t gid, uid_t user)
{
    const group* g = ::getgrgid(gid);
    if (!g)
        return true;
    for (char** member = g->gr_mem; member && *member; ++member) {
        const passwd* pw = ::getpwnam(*member);
        if (!pw || (pw->pw_uid != user && pw->pw_uid != 0))
            return true;
    }
    bool others = false;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        if (pw->pw_gid == gid && pw->pw_uid != user && pw->pw_uid != 0) {
            others = true;
            break;
        }
    }
    ::endpwent();
    return others;
}

bool writableByOthers(const struct stat& st, uid_t user)
{
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && groupHasOthers(st.st_gid, user));
}

// The verdict on one chain: `path` must be absolute and normal.
std::optional<std::string> chainProblem(const fs::path& path, uid_t user)
{
    std::vector<fs::path> chain;
    fs::path walked;
    for (const fs::path& part : path) {
        walked /= part;
        chain.push_back(walked);
    }
    std::vector<struct stat> stats(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (::lstat(chain[i].c_str(), &stats[i]) != 0)
            return chain[i].string() + " cannot be looked at (" + std::strerror(errno) + ")";
        if (stats[i].st_uid != user && stats[i].st_uid != 0)
            return chain[i].string() + " belongs to another user (uid " + std::to_string(stats[i].st_uid) + ")";
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const struct stat& st = stats[i];
        if (S_ISLNK(st.st_mode) || !writableByOthers(st, user))
            continue;
        const bool last = i + 1 == chain.size();
        // In a sticky folder others may add entries but not rename or remove one of this user's.
        if (!last && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && stats[i + 1].st_uid == user)
            continue;
        return std::string(S_ISDIR(st.st_mode) ? "the folder " : "the file ") + chain[i].string() +
               " can be written by other users";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> othersCanChange(const fs::path& path, uid_t user)
{
    std::error_code ec;
    const fs::path given = fs::absolute(path, ec).lexically_normal();
    if (ec)
        return path.string() + " cannot be looked at (" + ec.message() + ")";
    if (auto problem = chainProblem(given, user))
        return problem;
    const fs::path resolved = fs::canonical(given, ec);
    if (ec)
        return path.string() + " cannot be looked at (" + ec.message() + ")";
    return resolved == given ? std::nullopt : chainProblem(resolved, user);
}

}  // namespace platform::host
