// What the delta-coding tests share: the settings the coders read, one
// message over a buffer with its bit count, and captured console output.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "net/net.h"
#include "tests/support/test_console.h"

namespace deltatest
{
// The settings the coders read, registered as their owners register them,
// all off; the map centre at the origin.
inline void Reset()
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    Dvar_RegisterInt("cl_shownet", 0, -2, 4, 0, "Display network debugging information");
    Dvar_RegisterBool("msg_printEntityNums", false, 0, "Print entity numbers");
    Dvar_RegisterBool("msg_dumpEnts", false, 0, "Print snapshot entity info");
    Dvar_SetIntByName("developer", 0);
    Dvar_SetIntByName("cl_shownet", 0);
    Dvar_SetBoolByName("msg_printEntityNums", false);
    Dvar_SetBoolByName("msg_dumpEnts", false);
    const float origin[3] = {0, 0, 0};
    MSG_SetMapCenter(origin);
}

// Bits a message holds: its bytes less the unused part of its bit byte.
inline int BitsUsed(const Msg &msg)
{
    return msg.curSize * 8 - ((msg.bit & 7) ? 8 - (msg.bit & 7) : 0);
}

struct Message
{
    std::vector<uint8_t> buffer;
    Msg msg;
    explicit Message(int size = 16384) : buffer((size_t)size, 0) { MSG_Init(&msg, buffer.data(), size); }
    int Bits() const { return BitsUsed(msg); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer.begin(), buffer.begin() + msg.curSize); }
    // Reads back what was written.
    void Rewind()
    {
        const int size = msg.curSize;
        MSG_InitReadOnly(&msg, buffer.data(), size);
        MSG_BeginReading(&msg);
        msg.lastEntityRef = -1;
    }
};

// Console output of an action.
template <typename F> std::string Captured(F action)
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    action();
    Sys_SetConsoleCapture(nullptr);
    return testconsole::g_console;
}

inline uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

inline float Float(uint32_t u)
{
    float f;
    memcpy(&f, &u, 4);
    return f;
}
// A message written into a buffer of its own, and a reader over what it holds.
struct Written
{
    std::vector<uint8_t> buffer;
    Msg msg;
    explicit Written(int size = 65536) : buffer((size_t)size) { MSG_Init(&msg, buffer.data(), size); }
    // Bits used: every byte but a partly filled bit byte counts whole.
    int Bits() const { return (msg.bit & 7) ? (msg.curSize - 1) * 8 + (msg.bit & 7) : msg.curSize * 8; }
    Msg Reader()
    {
        Msg r;
        memset(&r, 0, sizeof(r));
        MSG_InitReadOnly(&r, buffer.data(), msg.curSize);
        MSG_BeginReading(&r);
        return r;
    }
};

}   // namespace deltatest
