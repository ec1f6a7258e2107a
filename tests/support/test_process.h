// What every test program's entry does to its process before and after the
// tests: a fault no test handles ends it at once, naming the test; the main
// thread's test-framework watcher is started and settled early; and the
// process works in a folder of its own. Include it from a program's entry
// only: it defines the thread-start callback the loader calls.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

#include "tests/support/test_files.h"

namespace testprocess
{
// A fault no test handles (an access past a guard page, a trapped undefined
// behaviour check in the checked build) ends the process at once with the
// fault's code, naming the test: left to Wine, it would start its debugger
// and the test would wait for its time limit.
inline LONG WINAPI ReportUnhandledFault(EXCEPTION_POINTERS *info)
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
inline volatile LONG g_startedThreads;

inline void NTAPI CountStartedThread(PVOID, DWORD reason, PVOID)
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
inline void StartMainThreadWatcher()
{
    LONG before = g_startedThreads;
    {
        SCOPED_TRACE("start");
    }
    for (int waited = 0; g_startedThreads == before && waited < 10000; ++waited)
        Sleep(1);
}

// CTest runs many test processes side by side in one folder: each works in a
// folder of its own, so the files that tests write never collide. The folder
// and what the tests left in it go when the entry returns.
class OwnFolder
{
public:
    OwnFolder()
    {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof(cwd), cwd);
        parent_ = cwd;
        own_ = parent_ + "\\p" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(own_.c_str(), nullptr);
        SetCurrentDirectoryA(own_.c_str());
    }
    ~OwnFolder()
    {
        SetCurrentDirectoryA(parent_.c_str());
        testfiles::RemoveTree(own_);
    }
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;

private:
    std::string parent_;
    std::string own_;
};
} // namespace testprocess

extern "C" __attribute__((used, section(".CRT$XLY"))) const PIMAGE_TLS_CALLBACK vrn_countStartedThread =
    testprocess::CountStartedThread;
