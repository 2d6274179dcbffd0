// Replays inputs through a fuzz target without libFuzzer: each file named, and each file of each
// folder named, in name order. Built with the project's own compiler, it runs the seed corpora and
// every crash ever found as a plain test.
#include "FuzzSupport.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p = argv[i];
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file() && e.path().filename() != ".gitkeep")
                    files.push_back(e.path());
        } else if (std::filesystem::exists(p)) {
            files.push_back(p);
        } else {
            std::cerr << "no such input: " << p << '\n';
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string data = fuzz::readFile(file);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    std::cout << files.size() << " inputs replayed\n";
    return 0;
}
