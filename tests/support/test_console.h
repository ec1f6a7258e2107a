// What tests need of the program's console output: a capture for the system
// console window's text, and death-test children reporting through stderr.
#pragma once

#include <io.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace testconsole
{
inline std::string g_console;

// Installed with Sys_SetConsoleCapture: collects every appended text.
inline void CaptureConsole(const char *text)
{
    g_console += text;
}

// The lines of a text, without their line breaks; a last line without one
// counts too.
inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// gtest reads a death-test child's stderr only.
inline void SendStdoutToStderr()
{
    fflush(stdout);
    _dup2(_fileno(stderr), _fileno(stdout));
}
} // namespace testconsole
