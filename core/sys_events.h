// System events: the queue that carries key, character and console input to
// the frame's event loop, the main window procedure that feeds it, the packet
// pump towards the client and the server, and the engine clock.
#pragma once

#include <stdint.h>

// Handle types as the system headers declare them, so that this header does
// not pull the whole Windows API into every includer.
struct HWND__;
struct HINSTANCE__;
struct NetAdr;
struct Msg;

enum EventType
{
    SE_NONE = 0,
    SE_KEY = 1,        // value = engine key code, value2 = 1 down / 0 up
    SE_CHAR = 2,       // value = character code
    SE_CONSOLE = 3,    // data = the typed text with its terminator
};

// One queued event. The data block, when there is one, is allocated by the
// producer with Z_Malloc and freed by whoever consumes or drops the event.
struct SysEvent
{
    int evTime;         // milliseconds of Sys_Milliseconds
    int evType;         // EventType
    int evValue;
    int evValue2;
    int evPtrLength;    // bytes of evPtr
    void *evPtr;
};
static_assert(sizeof(SysEvent) == 24, "SysEvent layout");

enum
{
    SYS_EVENT_QUEUE_SIZE = 256,          // unread events kept; the oldest goes first
    COM_PACKET_BUFFER_SIZE = 131072,     // bytes of each half's receive message
};

// Engine key codes produced here.
enum EngineKeyCode
{
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_CONSOLE = 126,
    K_BACKSPACE = 127,
    K_ASCII_FIRST = 128,    // the 20 accented letters, 128 to 147
    K_CAPSLOCK = 151,
    K_PAUSE = 153,
    K_UPARROW = 154,
    K_DOWNARROW = 155,
    K_LEFTARROW = 156,
    K_RIGHTARROW = 157,
    K_ALT = 158,
    K_CTRL = 159,
    K_SHIFT = 160,
    K_INS = 161,
    K_DEL = 162,
    K_PGDN = 163,
    K_PGUP = 164,
    K_HOME = 165,
    K_END = 166,
    K_F1 = 167,             // F1 to F12 are 167 to 178
    K_F12 = 178,
    K_KP_HOME = 182,
    K_KP_UPARROW = 183,
    K_KP_PGUP = 184,
    K_KP_LEFTARROW = 185,
    K_KP_5 = 186,
    K_KP_RIGHTARROW = 187,
    K_KP_END = 188,
    K_KP_DOWNARROW = 189,
    K_KP_PGDN = 190,
    K_KP_ENTER = 191,
    K_KP_INS = 192,
    K_KP_DEL = 193,
    K_KP_SLASH = 194,
    K_KP_MINUS = 195,
    K_KP_PLUS = 196,
    K_KP_NUMLOCK = 197,
    K_KP_STAR = 198,
    K_MOUSE1 = 200,         // mouse buttons 1 to 5 are 200 to 204
    K_MOUSE5 = 204,
    K_MWHEELDOWN = 205,
    K_MWHEELUP = 206,
};

// The event queue. Any thread may queue; the main thread reads.
void Sys_QueEvent(int time, int type, int value, int value2, int ptrLength, void *ptr);   // time 0: now
void Sys_GetEvent(SysEvent *event);   // pumps window and console input when nothing is queued
void Sys_FlushEvents();
// One turn of the pump for a wait that reads no input (a load, a lost
// device): the next event is taken and dropped, and its data given back.
void Sys_PumpAndDropEvent();
void Sys_DiscardPendingEvents();      // quit paths: frees the data of every unread event

// The frame's event loop and its packet pump.
void Com_EventLoop();
void Com_DispatchClientPackets();
void Com_DispatchServerPackets();
void Com_RunClientLoopback();
void Com_ClientPacketEvent();

// The main window.
struct SysWindowState
{
    HWND__ *hWnd;              // the main window, null while there is none
    HINSTANCE__ *hInstance;    // the instance that created it
    bool activeApp;            // the game is active (foreground and not minimised)
    bool isMinimized;
    bool windowClosed;         // the user closed the window; read by the client
    int sysMsgTime;            // engine time of the last message taken by the pump
};
extern SysWindowState sys_windowState;

long __stdcall MainWndProc(HWND__ *hWnd, unsigned int msg, unsigned int wParam, long lParam);
void VID_AppActivate(bool active, bool minimized);
int IN_MapKey(unsigned int virtualKey, long flags);   // the key message's wParam and lParam; 0 for none
int IN_KeyCodeForCharacter(int character);            // a Latin-1 character as a key code

HWND__ *Sys_GetMainWindow();
void Sys_SetMainWindow(HWND__ *hWnd);   // the renderer's window, when it is created without MainWndProc
bool Sys_IsMainWindowMinimized();
bool Sys_IsGameActive();
bool Sys_WasMainWindowClosed();
int Sys_GetLastMessageTime();
void Sys_FocusMainWindow();

// The engine clock: milliseconds since its first reading.
int Sys_Milliseconds();
void Sys_Init();

// Test hooks, not used by the program.
// Replaces the clock's source (timeGetTime); the next reading takes a new
// base from it. Null restores the system clock and its original base.
typedef unsigned (*SysTimeSource)();
void Sys_SetTimeSource(SysTimeSource source);

// Where events and packets go. Each null member keeps the engine's own
// target (the client, the server, the network layer, Z_Free).
struct SysEventHooks
{
    void (*keyEvent)(int localClientNum, int key, bool down, unsigned time);
    void (*charEvent)(int character);
    void (*releaseAllKeys)(int localClientNum);
    void (*clientPacketEvent)(NetAdr *from, Msg *msg, int time);
    void (*serverPacketEvent)(NetAdr *from, Msg *msg);
    bool (*getPacket)(NetAdr *from, Msg *msg);
    bool (*getLoopPacket)(int side, NetAdr *from, Msg *msg);
    bool (*keysGoToText)();        // the console or the menus have the key focus
    void (*freeEventData)(void *data);
};
void Sys_SetEventHooks(const SysEventHooks *hooks);   // null restores all
const SysEventHooks *Sys_GetEventHooks();             // the targets in use, every member set
