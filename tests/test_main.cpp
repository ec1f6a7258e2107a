// Test entry: the process's main thread becomes the engine's main thread, as
// WinMain makes it, before any test runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/core.h"
#include "tests/support/test_files.h"

namespace
{
// A test that catches an error at its own restart point skips the frame's
// clean-up; clear the recorded error so the next test starts clean, as the
// next frame would.
class ErrorStateReset : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { com_errorEntered = 0; }
};
} // namespace

int main(int argc, char **argv)
{
    // CTest runs many test processes side by side in one folder: each works
    // in a folder of its own, so the files that tests write never collide.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    std::string parent = cwd;
    std::string own = parent + "\\p" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(own.c_str(), nullptr);
    SetCurrentDirectoryA(own.c_str());

    Sys_InitCriticalSections();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset);
    int result = RUN_ALL_TESTS();

    SetCurrentDirectoryA(parent.c_str());
    testfiles::RemoveTree(own);
    return result;
}
