// Test entry: the process's main thread becomes the engine's main thread, as
// WinMain makes it, before any test runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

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

// A fault no test handles (an access past a guard page, a trapped undefined
// behaviour check in the checked build) ends the process at once with the
// fault's code, naming the test: left to Wine, it would start its debugger
// and the test would wait for its time limit.
LONG WINAPI ReportUnhandledFault(EXCEPTION_POINTERS *info)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\nUnhandled exception 0x%08lx at %p in %s.%s\n",
            (unsigned long)info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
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

    SetUnhandledExceptionFilter(ReportUnhandledFault);
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset);
    int result = RUN_ALL_TESTS();

    SetCurrentDirectoryA(parent.c_str());
    testfiles::RemoveTree(own);
    return result;
}
