// The system console window: text conversion, the output box's length rule,
// the pending typed input, and the real window driven through its messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/sys_console.h"

namespace
{
std::string Clean(const std::string &source, int destSize = CONSOLE_CLEAN_BUFFER)
{
    std::vector<char> dest((size_t)destSize + 1, '#');
    int len = Conbuf_CleanText(dest.data(), source.c_str(), destSize);
    EXPECT_EQ(len, (int)strlen(dest.data()));
    return dest.data();
}

TEST(SysConsoleTextTest, CleanTextLineEndsAndColourCodes)
{
    struct Case
    {
        const char *source;
        const char *cleaned;
    };
    const Case cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},          // LF CR is one line end
        {"a\r\nb", "a\r\n\r\nb"},      // CR LF is two: an empty line
        {"\n\n", "\r\n\r\n"},
        {"^1red^0", "red"},
        {"^^1x", "^x"},                // of a doubled caret one stays
        {"^a^", "^a^"},                // not a colour code
        {"^", "^"},
        {"^9\n^5", "\r\n"},
        {"", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Clean(c.source), c.cleaned);
    }
}

TEST(SysConsoleTextTest, CleanTextStopsWithThreeBytesLeft)
{
    struct Case
    {
        const char *source;
        int size;
        const char *cleaned;
    };
    const Case cases[] = {
        {"abcdef", 5, "abc"},
        {"ab\ncd", 5, "ab\r\n"},
        {"ab\ncd", 4, "ab"},           // the line end needs two bytes and the terminator
        {"a\ncd", 5, "a\r\n"},
        {"abc", 3, "a"},
        {"abc", 2, ""},
        {"abc", 1, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " size " << c.size);
        EXPECT_EQ(Clean(c.source, c.size), c.cleaned);
    }
    char untouched = 'x';
    EXPECT_EQ(Conbuf_CleanText(&untouched, "abc", 0), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(SysConsoleTextTest, OutputLengthRule)
{
    struct Case
    {
        int before;
        int added;
        bool atEnd;
        int after;
    };
    const Case cases[] = {
        {0, 0, true, 0},
        {0, 100, true, 100},
        {16000, 384, true, 16384},     // exactly full still appends
        {16000, 385, false, 385},      // past the limit the box restarts with the new text
        {16384, 1, false, 1},
        {0, 20000, false, 20000},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.added);
        int length = c.before;
        EXPECT_EQ(Conbuf_AddOutputLength(&length, c.added), c.atEnd);
        EXPECT_EQ(length, c.after);
    }
}

TEST(SysConsoleTextTest, PendingInputKeepsToItsRoom)
{
    struct Case
    {
        int alreadyPending;      // characters of 'p' already waiting
        int lineLength;          // characters of 'l' typed
        int pendingLetters;      // 'p' and 'l' characters afterwards
        int finalLength;
    };
    const Case cases[] = {
        {0, 5, 5, 6},
        {0, 0, 0, 1},            // an empty line is still a line end
        {0, 600, 507, 508},
        {500, 10, 507, 508},
        {507, 10, 507, 508},     // no room for text, the line end still fits
        {510, 10, 510, 511},
        {511, 10, 511, 511},     // full: nothing more, not even the line end
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alreadyPending << " + " << c.lineLength);
        char pending[CONSOLE_INPUT_SIZE + 16];
        memset(pending, '#', sizeof(pending));
        memset(pending, 'p', (size_t)c.alreadyPending);
        pending[c.alreadyPending] = 0;
        std::string line((size_t)c.lineLength, 'l');
        Sys_AddConsoleInputLine(pending, line.c_str());
        EXPECT_EQ((int)strlen(pending), c.finalLength);
        EXPECT_EQ((int)strspn(pending, "pl"), c.pendingLetters);
        EXPECT_EQ(pending[CONSOLE_INPUT_SIZE], '#');     // nothing written past the buffer
    }
    char pending[CONSOLE_INPUT_SIZE] = "map a\n";
    Sys_AddConsoleInputLine(pending, "map b");
    EXPECT_STREQ(pending, "map a\nmap b\n");
}

// ---------------------------------------------------------------------------
// The window

std::vector<std::string> g_commandArgs;
int g_commandRuns;
std::string g_captured;

void Record_f()
{
    ++g_commandRuns;
    std::string args;
    for (int i = 0; i < Cmd_Argc(); ++i)
        args += (i ? " " : "") + std::string(Cmd_Argv(i));
    g_commandArgs.push_back(args);
}

void Capture(const char *text)
{
    g_captured += text;
}

ConsoleCommand g_recordCmd;
ConsoleCommand g_quitStandIn;

std::string WindowText(HWND window)
{
    int len = GetWindowTextLengthA(window);
    std::vector<char> text((size_t)len + 2);
    GetWindowTextA(window, text.data(), len + 1);
    return text.data();
}

class SysConsoleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        Cbuf_Init();
        Cmd_Init();
        if (!Cmd_FindCommand("t_syscon"))
            Cmd_AddCommand("t_syscon", Record_f, &g_recordCmd);
        // Leave no wait pending from an earlier test.
        do
        {
            g_commandRuns = 0;
            Cbuf_AddText(0, "t_syscon\n");
            Cbuf_Execute(0, 0);
        } while (g_commandRuns == 0);
        g_commandArgs.clear();
        g_commandRuns = 0;

        Sys_DestroyConsole();
        Sys_CreateConsole(GetModuleHandleA(nullptr));
        window = (HWND)Sys_GetConsoleWindow();
        ASSERT_NE(window, nullptr) << "no console window: the tests need a display (Xvfb) for Wine";
        output = GetDlgItem(window, CONSOLE_ID_OUTPUT);
        input = GetDlgItem(window, CONSOLE_ID_INPUT);
        ASSERT_NE(output, nullptr);
        ASSERT_NE(input, nullptr);
        while (Sys_ConsoleInput())
        {
        }
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // The orderly destroy minimises the window first, which on a display
        // without a window manager waits seconds for a state change that never
        // comes; its own test covers it. Drop the window directly here.
        if (HWND current = (HWND)Sys_GetConsoleWindow())
            DestroyWindow(current);
        Sys_DestroyConsole();
        Dvar_Shutdown();
        Dvar_Init();
    }
    void Type(const char *line)
    {
        SetWindowTextA(input, line);
        SendMessageA(input, WM_CHAR, VK_RETURN, 0);
    }
    HWND window = nullptr;
    HWND output = nullptr;
    HWND input = nullptr;
};

TEST_F(SysConsoleWindowTest, CreatesTheWindowAndItsControls)
{
    char className[64];
    GetClassNameA(window, className, sizeof(className));
    EXPECT_STREQ(className, CONSOLE_WINDOW_CLASS);
    EXPECT_EQ(WindowText(window), "Varnhold\xAE Console");
    EXPECT_FALSE(IsWindowVisible(window));     // shown only when asked
    EXPECT_TRUE(Sys_ConsoleExists());
    EXPECT_EQ(GetParent(output), window);
    EXPECT_EQ(GetParent(input), window);

    LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GE(client.right, 620);
    EXPECT_GE(client.bottom, 450);

    LONG outputStyle = GetWindowLongA(output, GWL_STYLE);
    EXPECT_TRUE(outputStyle & ES_MULTILINE);
    EXPECT_TRUE(outputStyle & ES_READONLY);
    EXPECT_TRUE(outputStyle & WS_VSCROLL);
    LONG inputStyle = GetWindowLongA(input, GWL_STYLE);
    EXPECT_FALSE(inputStyle & ES_MULTILINE);
    EXPECT_TRUE(inputStyle & ES_AUTOHSCROLL);
    EXPECT_FALSE(inputStyle & ES_READONLY);

    // Both edit controls share the console's font.
    HFONT font = (HFONT)SendMessageA(output, WM_GETFONT, 0, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ((HFONT)SendMessageA(input, WM_GETFONT, 0, 0), font);
    LOGFONTA logFont;
    ASSERT_EQ(GetObjectA(font, sizeof(logFont), &logFont), (int)sizeof(logFont));
    EXPECT_STREQ(logFont.lfFaceName, "Courier New");
    EXPECT_EQ(logFont.lfWeight, 300);
    EXPECT_LT(logFont.lfHeight, 0);
    EXPECT_EQ(logFont.lfPitchAndFamily, FF_MODERN | FIXED_PITCH);
}

// A 4 by 3 pixel, 24-bit bitmap file.
void WriteLogo(const char *path)
{
    const int width = 4, height = 3, stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<unsigned char> pixels((size_t)(stride * height), 0x80);
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(&file, sizeof(file), 1, f);
    fwrite(&info, sizeof(info), 1, f);
    fwrite(pixels.data(), 1, pixels.size(), f);
    fclose(f);
}

TEST_F(SysConsoleWindowTest, LogoComesFromTheWorkingFolder)
{
    // Test processes share one working folder and every console start reads
    // the logo file: this test keeps its file in a folder of its own.
    char folder[64];
    snprintf(folder, sizeof(folder), "sysconsole.%lu", (unsigned long)GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(folder));
    auto recreate = [this]() {
        DestroyWindow(window);
        Sys_DestroyConsole();
        Sys_CreateConsole(GetModuleHandleA(nullptr));
        window = (HWND)Sys_GetConsoleWindow();
    };

    // Without the file there is no logo and no complaint.
    recreate();
    bool noLogo = window && !GetDlgItem(window, CONSOLE_ID_LOGO) && GetDlgItem(window, CONSOLE_ID_OUTPUT);

    WriteLogo(CONSOLE_LOGO_FILE);
    recreate();
    int removed = remove(CONSOLE_LOGO_FILE);
    SetCurrentDirectoryA("..");
    RemoveDirectoryA(folder);
    EXPECT_TRUE(noLogo);
    EXPECT_EQ(removed, 0) << "the logo file is still held open";

    ASSERT_NE(window, nullptr);
    HWND logo = GetDlgItem(window, CONSOLE_ID_LOGO);
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    RECT rect;
    GetWindowRect(logo, &rect);
    MapWindowPoints(nullptr, window, (POINT *)&rect, 2);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right - rect.left, 4);
    EXPECT_EQ(rect.bottom - rect.top, 3);
}

TEST_F(SysConsoleWindowTest, ResizingMovesTheControls)
{
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300));
    auto placeOf = [this](HWND control) {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, window, (POINT *)&rect, 2);
        return rect;
    };
    RECT out = placeOf(output);
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.top, 70);
    EXPECT_EQ(out.right - out.left, 485);
    EXPECT_EQ(out.bottom - out.top, 200);
    RECT in = placeOf(input);
    EXPECT_EQ(in.left, 5);
    EXPECT_EQ(in.top, 278);
    EXPECT_EQ(in.right - in.left, 485);
    EXPECT_EQ(in.bottom - in.top, 20);
}

TEST_F(SysConsoleWindowTest, AppendedTextIsCleanedAndAddedAtTheEnd)
{
    ASSERT_EQ(WindowText(output), "");
    Sys_SetConsoleCapture(Capture);
    g_captured.clear();
    Conbuf_AppendText("first ^1line\n");
    Conbuf_AppendText("second\rthird");
    Sys_Print("^2printed\n");
    EXPECT_EQ(WindowText(output), "first line\r\nsecond\r\nthirdprinted\r\n");
    // The test hook still sees every text as handed in.
    EXPECT_EQ(g_captured, "first ^1line\nsecond\rthird^2printed\n");
}

TEST_F(SysConsoleWindowTest, OutputBoxIsEmptiedPastItsLimit)
{
    std::string full(16000, 'a');
    Conbuf_AppendText(full.c_str());
    Conbuf_AppendText(std::string(384, 'b').c_str());
    EXPECT_EQ(WindowText(output), full + std::string(384, 'b'));      // exactly full

    Conbuf_AppendText("c");
    EXPECT_EQ(WindowText(output), "c");                                // emptied, only the new text
    Conbuf_AppendText("d\n");
    EXPECT_EQ(WindowText(output), "cd\r\n");
}

TEST_F(SysConsoleWindowTest, LongPrintShowsOnlyItsLastPart)
{
    std::string tail;
    std::string expected;
    for (int i = 0; i < 4095; ++i)
    {
        tail += "ab^3";
        expected += "ab";
    }
    tail += "end";
    expected += "end";
    ASSERT_EQ(tail.size(), (size_t)CONSOLE_APPEND_LIMIT);
    std::string text = "^1" + std::string(20000 - 2 - tail.size(), 'x') + tail;
    ASSERT_EQ(text.size(), 20000u);
    Conbuf_AppendText(text.c_str());
    EXPECT_EQ(WindowText(output), expected);
}

TEST_F(SysConsoleWindowTest, FullyConvertedAppendIsNotCutByTheControl)
{
    // Every line end doubles: 16383 of them fill 32766 characters of the box.
    Conbuf_AppendText(std::string(CONSOLE_APPEND_LIMIT, '\n').c_str());
    EXPECT_EQ(GetWindowTextLengthA(output), 2 * CONSOLE_APPEND_LIMIT);
    Conbuf_AppendText("tail");
    std::string text = WindowText(output);
    EXPECT_EQ(text, "tail");
}

TEST_F(SysConsoleWindowTest, TypedLinesAreEchoedAndHandedOut)
{
    Type("bind x \"+jump\"");
    EXPECT_EQ(WindowText(input), "");
    EXPECT_EQ(WindowText(output), "]bind x \"+jump\"\r\n");
    const char *typed = Sys_ConsoleInput();
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "bind x \"+jump\"\n");
    EXPECT_EQ(Sys_ConsoleInput(), nullptr);

    // Two lines between two polls come back together.
    Type("one");
    Type("two");
    typed = Sys_ConsoleInput();
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "one\ntwo\n");

    // Other characters still reach the edit control.
    SetWindowTextA(input, "");
    SendMessageA(input, WM_CHAR, 'q', 0);
    EXPECT_EQ(WindowText(input), "q");
    EXPECT_EQ(Sys_ConsoleInput(), nullptr);
}

TEST_F(SysConsoleWindowTest, TypedLinesReachTheCommandBuffer)
{
    Type("t_syscon alpha");
    Type("t_syscon beta gamma");
    Com_EventLoop();
    EXPECT_EQ(g_commandRuns, 0);    // queued, not yet run
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_commandArgs.size(), 2u);
    EXPECT_EQ(g_commandArgs[0], "t_syscon alpha");
    EXPECT_EQ(g_commandArgs[1], "t_syscon beta gamma");
}

TEST_F(SysConsoleWindowTest, LongTypedLineIsCutToTheInputRoom)
{
    std::string line = "t_syscon " + std::string(900, 'z');
    Type(line.c_str());
    const char *typed = Sys_ConsoleInput();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(std::string(typed), line.substr(0, CONSOLE_INPUT_TEXT_ROOM) + "\n");
    // The echo shows the whole line.
    EXPECT_EQ(WindowText(output), "]" + line + "\r\n");
}

TEST_F(SysConsoleWindowTest, InputLineKeepsTheFocus)
{
    SetFocus(input);
    ASSERT_EQ(GetFocus(), input);
    EXPECT_EQ(SendMessageA(input, WM_KILLFOCUS, (WPARAM)window, 0), 0);
    EXPECT_EQ(GetFocus(), input);
}

TEST_F(SysConsoleWindowTest, HideShowKeepTheWindowAndItsText)
{
    Conbuf_AppendText("kept\n");
    Sys_ShowConsole();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ((HWND)Sys_GetConsoleWindow(), window);     // the existing window, not a new one
    Sys_HideConsole();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(Sys_ConsoleExists());
    Conbuf_AppendText("while hidden\n");
    Sys_ShowConsole();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ((HWND)Sys_GetConsoleWindow(), window);
    EXPECT_EQ(WindowText(output), "kept\r\nwhile hidden\r\n");
    // Creating again while the window exists changes nothing.
    Sys_CreateConsole(GetModuleHandleA(nullptr));
    EXPECT_EQ((HWND)Sys_GetConsoleWindow(), window);
    EXPECT_EQ(GetDlgItem(window, CONSOLE_ID_OUTPUT), output);
}

TEST_F(SysConsoleWindowTest, DestroyForgetsTheWindowAndCanCreateAgain)
{
    Sys_ShowConsole();
    Type("left over");
    Sys_DestroyConsole();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Sys_GetConsoleWindow(), nullptr);
    EXPECT_FALSE(Sys_ConsoleExists());
    EXPECT_EQ(Sys_ConsoleInput(), nullptr);

    // Without a window the text goes only to the hook.
    Sys_SetConsoleCapture(Capture);
    g_captured.clear();
    Conbuf_AppendText("nowhere\n");
    EXPECT_EQ(g_captured, "nowhere\n");

    // The class stays registered; a second window comes up all the same.
    Sys_ShowConsole();
    HWND again = (HWND)Sys_GetConsoleWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindowVisible(again));
    EXPECT_EQ(WindowText(GetDlgItem(again, CONSOLE_ID_OUTPUT)), "");
}

TEST_F(SysConsoleWindowTest, ErrorBoxRemovesTheInputLine)
{
    Sys_ConsoleErrorBox("Something broke");
    EXPECT_EQ(GetDlgItem(window, CONSOLE_ID_INPUT), nullptr);
    EXPECT_FALSE(IsWindow(input));
    EXPECT_TRUE(Sys_ConsoleExists());
    Conbuf_AppendText("still shown\n");
    EXPECT_EQ(WindowText(output), "still shown\r\n");
}

TEST_F(SysConsoleWindowTest, CloseQuitsTheProgram)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(SysConsoleWindowTest, CloseOnDedicatedServerRunsQuit)
{
    Dvar_RegisterInt("dedicated", 0, 0, 2, 0, "test stand-in");
    Dvar_SetIntByName("dedicated", 1);

    // The real "quit" would end the test program; count its runs instead.
    ConsoleCommand *quit = Cmd_FindCommand("quit");
    ConsoleCommandHandler savedQuit = quit ? quit->function : nullptr;
    if (quit)
        quit->function = Record_f;
    else
        Cmd_AddCommand("quit", Record_f, &g_quitStandIn);

    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    Com_EventLoop();     // the queued console event becomes a command line
    Cbuf_Execute(0, 0);

    if (quit)
        quit->function = savedQuit;
    else
        Cmd_RemoveCommand("quit");
    ASSERT_EQ(g_commandArgs.size(), 1u);
    EXPECT_EQ(g_commandArgs[0], "quit");
    EXPECT_TRUE(IsWindow(window));
}
} // namespace
