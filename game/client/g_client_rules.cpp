// Command times, voice, the game log and the level exit.
#include "game/g_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
enum
{
    // The furthest back a client's command may move the hit tests; the
    // client's stamp is its own word, so it is never trusted beyond this.
    ANTILAG_MAX_REWIND = 400,
    LOG_TEXT_SIZE = 1024,
    // The extra 32 bytes hold the time put before the text.
    LOG_LINE_SIZE = LOG_TEXT_SIZE + 32,
};

bool DvarOn(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// The four rules of who hears a voice packet.
bool HearsVoice(int listenerNum, const GameClient &listener, int speakerNum, const GameClient &speaker)
{
    // One reason is enough: the listener is in intermission, voice is global, the speaker is on
    // team 0, or both share a team.
    const bool reaches = listener.sessionState == SESSION_INTERMISSION || DvarOn(gdvar.voice_global) ||
                         speaker.clientState.team == 0 || speaker.clientState.team == listener.clientState.team;
    if (!reaches)
        return false;
    // Players in different session states hear each other only if one of them is dead and dead
    // chat is on.
    const bool sameState = listener.sessionState == speaker.sessionState ||
                           ((listener.sessionState == SESSION_DEAD || speaker.sessionState == SESSION_DEAD) &&
                            DvarOn(gdvar.voice_deadChat));
    if (!sameState)
        return false;
    if (listenerNum == speakerNum && !DvarOn(gdvar.voice_localEcho))
        return false;
    return SV_ClientHearsVoiceFrom(listenerNum, speakerNum);
}
}   // namespace

// Keeps the stored time within the last 400 ms. At level time 10000, a stamp of 9000 becomes 9600
// and one of 10500 becomes 10000.
void G_SetClientCommandTime(int clientNum, int serverTime)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
        return;
    GameClient &client = g_clients[clientNum];
    const int earliest = level.time - ANTILAG_MAX_REWIND;
    int time = serverTime;
    if (time < earliest)
        time = earliest;
    if (time > level.time)
        time = level.time;
    // The time does not run backwards: with 9900 stored, a stamp of 9800 is ignored. A stamp at
    // the level time is always taken, so it also replaces a stored time that lies ahead.
    if (time >= client.antilagTime || time >= level.time)
        client.antilagTime = time;
    // A stored time from before this window (or past the level time) is not kept either.
    if (client.antilagTime < earliest)
        client.antilagTime = earliest;
    if (client.antilagTime > level.time)
        client.antilagTime = level.time;
}

void G_SendVoiceToClients(GameEntity *speaker, const VoicePacket *packet)
{
    if (!speaker || !speaker->client)
        return;
    const int speakerNum = speaker->s.number;
    if (speakerNum < 0 || speakerNum >= MAX_GAME_CLIENTS)
        return;
    GameClient &speakerClient = *speaker->client;
    // Noted before the listeners are chosen, so it is set even if no one hears the packet.
    speakerClient.lastTalkTime = level.time;
    // The index serves both as entity and as client number, as the clients' entities come first.
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        const GameEntity &listener = g_entities[i];
        if (!listener.inUse || !listener.client)
            continue;
        if (HearsVoice(i, *listener.client, speakerNum, speakerClient))
            SV_QueueVoicePacket(i, packet, speakerNum);
    }
}

void G_LogPrintf(const char *fmt, ...)
{
    if (!level.logFile)
        return;
    char text[LOG_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    text[sizeof(text) - 1] = 0;

    const int seconds = level.time / 1000;
    char line[LOG_LINE_SIZE];
    // 754 seconds prints as 12:34. The last digit can come straight from the total because 60 is a
    // multiple of 10.
    Com_sprintf(line, sizeof(line), "%3i:%i%i %s", seconds / 60, seconds % 60 / 10, seconds % 10, text);
    FS_Write(line, (int)strlen(line), level.logFile);
    if (DvarOn(gdvar.g_logSync))
        FS_Flush(level.logFile);
}

void G_OpenGameLog()
{
    // An open log is closed first, so its handle is not lost. With no name set, logging then stays
    // off.
    G_CloseGameLog();
    const char *name = gdvar.g_log ? gdvar.g_log->current.string : "";
    if (!name || !name[0])
        return;
    level.logFile = FS_FOpenFileAppend(name);
    if (!level.logFile)
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Couldn't open logfile: %s\n", name);
}

void G_CloseGameLog()
{
    if (!level.logFile)
        return;
    FS_FCloseFile(level.logFile);
    // Zero means no log: G_LogPrintf then returns at once, and a second close does nothing.
    level.logFile = 0;
}

// The map change is only queued as a command, so the scores are cleared and the last log line
// written before it runs.
void ExitLevel()
{
    Cbuf_AddText(0, "map_rotate\n");
    for (GameClient &client : g_clients)
    {
        if (client.connected == CLIENT_FREE)
            continue;
        client.score = 0;
        // Back to connecting, so G_RunClient leaves these players alone until they are connected
        // again.
        if (client.connected == CLIENT_CONNECTED)
            client.connected = CLIENT_CONNECTING;
    }
    G_LogPrintf("ExitLevel: executed\n");
}
