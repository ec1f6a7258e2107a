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

// Counts the threads that have finished starting: the loader calls this in
// each new thread once the system has set the thread up, before its routine.
volatile LONG g_startedThreads;

void NTAPI CountStartedThread(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&g_startedThreads);
}

// GoogleTest starts a watcher thread for a thread the first time that thread
// uses one of its thread-local records (a scoped trace, a failure). Left to
// the first test that does, the watcher may still be starting when a test of
// a few milliseconds ends the process, and Wine ends a process badly when one
// of its threads is killed half set up: a segmentation fault, or a process
// that never exits. Start the main thread's watcher here and wait until it
// runs, so that it is long settled when the process ends.
void StartMainThreadWatcher()
{
    LONG before = g_startedThreads;
    {
        SCOPED_TRACE("start");
    }
    for (int waited = 0; g_startedThreads == before && waited < 10000; ++waited)
        Sleep(1);
}
} // namespace

extern "C" __attribute__((used, section(".CRT$XLY"))) const PIMAGE_TLS_CALLBACK vrn_countStartedThread =
    CountStartedThread;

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
    StartMainThreadWatcher();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ErrorStateReset);
    int result = RUN_ALL_TESTS();

    SetCurrentDirectoryA(parent.c_str());
    testfiles::RemoveTree(own);
    return result;
}
