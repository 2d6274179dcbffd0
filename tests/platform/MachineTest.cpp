/*
 * Expects no registry service in a machine that nothing has set up.
 */
#include "Machine.h"

#include <gtest/gtest.h>

TEST(Machine, StartsWithNoServices)
{
    EXPECT_EQ(platform::machine().registry, nullptr);
}
