// The system event queue, the frame's event loop with its packet pump, the
// engine clock and the platform start-up.
#include "core/sys_events.h"

#include <windows.h>
#include <mmsystem.h>

#include <string.h>

#include "core/cmd.h"
#include "core/com_error.h"
#include "core/com_main.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/sys_console.h"
#include "core/sys_info.h"
#include "core/sys_input.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"
#include "client/client.h"
#include "net/net.h"
#include "server/server.h"

namespace
{
// ---------------------------------------------------------------------------
// Engine clock

bool sys_timeBaseSet;
// The clock value that counts as engine time zero. It means nothing until sys_timeBaseSet is true;
// the first reading in Sys_Milliseconds sets both.
DWORD sys_timeBase;

SysTimeSource sys_timeSource;       // test clock, null for the system clock
bool sys_savedTimeBaseSet;          // the system clock's base while a test clock runs
DWORD sys_savedTimeBase;

// Clock values are unsigned 32-bit counts that wrap, so they are made to be subtracted from one
// another, not compared.
DWORD Sys_ReadClock()
{
    return sys_timeSource ? (DWORD)sys_timeSource() : timeGetTime();
}

// ---------------------------------------------------------------------------
// Event queue: a ring of ever-growing write and read counts; the slot is the
// count modulo the ring size. The counts are stepped as unsigned values so
// that they wrap instead of overflowing.

static_assert((SYS_EVENT_QUEUE_SIZE & (SYS_EVENT_QUEUE_SIZE - 1)) == 0, "the ring size is a power of two");

SysEvent sys_eventQueue[SYS_EVENT_QUEUE_SIZE];
// Head and tail are changed only under CRITSECT_SYS_EVENT_QUEUE. The tail never passes the head,
// and the head is at most SYS_EVENT_QUEUE_SIZE ahead.
int sys_eventHead;    // events written
int sys_eventTail;    // events read

// The unsigned difference stays right after a count has wrapped: a head of 0x80000001 and a tail
// of 0x7FFFFFFE give 3 unread events.
unsigned Sys_UnreadEventCount()
{
    return (unsigned)sys_eventHead - (unsigned)sys_eventTail;
}

// The mask keeps the low eight bits, so count 300 lies in slot 44. Because 256 divides the range
// of an unsigned int evenly, slot 0 still follows slot 255 when a count wraps.
SysEvent *Sys_EventSlot(int count)
{
    return &sys_eventQueue[(unsigned)count & (SYS_EVENT_QUEUE_SIZE - 1)];
}

// Under the queue's lock: takes the oldest unread event, if any.
bool Sys_TakeQueuedEvent(SysEvent *event)
{
    if (!Sys_UnreadEventCount())
        return false;
    *event = *Sys_EventSlot(sys_eventTail);
    sys_eventTail = (int)((unsigned)sys_eventTail + 1);
    // The copy carries evPtr with it, so the data block now belongs to the caller; the pointer
    // left in the slot is not looked at again before the slot is rewritten.
    return true;
}

// ---------------------------------------------------------------------------
// Targets of events and packets

// The server reads a looped packet where it lies in the queue; only a
// fragment is copied, since the channel rebuilds its message in the
// receiving buffer. The client's side copies every packet: its game state
// comes in fragments.
bool Com_GetLoopPacket(int side, NetAdr *from, Msg *msg)
{
    // On the server's side a read-only message points into the loopback queue, so it has to be
    // handled before that packet's place is reused.
    if (side != NS_SERVER)
        return NET_GetLoopPacket(side, from, msg);
    int length = 0;
    const uint8_t *data = NET_TakeLoopPacket(side, from, &length);
    if (!data)
        return false;
    // Four 0xff bytes mark a packet outside the channel. They would also pass the fragment test,
    // whose mark is the top bit of the fourth byte, so they are ruled out there: 05 00 00 80 is a
    // fragment, 05 00 00 00 is not, ff ff ff ff is connectionless.
    const bool connectionless = length >= 4 && data[0] == 0xff && data[1] == 0xff && data[2] == 0xff && data[3] == 0xff;
    const bool fragment = length >= 4 && (data[3] & 0x80) && !connectionless;
    if (fragment)
    {
        // The receiving buffer sets the limit; bytes beyond maxSize are cut off.
        const int kept = length < msg->maxSize ? length : msg->maxSize;
        memcpy(msg->data, data, (size_t)kept);
        msg->curSize = kept;
        return true;
    }
    MSG_InitReadOnly(msg, const_cast<uint8_t *>(data), length);
    return true;
}

bool Sys_NoTextKeyFocus()
{
    // No key catcher is reported to this layer: the keypad always gives keys.
    return false;
}

// The entries are matched by position, so their order must be that of the members of
// SysEventHooks. Each one is set, which lets Sys_SetEventHooks use this table as its starting
// point.
const SysEventHooks sys_engineHooks = {
    CL_KeyEvent,
    CL_CharEvent,
    Key_ReleaseAllKeys,
    CL_PacketEvent,
    SV_PacketEvent,
    NET_GetPacket,
    Com_GetLoopPacket,
    Sys_NoTextKeyFocus,
    Z_Free,
};

// Callers use these targets without a null test. That holds because the table starts as the
// engine's own and is replaced only by a merged one.
SysEventHooks sys_activeHooks = sys_engineHooks;

// ---------------------------------------------------------------------------
// Packet pump

bool com_huffmanInitialized;
// Static because 128 KB for each side is a lot for a stack. A packet stays in its buffer only
// until the next turn of the loop that read it.
uint8_t com_clientPacketBuffer[COM_PACKET_BUFFER_SIZE];
uint8_t com_serverPacketBuffer[COM_PACKET_BUFFER_SIZE];

// Each packet loop calls this first, so the tables exist before a message is read, whichever loop
// happens to run first.
void Com_InitHuffmanOnce()
{
    if (com_huffmanInitialized)
        return;
    MSG_InitHuffman();
    com_huffmanInitialized = true;
}

bool Com_IsServerRunning()
{
    // While the pointer is null the dvar is asked for by name, so the question can be put at any
    // time.
    if (sv_running)
        return sv_running->current.enabled;
    return Dvar_GetBool("sv_running");
}

// ---------------------------------------------------------------------------
// Window and console input

void Sys_PumpWindowMessages()
{
    // This is the window message type of the Windows API, not the network layer's Msg.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // A quit message belongs to no window, so it is turned into the quit command and not
        // dispatched.
        if (msg.message == WM_QUIT)
        {
            Com_Quit_f();
            continue;
        }
        // The message's stamp is on the system tick clock; events carry
        // engine time, so keep the message's age instead of its stamp.
        int age = (int)(GetTickCount() - msg.time);
        // A message stamped after the tick count was read would give a negative age and a time in
        // the future; it counts as new instead.
        if (age < 0)
            age = 0;
        // With a tick count of 5040, a stamp of 5000 and an engine time of 1200, the message time
        // becomes 1160.
        sys_windowState.sysMsgTime = Sys_Milliseconds() - age;
        // Translation posts the character message of a key press to this same queue, so a later
        // turn of this loop picks it up.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Sys_QueueConsoleInput()
{
    const char *text = Sys_ConsoleInput();
    if (!text || !text[0])
        return;
    // Only the last line end is cut, since Com_EventLoop adds one when it runs the text. Two typed
    // lines "a\nb\n" become one event holding "a\nb", 4 bytes with the terminator.
    int length = (int)strlen(text);
    if (text[length - 1] == '\n')
        --length;
    char *copy = (char *)Z_Malloc(length + 1);
    memcpy(copy, text, length);
    copy[length] = 0;
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, length + 1, copy);
}

// ---------------------------------------------------------------------------
// Commands

ConsoleCommand sys_inRestartCmd;
ConsoleCommand sys_netRestartCmd;

void Sys_In_Restart_f()
{
    // The mouse is let go before it is started again, so that the start does not meet an active
    // one.
    IN_DeactivateMouse();
    Dvar_RegisterBool("in_mouse", true, DVAR_ARCHIVE | DVAR_LATCHED, "Initialize the mouse drivers");
    IN_StartupMouse();
}

void Sys_Net_Restart_f()
{
    NET_Config(true);
}

const char *Sys_PluralS(int count)
{
    return count == 1 ? "" : "s";
}

// What the entry measured, for the log of every run.
void Sys_PrintSystemInfo()
{
    // The values are printed as they stand, so Sys_GatherSystemInfo must have run before Sys_Init
    // gets here.
    Com_Printf(CON_CHANNEL_SYSTEM, "CPU vendor is \"%s\"\n", sys_info.cpuVendor);
    Com_Printf(CON_CHANNEL_SYSTEM, "CPU name is \"%s\"\n", sys_info.cpuName);
    Com_Printf(CON_CHANNEL_SYSTEM, "%i logical CPU%s reported\n", sys_info.logicalCpuCount,
               Sys_PluralS(sys_info.logicalCpuCount));
    Com_Printf(CON_CHANNEL_SYSTEM, "%i physical CPU%s detected\n", sys_info.physicalCpuCount,
               Sys_PluralS(sys_info.physicalCpuCount));
    Com_Printf(CON_CHANNEL_SYSTEM, "Measured CPU speed is %.2lf GHz\n", sys_info.cpuGHz);
    Com_Printf(CON_CHANNEL_SYSTEM, "Total CPU performance is estimated as %.2lf GHz\n", sys_info.configureGHz);
    Com_Printf(CON_CHANNEL_SYSTEM, "System memory is %i MB (capped at 1 GB)\n", sys_info.sysMB);
    Com_Printf(CON_CHANNEL_SYSTEM, "Video card is \"%s\"\n", sys_info.gpuDescription);
    Com_Printf(CON_CHANNEL_SYSTEM, "Streaming SIMD Extensions (SSE) %ssupported\n", sys_info.SSE ? "" : "not ");
    Com_Printf(CON_CHANNEL_SYSTEM, "\n");
}
} // namespace

SysWindowState sys_windowState;

// ---------------------------------------------------------------------------
// Clock

int Sys_Milliseconds()
{
    DWORD now = Sys_ReadClock();
    if (!sys_timeBaseSet)
    {
        sys_timeBase = now;
        sys_timeBaseSet = true;
    }
    // The unsigned subtraction survives one wrap of the clock: a base of 4294967000 and a reading
    // of 704 give 1000.
    return (int)(now - sys_timeBase);
}

void Sys_SetTimeSource(SysTimeSource source)
{
    if (source)
    {
        // Only the change away from the system clock saves its base. If one test clock replaces
        // another, saving again would overwrite the system's base with a test base.
        if (!sys_timeSource)
        {
            sys_savedTimeBaseSet = sys_timeBaseSet;
            sys_savedTimeBase = sys_timeBase;
        }
        sys_timeSource = source;
        // The next Sys_Milliseconds takes its base from the new source and so starts again at 0.
        sys_timeBaseSet = false;
    }
    else if (sys_timeSource)
    {
        sys_timeSource = nullptr;
        sys_timeBaseSet = sys_savedTimeBaseSet;
        sys_timeBase = sys_savedTimeBase;
    }
}

// ---------------------------------------------------------------------------
// Hooks

const SysEventHooks *Sys_GetEventHooks()
{
    return &sys_activeHooks;
}

void Sys_SetEventHooks(const SysEventHooks *hooks)
{
    // The merge starts from the engine's table and not from the active one, so targets set by an
    // earlier call do not carry over.
    SysEventHooks merged = sys_engineHooks;
    if (hooks)
    {
        if (hooks->keyEvent)
            merged.keyEvent = hooks->keyEvent;
        if (hooks->charEvent)
            merged.charEvent = hooks->charEvent;
        if (hooks->releaseAllKeys)
            merged.releaseAllKeys = hooks->releaseAllKeys;
        if (hooks->clientPacketEvent)
            merged.clientPacketEvent = hooks->clientPacketEvent;
        if (hooks->serverPacketEvent)
            merged.serverPacketEvent = hooks->serverPacketEvent;
        if (hooks->getPacket)
            merged.getPacket = hooks->getPacket;
        if (hooks->getLoopPacket)
            merged.getLoopPacket = hooks->getLoopPacket;
        if (hooks->keysGoToText)
            merged.keysGoToText = hooks->keysGoToText;
        if (hooks->freeEventData)
            merged.freeEventData = hooks->freeEventData;
    }
    sys_activeHooks = merged;
}

// ---------------------------------------------------------------------------
// Queue

void Sys_QueEvent(int time, int type, int value, int value2, int ptrLength, void *ptr)
{
    void *droppedData = nullptr;
    bool dropped = false;

    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    // A full ring gives up its oldest unread event. Head and tail then share a slot (counts 256
    // and 0 both mean slot 0), so the old data pointer must be saved before the new event is
    // written there.
    if (Sys_UnreadEventCount() >= SYS_EVENT_QUEUE_SIZE)
    {
        dropped = true;
        droppedData = Sys_EventSlot(sys_eventTail)->evPtr;
        sys_eventTail = (int)((unsigned)sys_eventTail + 1);
    }
    SysEvent *event = Sys_EventSlot(sys_eventHead);
    sys_eventHead = (int)((unsigned)sys_eventHead + 1);
    // A time of 0 asks for the current time, so an event cannot be stamped with engine time 0 on
    // purpose.
    event->evTime = time ? time : Sys_Milliseconds();
    event->evType = type;
    event->evValue = value;
    event->evValue2 = value2;
    event->evPtrLength = ptrLength;
    event->evPtr = ptr;
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);

    // Printing and freeing stay outside the lock, which other threads take.
    if (dropped)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Sys_QueEvent: overflow\n");
        if (droppedData)
            sys_activeHooks.freeEventData(droppedData);
    }
}

void Sys_GetEvent(SysEvent *event)
{
    // Window procedures that run inside the pump queue events on this thread;
    // the section is re-entrant for them.
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    if (!Sys_TakeQueuedEvent(event))
    {
        // The pump and the console are asked only when the queue is empty. What they queue is then
        // looked for by the second take.
        Sys_PumpWindowMessages();
        Sys_QueueConsoleInput();
        if (!Sys_TakeQueuedEvent(event))
        {
            // An all-zero event has type SE_NONE and a null evPtr. Com_EventLoop and
            // Sys_FlushEvents end on that type.
            memset(event, 0, sizeof(*event));
            event->evTime = Sys_Milliseconds();
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
}

void Sys_FlushEvents()
{
    SysEvent event;
    // Each turn may pump more input, so this runs until the queue, the window and the console all
    // have nothing left.
    do
    {
        Sys_GetEvent(&event);
        // Nobody reads these any more; their data would leak otherwise.
        if (event.evPtr)
            sys_activeHooks.freeEventData(event.evPtr);
    } while (event.evType != SE_NONE);
}

void Sys_PumpAndDropEvent()
{
    SysEvent event;
    Sys_GetEvent(&event);
    if (event.evPtr)
        sys_activeHooks.freeEventData(event.evPtr);
}

// Unlike Sys_FlushEvents this does not pump, so no window message is handled and no new event is
// fetched on the way out.
void Sys_DiscardPendingEvents()
{
    Sys_EnterCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
    while (Sys_UnreadEventCount())
    {
        SysEvent *event = Sys_EventSlot(sys_eventTail);
        if (event->evPtr)
            sys_activeHooks.freeEventData(event->evPtr);
        event->evPtr = nullptr;
        sys_eventTail = (int)((unsigned)sys_eventTail + 1);
    }
    Sys_LeaveCriticalSection(CRITSECT_SYS_EVENT_QUEUE);
}

// ---------------------------------------------------------------------------
// Event loop

void Com_EventLoop()
{
    for (;;)
    {
        SysEvent event;
        Sys_GetEvent(&event);
        switch (event.evType)
        {
        case SE_NONE:
            // Packets wait until the input queue is empty, so the input of a frame is handled
            // before its packets. This is also the loop's normal way out.
            Com_DispatchClientPackets();
            Com_DispatchServerPackets();
            return;
        case SE_KEY:
            sys_activeHooks.keyEvent(0, event.evValue, event.evValue2 != 0, (unsigned)event.evTime);
            break;
        case SE_CHAR:
            sys_activeHooks.charEvent(event.evValue);
            break;
        case SE_CONSOLE:
            if (event.evPtr)
            {
                // The stored text has no final line end, so one is added to make the command
                // complete. The block is given back only after both calls.
                Cbuf_AddText(0, (const char *)event.evPtr);
                Cbuf_AddText(0, "\n");
                sys_activeHooks.freeEventData(event.evPtr);
            }
            break;
        default:
            Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Com_EventLoop: bad event type %i", event.evType);
            break;
        }
    }
}

void Com_RunClientLoopback()
{
    Com_InitHuffmanOnce();
    NetAdr from;
    Msg msg;
    for (;;)
    {
        // The message is set up afresh for each packet, as the one before may have left it read or
        // resized.
        MSG_Init(&msg, com_clientPacketBuffer, sizeof(com_clientPacketBuffer));
        if (!sys_activeHooks.getLoopPacket(NS_CLIENT, &from, &msg))
            return;
        sys_activeHooks.clientPacketEvent(&from, &msg, Sys_Milliseconds());
    }
}

void Com_ClientPacketEvent()
{
    Com_InitHuffmanOnce();
    NetAdr from;
    Msg msg;
    for (;;)
    {
        MSG_Init(&msg, com_clientPacketBuffer, sizeof(com_clientPacketBuffer));
        if (!sys_activeHooks.getPacket(&from, &msg))
            return;
        sys_activeHooks.clientPacketEvent(&from, &msg, Sys_Milliseconds());
    }
}

void Com_DispatchClientPackets()
{
    Com_RunClientLoopback();
    // Network packets have a single reader: this side without a running server,
    // Com_DispatchServerPackets with one. Loopback packets are kept apart by side and are always
    // read here.
    if (!Com_IsServerRunning())
        Com_ClientPacketEvent();
}

void Com_DispatchServerPackets()
{
    Com_InitHuffmanOnce();
    NetAdr from;
    Msg msg;
    if (Com_IsServerRunning())
    {
        for (;;)
        {
            MSG_Init(&msg, com_serverPacketBuffer, sizeof(com_serverPacketBuffer));
            if (!sys_activeHooks.getPacket(&from, &msg))
                break;
            sys_activeHooks.serverPacketEvent(&from, &msg);
        }
    }
    // The loopback queue is drained even when the server has stopped, so
    // that no stale packet reaches the next server.
    for (;;)
    {
        // Com_GetLoopPacket may have pointed the message at the queue's own memory, so it has to
        // be aimed at the buffer again on each turn.
        MSG_Init(&msg, com_serverPacketBuffer, sizeof(com_serverPacketBuffer));
        if (!sys_activeHooks.getLoopPacket(NS_SERVER, &from, &msg))
            break;
        // The state is asked for each packet, so once a packet stops the server, the rest are
        // taken and dropped.
        if (Com_IsServerRunning())
            sys_activeHooks.serverPacketEvent(&from, &msg);
    }
}

// ---------------------------------------------------------------------------
// Platform start-up

void Sys_Init()
{
    // Asks Windows for a timer resolution of 1 ms, since timeGetTime, the engine's clock, may
    // otherwise move in coarser steps.
    timeBeginPeriod(1);

    Cmd_AddCommand("in_restart", Sys_In_Restart_f, &sys_inRestartCmd);
    Cmd_AddCommand("net_restart", Sys_Net_Restart_f, &sys_netRestartCmd);

    OSVERSIONINFOA osInfo;
    memset(&osInfo, 0, sizeof(osInfo));
    // GetVersionExA fails unless the structure states its own size.
    osInfo.dwOSVersionInfoSize = sizeof(osInfo);
    if (!GetVersionExA(&osInfo))
        Sys_Error("Couldn't get OS info");
    if (osInfo.dwMajorVersion < 4)
        Sys_Error("Varnhold\xae requires Windows version 4 or greater");
    if (osInfo.dwPlatformId == VER_PLATFORM_WIN32s)
        Sys_Error("Varnhold\xae doesn't run on Win32s");

    Sys_PrintSystemInfo();
    IN_Init();
}
