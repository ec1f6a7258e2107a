// Starting another program of the build from a test: its standard output and
// error go to the given (inheritable) handles, its input is this process's.
#pragma once

#include <windows.h>

#include <string>

namespace testproc
{
// folder: its working folder, null for this process's. False when it could
// not be started (pi is then empty).
inline bool Start(const std::string &program, const std::string &args, const char *folder, HANDLE out, HANDLE err,
                  PROCESS_INFORMATION *pi)
{
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = err;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    *pi = PROCESS_INFORMATION{};
    std::string cmd = "\"" + program + "\" " + args;
    return CreateProcessA(program.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, folder, &si, pi) != 0;
}
}   // namespace testproc
