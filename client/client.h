// Client (connection, input and console): what the core services, the asset
// database and the script machine use of it.
#pragma once

struct NetAdr;
struct Msg;
struct RendererParams;

enum
{
    CON_TEXT_COPY_MAX = 16383,      // characters Con_GetTextCopy copies at most
    KEY_BINDINGS_BUFFER_SIZE = 8192,
    CA_CONNECTED = 6,               // connection states from here on talk to a server
};

// Start-up and shutdown.
void CL_InitOnce();
void CL_RegisterMissionGlobalDvars();   // "mg0" .. "mg29", by CL_InitOnce
void CL_Init(int localClientNum);
// The renderer's start-up record: one local client and the common zones
// ("mod" only while a mod is active).
void CL_FillRendererParams(RendererParams *params);
void CL_InitRenderer();
void CL_ShutdownRenderer();                 // marks the client's renderer stopped
bool CL_IsRendererStarted();
void CL_EnsureUIStarted();
bool CL_IsUIStarted();
bool CL_IsCGameRunning();
void CL_DedicatedStart();
void CL_Shutdown(int localClientNum);
void CL_Disconnect(int localClientNum);
void CL_ShutdownCGame();
void CL_ShutdownUI();
void CL_LevelShutdown();
void CL_ClearMediaMarks();
void CL_ClearScreenUpdateBusy();
void CL_SetMatureContentDefault(bool allow);   // the default "cg_allow_mature" takes
void CL_SetControllerForLocalClient(int localClientNum, int controllerIndex);
int CL_GetControllerForLocalClient(int localClientNum);

// Debug drawing pools.
void CL_ShutdownDebugData();
void CL_ExpireDebugStrings();
void CL_ExpireDebugLines();
void CL_CopyServerDebugPools();
void CL_SubmitDebugPrimitives();   // the frame's client and server strings and lines to the renderer

// Frame.
void CL_Frame(int localClientNum);
void CL_InputFrame();
void SCR_UpdateScreen();

// Connection state of local client 0.
extern int clientConnectionState;
void CL_SetLoadProgressTotal(int total);
int CL_GetLoadProgressTotal();   // what the loading screen divides by

// Events.
void CL_KeyEvent(int localClientNum, int key, bool down, unsigned time);
void CL_CharEvent(int key);
// A packet for local client 0 (the pump's loopback and socket packets).
void CL_PacketEvent(NetAdr *from, Msg *msg, int time);
bool CL_MouseEvent(int x, int y, int dx, int dy);
void CL_ForwardUnknownCommand();

// Key bindings and gamepad axes.
void Key_InitBindCommands();
void CL_InitGamepadCommands();
void CL_ResetGamepadAxes();
void Key_ReleaseAllKeys(int localClientNum);
void Key_FreeAllBindings();
void Key_WriteBindings(int localClientNum, char *buffer, int bufferSize);
void Key_WriteAxisBindings(int localClientNum, int fileHandle);

// Console.
void Con_InitChannels();
void Con_ClearChannels();
const char *Con_GetChannelName(int channel);   // null outside the registered channels
bool Con_IsChannelVisible(int channel);
void CL_ConsolePrint(int localClientNum, int channel, const char *text, int flags);
void Con_GetTextCopy(char *buffer, int bufferSize);
void Con_WriteFilterConfig(int fileHandle);

// The server's archive and fast-file lists, as the client received them.
struct ServerZqdList
{
    int count;
    const int *checksums;
    const char *const *names;
};
struct ServerFastFileList
{
    int count;
    const char *const *names;
    const int *sizes;
};
const ServerZqdList *CL_GetServerZqdList();
const ServerFastFileList *CL_GetServerFastFileList();
#include "client/cl_net.h"

// Local client 0 on the in-process server: after each map spawn it connects
// over the loopback queues, then moves by "sv_localCommandFile" (run by
// CL_Frame).
void CL_LocalPlayerFrame();
const ClNetConnection *CL_GetLocalConnection();
// Queues the text for the in-process server as a client command of local
// client 0; false, and nothing queued, before the client has entered the
// level or while its command ring is full.
bool CL_SendLocalClientCommand(const char *text);

#include "client/cl_phys_debug.h"
#include "client/cl_game_debug.h"
#include "client/cl_entinfo_strings.h"
#include "client/cl_scr_channels.h"
#include "client/cl_key_bindings.h"
