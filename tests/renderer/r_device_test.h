// A renderer started on the recording fake of Direct3D 9, in a 640 x 480
// window, for the tests of what is built on the device and torn down again.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_console.h"

namespace rdevicetest
{
inline void WINAPI NoSleep(DWORD) {}

// The window class that core's start-up registers for the game window; true
// when this call registered it (another fixture of the program may have).
inline bool RegisterGameWindowClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = (HINSTANCE)Sys_GetInstanceHandle();
    wc.lpszClassName = "Vrn-Ash";
    return RegisterClassA(&wc) != 0;
}

// The lines of the captured console text, in order.
inline std::vector<std::string> ConsoleLines()
{
    return testconsole::Lines(testconsole::g_console);
}

// The expected lines appear in this order (others may come between them);
// gives the first that is missing or out of order.
inline std::string FirstMissingInOrder(const std::vector<std::string> &expected)
{
    std::vector<std::string> lines = ConsoleLines();
    size_t at = 0;
    for (const std::string &line : expected)
    {
        while (at < lines.size() && lines[at] != line)
            ++at;
        if (at == lines.size())
            return line;
        ++at;
    }
    return "";
}

// These tests run without a file system: start-up reads the developer font
// from the font writer.
using devfont::FreeDevFont;
using devfont::ReadDevFont;

class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (const Dvar *filter = Dvar_FindVar("com_filter_output"))
            Dvar_SetBool(filter, false);
        faked3d::Install();
        R_SetStartupSleep(NoSleep);
        registeredClass = RegisterGameWindowClass();
        R_RegisterDvars();
        // Start-up registers the built-in images, whose records live on the hunk.
        Com_InitHunkMemoryOfSize(8 << 20);
        Dvar_SetBool(r_fullscreen, false);
        Dvar_SetString(r_customMode, "640x480");
        Dvar_SetBool(r_multiGpu, false);
        Dvar_SetInt(r_aaSamples, 1, DVAR_SOURCE_INTERNAL);
        r_rendererParams = RendererParams{};
        r_rendererParams.localClientCount = 1;
        // The lost-device wait runs while the device is not usable; the event
        // exists once the Backend thread's starter ran in this process.
        Sys_ResetEvent(EVENT_DEVICE_USABLE);
        // Start-up registers the built-in images, whose records live on the hunk.
        Com_InitHunkMemoryOfSize(8 << 20);
        barematerials::Install();
        R_SetFontFileSource(ReadDevFont, FreeDevFont);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        R_Shutdown(true);
        R_SetFontFileSource(nullptr, nullptr);
        barematerials::Uninstall();
        // A test that kept its images past the shutdown (fast files on) loses them with the hunk.
        r_builtInImages = GfxBuiltInImages{};
        R_ShutdownImageTable();
        Com_ReleaseHunkMemory();
        Sys_SetConsoleCapture(nullptr);
        NvApi_SetEntries(nullptr);
        Sys_SetEvent(EVENT_DEVICE_USABLE);
        r_dx.connectPathsMode = false;
        EXPECT_EQ(0, faked3d::LiveObjects());
        Com_ReleaseHunkMemory();
        faked3d::Uninstall();
        R_SetStartupSleep(nullptr);
        // Fixtures that register the class once per program find it absent.
        if (registeredClass)
            UnregisterClassA("Vrn-Ash", (HINSTANCE)Sys_GetInstanceHandle());
    }

    // R_Init on the fake; the device exists afterwards.
    void Start()
    {
        R_Init();
        ASSERT_NE(nullptr, r_dx.device);
        testconsole::g_console.clear();
        faked3d::ClearCalls();
    }

    bool registeredClass = false;
};
} // namespace rdevicetest
