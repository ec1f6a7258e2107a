// Test entry: the process's main thread becomes the engine's main thread, as
// WinMain makes it, before any test runs.
#include <gtest/gtest.h>

#include "core/core.h"
#include "tests/support/test_process.h"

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
    testprocess::OwnFolder folder;
    SetUnhandledExceptionFilter(testprocess::ReportUnhandledFault);
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    testprocess::StartMainThreadWatcher();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset);
    return RUN_ALL_TESTS();
}
