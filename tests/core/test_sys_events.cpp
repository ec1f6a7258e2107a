// System events: the queue's order, overflow and data ownership, the event
// loop's dispatch and packet routing, the key mapping, a real main window
// turning messages into events, activation, quitting and the engine clock.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "client/client.h"
#include "net/net.h"

namespace
{
// ---------------------------------------------------------------------------
// Recorders behind the event hooks

struct KeyRecord
{
    int localClientNum;
    int key;
    bool down;
    unsigned time;
};

// Filled by RecordKey during Com_EventLoop, one entry for each call, so the tests can compare both
// the order and the time stamps.
std::vector<KeyRecord> g_keys;
std::vector<int> g_chars;
// Addresses kept only for comparison; the blocks behind them are already released when a test
// reads this list.
std::vector<void *> g_freed;
std::vector<std::string> g_calls;   // packet and key-release calls in order
bool g_textFocus;
int g_packetsLeft[3];               // loopback to client, loopback to server, sockets

void RecordKey(int localClientNum, int key, bool down, unsigned time)
{
    g_keys.push_back({localClientNum, key, down, time});
}

void RecordChar(int character)
{
    g_chars.push_back(character);
}

void RecordFree(void *data)
{
    // The address is noted before the release, so a test can tell which blocks were freed and in
    // which order.
    g_freed.push_back(data);
    Z_Free(data);
}

void RecordReleaseAllKeys(int localClientNum)
{
    g_calls.push_back("release " + std::to_string(localClientNum));
}

bool TextFocus()
{
    return g_textFocus;
}

bool TakePacket(int index, Msg *msg)
{
    // The counter stops at zero and never goes below it. Returning false there is what lets a
    // caller that drains the queue in a loop come to an end.
    if (g_packetsLeft[index] <= 0)
        return false;
    --g_packetsLeft[index];
    // The caller has to supply a buffer of the full packet size; these checks run for every packet
    // handed out, whichever queue it comes from.
    EXPECT_EQ(COM_PACKET_BUFFER_SIZE, msg->maxSize);
    EXPECT_NE(nullptr, msg->data);
    msg->curSize = 4;
    return true;
}

bool FakeLoopPacket(int side, NetAdr *from, Msg *msg)
{
    // The address type is the mark that the two packet recorders turn into "loopback" or "socket",
    // so a recorded call names both its receiver and its source.
    from->type = NA_LOOPBACK;
    return TakePacket(side == NS_CLIENT ? 0 : 1, msg);
}

bool FakeSocketPacket(NetAdr *from, Msg *msg)
{
    from->type = NA_IP;
    return TakePacket(2, msg);
}

void RecordClientPacket(NetAdr *from, Msg *, int)
{
    g_calls.push_back(from->type == NA_LOOPBACK ? "client loopback" : "client socket");
}

void RecordServerPacket(NetAdr *from, Msg *)
{
    g_calls.push_back(from->type == NA_LOOPBACK ? "server loopback" : "server socket");
}

// The entries are positional and must stay in the member order of SysEventHooks.
const SysEventHooks RECORDING_HOOKS = {
    RecordKey,        RecordChar,     RecordReleaseAllKeys, RecordClientPacket, RecordServerPacket,
    FakeSocketPacket, FakeLoopPacket, TextFocus,            RecordFree,
};

// ---------------------------------------------------------------------------
// A console command that records its arguments

std::vector<std::vector<std::string>> g_commands;

void RecordCommand_f()
{
    // The arguments are copied into strings so that a test can examine them after the command has
    // finished.
    std::vector<std::string> args;
    for (int i = 0; i < Cmd_Argc(); ++i)
        args.push_back(Cmd_Argv(i));
    g_commands.push_back(args);
}

// These blocks live as long as the process because the commands stay registered from one test to
// the next. Registering "vid_restart" with the recorder also lets the Alt+Enter test see a restart
// request without any video restart.
ConsoleCommand g_echoCmd;
ConsoleCommand g_vidRestartCmd;

std::string g_printed;

void CapturePrint(const char *text)
{
    g_printed += text;
}

// ---------------------------------------------------------------------------
// Test clock

unsigned g_fakeClock;

unsigned FakeClock()
{
    return g_fakeClock;
}

char *CopyText(const char *text)
{
    // The block must come from Z_Malloc, since RecordFree and the tests release it with Z_Free.
    // The extra byte holds the terminator: "x" takes 2 bytes.
    char *copy = (char *)Z_Malloc((int)strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

const Dvar *RegisterServerRunning()
{
    // Serves as both registration and lookup: SetUp and the packet test call it again whenever
    // they need the dvar.
    return Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
}

class SysEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Cbuf_Init();
        // Registration outlives a single test, so the command is added only if an earlier test has
        // not done so.
        if (!Cmd_FindCommand("sysevt_echo"))
            Cmd_AddCommand("sysevt_echo", RecordCommand_f, &g_echoCmd);
        if (!Cmd_FindCommand("vid_restart"))
            Cmd_AddCommand("vid_restart", RecordCommand_f, &g_vidRestartCmd);
        // Leftover events go before the recorders are installed and the lists are cleared, so they
        // cannot show up in this test's records.
        Sys_DiscardPendingEvents();
        Sys_SetEventHooks(&RECORDING_HOOKS);
        g_keys.clear();
        g_chars.clear();
        g_freed.clear();
        g_calls.clear();
        g_commands.clear();
        g_printed.clear();
        g_textFocus = false;
        memset(g_packetsLeft, 0, sizeof(g_packetsLeft));
        Dvar_SetBool(RegisterServerRunning(), false);
        // Capturing starts last, which keeps output from the set-up above out of g_printed.
        Sys_SetConsoleCapture(CapturePrint);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // The queue is emptied while RecordFree is still the hook, so unread blocks are released
        // by the same hook the test ran with. The hooks are removed only after that.
        Sys_DiscardPendingEvents();
        Sys_SetEventHooks(nullptr);
        Sys_SetTimeSource(nullptr);
        Cbuf_Init();
    }

    // The next event; the queue is read without waiting.
    static SysEvent Next()
    {
        SysEvent event;
        // An event's data block comes along with it: whoever calls this must free evPtr when it is
        // not null.
        Sys_GetEvent(&event);
        return event;
    }

    static int CountOf(const std::string &text, const char *part)
    {
        int count = 0;
        // The search resumes one character after each hit, so overlapping matches would count too.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// ---------------------------------------------------------------------------
// Queue

TEST_F(SysEventsTest, EventsComeOutInOrderAndTimeZeroMeansNow)
{
    g_fakeClock = 5000;
    Sys_SetTimeSource(FakeClock);
    // The clock still stands at 5000, so the reading is 0. From then on 5040 reads as 40 and 5100
    // as 100, the two values expected below.
    EXPECT_EQ(0, Sys_Milliseconds());
    g_fakeClock = 5040;

    Sys_QueEvent(0, SE_KEY, K_ENTER, 1, 0, nullptr);
    // A time other than zero is kept as given: 17 comes back although the clock reads 40.
    Sys_QueEvent(17, SE_CHAR, 'q', 0, 0, nullptr);
    char *text = CopyText("map x");
    // The length counts the terminator: five characters and one zero byte make 6.
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 6, text);

    SysEvent first = Next();
    EXPECT_EQ(40, first.evTime);
    EXPECT_EQ(SE_KEY, first.evType);
    EXPECT_EQ(K_ENTER, first.evValue);
    EXPECT_EQ(1, first.evValue2);
    SysEvent second = Next();
    EXPECT_EQ(17, second.evTime);
    EXPECT_EQ(SE_CHAR, second.evType);
    EXPECT_EQ('q', second.evValue);
    SysEvent third = Next();
    EXPECT_EQ(SE_CONSOLE, third.evType);
    EXPECT_EQ(6, third.evPtrLength);
    EXPECT_EQ(text, third.evPtr);   // the reader owns the block now
    Z_Free(text);

    // Moving the clock before reading the empty queue shows that the SE_NONE event is stamped at
    // the time of the read, 5100 - 5000 = 100.
    g_fakeClock = 5100;
    SysEvent none = Next();
    EXPECT_EQ(SE_NONE, none.evType);
    EXPECT_EQ(100, none.evTime);
    EXPECT_EQ(nullptr, none.evPtr);
}

TEST_F(SysEventsTest, OverflowDropsTheOldestEventsAndFreesTheirData)
{
    std::vector<char *> blocks;
    // Two events more than the queue holds. Each of the last two pushes out the oldest one left,
    // so blocks 0 and 1 are freed, in that order, with one message each.
    for (int i = 0; i < SYS_EVENT_QUEUE_SIZE + 2; ++i)
    {
        blocks.push_back(CopyText("x"));
        Sys_QueEvent(1000 + i, SE_CONSOLE, i, 0, 2, blocks.back());
    }
    EXPECT_EQ(2, CountOf(g_printed, "Sys_QueEvent: overflow\n"));
    // Fatal on purpose, as the next two lines index the list.
    ASSERT_EQ(2u, g_freed.size());
    EXPECT_EQ(blocks[0], g_freed[0]);
    EXPECT_EQ(blocks[1], g_freed[1]);

    // The 256 newest remain, oldest first.
    for (int i = 2; i < SYS_EVENT_QUEUE_SIZE + 2; ++i)
    {
        SysEvent event = Next();
        ASSERT_EQ(SE_CONSOLE, event.evType);
        // The value carries the loop index of the push, so a gap or a swap in the remaining events
        // shows up at the exact position.
        ASSERT_EQ(i, event.evValue);
        ASSERT_EQ(blocks[i], event.evPtr);
        // A block that has been read belongs to the test and is freed directly, without passing
        // through the hook.
        Z_Free(event.evPtr);
    }
    EXPECT_EQ(SE_NONE, Next().evType);
}

TEST_F(SysEventsTest, DiscardingAndFlushingFreeTheDataOfUnreadEvents)
{
    char *a = CopyText("a");
    char *b = CopyText("b");
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 2, a);
    Sys_QueEvent(0, SE_KEY, K_SPACE, 1, 0, nullptr);
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 2, b);
    Sys_DiscardPendingEvents();
    // Blocks are released in queue order. The key event between them has no data and leaves no
    // entry.
    EXPECT_EQ((std::vector<void *>{a, b}), g_freed);
    EXPECT_EQ(SE_NONE, Next().evType);

    g_freed.clear();
    char *c = CopyText("c");
    Sys_QueEvent(0, SE_KEY, K_SPACE, 1, 0, nullptr);
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 2, c);
    // Flushing also reads the queue empty, but the key event must not reach the key hook, which
    // the empty g_keys confirms at the end.
    Sys_FlushEvents();
    EXPECT_EQ((std::vector<void *>{c}), g_freed);
    EXPECT_EQ(SE_NONE, Next().evType);
    EXPECT_TRUE(g_keys.empty());
}

// ---------------------------------------------------------------------------
// Event loop

TEST_F(SysEventsTest, EventLoopHandsKeysCharactersAndConsoleTextOn)
{
    char *text = CopyText("sysevt_echo one two");
    // The two key times are distinct and not zero, so they must arrive at the hook unchanged
    // instead of being replaced by the current time.
    Sys_QueEvent(1234, SE_KEY, 'a', 1, 0, nullptr);
    Sys_QueEvent(1240, SE_KEY, 'a', 0, 0, nullptr);
    Sys_QueEvent(0, SE_CHAR, 'a', 0, 0, nullptr);
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, (int)strlen(text) + 1, text);

    Com_EventLoop();

    ASSERT_EQ(2u, g_keys.size());
    EXPECT_EQ(0, g_keys[0].localClientNum);
    EXPECT_EQ('a', g_keys[0].key);
    EXPECT_TRUE(g_keys[0].down);
    EXPECT_EQ(1234u, g_keys[0].time);
    EXPECT_FALSE(g_keys[1].down);
    EXPECT_EQ(1240u, g_keys[1].time);
    EXPECT_EQ((std::vector<int>{'a'}), g_chars);
    // The block is already released here, yet the command still runs below with the right
    // arguments, so the text must have been handed on before the free and cannot be read from the
    // block later.
    EXPECT_EQ((std::vector<void *>{text}), g_freed);

    // The text became a command line of local client 0.
    Cbuf_Execute(0, 0);
    ASSERT_EQ(1u, g_commands.size());
    EXPECT_EQ((std::vector<std::string>{"sysevt_echo", "one", "two"}), g_commands[0]);
}

TEST_F(SysEventsTest, PacketsGoToTheClientOrTheServerByServerState)
{
    struct Case
    {
        bool serverRunning;
        // The expected calls in their exact order, which also fixes the order in which the queues
        // are read.
        std::vector<std::string> calls;
    };
    // Both cases start with two client loopback packets, one socket packet and one server loopback
    // packet. Without a server the socket packet goes to the client and the server loopback packet
    // is taken but handed to nobody. With a server, both go to the server, the socket one first.
    const Case cases[] = {
        {false, {"client loopback", "client loopback", "client socket"}},
        {true, {"client loopback", "client loopback", "server socket", "server loopback"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.serverRunning);
        Dvar_SetBool(RegisterServerRunning(), c.serverRunning);
        g_calls.clear();
        // Refilled for each case, because the previous pass has used the counters up.
        g_packetsLeft[0] = 2;
        g_packetsLeft[1] = 1;
        g_packetsLeft[2] = 1;
        Com_EventLoop();
        EXPECT_EQ(c.calls, g_calls);
        // Every queue was drained, also the server's one without a server.
        EXPECT_EQ(0, g_packetsLeft[0] + g_packetsLeft[1] + g_packetsLeft[2]);
    }
    Dvar_SetBool(RegisterServerRunning(), false);
}

TEST_F(SysEventsTest, AnUnknownEventTypeIsAFatalError)
{
    Sys_QueEvent(0, 7, 0, 0, 0, nullptr);
    bool unwound = false;
    ComRestartPoint restartPoint;
    // Returns 0 when the point is set. A fatal error raised inside the event loop comes back here
    // with another value, which selects the else branch.
    if (Com_SetRestartPoint(restartPoint) == 0)
        Com_EventLoop();
    else
        unwound = true;
    ASSERT_TRUE(unwound);
    EXPECT_EQ(ERR_FATAL, Com_GetLastErrorCode());
    EXPECT_STREQ(ERR_LITERAL_MARKER "Com_EventLoop: bad event type 7", Com_GetErrorMessage());
    // Reset by hand so that the state of this deliberate error does not carry over into later
    // tests.
    com_errorEntered = 0;
}

// ---------------------------------------------------------------------------
// Key mapping

LPARAM KeyFlags(int scanCode, bool extended)
{
    // Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit
    // 16 and the extended flag in bit 24. Scan code 0x1E gives 0x001E0001, or 0x011E0001 when
    // extended.
    return (LPARAM)(1 | (scanCode << 16) | (extended ? 1 << 24 : 0));
}

TEST_F(SysEventsTest, KeyMessagesMapToEngineKeys)
{
    struct Case
    {
        const char *name;
        unsigned virtualKey;
        int scanCode;
        bool extended;
        bool textFocus;
        // The engine key, or 0 when the message must not produce a key.
        int expected;
    };
    // The rows come in groups that differ in one input. The extended flag separates arrows from
    // keypad keys: VK_UP with 0x48 is K_KP_UPARROW without it and K_UPARROW with it. Scan code
    // 0x29 gives the console key whatever the virtual key is. With text focus, a keypad digit or
    // point gives 0, while VK_CLEAR, the 5 key without num lock, keeps its key.
    const Case cases[] = {
        {"letter", 'A', 0x1E, false, false, 'a'},
        {"letter marked extended", 'A', 0x1E, true, false, 'A'},
        {"digit", '7', 0x08, false, false, '7'},
        {"console key", VK_OEM_3, 0x29, false, false, K_CONSOLE},
        {"console key on another layout", VK_OEM_5, 0x29, false, false, K_CONSOLE},
        {"keypad 5 without num lock", VK_CLEAR, 0x4C, false, false, K_KP_5},
        {"keypad 5 without num lock in the console", VK_CLEAR, 0x4C, false, true, K_KP_5},
        {"keypad 5 with num lock", VK_NUMPAD5, 0x4C, false, false, K_KP_5},
        {"keypad 5 with num lock in the console", VK_NUMPAD5, 0x4C, false, true, 0},
        {"keypad point in the console", VK_DECIMAL, 0x53, false, true, 0},
        {"keypad point", VK_DECIMAL, 0x53, false, false, K_KP_DEL},
        {"keypad up", VK_UP, 0x48, false, false, K_KP_UPARROW},
        {"arrow up", VK_UP, 0x48, true, false, K_UPARROW},
        {"arrow right", VK_RIGHT, 0x4D, true, false, K_RIGHTARROW},
        {"enter", VK_RETURN, 0x1C, false, false, K_ENTER},
        {"keypad enter", VK_RETURN, 0x1C, true, false, K_KP_ENTER},
        {"insert", VK_INSERT, 0x52, true, false, K_INS},
        {"keypad insert", VK_INSERT, 0x52, false, false, K_KP_INS},
        {"end", VK_END, 0x4F, true, false, K_END},
        {"keypad slash", VK_DIVIDE, 0x35, true, false, K_KP_SLASH},
        {"num lock", VK_NUMLOCK, 0x45, true, false, K_KP_NUMLOCK},
        {"F1", VK_F1, 0x3B, false, false, K_F1},
        {"F12", VK_F12, 0x58, false, false, K_F12},
        {"backspace", VK_BACK, 0x0E, false, false, K_BACKSPACE},
        {"right alt", VK_MENU, 0x38, true, false, K_ALT},
        {"caps lock", VK_CAPITAL, 0x3A, false, false, K_CAPSLOCK},
        {"layout character", VK_OEM_MINUS, 0x0C, false, false, '-'},
        {"no key", 0, 0, false, false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // IN_MapKey learns about the focus through the TextFocus hook, so this must be set before
        // the call.
        g_textFocus = c.textFocus;
        EXPECT_EQ(c.expected, IN_MapKey(c.virtualKey, (long)KeyFlags(c.scanCode, c.extended)));
    }
}

TEST_F(SysEventsTest, LatinOneCharactersBecomeKeyCodes)
{
    // Pairs of a Latin-1 character and its expected key code; 0xE4, for example, becomes 133,
    // while the plain '-' stays as it is.
    const int cases[][2] = {
        {'-', '-'}, {0xB5, 128}, {0xDF, 130}, {0xE4, 133}, {0xF6, 143}, {0xFC, 147},
        {0xA7, 0xA7},   // not in the table: the character itself
    };
    for (const auto &c : cases)
        EXPECT_EQ(c[1], IN_KeyCodeForCharacter(c[0])) << c[0];
}

// ---------------------------------------------------------------------------
// A real main window

const char *const TEST_WINDOW_CLASS = "VrnEventsTestWindow";

// Death-test children report through standard error, which the matcher reads;
// quitting reads the common dvars.
void PrepareQuitChild()
{
    // Text buffered so far is written to the old destination before standard output is pointed at
    // standard error; otherwise it would end up in the text the matcher reads.
    fflush(stdout);
    _dup2(_fileno(stderr), _fileno(stdout));
    // The dvar pointer is null until the common dvars are registered, so it tells whether that
    // still has to be done.
    if (!useFastFile)
        Com_InitDvars();
}

class MainWindowTest : public SysEventsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because creating the window already sends messages to
        // MainWndProc, which must find the recording hooks in place.
        SysEventsTest::SetUp();
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA existing;
        // A window class stays registered for the life of the process and a second registration
        // would fail, so only the first test in a process registers it.
        if (!GetClassInfoA(instance, TEST_WINDOW_CLASS, &existing))
        {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = MainWndProc;
            wc.hInstance = instance;
            wc.lpszClassName = TEST_WINDOW_CLASS;
            ASSERT_NE(0, RegisterClassA(&wc));
        }
        // The style lacks WS_VISIBLE, so the window is created hidden.
        hWnd = CreateWindowExA(0, TEST_WINDOW_CLASS, "events", WS_OVERLAPPEDWINDOW, 100, 100, 320, 240, nullptr,
                               nullptr, instance, nullptr);
        ASSERT_NE(nullptr, hWnd) << GetLastError();
        // Creation sends messages of its own.
        Sys_DiscardPendingEvents();
        g_calls.clear();
    }

    void TearDown() override
    {
        // Some tests destroy the window themselves, and the handle is null if SetUp failed early;
        // both are skipped here. Destroying comes before the base tear-down so that the messages
        // it sends still meet the recording hooks.
        if (IsWindow(hWnd))
            DestroyWindow(hWnd);
        SysEventsTest::TearDown();
    }

    HWND hWnd = nullptr;
};

TEST_F(MainWindowTest, CreationKeepsTheWindowAndDestructionForgetsIt)
{
    EXPECT_EQ(hWnd, Sys_GetMainWindow());
    EXPECT_EQ(GetModuleHandleA(nullptr), sys_windowState.hInstance);
    const Dvar *autopriority = Dvar_FindVar("r_autopriority");
    ASSERT_NE(nullptr, autopriority);
    // Only the archive bit is compared, so other flags on the dvar do not matter.
    EXPECT_EQ(DVAR_ARCHIVE, autopriority->flags & DVAR_ARCHIVE);
    DestroyWindow(hWnd);
    EXPECT_EQ(nullptr, Sys_GetMainWindow());
}

TEST_F(MainWindowTest, SentKeyAndCharacterMessagesQueueEvents)
{
    // SendMessage calls the window procedure directly and bypasses the message pump. No WM_CHAR is
    // generated from the key press, which is why the character is sent separately.
    SendMessageA(hWnd, WM_KEYDOWN, 'A', KeyFlags(0x1E, false));
    SendMessageA(hWnd, WM_CHAR, 'a', KeyFlags(0x1E, false));
    // Bits 30 and 31 are set as in a real release: the key was down before and is now going up.
    SendMessageA(hWnd, WM_KEYUP, 'A', KeyFlags(0x1E, false) | (LPARAM)0xC0000000);
    // Bit 29 says that Alt is held. The key still arrives as an ordinary press of 'f'.
    SendMessageA(hWnd, WM_SYSKEYDOWN, 'F', KeyFlags(0x21, false) | (1 << 29));   // Alt+F
    SendMessageA(hWnd, WM_KEYDOWN, VK_LWIN, KeyFlags(0x5B, true));               // no engine key

    SysEvent e = Next();
    EXPECT_EQ(SE_KEY, e.evType);
    EXPECT_EQ('a', e.evValue);
    EXPECT_EQ(1, e.evValue2);
    e = Next();
    EXPECT_EQ(SE_CHAR, e.evType);
    EXPECT_EQ('a', e.evValue);
    e = Next();
    EXPECT_EQ(SE_KEY, e.evType);
    EXPECT_EQ('a', e.evValue);
    EXPECT_EQ(0, e.evValue2);
    e = Next();
    EXPECT_EQ(SE_KEY, e.evType);
    EXPECT_EQ('f', e.evValue);
    EXPECT_EQ(1, e.evValue2);
    EXPECT_EQ(SE_NONE, Next().evType);
}

TEST_F(MainWindowTest, PumpedKeyMessagesAreTranslatedAndStampedWithEngineTime)
{
    // Leave the clock's first milliseconds behind: a stamp of 0 reads as now.
    Sys_Milliseconds();
    Sleep(20);
    // Posted, not sent: the message waits in the thread's queue until the pump fetches it, and
    // there it is translated into a WM_CHAR as well.
    PostMessageA(hWnd, WM_KEYDOWN, 'B', KeyFlags(0x30, false));
    SysEvent key = Next();   // the pump takes the message and its translation
    int now = Sys_Milliseconds();
    ASSERT_EQ(SE_KEY, key.evType);
    EXPECT_EQ('b', key.evValue);
    EXPECT_EQ(1, key.evValue2);
    EXPECT_LE(key.evTime, now);
    // The stamp must be in engine time. The system's raw message time counts from another start
    // and would normally fall outside this one-second window.
    EXPECT_GT(key.evTime, now - 1000);

    SysEvent character = Next();
    EXPECT_EQ(SE_CHAR, character.evType);
    EXPECT_EQ('b', character.evValue);
    EXPECT_LE(key.evTime, character.evTime);
    // The character was the last message pumped, so its time is the one remembered.
    EXPECT_EQ(character.evTime, Sys_GetLastMessageTime());
    EXPECT_EQ(SE_NONE, Next().evType);
}

TEST_F(MainWindowTest, WheelQueuesDownAndUpOfItsDirection)
{
    // The wheel movement sits in the high word of wParam; the cast keeps the negative value within
    // 16 bits. A wheel has no held state, so each notch yields a press followed at once by a
    // release.
    SendMessageA(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    SendMessageA(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-WHEEL_DELTA), 0);
    // The registered message carries the movement in the whole of wParam, not in its high word.
    SendMessageA(hWnd, RegisterWindowMessageA("MSWHEEL_ROLLMSG"), WHEEL_DELTA, 0);
    const int expected[][2] = {
        {K_MWHEELUP, 1}, {K_MWHEELUP, 0}, {K_MWHEELDOWN, 1}, {K_MWHEELDOWN, 0}, {K_MWHEELUP, 1}, {K_MWHEELUP, 0},
    };
    for (const auto &x : expected)
    {
        SysEvent e = Next();
        EXPECT_EQ(SE_KEY, e.evType);
        EXPECT_EQ(x[0], e.evValue);
        EXPECT_EQ(x[1], e.evValue2);
    }
    EXPECT_EQ(SE_NONE, Next().evType);
}

TEST_F(MainWindowTest, MouseButtonMessagesBecomeMouseKeyEvents)
{
    // The mouse state is global, so it is saved here and put back before the checks, none of which
    // need it.
    InMouseState saved = in_mouseState;
    in_mouseState.started = true;
    in_mouseState.lastButtons = 0;
    // Each message carries the state of all buttons, and events come from the difference to the
    // previous state. This one reports left and right, giving two presses. The next adds the
    // middle button and one press, Shift being ignored. The third names only the two X buttons:
    // three releases, then two presses. The final move with no buttons releases those two.
    SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0);
    SendMessageA(hWnd, WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT, 0);
    SendMessageA(hWnd, WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1 | MK_XBUTTON2, XBUTTON2), 0);
    SendMessageA(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);   // double clicks are not reported
    SendMessageA(hWnd, WM_MOUSEMOVE, 0, 0);
    in_mouseState = saved;

    const int expected[][2] = {
        {K_MOUSE1, 1},     {K_MOUSE1 + 1, 1}, {K_MOUSE1 + 2, 1}, {K_MOUSE1, 0},     {K_MOUSE1 + 1, 0},
        {K_MOUSE1 + 2, 0}, {K_MOUSE1 + 3, 1}, {K_MOUSE5, 1},     {K_MOUSE1 + 3, 0}, {K_MOUSE5, 0},
    };
    for (const auto &x : expected)
    {
        SCOPED_TRACE(x[0] * 10 + x[1]);
        SysEvent e = Next();
        EXPECT_EQ(SE_KEY, e.evType);
        EXPECT_EQ(x[0], e.evValue);
        EXPECT_EQ(x[1], e.evValue2);
    }
    EXPECT_EQ(SE_NONE, Next().evType);
}

TEST_F(MainWindowTest, AltEnterTogglesFullScreenOnlyForDevelopers)
{
    const Dvar *fullscreen = Dvar_RegisterBool("r_fullscreen", false, 0, "test");
    const Dvar *developer = Dvar_FindVar("developer");
    // The dvar is missing if nothing in this process has registered the common dvars yet.
    if (!developer)
        developer = Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    int savedDeveloper = developer->current.integer;
    int savedState = clientConnectionState;

    struct Case
    {
        int developer;
        int connectionState;
        bool toggled;
    };
    // The toggle needs a developer value of 1 together with connection state 0; changing either
    // one, as the first and last rows do, blocks it.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 8, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.developer * 100 + c.connectionState);
        Dvar_SetBool(fullscreen, false);
        Dvar_SetInt(developer, c.developer, DVAR_SOURCE_INTERNAL);
        clientConnectionState = c.connectionState;
        // The list is shared by all the cases, so it is emptied to let each one count its own
        // commands.
        g_commands.clear();
        EXPECT_EQ(0, SendMessageA(hWnd, WM_SYSKEYDOWN, VK_RETURN, KeyFlags(0x1C, false) | (1 << 29)));
        Cbuf_Execute(0, 0);
        EXPECT_EQ(c.toggled, fullscreen->current.enabled);
        // A toggle also asks for one "vid_restart", which the recorder catches when the command
        // buffer is executed.
        EXPECT_EQ(c.toggled ? 1u : 0u, g_commands.size());
        EXPECT_EQ(SE_NONE, Next().evType);   // Enter itself is no key event here
    }
    Dvar_SetInt(developer, savedDeveloper, DVAR_SOURCE_INTERNAL);
    Dvar_SetBool(fullscreen, false);
    clientConnectionState = savedState;
}

TEST_F(MainWindowTest, MinimisingReleasesKeysAndMouseAndRestoringTakesThemBack)
{
    InMouseState saved = in_mouseState;
    SysWindowState savedWindow = sys_windowState;
    // Pretends that the mouse is started and held, so that letting go of it becomes visible in the
    // active flag.
    in_mouseState.started = true;
    in_mouseState.active = true;
    // The low word says inactive, and the nonzero high word says minimised.
    SendMessageA(hWnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    EXPECT_TRUE(Sys_IsMainWindowMinimized());
    EXPECT_FALSE(Sys_IsGameActive());
    EXPECT_FALSE(in_mouseState.active);
    EXPECT_EQ((std::vector<std::string>{"release 0"}), g_calls);

    // Restoring, without a main window: activating a real one would take the
    // display's foreground and cursor from tests running beside this one.
    Sys_SetMainWindow(nullptr);
    g_calls.clear();
    // The first argument is the active state, the second the minimised state. Keys are released on
    // activation as well as on deactivation, hence the same expected call in all three steps.
    VID_AppActivate(true, false);
    EXPECT_FALSE(Sys_IsMainWindowMinimized());
    EXPECT_TRUE(Sys_IsGameActive());
    EXPECT_FALSE(in_mouseState.active);   // the mouse is taken only in the foreground
    EXPECT_EQ((std::vector<std::string>{"release 0"}), g_calls);

    // Losing the focus to another program while not minimised.
    g_calls.clear();
    in_mouseState.active = true;
    VID_AppActivate(false, false);
    EXPECT_FALSE(Sys_IsGameActive());
    EXPECT_FALSE(Sys_IsMainWindowMinimized());
    EXPECT_FALSE(in_mouseState.active);
    EXPECT_EQ((std::vector<std::string>{"release 0"}), g_calls);

    in_mouseState = saved;
    // The handle is put back so that the window is the main window again when TearDown destroys
    // it. Only the two activation flags are restored beside it. The checks above are non-fatal, so
    // these lines run even when one of them fails.
    Sys_SetMainWindow(hWnd);
    sys_windowState.activeApp = savedWindow.activeApp;
    sys_windowState.isMinimized = savedWindow.isMinimized;
}

TEST_F(MainWindowTest, MovingAWindowStoresItsFramePositionUnmodified)
{
    const Dvar *xpos = Dvar_RegisterInt("vid_xpos", 3, -4096, 4096, DVAR_ARCHIVE, "test");
    const Dvar *ypos = Dvar_RegisterInt("vid_ypos", 22, -4096, 4096, DVAR_ARCHIVE, "test");
    // Growing a small client rectangle at the origin by the frame gives the frame's offsets as
    // negative numbers in left and top.
    RECT frame = {0, 0, 1, 1};
    AdjustWindowRect(&frame, (DWORD)GetWindowLongA(hWnd, GWL_STYLE), FALSE);

    // WM_MOVE reports the position of the client area, while the dvars hold that of the outer
    // frame. With a left border of 8, for example, 200 is stored as 192.
    SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(200, 150));
    EXPECT_EQ(200 + frame.left, xpos->current.integer);
    EXPECT_EQ(150 + frame.top, ypos->current.integer);
    // Storing the position must not look like a changed setting, so the modified flag stays clear.
    EXPECT_FALSE(xpos->modified);
    EXPECT_FALSE(ypos->modified);
}

TEST_F(MainWindowTest, RefusedSystemRequests)
{
    EXPECT_EQ(0, SendMessageA(hWnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0));
    EXPECT_EQ(BROADCAST_QUERY_DENY, SendMessageA(hWnd, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0));
    // Unlike the two requests above, this one is granted: TRUE lets the session go on ending.
    EXPECT_EQ(TRUE, SendMessageA(hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP));
}

TEST_F(MainWindowTest, ClosingTheWindowMarksItAndAsksForQuit)
{
    // The quit command is borrowed so that the test process stays.
    ConsoleCommand *quit = Cmd_FindCommand("quit");
    // Static because the command list refers to the block for as long as the command is
    // registered.
    static ConsoleCommand s_quitCmd;
    ConsoleCommandHandler savedHandler = nullptr;
    if (quit)
    {
        savedHandler = quit->function;
        quit->function = RecordCommand_f;
    }
    else
    {
        Cmd_AddCommand("quit", RecordCommand_f, &s_quitCmd);
    }

    sys_windowState.windowClosed = false;
    SendMessageA(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Sys_WasMainWindowClosed());
    EXPECT_FALSE(IsWindow(hWnd));   // the default handling destroyed it
    EXPECT_EQ(nullptr, Sys_GetMainWindow());
    // Closing only places "quit" in the command buffer; the recorder sees it when the buffer runs
    // here.
    Cbuf_Execute(0, 0);

    // Everything borrowed is returned before the assertions below, since a fatal one leaves the
    // test at once and would skip it.
    if (quit)
        quit->function = savedHandler;
    else
        Cmd_RemoveCommand("quit");
    sys_windowState.windowClosed = false;

    ASSERT_EQ(1u, g_commands.size());
    EXPECT_EQ((std::vector<std::string>{"quit"}), g_commands[0]);
}

TEST_F(MainWindowTest, ClosedWindowQuitsTheProgramOnTheNextCommands)
{
    // The statement runs in a child process. Reaching the last two lines there means that quitting
    // did not happen, and exit code 3 then fails the check for code 0.
    EXPECT_EXIT(
        {
            PrepareQuitChild();
            static ConsoleCommand s_quitCmd;
            Cmd_AddCommand("quit", Com_Quit_f, &s_quitCmd);
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            Cbuf_Execute(0, 0);
            fprintf(stderr, "still running\n");
            exit(3);
        },
        ::testing::ExitedWithCode(0), "quitting...");
}

TEST_F(MainWindowTest, TheQuitMessageQuitsFromThePump)
{
    // PostQuitMessage leaves WM_QUIT in the thread's queue, and the next read of an event pumps
    // it. The child has to end inside that read, with code 0 and the expected text.
    EXPECT_EXIT(
        {
            PrepareQuitChild();
            PostQuitMessage(0);
            Next();
            fprintf(stderr, "still running\n");
            exit(3);
        },
        ::testing::ExitedWithCode(0), "quitting...");
}

TEST_F(SysEventsTest, TypedConsoleLinesArriveWithoutTheirLineEnd)
{
    Sys_CreateConsole(GetModuleHandleA(nullptr));
    HWND console = (HWND)Sys_GetConsoleWindow();
    ASSERT_NE(nullptr, console);
    HWND input = GetDlgItem(console, CONSOLE_ID_INPUT);
    ASSERT_NE(nullptr, input);
    SetWindowTextA(input, "sysevt_echo typed");
    // A carriage return sent to the input field acts as the Enter key and submits the line.
    SendMessageA(input, WM_CHAR, '\r', 0);

    SysEvent e = Next();
    // The console goes away before the first assertion on the event, so a failure there cannot
    // leave its window behind.
    Sys_DestroyConsole();
    ASSERT_EQ(SE_CONSOLE, e.evType);
    EXPECT_STREQ("sysevt_echo typed", (const char *)e.evPtr);
    // The length includes the terminator: 17 characters and one zero byte make 18.
    EXPECT_EQ((int)strlen("sysevt_echo typed") + 1, e.evPtrLength);
    Z_Free(e.evPtr);
}

// ---------------------------------------------------------------------------
// Clock and start-up

TEST_F(SysEventsTest, ClockStartsAtZeroAndWrapsAround)
{
    int before = Sys_Milliseconds();
    // Starts 16 below the wrap-around. At 0x10 the unsigned difference is 16 + 16 = 32, so the
    // wrap goes unnoticed.
    g_fakeClock = 0xFFFFFFF0u;
    Sys_SetTimeSource(FakeClock);
    EXPECT_EQ(0, Sys_Milliseconds());
    g_fakeClock = 0x10u;
    EXPECT_EQ(32, Sys_Milliseconds());
    g_fakeClock = 0x7FFFFFF0u;
    // The difference from 0xFFFFFFF0 is exactly 0x80000000, one more than a signed int can hold as
    // a positive number, so it is compared as unsigned.
    EXPECT_EQ(0x80000000, (unsigned)Sys_Milliseconds());   // 32-bit arithmetic, no fault
    Sys_SetTimeSource(nullptr);

    // The system clock goes on from its own base.
    int after = Sys_Milliseconds();
    EXPECT_GE(after, before);
    // A generous bound: it only has to show that the readings continue from the earlier base
    // instead of keeping a trace of the fake one.
    EXPECT_LT(after - before, 10000);
}

TEST_F(SysEventsTest, StartUpPrintsTheMachineAndStartsInput)
{
    SysInfo savedInfo = sys_info;
    InMouseState savedMouse = in_mouseState;
    strcpy(sys_info.cpuVendor, "TestVendor");
    strcpy(sys_info.cpuName, "Test CPU");
    // One logical and two physical CPUs exercise both the singular and the plural wording of the
    // report.
    sys_info.logicalCpuCount = 1;
    sys_info.physicalCpuCount = 2;
    sys_info.cpuGHz = 2.5;
    sys_info.configureGHz = 4.25;
    sys_info.sysMB = 1024;
    strcpy(sys_info.gpuDescription, "Test Card");
    sys_info.SSE = 0;
    // Cleared first, so that a true value afterwards can only come from the start-up itself.
    in_mouseState.started = false;

    Sys_Init();
    // The real machine data is put back right after the call; the checks need only the captured
    // text.
    sys_info = savedInfo;

    EXPECT_NE(std::string::npos, g_printed.find("CPU vendor is \"TestVendor\"\n"
                                                "CPU name is \"Test CPU\"\n"
                                                "1 logical CPU reported\n"
                                                "2 physical CPUs detected\n"
                                                "Measured CPU speed is 2.50 GHz\n"
                                                "Total CPU performance is estimated as 4.25 GHz\n"
                                                "System memory is 1024 MB (capped at 1 GB)\n"
                                                "Video card is \"Test Card\"\n"
                                                "Streaming SIMD Extensions (SSE) not supported\n\n"))
        << g_printed;
    const Dvar *inMouse = Dvar_FindVar("in_mouse");
    ASSERT_NE(nullptr, inMouse);
    EXPECT_EQ(DVAR_ARCHIVE | DVAR_LATCHED, inMouse->flags & (DVAR_ARCHIVE | DVAR_LATCHED));
    // Whether input starts depends on in_mouse, so the test follows the dvar's current value
    // instead of assuming one.
    EXPECT_EQ(inMouse->current.enabled, in_mouseState.started);
    EXPECT_NE(nullptr, Cmd_FindCommand("net_restart"));

    // "in_restart" releases the mouse and starts it again.
    in_mouseState.started = true;
    // Marked as held so that the release by "in_restart" can be seen. Starting again does not take
    // the mouse back, so active stays false.
    in_mouseState.active = true;
    Cbuf_AddText(0, "in_restart\n");
    Cbuf_Execute(0, 0);
    EXPECT_FALSE(in_mouseState.active);
    EXPECT_EQ(inMouse->current.enabled, in_mouseState.started);
    in_mouseState = savedMouse;
}
} // namespace
