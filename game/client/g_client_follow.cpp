// Spectators following players, the scoreboard and the player state handed to snapshots.
#include "game/g_local.h"

#include <string.h>

#include "core/core.h"
#include "game/client/g_client_follow_local.h"
#include "server/server.h"

namespace
{
// Lets spectators move from player to player and leave them again, sends the scoreboard and hands
// out player states for snapshots. Cmd_FollowCycle_f stores the chosen slot in followClient, while
// StopFollowing clears it and turns a player state that still shows someone else back into a free
// view. Both the choice of a player and G_GetClientPlayerState depend on the same flag in
// otherFlags, so a player without a state to show is not picked. The scoreboard is gathered from
// g_clients first and then written as one text command.
enum
{
    OTHER_FLAG_FOLLOWING = 0x2,
    OTHER_FLAG_HAS_STATE = 0x4,   // the player state is shown to others
    FOLLOW_EFLAGS_CLEARED = 0x300,
    FOLLOW_PMFLAGS_CLEARED = 0x10010,
    FOLLOW_TRACE_MASK = 0x810011,
    SCOREBOARD_ENTRY_SIZE = 128,
};

const float kFollowBack = 40.0f;
const float kFollowSide = 10.0f;
const float kFollowBoxHalf = 8.0f;

// Does no range check; callers pass a slot number already known to be valid.
bool HasStateToShow(int clientNum)
{
    return (g_clients[clientNum].ps.otherFlags & OTHER_FLAG_HAS_STATE) != 0;
}
}   // namespace

void StopFollowing(GameEntity *ent)
{
    GameClient *client = ent->client;
    // Both slots are cleared even when the player state shows nobody else; in that case the view
    // stays where it is.
    client->spectatorClient = -1;
    client->followClient = -1;
    PlayerState &ps = client->ps;
    if (!(ps.otherFlags & OTHER_FLAG_FOLLOWING))
        return;

    // Leave the followed view a little behind and beside the followed eye.
    float eyeOut[3];
    // Eye and angles are taken before anything below is reset, while the player state still
    // describes the followed player.
    G_GetPlayerViewOrigin(&ps, eyeOut);
    const Vec3 eye = Vec3Make(eyeOut[0], eyeOut[1], eyeOut[2]);
    const Vec3 angles = Vec3Make(ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]);
    Vec3 forward;
    Vec3 right;
    AngleVectors(angles, &forward, &right, nullptr);
    Vec3 end;
    // With all angles zero, forward is +x and right is -y, so the goal lies at eye + (-40, -10,
    // 0).
    end.x = eye.x - forward.x * kFollowBack + right.x * kFollowSide;
    end.y = eye.y - forward.y * kFollowBack + right.y * kFollowSide;
    end.z = eye.z - forward.z * kFollowBack + right.z * kFollowSide;
    const Vec3 mins = Vec3Make(-kFollowBoxHalf, -kFollowBoxHalf, -kFollowBoxHalf);
    const Vec3 maxs = Vec3Make(kFollowBoxHalf, kFollowBoxHalf, kFollowBoxHalf);
    TraceResult trace;
    // ps.clientNum still names the followed player here, which keeps the trace from stopping on
    // his own body. It may be set back to the spectator's number only afterwards.
    G_TraceCapsule(&trace, eye, mins, maxs, end, ps.clientNum, FOLLOW_TRACE_MASK);
    // The view stops where the box first meets something: a fraction of 1 gives the full offset,
    // 0.5 only 20 units back and 5 to the side.
    const float place[3] = {eye.x + (end.x - eye.x) * trace.fraction, eye.y + (end.y - eye.y) * trace.fraction,
                            eye.z + (end.z - eye.z) * trace.fraction};

    ps.eFlags &= ~FOLLOW_EFLAGS_CLEARED;
    ps.pm_flags &= ~FOLLOW_PMFLAGS_CLEARED;
    ps.otherFlags &= ~OTHER_FLAG_FOLLOWING;
    ps.viewlocked = 0;
    ps.viewlocked_entNum = ENTITYNUM_NONE;
    ps.fWeaponPosFrac = 0.0f;
    ps.clientNum = ent->s.number;

    G_SetOrigin(ent, place);
    for (int i = 0; i < 3; ++i)
        ps.origin[i] = place[i];
    const float view[3] = {angles.x, angles.y, angles.z};
    G_SetClientViewAngles(ent, view);
    // An entity that has a tagInfo keeps its pitch.
    if (!ent->tagInfo)
        ent->currentAngles.x = 0.0f;

    // The shock effect came with the followed player's state and must not go on in the free view.
    ps.shellshockIndex = 0;
    ps.shellshockTime = 0;
    ps.shellshockDuration = 0;
}

int Cmd_FollowCycle_f(GameEntity *ent, int dir)
{
    if (dir != 1 && dir != -1)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cmd_FollowCycle_f: bad dir %i", dir);
    GameClient *client = ent->client;
    // A spectatorClient of 0 or more already fixes whom he watches, so cycling is refused.
    if (client->sessionState != SESSION_SPECTATOR || client->spectatorClient >= 0)
        return 0;

    // A missing or out-of-range slot starts from 0. The loop adds MAX_GAME_CLIENTS before the
    // remainder to stay out of negative numbers: with four slots, start 0 and dir -1 give (0 - 1 +
    // 4) % 4 = 3.
    const int start = client->followClient < 0 || client->followClient >= MAX_GAME_CLIENTS ? 0 : client->followClient;
    // Back at the start the cycle ends: the start itself is not tried again.
    for (int candidate = (start + dir + MAX_GAME_CLIENTS) % MAX_GAME_CLIENTS; candidate != start;
         candidate = (candidate + dir + MAX_GAME_CLIENTS) % MAX_GAME_CLIENTS)
    {
        if (SV_GetClientState(candidate) == SV_CS_ACTIVE && HasStateToShow(candidate))
        {
            client->followClient = candidate;
            client->sessionState = SESSION_SPECTATOR;
            return 1;
        }
    }
    return 0;
}

// Writes the command into out, which must hold SCOREBOARD_COMMAND_SIZE characters. On failure out
// is an empty string and the result is false.
bool G_BuildScoreboardCommand(const ScoreboardEntry *entries, int count, char *out)
{
    char text[SCOREBOARD_COMMAND_SIZE];
    int textLength = 0;
    int added = 0;
    text[0] = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScoreboardEntry &e = entries[i];
        char entry[SCOREBOARD_ENTRY_SIZE];
        // Eight numbers of at most eight hex digits, each after a space, take 72 characters at
        // most, so the entry buffer is enough. A ping of -1 prints as ffffffff.
        const int length = Com_sprintf(entry, sizeof(entry), " %x %x %x %x %x %x %x %x", e.clientNum, e.ping,
                                       e.statusIcon, e.kills, e.assists, e.downs, e.revives, e.headshots);
        // Checked before copying, so the text ends with a whole entry. Clients after the first
        // that does not fit are left out.
        if (textLength + length > SCOREBOARD_TEXT_LIMIT)
        {
            Com_Printf(CON_CHANNEL_SERVER, "Scoreboard message too large: %i\n", textLength + length);
            break;
        }
        // The extra byte carries the terminator along, so text is a proper string after every
        // round.
        memcpy(text + textLength, entry, (size_t)length + 1);
        textLength += length;
        ++added;
    }
    // Sends the number of entries written, not the number asked for, so it agrees with the text.
    // It is decimal while the entries are hexadecimal.
    const int commandLength = Com_sprintf(out, SCOREBOARD_COMMAND_SIZE, "%c %i %s", 'b', added, text);
    if (commandLength < 0 || commandLength > SCOREBOARD_COMMAND_LIMIT)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Scoreboard message too large > %i.  Message not sent.\n",
                   SCOREBOARD_COMMAND_LIMIT);
        out[0] = 0;
        return false;
    }
    return true;
}

void G_SendScoreboardMessage(GameEntity *ent)
{
    ScoreboardEntry entries[MAX_GAME_CLIENTS];
    int count = 0;
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        const GameClient &client = g_clients[i];
        if (client.connected == CLIENT_FREE)
            continue;
        ScoreboardEntry &e = entries[count++];
        e.clientNum = i;
        // A client still connecting has no ping to show yet and gets -1.
        e.ping = client.connected == CLIENT_CONNECTING ? -1 : SV_GetClientPing(i);
        e.statusIcon = client.statusIcon;
        e.kills = client.kills;
        e.assists = client.assists;
        e.downs = client.downs;
        e.revives = client.revives;
        e.headshots = client.headshots;
    }
    char command[SCOREBOARD_COMMAND_SIZE];
    if (!G_BuildScoreboardCommand(entries, count, command))
        return;
    SV_GameSendServerCommand(ent ? ent->s.number : -1, 0, command);
}

int G_GetClientScore(int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_GAME_CLIENTS ? g_clients[clientNum].score : 0;
}

int G_GetClientPlayerState(int clientNum, PlayerState *out)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS || !HasStateToShow(clientNum))
    {
        // The caller's buffer is cleared on failure, so it holds no stale state.
        memset(out, 0, sizeof(*out));
        return 0;
    }
    // The hud entries are wiped in the copy only; the player's own stay. The loop ends at the
    // first entry of type 0, so it counts on used entries standing at the front.
    memcpy(out, &g_clients[clientNum].ps, sizeof(*out));
    // Hud elements reach the clients by their own path.
    for (int i = 0; i < MAX_HUDELEMS_PLAYER && out->hud[i].type; ++i)
        memset(&out->hud[i], 0, sizeof(out->hud[i]));
    return 1;
}
