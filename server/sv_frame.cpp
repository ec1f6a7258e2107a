// The server frame's game-frame part: the common frame's milliseconds become
// fixed-length game frames at the rate of "sv_fps", one at most per call.
// Stand-in: pings, test clients, info strings, the level-start save, pauses,
// time-outs, saves and snapshots join the frame with the clients.
#include <string.h>

#include "client/client.h"
#include "server/sv_local.h"

namespace
{
enum
{
    SV_TIME_WRAP_LIMIT = 0x70000000,
    SV_FRAME_TIME_RING = 10,
};

int sv_frameNumber;
int sv_frameTimes[SV_FRAME_TIME_RING];
int sv_frameTimeCount;
int sv_frameTimeMax;

// A server time about to overflow: the map starts again from the beginning.
bool SV_CheckTimeWrap()
{
    if (svs.time <= SV_TIME_WRAP_LIMIT)
        return false;
    char map[SV_MAP_NAME_SIZE];
    I_strncpyz(map, Dvar_GetString("mapname"), sizeof(map));
    Com_Shutdown("EXE_SERVERRESTARTTIMEWRAP");
    CL_InitRenderer();
    Com_LoadUiFastFile();
    Cbuf_AddText(0, va("map %s\n", map));
    return true;
}

void SV_NoteFrameTime(int msec)
{
    sv_frameTimes[sv_frameTimeCount % SV_FRAME_TIME_RING] = msec;
    ++sv_frameTimeCount;
    if (sv_frameTimeCount < SV_FRAME_TIME_RING)
        return;
    sv_frameTimeMax = sv_frameTimes[0];
    for (int time : sv_frameTimes)
    {
        if (time > sv_frameTimeMax)
            sv_frameTimeMax = time;
    }
}
}   // namespace

int SV_Frame(int msec)
{
    if (!sv_running || !sv_running->current.enabled)
        return msec;
    SV_RunFrames(msec);
    return msec;
}

void SV_RunFrames(int msec)
{
    const int frameMsec = SV_GetFrameMsec();
    sv.timeResidual += msec;
    if (sv.timeResidual < frameMsec)
        return;
    if (SV_CheckTimeWrap())
        return;
    sv.timeResidual -= frameMsec;
    svs.time += frameMsec;
    SV_RunGameFrame();
}

void SV_RunGameFrame()
{
    if (++sv_frameNumber == 0)
        sv_frameNumber = 1;
    const int start = Sys_Milliseconds();
    // Stand-in until the game module prints its own frames: developers see
    // each game frame's level time.
    Com_DevPrintf(CON_CHANNEL_SERVER, "game frame at level time %d\n", svs.time);
    SV_GameRunFrame(svs.time);
    SV_RunLocalClientCommands();
    SV_NoteFrameTime(Sys_Milliseconds() - start);
}

int SV_GetFrameTimeMeasure()
{
    return sv_frameTimeMax;
}
