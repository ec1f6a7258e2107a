// Services that other subsystems use of the client: start-up and shutdown
// steps, the per-frame calls, events, key bindings and the console channels.
// Until the client proper exists these keep only the state the core reads.
#include "client/client.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "database/database.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "server/server.h"

int clientConnectionState = 0;

namespace
{
bool cl_rendererStarted;
bool cl_cgameStarted;
Material *cl_videoMaterial;     // registered on the main thread when the renderer starts
Material *cl_testCardMaterial;  // the test card's checker, likewise
// The side of the test card's corner squares.
const float CL_TEST_CARD_SQUARE = 32.0f;
int cl_controllerForLocalClient[1];
int cl_loadProgressTotal;

const char *const conChannelNames[CON_BUILTIN_CHANNEL_COUNT] = {
    "dontfilter", "error", "gamenotify", "boldgame", "subtitle", "obituary", "logfile_only",
    "console_only", "gfx", "sound", "files", "devgui", "profile", "ui", "client",
    "server", "system", "playerweap", "ai", "anim", "physics", "fx", "leaderboards",
    "parserscript", "script", "coopinfo",
};
bool conChannelsRegistered;

const ServerZqdList cl_serverZqds = {0, nullptr, nullptr};
const ServerFastFileList cl_serverFastFiles = {0, nullptr, nullptr};
} // namespace

void CL_InitOnce()
{
    Phys_Init();
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
    CL_RegisterMissionGlobalDvars();
    CG_AddSharedFrameCommands();
    Cmd_ExecuteString(0, 0, "exec ragdoll.cfg");
}

namespace
{
// Stand-in until videos play: "cinematic <name>" shows the screen's checker video from the next frame on.
bool cl_videoPlaying;
ConsoleCommand cl_cinematicCommand;

void CL_PlayCinematic_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "USAGE: cinematic <name>\n");
        return;
    }
    cl_videoPlaying = true;
}
} // namespace

void CL_Init(int)
{
    Cmd_AddCommand("cinematic", CL_PlayCinematic_f, &cl_cinematicCommand);
}

void CL_FillRendererParams(RendererParams *params)
{
    memset(params, 0, sizeof(*params));
    params->localClientCount = 1;
    params->codePostGfxZone = "code_post_gfx";
    params->patchZone = "patch";
    params->uiZone = "ui";
    params->commonZone = "common";
    params->localizedCommonZone = "localized_common";
    if (DB_ModZoneExists())
        params->modZone = "mod";
}

// The renderer opens the game window (core's class, so keys, characters and
// closing reach the game) and the device, and loads the common zones.
void CL_InitRenderer()
{
    // A dedicated server has no client to draw for: its restarts open no
    // window and no device, and its map loads bring the common zones.
    if (Dvar_GetInt("dedicated"))
        return;
    RendererParams params;
    CL_FillRendererParams(&params);
    R_SetRendererParams(&params);
    R_Init();
    R_InitRenderCommands();
    R_SetRendererRegistered(true);
    cl_videoMaterial = Material_Register("cinematic", 0);
    cl_testCardMaterial = Material_Register("testcard_checker", 0);
    cl_rendererStarted = true;
}

void CL_ShutdownRenderer()
{
    R_SetRendererRegistered(false);
    cl_rendererStarted = false;
}

bool CL_IsRendererStarted()
{
    return cl_rendererStarted;
}

void CL_EnsureUIStarted() {}

bool CL_IsUIStarted()
{
    return false;
}

bool CL_IsCGameRunning()
{
    return cl_cgameStarted;
}

void CL_DedicatedStart() {}


void CL_Disconnect(int) {}

void CL_ShutdownCGame()
{
    if (!cl_cgameStarted)
        return;
    cl_cgameStarted = false;
    CG_Shutdown(0);
}

void CL_ShutdownUI() {}

// The client's shutdown ends its client game first: the level's world and
// the rest of its state go before the server lets the level's zones go.
void CL_Shutdown(int)
{
    CL_ShutdownCGame();
}

// The client game's level state lives in the level's hunk, which goes next.
void CL_LevelShutdown()
{
    CL_ShutdownCGame();
}

void CL_ClearMediaMarks() {}

void CL_ClearScreenUpdateBusy() {}

void CL_SetMatureContentDefault(bool) {}

void CL_SetControllerForLocalClient(int localClientNum, int controllerIndex)
{
    if (localClientNum == 0)
        cl_controllerForLocalClient[0] = controllerIndex;
}

int CL_GetControllerForLocalClient(int localClientNum)
{
    return localClientNum == 0 ? cl_controllerForLocalClient[0] : 0;
}

namespace
{
// Ages a pool by a frame: an entry handed to the renderer for its last
// frame is replaced by the pool's last entry.
template <typename Pool, typename Entry, int Capacity>
void ExpirePool(Pool *pool, Entry *entries)
{
    if (pool->count > Capacity)
        pool->count = Capacity;
    for (int i = 0; i < pool->count;)
    {
        if (entries[i].duration < 0)
            entries[i] = entries[--pool->count];
        else
            ++i;
    }
}

void ExpireLines(ClDebugLinePool *pool)
{
    ExpirePool<ClDebugLinePool, ClDebugLine, CL_DEBUG_LINE_POOL_CAPACITY>(pool, pool->lines);
}

void ExpireStrings(ClDebugStringPool *pool)
{
    ExpirePool<ClDebugStringPool, ClDebugString, CL_DEBUG_STRING_POOL_CAPACITY>(pool, pool->strings);
}

// A pool's lines as the renderer's records; each handed line has a frame less to live.
int TakeDebugLines(ClDebugLinePool *pool, DebugLine *out)
{
    const int count = pool->count < CL_DEBUG_LINE_POOL_CAPACITY ? pool->count : CL_DEBUG_LINE_POOL_CAPACITY;
    for (int i = 0; i < count; ++i)
    {
        ClDebugLine &line = pool->lines[i];
        DebugLine &d = out[i];
        d.start[0] = line.start.x;
        d.start[1] = line.start.y;
        d.start[2] = line.start.z;
        d.end[0] = line.end.x;
        d.end[1] = line.end.y;
        d.end[2] = line.end.z;
        memcpy(d.colour, line.colour, sizeof(d.colour));
        d.flags = line.depthTest;
        --line.duration;
    }
    return count;
}

// The same for a pool's strings.
int TakeDebugStrings(ClDebugStringPool *pool, DebugString *out)
{
    const int count = pool->count < CL_DEBUG_STRING_POOL_CAPACITY ? pool->count : CL_DEBUG_STRING_POOL_CAPACITY;
    for (int i = 0; i < count; ++i)
    {
        ClDebugString &string = pool->strings[i];
        DebugString &d = out[i];
        d.origin[0] = string.origin.x;
        d.origin[1] = string.origin.y;
        d.origin[2] = string.origin.z;
        memcpy(d.colour, string.colour, sizeof(d.colour));
        d.scale = string.scale;
        I_strncpyz(d.text, string.text, sizeof(d.text));
        --string.duration;
    }
    return count;
}

DebugLine cl_submittedLines[2][CL_DEBUG_LINE_POOL_CAPACITY];
DebugString cl_submittedStrings[CL_DEBUG_STRING_POOL_CAPACITY];
}   // namespace

void CL_ShutdownDebugData()
{
    for (ClDebugLinePool *pool : {CL_GetClientDebugLinePool(), CL_GetServerDebugLinePool()})
    {
        pool->count = 0;
        pool->dropped = 0;
    }
    ClDebugStringPool *strings = CL_GetServerDebugStringPool();
    strings->count = 0;
    strings->dropped = 0;
    strings->used = false;
}

void CL_ExpireDebugStrings()
{
    ExpireStrings(CL_GetServerDebugStringPool());
}

void CL_ExpireDebugLines()
{
    ExpireLines(CL_GetClientDebugLinePool());
    ExpireLines(CL_GetServerDebugLinePool());
}

// Stand-in: the client reads the server's debug pools in place (one process), so there is nothing to copy yet.
void CL_CopyServerDebugPools() {}

// Stand-in: the client keeps no debug strings of its own yet; the server's strings and both line pools are handed.
void CL_SubmitDebugPrimitives()
{
    const int stringCount = TakeDebugStrings(CL_GetServerDebugStringPool(), cl_submittedStrings);
    R_CopyDebugStrings(CL_DEBUG_STRING_POOL_CAPACITY, nullptr, 0, cl_submittedStrings, stringCount);
    const int clientCount = TakeDebugLines(CL_GetClientDebugLinePool(), cl_submittedLines[0]);
    const int serverCount = TakeDebugLines(CL_GetServerDebugLinePool(), cl_submittedLines[1]);
    R_CopyDebugLines(2 * CL_DEBUG_LINE_POOL_CAPACITY, cl_submittedLines[0], clientCount, cl_submittedLines[1],
                     serverCount);
}

namespace
{
// Stand-in until the client draws its screens: a test card of checker squares at the corners and a line of text while no video plays.
void CL_DrawTestCard()
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (cl_testCardMaterial)
    {
        const float side = CL_TEST_CARD_SQUARE;
        const DisplayConfig *display = R_GetDisplayConfig();
        const float right = (float)display->displayWidth - side, bottom = (float)display->displayHeight - side;
        R_AddCmdDrawStretchPic(0.0f, 0.0f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, white, cl_testCardMaterial);
        R_AddCmdDrawStretchPic(right, 0.0f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, white, cl_testCardMaterial);
        R_AddCmdDrawStretchPic(0.0f, bottom, side, side, 0.0f, 0.0f, 1.0f, 1.0f, white, cl_testCardMaterial);
        R_AddCmdDrawStretchPic(right, bottom, side, side, 0.0f, 0.0f, 1.0f, 1.0f, white, cl_testCardMaterial);
    }
    if (Font *font = R_GetDevFont())
        R_AddCmdDrawText("Varnhold 0123 ^1red^7", 0x7FFFFFFF, font, 32.0f, 32.0f, 1.0f, 1.0f, 0.0f, white, 0);
}

// One screen frame in the renderer's order: the game view of the level while
// one runs, the screen's projection, its clear when no view clears it and,
// while a video plays, the video over the whole target.
void CL_DrawScreenFrame()
{
    R_BeginFrame();
    R_ClearNextViewCommands();
    R_SetFrameExecStart();
    // The game view: the local player's eye over the level's world.
    bool viewDrawn = false;
    const CgSharedView *view = CG_GetSharedView(0);
    if (view && view->valid)
    {
        RefDef refdef;
        Axis3 axis;
        AnglesToAxis(view->angles, axis);
        for (int k = 0; k < 3; ++k)
        {
            refdef.origin[k] = view->origin[k];
            for (int i = 0; i < 3; ++i)
                refdef.axis[i][k] = axis[i][k];
        }
        refdef.tanHalfFovX = view->tanHalfFovX;
        refdef.tanHalfFovY = view->tanHalfFovY;
        refdef.time = SV_GetServerTime();
        viewDrawn = R_RenderScene(&refdef);
    }
    R_AddCmdSetScreenProjection();
    // The game view clears the scene itself, before the screen's commands.
    float color[4];
    if (!viewDrawn && R_GetClearColor(color))
        R_AddCmdClearScreenColor(color);
    if (cl_videoPlaying && cl_videoMaterial)
    {
        static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_AddCmdDrawFullTargetQuad(cl_videoMaterial, 0.0f, 0.0f, 1.0f, 1.0f, white);
    }
    else if (!viewDrawn)
        CL_DrawTestCard();
    R_FinishFrameCommands();
    R_EndFrame(R_FRAME_ALL);
}
} // namespace

// Stand-in until the client game takes snapshots: its time is the server's; it starts with a level's first frame.
void CL_Frame(int)
{
    CG_GetImpactView()->time = SV_GetServerTime();
    if (!cl_cgameStarted && SV_GetState() == SS_GAME)
    {
        cl_cgameStarted = true;
        CG_Init(0);
    }
    CL_LocalPlayerFrame();
    CG_ReadClientSave();
    CG_WriteClientSave();
    CG_DrawFrame(0);
    if (cl_rendererStarted)
        CL_DrawScreenFrame();
}

void CL_InputFrame() {}

// Stand-in until the screen draws its menus and loading screen: on the main
// thread each frame still ends with the renderer's frame queries; on the
// Backend thread, which runs it during remote screen updates, it draws a
// whole screen frame.
void SCR_UpdateScreen()
{
    if (Sys_IsRenderThread())
    {
        CL_DrawScreenFrame();
        return;
    }
    R_EndFrameQueries();
}

void CL_SetLoadProgressTotal(int total)
{
    cl_loadProgressTotal = total;
}

int CL_GetLoadProgressTotal()
{
    return cl_loadProgressTotal;
}

void CL_KeyEvent(int, int, bool, unsigned) {}

void CL_CharEvent(int) {}

bool CL_MouseEvent(int, int, int, int)
{
    return false;
}

// Stand-in until the client's own commands exist: a line the console does
// not know goes to the in-process server as a client command ("ai", the
// cheats) once the local client is in the level; otherwise it is reported.
void CL_ForwardUnknownCommand()
{
    const char *name = Cmd_Argv(0);
    // A button's release ("-attack") that no binding took is dropped quietly.
    if (name[0] == '-')
        return;
    // The arguments as the server will tokenise them again: each quoted.
    char line[CL_NET_CLIENT_COMMAND_SIZE];
    int length = 0;
    bool fits = true;
    for (int i = 0; i < Cmd_Argc() && fits; ++i)
    {
        const char *arg = Cmd_Argv(i);
        const int argLength = (int)strlen(arg);
        fits = !strchr(arg, '"') && length + argLength + 4 < (int)sizeof(line);
        if (!fits)
            break;
        length += snprintf(line + length, sizeof(line) - length, i ? " \"%s\"" : "%s", arg);
    }
    if (fits && CL_SendLocalClientCommand(line))
        return;
    Com_Printf(CON_CHANNEL_CLIENT, "Unknown command \"%s\"\n", name);
}

void Key_InitBindCommands() {}

void CL_InitGamepadCommands() {}

void CL_ResetGamepadAxes() {}

void Key_ReleaseAllKeys(int) {}

void Key_FreeAllBindings() {}

// No key is bound yet, so there are no "bind" lines to write.
void Key_WriteBindings(int, char *buffer, int bufferSize)
{
    if (buffer && bufferSize > 0)
        buffer[0] = 0;
}

void Key_WriteAxisBindings(int, int fileHandle)
{
    static const char unbind[] = "unbindallaxis\n";
    FS_Write(unbind, (int)strlen(unbind), fileHandle);
}

void Con_InitChannels()
{
    conChannelsRegistered = true;
}

void Con_ClearChannels()
{
    conChannelsRegistered = false;
}

const char *Con_GetChannelName(int channel)
{
    if (!conChannelsRegistered || channel < 0 || channel >= CON_BUILTIN_CHANNEL_COUNT)
        return nullptr;
    return conChannelNames[channel];
}

bool Con_IsChannelVisible(int channel)
{
    return channel >= 0 && channel < CON_BUILTIN_CHANNEL_COUNT;
}

void CL_ConsolePrint(int, int, const char *, int) {}

void Con_GetTextCopy(char *buffer, int bufferSize)
{
    if (buffer && bufferSize > 0)
        buffer[0] = 0;
}

// Every channel is shown until the console's filter dvars exist.
void Con_WriteFilterConfig(int fileHandle)
{
    static const char head[] = "con_hidechannel *; con_showchannel";
    FS_Write(head, (int)strlen(head), fileHandle);
    for (int channel = 0; channel < CON_BUILTIN_CHANNEL_COUNT; ++channel)
    {
        if (channel != 0 && !Con_IsChannelVisible(channel))
            continue;
        FS_Write(" ", 1, fileHandle);
        FS_Write(conChannelNames[channel], (int)strlen(conChannelNames[channel]), fileHandle);
    }
    FS_Write("\n", 1, fileHandle);
}

const ServerZqdList *CL_GetServerZqdList()
{
    return &cl_serverZqds;
}

const ServerFastFileList *CL_GetServerFastFileList()
{
    return &cl_serverFastFiles;
}
