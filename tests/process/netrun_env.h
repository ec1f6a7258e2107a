// What the process tests of network runs share: a run folder with a copy
// of the default game folder, programs started with their output in a
// file, their ends awaited, and numbers read out of their output.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_files.h"
#include "tests/support/test_run_program.h"

namespace netrun
{
inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Starts a program in folder with its output going to the file out.
inline PROCESS_INFORMATION Start(const std::string &program, const std::string &args, const std::string &folder,
                          const std::string &out)
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE file =
        CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION pi;
    EXPECT_TRUE(testproc::Start(program, args, folder.c_str(), file, file, &pi)) << "could not start " << program;
    CloseHandle(file);
    return pi;
}

// The exit code once the process ended within msec, else it is ended and
// 0xDEAD returned.
inline DWORD Finish(PROCESS_INFORMATION *pi, DWORD msec)
{
    DWORD code = 0xDEAD;
    if (!pi->hProcess)
        return code;
    if (WaitForSingleObject(pi->hProcess, msec) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi->hProcess, &code);
    else
    {
        ADD_FAILURE() << "a program did not end within " << msec << " ms";
        TerminateProcess(pi->hProcess, 0xDEAD);
        WaitForSingleObject(pi->hProcess, 5000);
    }
    CloseHandle(pi->hThread);
    CloseHandle(pi->hProcess);
    *pi = PROCESS_INFORMATION{};
    return code;
}

// Waits until the file holds the text (true) or the process ended or msec passed.
inline bool WaitForText(const std::string &path, const char *text, HANDLE process, DWORD msec)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < msec)
    {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0)
            return ReadText(path).find(text) != std::string::npos;
    }
    return false;
}

// The numbers that follow prefix (and are followed by suffix) in the text.
inline std::vector<int> NumbersAfter(const std::string &text, const char *prefix, const char *suffix = "")
{
    std::vector<int> numbers;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
    {
        char *end = nullptr;
        const long number = strtol(text.c_str() + at + strlen(prefix), &end, 10);
        if (!strncmp(end, suffix, strlen(suffix)))
            numbers.push_back((int)number);
    }
    return numbers;
}

// A run folder under the test's working folder with a fresh copy of the
// game folder and its own user folder; "" when the copy failed.
inline std::string MakeRunFolder(const char *name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    const std::string dir = std::string(cwd) + "\\" + name;
    testfiles::RemoveTree(dir);
    testfiles::MakeFolders(dir);
    if (!testfiles::CopyTree(VRN_GAME_DIR, dir))
        return "";
    testfiles::RemoveTree(dir + "\\user");
    SetEnvironmentVariableA(SYS_USER_FOLDER_VARIABLE, (dir + "\\user").c_str());
    return dir;
}

// The server's address once it runs the level ("" when it did not within
// msec): another program of the suite may hold the asked port, and the
// server then took the next free one.
inline std::string WaitForServer(const std::string &out, HANDLE process, DWORD msec)
{
    if (!WaitForText(out, "Server: proving_ground", process, msec))
        return "";
    const std::string text = ReadText(out);
    // Every port of the server's range taken (other game processes of a
    // parallel test run hold the default range): no socket, nothing to join.
    if (text.find("Couldn't allocate IP port") != std::string::npos)
        return "";
    const size_t line = text.rfind("Opening IP socket: ");
    const size_t colon = line == std::string::npos ? line : text.find(':', line + 19);
    const int port = colon == std::string::npos ? 0 : atoi(text.c_str() + colon + 1);
    return port > 0 ? "127.0.0.1:" + std::to_string(port) : "";
}

// How often text occurs in the text.
inline size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The server's console log, line ends as on Unix.
inline std::string ConsoleLog(const std::string &dir)
{
    return ReadText(dir + "\\main\\console.log");
}
}   // namespace netrun
