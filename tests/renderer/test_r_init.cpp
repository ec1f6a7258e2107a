// Renderer start-up on the recording fake of Direct3D 9: the order of R_Init's
// steps, the device's retries and the settings it steps down, the fatal
// start-up errors, and the rules the window settings follow.
#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::g_console;

// Takes the value as text, so an enumeration can be set by index, as "2" for r_rendererPreference
// in SetUp, or by the name of an entry, as "Default" or "75 Hz". A name can match only once the
// setting's list holds it.
void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// The index of the first call-log line that begins with the text, or -1.
int FirstCall(const char *prefix)
{
    const std::vector<std::string> &calls = faked3d::Calls();
    for (size_t i = 0; i < calls.size(); ++i)
    {
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // plain "begins with" test that never scans the rest of the line.
        if (calls[i].rfind(prefix, 0) == 0)
            return (int)i;
    }
    // -1 sorts before any real index, so in a chain of "less than" checks that starts from index 0
    // a call that was never made fails too.
    return -1;
}

// Every line, in this order, among the console's lines.
void ExpectLinesInOrder(const std::vector<std::string> &lines)
{
    // Each search starts where the last match ended. Other lines may stand between the expected
    // ones, and a line listed four times has to be printed four times. The newline ties a match to
    // the end of a console line; its start is not checked. ASSERT_NE leaves just this helper, so
    // the calling test goes on after a failure.
    size_t at = 0;
    for (const std::string &line : lines)
    {
        size_t found = g_console.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << g_console;
        at = found + line.size();
    }
}

// EnumWindows walks the top-level windows of the whole desktop, hidden ones included, so the
// process id is compared first: another running copy of the game has windows of the same class.
// The LPARAM carries the address of the caller's counter.
BOOL CALLBACK CountGameWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[32];
    if (process == GetCurrentProcessId() && GetClassNameA(window, name, sizeof(name)) && !strcmp(name, "Vrn-Ash"))
        ++*(int *)count;
    // TRUE keeps the enumeration going; FALSE would end it at this window and leave later ones
    // uncounted.
    return TRUE;
}

// The windows of the game's class this process has.
int GameWindowCount()
{
    int count = 0;
    EnumWindows(CountGameWindow, (LPARAM)&count);
    return count;
}

D3DDISPLAYMODE Mode(UINT width, UINT height, UINT hz)
{
    return {width, height, hz, D3DFMT_X8R8G8B8};
}

// Gives each test a fresh start: settings at known values, a fake Direct3D in place of the
// system's, and console output collected in g_console. The renderer's settings and r_dx are
// globals that outlive a test, so whatever a test or a start changes has to be put back here or in
// TearDown.
class RendererStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is kept because it decides whether this fixture also unregisters the class at
        // the end.
        registeredClass = rdevicetest::RegisterGameWindowClass();
        R_RegisterDvars();
        // Start-up registers the built-in images, whose records live on the hunk.
        Com_InitHunkMemoryOfSize(8 << 20);
        // The mode names stay: "r_mode" and "r_displayRefresh" name them.
        r_dx.adapterIndex = 0;
        // With the monitor's size unknown a custom mode is not measured against it, so a size left
        // by an earlier test cannot turn one down.
        r_dx.monitorSizeKnown = false;
        for (const char *name : {"r_mode", "r_displayRefresh"})
        {
            // The lists of these two come from the adapter's modes and may not exist yet, hence
            // the lookup. Index 0 replaces a choice an earlier test made, which may lie past the
            // end of a shorter list.
            if (Dvar_FindVar(name))
                Dvar_SetIntByName(name, 0);
        }
        SetDvar("r_fullscreen", "0");
        SetDvar("r_customMode", "");
        // Start-up itself lowers this setting when a device cannot be made, so it needs resetting
        // even after tests that never touch it directly.
        SetDvar("r_aaSamples", "1");
        SetDvar("r_rendererPreference", "2");
        SetDvar("r_aspectRatio", "0");
        SetDvar("r_gamma", "1");
        faked3d::Install();
        // Start-up's waits go through this hook. The tests here script up to a hundred failed
        // tries in one start, which real waits would make very slow.
        R_SetStartupSleep(rdevicetest::NoSleep);
        // Start-up registers the built-in images, whose records live on the hunk.
        Com_InitHunkMemoryOfSize(8 << 20);
        barematerials::Install();
        R_SetFontFileSource(rdevicetest::ReadDevFont, rdevicetest::FreeDevFont);
        // Cleared before the capture is switched on, so a test finds in g_console what it caused
        // itself and not the output of an earlier one.
        g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        // Also runs after tests that shut down themselves or never started the renderer, so a
        // shutdown with nothing to shut down has to work. It comes before the hunk is released
        // because the records of the built-in images live there.
        R_Shutdown(true);
        R_SetFontFileSource(nullptr, nullptr);
        barematerials::Uninstall();
        Com_ReleaseHunkMemory();
        // Pieces run on their own leave only the interface behind.
        if (r_dx.d3d9)
        {
            // Has to happen before the count of live objects below, which would otherwise report
            // this interface as a leak.
            r_dx.d3d9->Release();
            r_dx.d3d9 = nullptr;
        }
        // Any Direct3D object a test or the shutdown failed to release fails that test here, while
        // the fake that counts them is still installed.
        EXPECT_EQ(0, faked3d::LiveObjects());
        Com_ReleaseHunkMemory();
        Sys_SetConsoleCapture(nullptr);
        R_SetStartupSleep(nullptr);
        faked3d::Uninstall();
        // Comes after the shutdown because Windows refuses to unregister a class while a window of
        // it still exists.
        UnregisterClassIfOurs();
    }

    void UnregisterClassIfOurs()
    {
        if (registeredClass)
            UnregisterClassA("Vrn-Ash", (HINSTANCE)Sys_GetInstanceHandle());
        registeredClass = false;
    }

    // True from a registration in SetUp until the class is unregistered; clearing it makes a
    // second UnregisterClassIfOurs do nothing.
    bool registeredClass = false;

    // The adapter's modes before start-up.
    static void SetModes(std::vector<D3DDISPLAYMODE> modes)
    {
        // Replaces the first adapter's whole list in the fake's script, so it has to run after the
        // fake is installed and before the renderer reads the modes. The function is static so
        // that lambdas without captures, which the death test stores as plain function pointers,
        // can call it.
        faked3d::GetScript().adapters[0].modes = modes;
    }
};

// Start-up keeps the developer font from its file; a shutdown forgets it
// and the next start reads it again.
TEST_F(RendererStartTest, StartUpKeepsTheDeveloperFontAndAShutdownForgetsIt)
{
    R_Init();
    Font *font = R_GetDevFont();
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ(R_DEV_FONT_NAME, font->fontName);
    EXPECT_EQ(12, font->pixelHeight);
    // The developer font has to be the first entry of the list of registered fonts, and the same
    // object, not a second copy.
    EXPECT_EQ(font, R_RegisteredFont(0));
    R_Shutdown(true);
    EXPECT_EQ(nullptr, R_GetDevFont());
    EXPECT_EQ(0, R_RegisteredFontCount());
}

TEST_F(RendererStartTest, StartUpRunsItsStepsInOrderAndLeavesAWindowAndADevice)
{
    R_Init();

    // The window's size in these lines comes from the single mode the fake's adapter offers by
    // default, since no custom mode is set. The failed sun calibration is the expected result on
    // the fake and must not stop the start.
    ExpectLinesInOrder({
        "----- R_Init -----",
        "Getting Direct3D 9 interface...",
        "Pixel shader version is 3.0",
        "Vertex shader version is 3.0",
        "Shader model 2.0 code path is available.",
        "Shader model 3.0 code path is available.",
        "Using Shader model 3.0 code path because it is the best available path on this hardware.",
        "Attempting 1280 x 1024 window at (3, 22)",
        "Game window successfully created.",
        "Creating Direct3D device...",
        "Initializing render targets...",
        "Creating Direct3D queries...",
        "Setting initial state...",
        "Sun sprite occlusion query calibration failed; reverting to low-quality sun visibility test",
    });
    // Interface, adapter, caps and modes come before the device.
    int create = FirstCall("Direct3DCreate9 32");
    int identifier = FirstCall("GetAdapterIdentifier");
    int caps = FirstCall("GetDeviceCaps");
    int modes = FirstCall("EnumAdapterModes");
    int device = FirstCall("CreateDevice");
    // Index 0 means that nothing at all is called on Direct3D before the interface is created.
    EXPECT_EQ(0, create);
    EXPECT_LT(create, identifier);
    EXPECT_LT(identifier, caps);
    EXPECT_LT(caps, modes);
    EXPECT_LT(modes, device);

    EXPECT_TRUE(r_dx.rendererInitialized);
    EXPECT_NE(nullptr, r_dx.device);
    // 1 stands for the shader model 3.0 path and 0 for 2.0, as the code path test below shows case
    // by case.
    EXPECT_EQ(1, r_rendererInUse->current.integer);
    ASSERT_NE(nullptr, r_mode);
    EXPECT_EQ(1, r_mode->domain.enumeration.stringCount);
    EXPECT_STREQ("1280x1024", r_mode->domain.enumeration.strings[0]);
    EXPECT_STREQ("60 Hz", r_displayRefresh->domain.enumeration.strings[r_displayRefresh->current.integer]);

    // The game window: core's class, the title, shown, and the one input goes to.
    HWND window = r_windowParams.hwnd;
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, Sys_GetMainWindow());
    EXPECT_TRUE(IsWindowVisible(window));
    char text[64];
    GetClassNameA(window, text, sizeof(text));
    EXPECT_STREQ("Vrn-Ash", text);
    GetWindowTextA(window, text, sizeof(text));
    // The escape is a single byte, the registered sign in Windows-1252, because the title is read
    // through the ANSI function. It ends the literal on purpose: a hex escape would swallow any
    // hex digit that followed.
    EXPECT_STREQ("Varnhold\xae", text);
    EXPECT_EQ(1, r_dx.windowCount);
    EXPECT_EQ(window, r_dx.windows[0].hwnd);

    // The device: hardware vertex processing, multithreaded, the back buffer
    // of the window's size, no window of its own and no automatic depth.
    EXPECT_EQ(0x44u, faked3d::LastBehaviorFlags());
    D3DPRESENT_PARAMETERS pp = faked3d::LastPresentParameters();
    EXPECT_EQ(1280u, pp.BackBufferWidth);
    EXPECT_EQ(1024u, pp.BackBufferHeight);
    EXPECT_EQ(D3DFMT_A8R8G8B8, pp.BackBufferFormat);
    EXPECT_EQ(nullptr, pp.hDeviceWindow);
    EXPECT_FALSE(pp.EnableAutoDepthStencil);
    // Direct3D ignores this format while the automatic depth buffer is off, but the field is still
    // expected to be filled in.
    EXPECT_EQ(D3DFMT_D24FS8, pp.AutoDepthStencilFormat);
    EXPECT_TRUE(pp.Windowed);
    // Direct3D 9 requires a rate of 0 for a windowed device; the 60 Hz appear in the display
    // config instead.
    EXPECT_EQ(0u, pp.FullScreen_RefreshRateInHz);
    EXPECT_EQ((UINT)D3DPRESENT_INTERVAL_ONE, pp.PresentationInterval);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, pp.MultiSampleType);

    const DisplayConfig *config = R_GetDisplayConfig();
    EXPECT_EQ(1280, config->displayWidth);
    EXPECT_EQ(1024, config->sceneHeight);
    EXPECT_EQ(60, config->displayFrequency);
    EXPECT_EQ(0, config->isFullscreen);
    // 1280 / 1024 is 1.25, yet the window counts as 4:3: the aspect rule knows three ratios and
    // does not pass on the exact quotient.
    EXPECT_FLOAT_EQ(4.0f / 3.0f, config->aspectRatioWindow);
    EXPECT_FLOAT_EQ(1.0f, config->aspectRatioDisplayPixel);
    EXPECT_FALSE(Dvar_GetBool("wideScreen"));
    EXPECT_EQ(1u, r_dx.framesInFlight);
}

TEST_F(RendererStartTest, AnInterfaceRefusedAtFirstIsAskedForAgain)
{
    // Three refusals and one success make the four calls expected below, well under the twenty
    // tries after which start-up gives up.
    faked3d::FailNext("Direct3DCreate9", E_FAIL, 3);
    R_Init();
    EXPECT_EQ(4, faked3d::CountCalls("Direct3DCreate9"));
    EXPECT_NE(nullptr, r_dx.device);
    EXPECT_EQ(std::string::npos, g_console.find("Direct3D 9 failed to initialize"));
}

TEST_F(RendererStartTest, TwentyFailuresOnAnotherAdapterStartAgainOnAdapterZeroAndALostDeviceIsNotCounted)
{
    struct Case
    {
        const char *name;
        int lost;
        int failed;
        int onAdapterOne;
        int onAdapterZero;
    };
    // The columns are lost, failed, onAdapterOne and onAdapterZero. In the first case twenty
    // failures use up adapter 1 and the first try on adapter 0 succeeds: 20 and 1. In the second,
    // 5 lost plus 19 failed tries are 24, and the 25th succeeds on adapter 1. Were lost devices
    // counted, the limit of twenty would be reached and the start would move to adapter 0.
    const Case cases[] = {
        {"twenty failures", 0, 20, 20, 1},
        {"lost five times, then nineteen failures", 5, 19, 25, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        faked3d::Script &script = faked3d::GetScript();
        script.adapters.push_back(script.adapters[0]);
        // The second adapter drives the monitor under the window's position.
        script.adapters[1].monitor = MonitorFromPoint({3, 22}, MONITOR_DEFAULTTOPRIMARY);
        // CreateDevice takes these results in order, one for each call; once they are used up,
        // calls succeed.
        script.createDeviceResults.assign((size_t)c.lost, D3DERR_DEVICELOST);
        script.createDeviceResults.insert(script.createDeviceResults.end(), (size_t)c.failed, D3DERR_NOTAVAILABLE);
        g_console.clear();

        R_Init();
        EXPECT_EQ(c.onAdapterOne, faked3d::CountCalls("CreateDevice 1"));
        EXPECT_EQ(c.onAdapterZero, faked3d::CountCalls("CreateDevice 0"));
        EXPECT_EQ(c.onAdapterZero ? 0u : 1u, r_dx.adapterIndex);
        EXPECT_NE(nullptr, r_dx.device);
        size_t first = g_console.find("Creating Direct3D device...");
        // The line is printed once for a run of tries, not for each try, so a second one appears
        // just when start-up begins again on adapter 0.
        size_t second = g_console.find("Creating Direct3D device...", first + 1);
        EXPECT_EQ(c.onAdapterZero != 0, second != std::string::npos) << g_console;

        R_Shutdown(true);
        EXPECT_EQ(0, faked3d::LiveObjects());
        // Installing again puts back the default script and empties the call log. Without it the
        // next case would add a third adapter and count the CreateDevice calls of this one. The
        // reference to the script is therefore taken anew in each round.
        faked3d::Install();
    }
}

TEST_F(RendererStartTest, ADeviceThatFailsLowersTheSamplesThenTheRefreshRateThenTheMode)
{
    SetModes({Mode(640, 480, 60), Mode(640, 480, 75), Mode(1024, 768, 60), Mode(1024, 768, 75)});
    SetDvar("r_fullscreen", "1");
    SetDvar("r_aaSamples", "4");
    // Reads the adapter's modes ahead of the start, so that "r_mode" and "r_displayRefresh" have
    // entries for the names set next.
    R_InitD3DInterface();
    SetDvar("r_mode", "1024x768");
    SetDvar("r_displayRefresh", "75 Hz");
    // Five attempts fail (twenty tries each); the sixth has a device.
    faked3d::GetScript().createDeviceResults.assign(5 * 20, D3DERR_NOTAVAILABLE);
    g_console.clear();

    R_Init();
    ExpectLinesInOrder({
        "Attempting 1024 x 768 fullscreen with 32 bpp at 75 hz",
        "Using 4x anti-aliasing",
        "Couldn't create a Direct3D device: D3DERR_NOTAVAILABLE",
        "Attempting 1024 x 768 fullscreen with 32 bpp at 75 hz",   // 3 samples: refused
        "Attempting 1024 x 768 fullscreen with 32 bpp at 75 hz",   // 2
        "Attempting 1024 x 768 fullscreen with 32 bpp at 75 hz",   // 1
        "Attempting 1024 x 768 fullscreen with 32 bpp at 60 hz",
        "Attempting 640 x 480 fullscreen with 32 bpp at 60 hz",
        "Game window successfully created.",
    });
    EXPECT_EQ(1, faked3d::CountCalls("CheckDeviceMultiSampleType 0 fmt=21 windowed=0 samples=4"));
    EXPECT_EQ(1, faked3d::CountCalls("CheckDeviceMultiSampleType 0 fmt=21 windowed=0 samples=3"));
    // Asked twice because the attempt at 3 samples falls back to asking for 2 after its refusal,
    // and the next attempt starts from 2 itself.
    EXPECT_EQ(2, faked3d::CountCalls("CheckDeviceMultiSampleType 0 fmt=21 windowed=0 samples=2"));
    // The lowered values stay in the settings: index 0 is "60 Hz" in one list and "640x480" in the
    // other.
    EXPECT_EQ(1, r_aaSamples->current.integer);
    EXPECT_EQ(0, r_displayRefresh->current.integer);
    EXPECT_EQ(0, r_mode->current.integer);
    D3DPRESENT_PARAMETERS pp = faked3d::LastPresentParameters();
    EXPECT_EQ(640u, pp.BackBufferWidth);
    EXPECT_FALSE(pp.Windowed);
    EXPECT_EQ(60u, pp.FullScreen_RefreshRateInHz);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, pp.MultiSampleType);
    // The windows of the failed attempts are gone; only the game window is left.
    EXPECT_EQ(r_windowParams.hwnd, Sys_GetMainWindow());
    EXPECT_EQ(1, GameWindowCount());
}

// GoogleTest runs suites whose names end in "DeathTest" before the others, so the suffix matters;
// the fixture itself is unchanged.
class RendererStartDeathTest : public RendererStartTest
{
};

TEST_F(RendererStartDeathTest, StartUpThatCannotGoOnEndsInTheDirectXErrorBox)
{
    struct Case
    {
        const char *name;
        void (*script)();
        const char *message;
    };
    // The second case shows that both sides must be large enough: 640 x 400 is wide enough but too
    // low. In the third, twenty failures use up one attempt, and with 1 sample, one mode and one
    // refresh rate there is no lower setting to try.
    const Case cases[] = {
        {"no interface after twenty tries", [] { faked3d::GetScript().createFails = true; },
         "Direct3D 9 failed to initialize"},
        {"no mode of 640 x 480", [] { SetModes({Mode(320, 240, 60), Mode(640, 400, 70)}); },
         "No valid resolutions of 640 x 480 or above found"},
        {"no device and nothing to lower",
         [] { faked3d::GetScript().createDeviceResults.assign(20, D3DERR_NOTAVAILABLE); },
         "Couldn't initialize renderer"},
        {"no caps", [] { faked3d::FailNext("GetDeviceCaps", D3DERR_NOTAVAILABLE, 20); },
         "GetDeviceCaps failed: D3DERR_NOTAVAILABLE"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so neither the scripted failure nor the half-done
        // start reaches this process or the next case. The child's stderr is what gets matched, so
        // the capture is switched off and stdout sent there. The message becomes part of a regular
        // expression and has to stay free of its special characters.
        EXPECT_EXIT(
            {
                testconsole::SendStdoutToStderr();
                Sys_SetConsoleCapture(nullptr);
                c.script();
                R_Init();
            },
            [](int code) { return code != 0; },
            // The banner's last line, then the reason.
            std::string("Consult the readme for how to continue from this problem +\\*+\\s+") + c.message);
    }
}

TEST_F(RendererStartTest, TheCodePathFollowsThePreferenceWhereTheAdapterHasIt)
{
    struct Case
    {
        int shaderModel;
        const char *preference;
        const char *line;
        int inUse;
    };
    // The fourth case is the one where the preference cannot be met: 3.0 is asked for on a 2.0
    // adapter, so 2.0 is used and the line says why.
    const Case cases[] = {
        {3, "Default", "Using Shader model 3.0 code path because it is the best available path on this hardware.", 1},
        {3, "Shader model 2.0", "Using Shader model 2.0 code path because r_rendererPreference is set to Shader model 2.0.",
         0},
        {3, "Shader model 3.0", "Using Shader model 3.0 code path because r_rendererPreference is set to Shader model 3.0.",
         1},
        {2, "Shader model 3.0",
         "Using Shader model 2.0 code path because the requested Shader model 3.0 code path is unavailable.", 0},
        {2, "Default", "Using Shader model 2.0 code path because it is the best available path on this hardware.", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.preference) + " on shader model " + std::to_string(c.shaderModel));
        // The choice depends on the caps passed in and the preference, so altered copies of the
        // fake's caps are enough and no device is started.
        D3DCAPS9 caps = faked3d::DefaultCaps();
        caps.VertexShaderVersion = D3DVS_VERSION(c.shaderModel, 0);
        caps.PixelShaderVersion = D3DPS_VERSION(c.shaderModel, 0);
        SetDvar("r_rendererPreference", c.preference);
        g_console.clear();
        R_ChooseCodePath(&caps);
        EXPECT_NE(std::string::npos, g_console.find(std::string(c.line) + "\n")) << g_console;
        EXPECT_EQ(c.shaderModel == 3, g_console.find("Shader model 3.0 code path is available.") != std::string::npos);
        EXPECT_EQ(c.inUse, r_rendererInUse->current.integer);
    }
}

TEST_F(RendererStartTest, ACustomModeAppliesOnlyInAWindowThatFitsTheMonitor)
{
    // Fills the mode list that "r_mode" refers to; the cases that turn the custom mode down expect
    // its single entry, 1280 x 1024 at 60 Hz.
    ASSERT_TRUE(R_InitD3DInterface());
    struct Case
    {
        const char *fullscreen;
        const char *customMode;
        int monitorWidth;
        int width;
        int height;
        int hz;
    };
    const Case cases[] = {
        {"0", "1024x768", 800, 1280, 1024, 60},    // larger than the monitor: "r_mode"
        {"0", "640x480", 800, 640, 480, 60},
        {"0", "1024x768", 0, 1024, 768, 60},       // the monitor's size unknown
        {"0", "wide", 800, 1280, 1024, 60},
        {"1", "640x480", 800, 1280, 1024, 60},     // never in full screen
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.customMode) + " fullscreen " + c.fullscreen);
        SetDvar("r_fullscreen", c.fullscreen);
        SetDvar("r_customMode", c.customMode);
        r_dx.monitorSizeKnown = c.monitorWidth != 0;
        r_dx.monitorWidth = c.monitorWidth;
        // A width of 800 gives an 800 x 600 monitor, which 640 x 480 fits and 1024 x 768 does not.
        // A width of 0 marks the size as unknown.
        r_dx.monitorHeight = c.monitorWidth * 3 / 4;
        WindowParams params;
        // The filler makes a field that R_SetWindowParams leaves unwritten show up as a wrong
        // value; with zeroes an unset hwnd would pass for nullptr.
        memset(&params, 0xcd, sizeof(params));
        R_SetWindowParams(&params);
        EXPECT_EQ(c.width, params.displayWidth);
        EXPECT_EQ(c.height, params.displayHeight);
        EXPECT_EQ(c.width, params.sceneWidth);
        EXPECT_EQ(c.height, params.sceneHeight);
        EXPECT_EQ(c.hz, params.displayFrequency);
        EXPECT_EQ(3, params.x);
        EXPECT_EQ(22, params.y);
        EXPECT_EQ(nullptr, params.hwnd);
        EXPECT_EQ(1, params.aaSamples);
    }
}

TEST_F(RendererStartTest, AMissingRefreshRateBecomesTheHighestLowerOneOfTheSizeOrTheNextModes)
{
    RDisplayModes &modes = r_dx.displayModes;
    const D3DDISPLAYMODE table[] = {Mode(640, 480, 60), Mode(640, 480, 75), Mode(800, 600, 60), Mode(800, 600, 85),
                                    Mode(1024, 768, 70)};
    // The list is written straight into the renderer's state, so no adapter is needed. It is
    // ordered by size and then by rate, and modeCount serves as the next free index while it
    // fills.
    modes.modeCount = 0;
    for (const D3DDISPLAYMODE &mode : table)
        modes.modes[modes.modeCount++] = mode;
    struct Case
    {
        int width;
        int height;
        int hz;
        int expected;
    };
    // For 800 x 600 at 75 the size offers 60 and 85, and 60 is the highest rate below. At 50
    // nothing is lower, so the next entry's 60 is taken. 700 x 500 is not in the list and takes
    // the rate of the next larger size, 800 x 600 at 60.
    const Case cases[] = {
        {800, 600, 85, 85},     // offered
        {800, 600, 75, 60},     // the highest lower rate of the size
        {640, 480, 100, 75},
        {800, 600, 50, 60},     // none lower: the next mode's
        {700, 500, 60, 60},
        {1024, 768, 100, 70},
        {1280, 1024, 60, 60},   // past the last mode: kept
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.hz));
        EXPECT_EQ(c.expected, R_ClosestRefreshRate(c.width, c.height, c.hz));
    }
}

TEST_F(RendererStartTest, TheAspectRuleGivesFourThirdsSixteenTenthsOrSixteenNinths)
{
    struct Case
    {
        int setting;
        bool useMonitor;
        int width;
        int height;
        float aspect;
        bool wide;
    };
    // Setting 0 derives the ratio from the size: 1680 / 1050 is 1.6 and gives 16:10, 1920 / 1080
    // is about 1.78 and gives 16:9, while 1.25 and 1.33 both give 4:3. Settings 1 to 3 force a
    // ratio whatever the size, as 1280 x 1024 coming out as 16:9 shows.
    const Case cases[] = {
        {0, true, 1680, 1050, 16.0f / 10.0f, true},
        {0, true, 1280, 1024, 4.0f / 3.0f, false},
        {0, true, 1024, 768, 4.0f / 3.0f, false},
        {0, true, 1920, 1080, 16.0f / 9.0f, true},
        {0, false, 1920, 1080, 16.0f / 9.0f, true},   // the display's size
        {1, true, 1920, 1080, 4.0f / 3.0f, false},
        {2, true, 1280, 1024, 16.0f / 10.0f, true},
        {3, true, 1280, 1024, 16.0f / 9.0f, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.setting) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails.
        bool wide = !c.wide;
        // The size not in use is one that would give another answer.
        float aspect = c.useMonitor ? R_AspectRatioOf(c.setting, true, c.width, c.height, 640, 640, &wide)
                                    : R_AspectRatioOf(c.setting, false, 640, 640, c.width, c.height, &wide);
        EXPECT_FLOAT_EQ(c.aspect, aspect);
        EXPECT_EQ(c.wide, wide);
    }
}

TEST_F(RendererStartTest, GammaOneIsTheIdentityRampAndOtherValuesFollowThePowerCurve)
{
    uint16_t ramp[256];
    // 257 spreads a byte over 16 bits exactly: 0 stays 0 and 255 * 257 is 65535, so the identity
    // ramp reaches both ends.
    R_BuildGammaRamp(ramp);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(i * 257, ramp[i]) << i;
    uint8_t pixels[256];
    for (int i = 0; i < 256; ++i)
        pixels[i] = (uint8_t)i;
    R_GammaCorrectPixels(pixels, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(i, pixels[i]) << i;

    SetDvar("r_gamma", "2");
    R_BuildGammaRamp(ramp);
    EXPECT_EQ(0, ramp[0]);
    EXPECT_EQ(46431, ramp[128]);    // sqrt(128 / 255) of 65535, rounded
    EXPECT_EQ(65535, ramp[255]);
    uint8_t pixel = 128;
    R_GammaCorrectPixels(&pixel, 1);
    // The same curve on a byte gives sqrt(128 / 255) * 255, about 180.67, and the fraction is
    // dropped: 180, not 181.
    EXPECT_EQ(180, pixel);
}

TEST_F(RendererStartTest, TheShadowMapTakesHardwareDepthWhereTheAdapterMatchesItElseFloatingPointDepth)
{
    ASSERT_TRUE(R_InitD3DInterface());
    EXPECT_FALSE(r_nvidia.isNvidia);
    EXPECT_EQ(D3DFMT_D24S8, r_dx.shadowMap.shadowMapFormat);
    EXPECT_EQ(D3DFMT_R5G6B5, r_dx.shadowMap.companionFormat);
    EXPECT_EQ(R_SHADOW_TECH_HARDWARE, r_dx.shadowMap.technique);
    EXPECT_TRUE(r_dx.shadowMap.hardwareShadowMaps);
    EXPECT_EQ(0x62, r_dx.shadowMap.samplerState);
    // 'SSAA' is refused here.
    EXPECT_FALSE(r_dx.caps.supportsTransparencySupersampling);

    // Makes the fake report that the depth format does not match its colour companion. The second
    // choice overwrites the results of the first, so each field checked below must change from its
    // hardware value. The roles swap as well: a colour format now holds the map and a depth format
    // accompanies it.
    faked3d::GetScript().depthStencilMismatch = {D3DFMT_D24S8};
    R_ChooseShadowMapFormat(0);
    EXPECT_EQ(D3DFMT_R32F, r_dx.shadowMap.shadowMapFormat);
    EXPECT_EQ(D3DFMT_D24X8, r_dx.shadowMap.companionFormat);
    EXPECT_EQ(R_SHADOW_TECH_FLOAT_Z, r_dx.shadowMap.technique);
    EXPECT_FALSE(r_dx.shadowMap.hardwareShadowMaps);
    EXPECT_EQ(0x61, r_dx.shadowMap.samplerState);
}
} // namespace

namespace
{
// The same start on this machine's own Direct3D 9 (Wine on Mesa in the test
// display): what it reports is what the fake's default script copies.
class RendererStartOnThisMachineTest : public RendererStartTest
{
protected:
    void SetUp() override
    {
        RendererStartTest::SetUp();
        // The base class installs the fake as part of its set-up, so it is taken out afterwards;
        // from here on R_Init reaches the system's Direct3D.
        faked3d::Uninstall();
    }

    void TearDown() override
    {
        R_Shutdown(true);
        // No count of live objects exists without the fake, so the check is that the shutdown
        // dropped the interface itself.
        EXPECT_EQ(nullptr, r_dx.d3d9);
        Sys_SetConsoleCapture(nullptr);
        R_SetStartupSleep(nullptr);
        UnregisterClassIfOurs();
    }
};

TEST_F(RendererStartOnThisMachineTest, TheAdapterHasOneModeBothCodePathsAndFourSamplesButNotThreeOrTwo)
{
    struct Case
    {
        const char *samples;
        D3DMULTISAMPLE_TYPE expected;
    };
    // A request for 3 ends without anti-aliasing, since 3 is refused here and so is 2, the next
    // lower count. 4 is granted as asked.
    const Case cases[] = {{"4", D3DMULTISAMPLE_4_SAMPLES}, {"3", D3DMULTISAMPLE_NONE}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.samples);
        // The custom size makes the window 640 wide while the mode list still offers just
        // 1280x1024, which shows that a custom mode need not be in the list.
        SetDvar("r_customMode", "640x480");
        SetDvar("r_aaSamples", c.samples);
        g_console.clear();
        R_Init();
        ASSERT_NE(nullptr, r_dx.device) << g_console;
        EXPECT_NE(std::string::npos, g_console.find("Shader model 3.0 code path is available.\n"));
        EXPECT_EQ(1, r_rendererInUse->current.integer);
        EXPECT_EQ(1, r_mode->domain.enumeration.stringCount);
        EXPECT_STREQ("1280x1024", r_mode->domain.enumeration.strings[0]);
        EXPECT_STREQ("60 Hz", r_displayRefresh->domain.enumeration.strings[0]);
        EXPECT_FALSE(r_nvidia.isNvidia);     // no "nvapi.dll" here
        EXPECT_EQ(c.expected, r_dx.multiSampleType);
        EXPECT_FALSE(r_dx.caps.supportsTransparencySupersampling);
        EXPECT_EQ(D3DFMT_D24FS8, r_dx.depthStencilFormat);
        EXPECT_NE(nullptr, r_dx.eventQuery);
        EXPECT_EQ(640, R_GetDisplayConfig()->displayWidth);
        // Ends this round's device and window so that the next sample count goes through a
        // complete start of its own.
        R_Shutdown(true);
    }
}
} // namespace
