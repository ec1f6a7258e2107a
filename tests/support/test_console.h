// What tests need of the program's console output: a capture for the system
// console window's text, and death-test children reporting through stderr.
#pragma once

#include <io.h>
#include <stdio.h>

#include <string>

namespace testconsole
{
inline std::string g_console;

// Installed with Sys_SetConsoleCapture: collects every appended text.
inline void CaptureConsole(const char *text)
{
    g_console += text;
}

// gtest reads a death-test child's stderr only.
inline void SendStdoutToStderr()
{
    fflush(stdout);
    _dup2(_fileno(stderr), _fileno(stdout));
}
} // namespace testconsole
