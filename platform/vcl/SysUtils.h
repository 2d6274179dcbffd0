// The framework's exception: every component error carries its exact English message.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// "Failed to get data for '%s'" and its kin: replaces the one %s of `pattern` with `arg`.
inline std::string FormatMessage1(const std::string& pattern, const std::string& arg)
{
    std::string out = pattern;
    if (auto at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

}  // namespace vcl
