// The version the host reports.
#include "host/Version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(HostVersion, IsTheNtFamily)
{
    OSVERSIONINFOA info;
    std::memset(&info, 0xbd, sizeof info);
    platform::host::HostVersion().version(info);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.szCSDVersion[0], '\0');
    EXPECT_EQ(info.dwOSVersionInfoSize, 0xbdbdbdbdu);  // the caller's field is not the service's
}

}  // namespace
