// One file of the kernel's proc folder (meminfo, stat), or of the folder that PELMORA_PROC names,
// kept open and read again from its start for each query.
#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace platform::host {

// On /proc the descriptor stays open for the program's life: a query costs one pread. A folder of
// PELMORA_PROC holds ordinary files, which tests and users replace by writing a new file and renaming
// it over the old one; there each read first compares the file's inode with the open one (one stat)
// and reopens the file when it was replaced, so the next query reads the new figures.
class ProcFile {
public:
    ProcFile(std::filesystem::path procDir, const char* name);
    ~ProcFile();
    ProcFile(const ProcFile&) = delete;
    ProcFile& operator=(const ProcFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Reads up to `size` bytes from the start of the file (a short count is its end): the count, or -1
    // with errno set when the file cannot be opened or read. A file missing at first is looked for
    // again on each call.
    ssize_t readFromStart(char* buffer, std::size_t size);

    // Says on standard error, once for the life of this object, that the file gives no figures and why
    // (the failed call's errno when `why` is empty), so that a wrong PELMORA_PROC is noticed without a
    // line on every tick.
    void reportOnce(const std::string& why = {});

private:
    bool open();
    void close();

    std::filesystem::path m_path;
    bool m_checkReplaced;  // not /proc: the file may be renamed over
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_reported = false;
};

}  // namespace platform::host
