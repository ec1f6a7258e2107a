// The server frame: the common frame's milliseconds become fixed-length game
// frames at the rate of "sv_fps", one at most per call, with the work around
// each: pings, test clients, the info config strings, the level-start save,
// time-outs, saves and the clients' messages.
// Stand-in: the party's member records and the client-think path of test
// clients join with the network side.
#include <windows.h>

#include <string.h>

#include "client/client.h"
#include "renderer/renderer.h"
#include "server/sv_client_local.h"
#include "server/sv_commands_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"

namespace
{
enum
{
    // Milliseconds of svs.time: 1,879,048,192, or about 21.7 days, which leaves some three days
    // before a signed int overflows.
    SV_TIME_WRAP_LIMIT = 0x70000000,
    SV_COUNTER_LIMIT = 0x7FFFFFFE,
    SV_MAX_PING = 999,
    SV_TIMEOUT_FRAMES = 5,    // a client past a time-out point goes on the frame after this many
    SV_NETWORK_WARN_MSEC = 5000,
    SV_READY_CONNECTION_STATE = 10,
    SV_INFO_FLAGS = DVAR_SERVERINFO | DVAR_SERVERINFO2,
    CS_SERVERINFO = 0,
    CS_SYSTEMINFO = 1,
};

int SV_SystemClock()
{
    return Sys_Milliseconds();
}
// Only times the game frame for the statistics. Game time advances by the msec handed to SV_Frame,
// so replacing this clock does not change the simulation.
int (*sv_frameClock)() = SV_SystemClock;

// Starts at zero and is advanced by SV_BotRandom alone, so test clients draw the same sequence in
// each run of the program.
uint32_t sv_botSeed;

bool SV_DvarTrue(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar && Dvar_GetBool(name);
}

// The cached pointer wins, then a lookup by name. The fallback counts only while no such dvar is
// registered, so a registered value of 0 is kept.
int SV_DvarInt(const Dvar *dvar, const char *name, int fallback)
{
    if (dvar)
        return dvar->current.integer;
    return Dvar_FindVar(name) ? Dvar_GetInt(name) : fallback;
}

// True once a running total is within one buffer length of the limit. The size is subtracted from
// the limit because adding it to the total could itself overflow.
bool SV_BufferNearLimit(const SvSnapshotBuffer &buffer)
{
    for (int written : buffer.written)
    {
        if (written >= SV_COUNTER_LIMIT - buffer.size)
            return true;
    }
    return false;
}

// The first counter about to overflow, or null.
const char *SV_TimeWrapReason()
{
    if (svs.time > SV_TIME_WRAP_LIMIT)
        return "EXE_SERVERRESTARTTIMEWRAP";
    const char *counter = nullptr;
    // The order matters only when several counters are near their limit at once: the first match
    // is the one named in the reason.
    if (SV_BufferNearLimit(svs.snapshotEntities))
        counter = "numSnapshotEntities";
    else if (svs.nextCachedSnapshotEntities >= SV_COUNTER_LIMIT - SV_CACHED_SNAPSHOT_ENTITIES)
        counter = "nextCachedSnapshotEntities";
    else if (svs.nextCachedSnapshotClients >= SV_COUNTER_LIMIT - SV_CACHED_SNAPSHOT_CLIENTS)
        counter = "nextCachedSnapshotClients";
    else if (svs.nextCachedSnapshotFrames >= SV_COUNTER_LIMIT - SV_CACHED_SNAPSHOT_FRAMES)
        counter = "nextCachedSnapshotFrames";
    else if (SV_BufferNearLimit(svs.snapshotClients))
        counter = "numSnapshotClients";
    else if (SV_BufferNearLimit(svs.snapshotActors))
        counter = "numSnapshotActors";
    else if (SV_BufferNearLimit(svs.snapshotAnimCommands))
        counter = "numSnapshotAnims";
    if (!counter)
        return nullptr;
    // Static because the pointer is returned. The next call overwrites it, so a caller that keeps
    // the text must copy it, as SV_CheckTimeWrap does.
    static char reason[64];
    Com_sprintf(reason, sizeof(reason), "EXE_SERVERRESTARTMISC" ERR_LITERAL_MARKER "%s", counter);
    return reason;
}

const char *SV_ClientName(const ServerClient *cl)
{
    return Info_ValueForKey(cl->userinfo, "name");
}

// Keeps the latest frame times in a ring and publishes nothing until it has filled once, so unused
// entries never enter the average or the minimum.
void SV_NoteFrameTime(int msec)
{
    svs.frameTimes[svs.frameTimeCount % SV_FRAME_TIME_RING] = msec;
    ++svs.frameTimeCount;
    if (svs.frameTimeCount < SV_FRAME_TIME_RING)
        return;
    int sum = 0;
    int least = svs.frameTimes[0];
    int most = svs.frameTimes[0];
    for (int time : svs.frameTimes)
    {
        sum += time;
        if (time < least)
            least = time;
        if (time > most)
            most = time;
    }
    // The factor 0.1 yields a mean only for a ring of ten entries, so it has to change along with
    // SV_FRAME_TIME_RING.
    svs.frameTimeAverage = (int)((float)sum * 0.1f);
    // A frame shorter than the clock's resolution measures 0; the published minimum is kept at 1
    // or more.
    svs.frameTimeMin = least > 0 ? least : 1;
    svs.frameTimeMax = most;
}

// Skips 0 when the counter wraps. A full server frame advances the number twice, in SV_BotFrame
// and again in SV_RunGameFrame, so it does not count game frames one by one.
void SV_AdvanceFrameNumber()
{
    if (++svs.frameNumber == 0)
        svs.frameNumber = 1;
}

// A draw of the engine's linear congruential generator, in [0, 1).
float SV_BotRandom()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The shift keeps the
    // top 15 bits, 0 to 32767, so the quotient stays below 1.
    sv_botSeed = sv_botSeed * 214013u + 2531011u;
    return (float)(sv_botSeed >> 17) / 32768.0f;
}

// The second draw splits what the first leaves: about 33% full positive, 33.5% full negative and
// 33.5% no movement.
int8_t SV_BotMove()
{
    if (SV_BotRandom() < 0.33f)
        return 127;
    return SV_BotRandom() < 0.5f ? -127 : 0;
}

// Random commands for a test client, handed to the game like a client's own.
void SV_BotUserMove(int clientNum)
{
    ServerClient *cl = &svs.clients[clientNum];
    if (!cl->gentity)
        return;
    UserCmd cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.weapon = (uint8_t)cl->gentity->s.weapon;
    // Drawn before the dvar is looked at, so switching the attack button off does not shift the
    // random sequence behind the other inputs.
    const bool attack = SV_BotRandom() < 0.5f;
    if (attack && SV_DvarInt(svDvars.botsPressAttackBtn, "sv_botsPressAttackBtn", 1))
        cmd.buttons |= 0x1;
    if (SV_BotRandom() < 0.5f)
        cmd.buttons |= 0x28;
    cmd.forwardmove = SV_BotMove();
    cmd.rightmove = SV_BotMove();
    for (int &angle : cmd.angles)
    {
        // One draw decides whether the angle changes and another gives its value, truncated to a
        // whole number from -360 to 359. Otherwise the angle keeps the 0 from the memset.
        if (SV_BotRandom() < 0.33f)
            angle = (int)((SV_BotRandom() * 2.0f - 1.0f) * 360.0f);
    }
    cmd.serverTime = 0;
    // Stored before the think call, which receives just the client number and not the command.
    cl->lastUsercmd = cmd;
    SV_ClientGame()->think(clientNum);
}

// Each info string goes again when a dvar of its kind changed.
void SV_WriteInfoStrings(int changed)
{
    if (changed & SV_INFO_FLAGS)
    {
        SV_SetConfigstring(CS_SERVERINFO, Dvar_InfoString(0, DVAR_SERVERINFO));
        // Clearing the bits stops the string from being rebuilt next frame. The tests below read
        // the caller's copy in "changed", so they are unaffected.
        dvar_modifiedFlags &= ~SV_INFO_FLAGS;
    }
    if (changed & DVAR_SYSTEMINFO)
    {
        SV_SetConfigstring(CS_SYSTEMINFO, Dvar_InfoStringBig(DVAR_SYSTEMINFO));
        dvar_modifiedFlags &= ~DVAR_SYSTEMINFO;
    }
    if (changed & DVAR_SERVER_EXTRA)
        SV_SetSyncedDvarConfigstrings();
}

// Runs each frame until the save is done. With several clients the save is written as soon as all
// are ready; with a single one the state first moves to SV_LEVEL_SAVE_AFTER_DRAWN_FRAME, and the
// save follows only once the field reads SV_LEVEL_SAVE_NOW.
void SV_LevelStartSave()
{
    const bool wanted = SV_DvarInt(svDvars.saveOnStartMap, "sv_saveOnStartMap", 1) != 0;
    if (!wanted)
        svs.levelStartSave = SV_LEVEL_SAVE_DONE;
    int notConnected = 0;
    for (const ServerClient &cl : svs.clients)
        notConnected += cl.state < SV_CS_CONNECTED;
    const int ready = SV_CountReadyClients();
    const GameEntity *first = svs.clients[0].gentity;
    // The sum reaches the slot count only if nobody is in between. With four slots, two ready and
    // two unconnected pass, while two ready, one loading and one unconnected make 3 and wait. The
    // first slot's player must also be alive.
    if (ready + notConnected != SV_MAX_CLIENTS || ready < 1 || !first || first->health <= 0 || !wanted)
        return;
    const int connected = SV_CountConnectedClients();
    if (svs.levelStartSave == SV_LEVEL_SAVE_WAITING && connected == 1)
    {
        svs.levelStartSave = SV_LEVEL_SAVE_AFTER_DRAWN_FRAME;
        return;
    }
    if ((svs.levelStartSave == SV_LEVEL_SAVE_WAITING && connected > 1) || svs.levelStartSave == SV_LEVEL_SAVE_NOW)
    {
        // Marked done before the work starts, so the save cannot be queued a second time.
        svs.levelStartSave = SV_LEVEL_SAVE_DONE;
        R_BeginRemoteScreenUpdate();
        SV_QueueLevelStartSave(Dvar_GetString("mapname"), connected == 1);
        R_EndRemoteScreenUpdate();
    }
}
}   // namespace

// The reason is used while the server is being torn down, so it should not point into server
// state. SV_Frame and SV_CheckTimeWrap pass local copies.
void SV_ShutdownForRestart(const char *reason)
{
    Com_Shutdown(reason);
    CL_InitRenderer();
    Com_LoadUiFastFile();
}

void SV_SetFrameClock(int (*clock)())
{
    sv_frameClock = clock ? clock : SV_SystemClock;
}

// Only records the request, so the running frame can finish; SV_Frame shuts down on its next call.
// An empty or null reason becomes "EXE_SERVERKILLED" there.
void SV_KillServer(const char *reason)
{
    svs.killServer = true;
    I_strncpyz(svs.killReason, reason ? reason : "", sizeof(svs.killReason));
}

int SV_Frame(int msec)
{
    // A lone client ends the game only once all_players_are_connected is set, so the first to
    // arrive is not dropped while that is still unset.
    if ((SV_DvarTrue("onlinegame") || SV_DvarTrue("systemlink")) && sv_running && sv_running->current.enabled &&
        SV_DvarTrue("ui_ethernetLinkActive") && Dvar_FindVar("all_players_are_connected") &&
        Dvar_GetInt("all_players_are_connected") && SV_CountConnectedClients() == 1)
        Com_Error(ERR_DROP, "EXE_TOOFEWPLAYERS");

    // Comes before the running test, so a pending request is honoured even if sv_running is
    // already off.
    if (svs.killServer)
    {
        // The shutdown clears the request with the rest of the record.
        char reason[SV_KILL_REASON_SIZE];
        I_strncpyz(reason, svs.killReason[0] ? svs.killReason : "EXE_SERVERKILLED", sizeof(reason));
        SV_ShutdownForRestart(reason);
        svs.killServer = false;
        svs.killReason[0] = 0;
        return msec;
    }
    if (!sv_running || !sv_running->current.enabled)
        return msec;
    if (SV_ProcessPendingMapChange())
        return msec;
    // Returns before the milliseconds are added to timeResidual, so paused time is not caught up
    // afterwards.
    if (SV_CheckPaused())
        return msec;
    SV_RunFrames(msec);
    return msec;
}

// Time collects until a whole frame is due, and the remainder carries over. With 50 ms frames, a
// residual of 30 plus 40 makes 70: one frame runs and 20 stay. A 200 ms hitch runs one frame now
// and leaves 150 for later calls.
void SV_RunFrames(int msec)
{
    const int frameMsec = SV_GetFrameMsec();
    sv.timeResidual += msec;
    if (sv.timeResidual < frameMsec)
        return;
    // On true the server has been shut down, so nothing after this may touch the frame.
    if (SV_CheckTimeWrap())
        return;
    SV_CalcPings();
    // Still runs at the old svs.time: test clients think before the clock moves, and
    // SV_RunGameFrame then gets the new time.
    SV_PreGameFrame();
    sv.timeResidual -= frameMsec;
    svs.time += frameMsec;
    SV_RunGameFrame();
    // Twice in a row, so that what the first pass queues goes out in this
    // frame; a silent client counts once per frame towards its time-out.
    for (int pass = 0; pass < 2; ++pass)
    {
        SV_ProcessPendingSaves();
        if (pass == 0)
            SV_CheckTimeouts();
        SV_SendClientMessages();
    }
}

// Takes two measurements. gameFrameTicks is in raw performance-counter units and ends right after
// the game module returns; the millisecond figure also covers the client positions and local
// commands.
void SV_RunGameFrame()
{
    SV_AdvanceFrameNumber();
    const int start = sv_frameClock();
    LARGE_INTEGER before;
    LARGE_INTEGER after;
    QueryPerformanceCounter(&before);
    Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "game frame at level time %d\n", svs.time);
    SV_GameRunFrame(svs.time);
    QueryPerformanceCounter(&after);
    svs.gameFrameTicks = after.QuadPart - before.QuadPart;
    SV_RecordClientPositions();
    SV_RunLocalClientCommands();
    SV_NoteFrameTime(sv_frameClock() - start);
}

bool SV_CheckTimeWrap()
{
    const char *reason = SV_TimeWrapReason();
    if (!reason)
        return false;
    // Map name and reason are copied out first, because the shutdown may change what they point
    // to. The map command is only queued, so the level loads again when the command buffer runs.
    char map[SV_MAP_NAME_SIZE];
    I_strncpyz(map, Dvar_GetString("mapname"), sizeof(map));
    char text[64];
    I_strncpyz(text, reason, sizeof(text));
    SV_ShutdownForRestart(text);
    // The name goes into a command line: one that could carry a second
    // command stays out.
    if (SV_IsValidGameName(map))
        Cbuf_AddText(0, va("map %s\n", map));
    return true;
}

// A ping is the mean round trip over the acknowledged frames still held: 40, 60 and 80 ms give 180
// / 3 = 60. Clients that are not active, have no entity or have no acknowledged frame get 999,
// which is also the ceiling.
void SV_CalcPings()
{
    const bool spam = SV_DvarInt(svDvars.showPingSpam, "sv_showPingSpam", 0) != 0;
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state != SV_CS_ACTIVE || !cl->gentity)
        {
            if (spam && cl->state != SV_CS_FREE)
                Com_DevPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - not a gentity\n", SV_ClientName(cl));
            cl->ping = SV_MAX_PING;
            continue;
        }
        int total = 0;
        int count = 0;
        // For a wrap between the stamps, sent 0xFFFFFFF0 and acknowledged 0x10 still give 32 ms.
        for (const ClientSnapshotFrame &frame : cl->frames)
        {
            if (!SV_IsFrameAcknowledged(frame))
                continue;
            // Both stamps are on the engine clock, which may wrap between them.
            total += (int)((unsigned)frame.messageAcked - (unsigned)frame.messageSent);
            ++count;
        }
        if (!count)
        {
            if (spam && !cl->bot)
                Com_DevPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - !count:\n", SV_ClientName(cl));
            cl->ping = SV_MAX_PING;
            continue;
        }
        cl->ping = total / count;
        if (cl->ping > SV_MAX_PING)
        {
            if (spam)
                Com_DevPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - >999 calculated ping: %d\n",
                              SV_ClientName(cl), cl->ping);
            cl->ping = SV_MAX_PING;
        }
    }
}

void SV_PreGameFrame()
{
    SV_BotFrame();
    SV_UpdateInfoConfigstrings();
    SV_LevelStartSave();
}

void SV_UpdateInfoConfigstrings()
{
    SV_WriteInfoStrings(dvar_modifiedFlags);
}

void SV_BotFrame()
{
    SV_AdvanceFrameNumber();
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        if (svs.clients[i].state != SV_CS_FREE && svs.clients[i].bot)
            SV_BotUserMove(i);
    }
}

// A pause holds only while each client past the zombie state is on loopback. One remote client,
// even a connecting one, clears sv_paused and the frame goes on.
bool SV_CheckPaused()
{
    if (!cl_paused || !cl_paused->current.integer)
        return false;
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        const ServerClient &cl = svs.clients[i];
        if (cl.state > SV_CS_ZOMBIE && !SV_IsLoopbackClient(&cl))
        {
            if (sv_paused)
                Dvar_SetInt(sv_paused, 0, DVAR_SOURCE_INTERNAL);
            return false;
        }
    }
    if (sv_paused)
        Dvar_SetInt(sv_paused, 1, DVAR_SOURCE_INTERNAL);
    return true;
}

void SV_CheckTimeouts()
{
    const int timeout = SV_DvarInt(svDvars.timeout, "sv_timeout", 240);
    const int connectTimeout = SV_DvarInt(svDvars.connectTimeout, "sv_connectTimeout", 45);
    const int zombieTime = SV_DvarInt(svDvars.zombietime, "sv_zombietime", 2);
    // The settings are in seconds and svs.time in milliseconds. At time 300000 with a timeout of
    // 240 the point is 60000, so an active client last heard before that is overdue.
    const int dropPoint = svs.time - timeout * 1000;
    const int connectDropPoint = svs.time - connectTimeout * 1000;
    const int zombiePoint = svs.time - zombieTime * 1000;
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        // A stamp ahead of the server's clock would postpone the time-out by the difference, so it
        // is pulled back to now.
        if (cl->lastPacketTime > svs.time)
            cl->lastPacketTime = svs.time;
        if (cl->state == SV_CS_ZOMBIE && cl->lastPacketTime < zombiePoint)
        {
            Com_DevPrintf(CON_CHANNEL_SERVER, "Going from CS_ZOMBIE to CS_FREE for client #%i\n", i);
            SV_RemoveClientFromSession(cl);
            cl->state = SV_CS_FREE;
            cl->lastPacketTime = 0;
            SV_SendServerCommand(nullptr, 1, "%c %i", '?', i);
            continue;
        }
        // The connect time-out is for clients still on their way in; an
        // active client has the longer one.
        const bool connecting = cl->state == SV_CS_CONNECTED || cl->state == SV_CS_LOADING;
        if ((cl->state == SV_CS_ACTIVE && cl->lastPacketTime < dropPoint) ||
            (connecting && cl->lastPacketTime < connectDropPoint))
        {
            // The drop comes on the sixth overdue frame in a row. A packet heard in between resets
            // the count below, so one long stall does not throw out clients whose packets are
            // about to be read.
            if (++cl->timeoutCount > SV_TIMEOUT_FRAMES)
            {
                SV_DropClient(i, "EXE_TIMEDOUT");
                cl->timeoutCount = 0;
            }
            continue;
        }
        // A free slot watches the party member expected in it; no party
        // keeps member records yet.
        cl->timeoutCount = 0;
    }
}

int SV_CountConnectedClients()
{
    int count = 0;
    for (const ServerClient &cl : svs.clients)
        count += cl.state >= SV_CS_CONNECTED;
    return count;
}

// Being active is not enough: the reported connection state must match too. SV_LevelStartSave
// therefore waits for clients that are active but have not reported it.
int SV_CountReadyClients()
{
    int count = 0;
    for (const ServerClient &cl : svs.clients)
        count += cl.state == SV_CS_ACTIVE && cl.reportedConnectionState == SV_READY_CONNECTION_STATE;
    return count;
}

// Discards any save already queued, so call it only where losing those is acceptable.
// SV_LevelStartSave passes singlePlayer as true when exactly one client is connected.
void SV_QueueLevelStartSave(const char *mapName, bool singlePlayer)
{
    // The level start's save goes first and alone, written at once.
    SV_ClearSaveQueue();
    SV_QueueSave(1, mapName, "Start Level Save", "", singlePlayer ? 6 : 2, 1);
    SV_ProcessPendingSaves();
}

// Gives the longest frame in the ring rather than the average, so one slow frame shows until it is
// overwritten. The value does not move before the ring has first filled.
int SV_GetFrameTimeMeasure()
{
    return svs.frameTimeMax;
}
