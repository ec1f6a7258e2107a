// Test entry: the process's main thread becomes the engine's main thread, as
// WinMain makes it, before any test runs.
#include <gtest/gtest.h>

#include "core/core.h"

int main(int argc, char **argv)
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
