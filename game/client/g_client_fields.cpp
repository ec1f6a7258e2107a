// Player script fields: the rows of the player field table and their special
// setters and getters; the other rows go through the typed reads and writes
// on the GameClient.
#include "game/g_local.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
// Gives script named fields on a player and routes each read or write to where the value lives.
// G_RegisterPlayerFields publishes the names with their row numbers, and G_SetPlayerField and
// G_GetPlayerField use the same row to find the table entry. An entry's own routine is run if it
// has one; otherwise the generic typed access works from type, offset and mask. Setters take their
// value from script argument 0, getters push theirs for the script, and bad values are reported
// through Scr_Error.
const int kInst = SCRIPTINSTANCE_SERVER;

// The row is passed along so that one routine can serve several fields and still name the right
// one, as G_PlayerFieldReadOnly does.
typedef void (*PlayerFieldRoutine)(GameClient *client, int row);

// One script field. Type, ofs and mask matter only where a routine is null, so a row with both
// routines, such as "headicon", can leave ofs at 0.
struct PlayerFieldDef
{
    const char *name;
    int ofs;                     // position in GameClient
    int type;                    // GameFieldType
    int mask;                    // bit-flag rows
    PlayerFieldRoutine setter;   // null: the typed store
    PlayerFieldRoutine getter;   // null: the typed read
};

// The position in this list is the value stored in sessionState, so the order must not change;
// "intermission" at 3 has to agree with SESSION_INTERMISSION.
const char *const kSessionStateNames[] = {"playing", "dead", "spectator", "intermission"};
enum
{
    SESSION_INTERMISSION = 3,
    EF_TELEPORT_BIT = 0x2,
    PLAYER_NAME_SIZE = 38,
};

void G_PlayerFieldReadOnly(GameClient *client, int row);
void G_GetPlayerName(GameClient *client, int row);
void G_SetPlayerScore(GameClient *client, int row);
void G_SetSessionState(GameClient *client, int row);
void G_GetSessionState(GameClient *client, int row);
void G_SetStatusIcon(GameClient *client, int row);
void G_GetStatusIcon(GameClient *client, int row);
void G_SetSpectatorClient(GameClient *client, int row);
void G_SetArchiveTime(GameClient *client, int row);
void G_GetArchiveTime(GameClient *client, int row);
void G_SetPsOffsetTime(GameClient *client, int row);
void G_GetPsOffsetTime(GameClient *client, int row);
void G_SetHeadIcon(GameClient *client, int row);
void G_GetHeadIcon(GameClient *client, int row);

// The position of a row is the number script access comes back with. A new row needs
// PLAYER_FIELD_COUNT raised with it: too small a count does not compile, too large a one leaves
// rows with a null name that would still be registered. A read-only setter beside a null getter
// makes a field that reads normally and raises an error on writing.
const PlayerFieldDef g_playerFields[PLAYER_FIELD_COUNT] = {
    {"playername", 0, GFT_TEXT, 0, G_PlayerFieldReadOnly, G_GetPlayerName},
    {"downs", offsetof(GameClient, downs), GFT_INT, 0, nullptr, nullptr},
    {"revives", offsetof(GameClient, revives), GFT_INT, 0, nullptr, nullptr},
    {"headshots", offsetof(GameClient, headshots), GFT_INT, 0, nullptr, nullptr},
    {"nolean", offsetof(GameClient, ps.pm_flags), GFT_BITFLAG, PMF_NO_LEAN, nullptr, nullptr},
    {"nopronerotation", offsetof(GameClient, ps.pm_flags), GFT_BITFLAG, PMF_PRONE_TURN_UNCHECKED, nullptr, nullptr},
    {"kills", offsetof(GameClient, kills), GFT_INT, 0, nullptr, nullptr},
    {"assists", offsetof(GameClient, assists), GFT_INT, 0, nullptr, nullptr},
    {"score", offsetof(GameClient, score), GFT_INT, 0, G_SetPlayerScore, nullptr},
    {"sessionstate", offsetof(GameClient, sessionState), GFT_STRING, 0, G_SetSessionState, G_GetSessionState},
    {"statusicon", offsetof(GameClient, statusIcon), GFT_STRING, 0, G_SetStatusIcon, G_GetStatusIcon},
    {"spectatorclient", offsetof(GameClient, spectatorClient), GFT_INT, 0, G_SetSpectatorClient, nullptr},
    {"archivetime", offsetof(GameClient, archiveTime), GFT_FLOAT, 0, G_SetArchiveTime, G_GetArchiveTime},
    {"psoffsettime", offsetof(GameClient, psOffsetTime), GFT_INT, 0, G_SetPsOffsetTime, G_GetPsOffsetTime},
    {"pers", offsetof(GameClient, pers), GFT_OBJECT, 0, G_PlayerFieldReadOnly, nullptr},
    {"usingturret", offsetof(GameClient, ps.eFlags), GFT_BITFLAG, EF_TURRET_ACTIVE, G_PlayerFieldReadOnly, nullptr},
    {"usingvehicle", offsetof(GameClient, ps.eFlags), GFT_BITFLAG, EF_VEHICLE_ACTIVE, G_PlayerFieldReadOnly, nullptr},
    {"vehicleposition", offsetof(GameClient, ps.vehiclePos), GFT_INT, 0, G_PlayerFieldReadOnly, nullptr},
    {"headicon", 0, GFT_STRING, 0, G_SetHeadIcon, G_GetHeadIcon},
};

// The player entity of the client; null for a record outside the client
// slots.
GameEntity *G_PlayerEntity(GameClient *client)
{
    // Clients and their entities share slot numbers, so the record at g_clients[2] belongs to
    // g_entities[2].
    const ptrdiff_t slot = client - g_clients;
    if (slot < 0 || slot >= MAX_GAME_CLIENTS)
        return nullptr;
    return &g_entities[slot];
}

void G_PushConfigstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    Scr_AddString(kInst, text);
}

// Stands in the setter column and stores nothing; the script gets an error with the field's name.
void G_PlayerFieldReadOnly(GameClient *, int row)
{
    char message[64];
    Com_sprintf(message, sizeof(message), "player field %s is read-only", g_playerFields[row].name);
    Scr_Error(kInst, message, false);
}

void G_GetPlayerName(GameClient *client, int)
{
    const ClientState &cs = client->clientState;
    char name[PLAYER_NAME_SIZE];
    // The precision in each "%.*s" stops the read at the array's size, even if the text in it had
    // no terminator. A player with tag "AB" and name "Bob" reads as "[AB]Bob", without a tag as
    // "Bob".
    if (cs.clanAbbrev[0])
        Com_sprintf(name, sizeof(name), "[%.*s]%.*s", (int)sizeof(cs.clanAbbrev), cs.clanAbbrev, (int)sizeof(cs.name),
                    cs.name);
    else
        Com_sprintf(name, sizeof(name), "%.*s", (int)sizeof(cs.name), cs.name);
    Scr_AddString(kInst, name);
}

// Keeps the full score and a tenth of it for clientState. A score of 25 gives 2 + 1 = 3 and 30
// gives 3; -25 gives -2, since the division cuts toward zero and the remainder -5 adds nothing.
void G_SetPlayerScore(GameClient *client, int)
{
    const int score = Scr_GetInt(kInst, 0);
    client->score = score;
    // Rounded up for both signs; the remainder test keeps INT_MAX in range.
    client->clientState.score = score / 10 + (score % 10 > 0 ? 1 : 0);
}

void G_SetSessionState(GameClient *client, int)
{
    const char *text = Scr_GetString(kInst, 0);
    for (int state = 0; state < (int)(sizeof(kSessionStateNames) / sizeof(kSessionStateNames[0])); ++state)
    {
        // The names must match exactly, including case.
        if (strcmp(text, kSessionStateNames[state]))
            continue;
        client->sessionState = state;
        // Flipped rather than set, so the bit differs from its last value whatever that was.
        // Setting "intermission" a second time flips it again.
        if (state == SESSION_INTERMISSION)
            client->ps.eFlags ^= EF_TELEPORT_BIT;
        return;
    }
    // Reached only when no name matched; the session state is left as it was.
    char message[1200];
    Com_sprintf(message, sizeof(message),
                "'%s' is an illegal sessionstate string. Must be playing, dead, spectator, or intermission.", text);
    Scr_Error(kInst, message, false);
}

void G_GetSessionState(GameClient *client, int)
{
    const int state = client->sessionState;
    // A state outside the four names pushes nothing.
    if (state >= 0 && state < (int)(sizeof(kSessionStateNames) / sizeof(kSessionStateNames[0])))
        Scr_AddString(kInst, kSessionStateNames[state]);
}

void G_SetStatusIcon(GameClient *client, int)
{
    const int index = GScr_GetStatusIconIndex(Scr_GetString(kInst, 0));
    // A negative index means no usable icon, and the present one stays.
    if (index >= 0)
        client->statusIcon = index;
}

void G_GetStatusIcon(GameClient *client, int)
{
    // Index 0 is no icon. Index 1 reads config string 2827 and index 8 reads 2834, the last before
    // the head icons begin.
    const int index = client->statusIcon;
    if (!index)
        Scr_AddString(kInst, "");
    else if (index > 0 && index <= MAX_STATUS_ICONS)   // other values name no icon slot
        G_PushConfigstring(CS_STATUS_ICONS - 1 + index);
}

void G_SetSpectatorClient(GameClient *client, int)
{
    const int spectated = Scr_GetInt(kInst, 0);
    // -1 stands for no client. A value of 0 or more also keeps the player from cycling through
    // others in Cmd_FollowCycle_f.
    if (spectated < -1 || spectated >= MAX_GAME_CLIENTS)
    {
        Scr_Error(kInst, "spectatorclient can only be set to -1, or a valid client number", false);
        return;
    }
    client->spectatorClient = spectated;
}

void G_SetArchiveTime(GameClient *client, int)
{
    // Milliseconds truncated; times beyond the int range are held at its ends
    // instead of converting out of range.
    const double ms = (double)Scr_GetFloat(kInst, 0) * 1000.0;
    // Tested first because NaN fails both range comparisons and would reach the cast, which has no
    // defined result for it.
    if (isnan(ms))
        client->archiveTime = 0;
    else if (ms >= (double)INT_MAX)
        client->archiveTime = INT_MAX;
    else if (ms <= (double)INT_MIN)
        client->archiveTime = INT_MIN;
    else
        client->archiveTime = (int)ms;
}

void G_GetArchiveTime(GameClient *client, int)
{
    // Back to seconds: a stored 1234 reads as 1.234.
    Scr_AddFloat(kInst, (float)(client->archiveTime * 0.001));
}

void G_SetPsOffsetTime(GameClient *client, int)
{
    client->psOffsetTime = Scr_GetInt(kInst, 0);
}

void G_GetPsOffsetTime(GameClient *client, int)
{
    Scr_AddInt(kInst, client->psOffsetTime);
}

void G_SetHeadIcon(GameClient *client, int)
{
    // The head icon is kept in the entity's state, not in the GameClient, so the typed access by
    // offset cannot reach it.
    GameEntity *player = G_PlayerEntity(client);
    const int index = GScr_GetHeadIconIndex(Scr_GetString(kInst, 0));
    if (player && index >= 0)
        player->s.iHeadIcon = index;
}

void G_GetHeadIcon(GameClient *client, int)
{
    const GameEntity *player = G_PlayerEntity(client);
    if (!player)
        return;
    // Numbered like the status icons: index 1 reads config string 2835, index 15 reads 2849.
    const int index = player->s.iHeadIcon;
    if (!index)
        Scr_AddString(kInst, "");
    else if (index > 0 && index <= MAX_HEAD_ICONS)
        G_PushConfigstring(CS_HEAD_ICONS - 1 + index);
}

}   // namespace

void G_RegisterPlayerFields()
{
    // GFIELD_CLASS_PLAYER is added to the row here; the setter and getter below expect the bare
    // row, with that base already taken off.
    for (int row = 0; row < PLAYER_FIELD_COUNT; ++row)
        Scr_AddClassField(0, kInst, g_playerFields[row].name, GFIELD_CLASS_PLAYER + row);
}

void G_SetPlayerField(int row, GameClient *client)
{
    if (row < 0 || row >= PLAYER_FIELD_COUNT)
        return;
    const PlayerFieldDef &def = g_playerFields[row];
    // The special setter replaces the typed store entirely, so it must do the storing itself. The
    // typed store gets the record as bytes because ofs counts bytes.
    if (def.setter)
        def.setter(client, row);
    else
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(client), def.type, def.ofs, def.mask);
}

void G_GetPlayerField(int row, GameClient *client)
{
    if (row < 0 || row >= PLAYER_FIELD_COUNT)
        return;
    const PlayerFieldDef &def = g_playerFields[row];
    // Chosen apart from the setter: "score" has its own setter but is read through the typed path.
    if (def.getter)
        def.getter(client, row);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(client), def.type, def.ofs, def.mask);
}
