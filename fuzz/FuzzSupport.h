// What the fuzz targets share: the libFuzzer entry point, a scratch folder of the process, the
// splitting of one input into fields, and a check that aborts with a message (so that libFuzzer keeps
// the input as a crash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A folder of this process, on the fastest scratch file system there is, removed at exit.
inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path dir = [] {
        const char* shm = "/dev/shm";
        std::string pattern = (std::filesystem::is_directory(shm) && ::access(shm, W_OK) == 0
                                   ? std::filesystem::path(shm)
                                   : std::filesystem::temp_directory_path()) /
                              "pelmora-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        static struct Remover {
            std::filesystem::path path;
            ~Remover()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{pattern};
        return std::filesystem::path(pattern);
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input's fields, separated by the byte 0x1E (record separator); missing ones are empty.
inline std::vector<std::string> fields(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> out(count);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t cut = i + 1 == count ? std::string_view::npos : rest.find('\x1e');
        out[i] = std::string(rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return out;
}

#define FUZZ_CHECK(condition, message)                                                                   \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", __FILE__, __LINE__, #condition,       \
                         std::string(message).c_str());                                                  \
            std::abort();                                                                                \
        }                                                                                                \
    } while (0)

}  // namespace fuzz
