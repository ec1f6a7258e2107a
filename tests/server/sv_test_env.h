// What the server's fixtures share: the dvars the server's start-up reads
// and the server's own dvars and commands, registered once per test process
// (a second registration would be refused with a message), and a fixture of
// free client slots with the console captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/core.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/support/test_console.h"

namespace svtest
{
inline void StartServerDvarsOnce()
{
    _putenv("VARNHOLD_UNATTENDED=1");
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    static bool registered;
    if (!registered)
        SV_Init();
    registered = true;
}
// Fixtures of the client slots: every slot free and the console captured
// while a test runs.
class SlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        SV_ClearClientSlots();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        SV_ClearClientSlots();
    }
};
}   // namespace svtest
