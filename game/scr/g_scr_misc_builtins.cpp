// The level script's remaining builtins: the mini-map and the map centre,
// string-table lookups, HUD refreshes, player counts of a co-operative game,
// collectibles, destructible pieces, dynamic entities, the level's switches
// (AI limit, grenade suicide, forced level end), array helpers, and the rows
// that do nothing in this program.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/gameshared.h"
#include "net/net.h"
#include "party/party.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Script builtins that read parameters from the server script instance, then push a result or
// change game state. Changes meant for clients go out as config strings, server commands or
// temporary entities, while settings such as the AI limit stay in fields of level. Where a
// parameter check fails, the usual path is a script error and an early return before anything is
// changed. Pairs of builtins that differ in one detail share a helper that takes the detail as a
// flag or number, and GScr_ArrayParam vets the parameter of those that take an array.
const int kInst = SCRIPTINSTANCE_SERVER;

// The CS_ values are config string slots. The limit of 32 is also written out in GScr_SetAILimit's
// error text, so the two must change together.
enum
{
    CS_MAP_CENTER = 12,
    CS_MINIMAP = 1415,
    MAX_AI_LIMIT = 32,
    CRUNCH_GROUPS = 16,
    CRUNCH_GROUP_BITS = 6,
    CRUNCH_MAX_VALUE = CRUNCH_GROUPS * CRUNCH_GROUP_BITS - 1,   // 95
    CONNECTION_STATE_ACTIVE = 10,
};


// Either dvar is enough. The player counts that call this then ask the party instead of the
// server's client slots.
bool NetworkGame()
{
    return Dvar_GetBool("onlinegame") || Dvar_GetBool("systemlink");
}

// The bit field of cruncharray and the first element it could not take.
struct CrunchState
{
    // Each byte uses its low six bits only, so a group is at most 63.
    uint8_t groups[CRUNCH_GROUPS];
    bool failed;
    bool badType;   // else the value lies outside 0 .. 95
    int badKey;
    // Filled only along with badType, while value is filled only without it; the error report must
    // test badType before reading either.
    unsigned type;
    int value;
};

// Called for the array's elements, with value holding an int or a string id according to type.
// Strings are read with atoi, so text without a leading number counts as 0. An element that cannot
// be taken is recorded with its key and answered with false.
bool CrunchElement(void *context, int key, unsigned type, uint32_t value)
{
    CrunchState &state = *static_cast<CrunchState *>(context);
    int n;
    if (type == SCR_TYPE_INT)
        n = (int)value;
    else if (type == SCR_TYPE_STRING)
        n = atoi(Scr_StringFromId((ScrStringId)value, kInst));
    else
    {
        state.failed = true;
        state.badType = true;
        state.badKey = key;
        state.type = type;
        return false;
    }
    // Sixteen groups of six bits hold the values 0 .. 95; anything else would
    // land outside them.
    if (n < 0 || n > CRUNCH_MAX_VALUE)
    {
        state.failed = true;
        state.badKey = key;
        state.value = n;
        return false;
    }
    // The value 16 sets bit 4 of group 2, as 16 / 6 = 2 and 16 % 6 = 4. A duplicate sets the same
    // bit again and changes nothing.
    state.groups[n / CRUNCH_GROUP_BITS] |= (uint8_t)(1 << (n % CRUNCH_GROUP_BITS));
    return true;
}

// The flag chooses the usage text and whether the result is pushed as a localized or a plain
// string; the lookup itself is the same. Without fast files an empty string of the right kind is
// still pushed, so the calling script gets a result.
void TableLookup(bool localized)
{
    if (!Dvar_GetBool("useFastFile"))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "You cannot do table lookups without fastfiles.\n");
        if (localized)
            Scr_AddLocalizedString("");
        else
            Scr_AddString(kInst, "");
        return;
    }
    if (Scr_GetNumParam(kInst) < 3)
    {
        Scr_Error(kInst,
                  localized ? "USAGE: tableLookupIString( filename, searchColumnNum, searchValue, "
                              "returnValueColumnNum )\n"
                            : "USAGE: tableLookup( filename, searchColumnNum, searchValue, returnValueColumnNum )\n",
                  false);
        return;
    }
    const char *tableName = Scr_GetString(kInst, 0);
    const int searchColumn = Scr_GetInt(kInst, 1);
    const char *searchValue = Scr_GetString(kInst, 2);
    const int resultColumn = Scr_GetInt(kInst, 3);
    const StringTable *table = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, tableName).stringTable;
    const char *cell = StringTable_Lookup(table, searchColumn, searchValue, resultColumn);
    if (localized)
        Scr_AddLocalizedString(cell);
    else
        Scr_AddString(kInst, cell);
}

void SetCollectibleBit(bool set)
{
    const int index = BG_GetCollectibleIndex(Scr_GetString(kInst, 0));
    // An index at or past the count has no bit of its own, so the call ends quietly, without a
    // script error.
    if (index >= BG_COLLECTIBLE_COUNT)
        return;
    // The entries of g_clients all get the change, whether or not a player holds the slot. That is
    // what lets GScr_HasCollectible read client 0 alone.
    for (GameClient &client : g_clients)
    {
        if (set)
            client.ps.collectibles |= 1 << index;
        else
            client.ps.collectibles &= ~(1 << index);
    }
}

// The quoted number tells which part of the HUD is meant: 3 from the compass builtin, 1 from the
// ammo counter's.
void SendHudRefresh(int what)
{
    SV_GameSendServerCommand(-1, 0, va("%c \"%i\"", 'J', what));
}
}   // namespace

void G_GetMapCenter(Vec3 &out)
{
    out = level.mapCenter;
}

// The mini-map's corner and its extents along the map's north-aligned
// width and height: the width runs with north turned a quarter to the right
// (s, -c), the height southwards (-c, -s).
void GScr_SetMiniMap()
{
    if (Scr_GetNumParam(kInst) != 5)
    {
        Scr_Error(kInst, "Expecting 5 arguments", false);
        return;
    }
    const char *material = Scr_GetString(kInst, 0);
    const float x1 = Scr_GetFloat(kInst, 1);
    const float y1 = Scr_GetFloat(kInst, 2);
    const float x2 = Scr_GetFloat(kInst, 3);
    const float y2 = Scr_GetFloat(kInst, 4);
    float c = level.compassNorth[0];
    float s = level.compassNorth[1];
    // With both parts zero the two extents would come out as 0 and pass the sign check below,
    // leaving a map without size. North along +x stands in.
    if (c == 0.0f && s == 0.0f)
        c = 1.0f;   // no north yaw read yet
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Projects the step between the corners on the map's two directions. With north (1, 0) and
    // corners (100, 200) and (-100, -200), dx = -200 and dy = -400, so width is 400 and height
    // 200.
    const float width = s * dx - c * dy;
    const float height = -c * dx - s * dy;
    if (width < 0.0f || height < 0.0f)
    {
        Scr_Error(kInst,
                  "lower-right X and Y coordinates must be southeast of upper-left X and Y coordinates in terms of "
                  "the northyaw",
                  false);
        return;
    }
    level.compassMapUpperLeft[0] = x1;
    level.compassMapUpperLeft[1] = y1;
    // Each axis is its direction scaled by its extent. The example above gives (0, -400) and
    // (-200, 0), whose sum leads from the upper-left corner to the lower-right one.
    level.compassMapAxes[0][0] = width * s;
    level.compassMapAxes[0][1] = -width * c;
    level.compassMapAxes[1][0] = -height * c;
    level.compassMapAxes[1][1] = -height * s;
    // Sends the two corners as the script gave them, not the axes worked out above.
    SV_SetConfigstring(CS_MINIMAP, va("\"%s\" %f %f %f %f", material, x1, y1, x2, y2));
}

void GScr_SetMapCenter()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Expected 1 argument to setMapCenter()", false);
        return;
    }
    float centre[3];
    Scr_GetVector(kInst, 0, centre);
    // Stored before publishing, because G_PublishMapCenter takes no parameter and reads the centre
    // from level.
    level.mapCenter = Vec3{centre[0], centre[1], centre[2]};
    G_PublishMapCenter();
}

// Hands the centre to the message code and to the config string together. Any code that changes
// level.mapCenter has to call this afterwards, or those two keep the previous centre.
void G_PublishMapCenter()
{
    const Vec3 &centre = level.mapCenter;
    MSG_SetMapCenter(&centre.x);
    SV_SetConfigstring(CS_MAP_CENTER, va("%g %g %g", centre.x, centre.y, centre.z));
}

void GScr_TableLookup()
{
    TableLookup(false);
}

void GScr_TableLookupIString()
{
    TableLookup(true);
}

void GScr_RefreshHudCompass()
{
    SendHudRefresh(3);
}

void GScr_RefreshHudAmmoCounter()
{
    SendHudRefresh(1);
}

// "<name>^7 left the game": the name as plain text, then the localized part.
void GScr_ReportClientDisconnected()
{
    char name[64];
    // The name ends up between the quotes of a server command, so it goes through the quoting
    // helper instead of being inserted as it came.
    GScr_CopyQuotedCommandText(Scr_GetString(kInst, 0), name, sizeof(name));
    SV_GameSendServerCommand(-1, 0, va("%c \"\x15%s^7 \x14%s\"", 'e', name, "EXE_LEFTGAME"));
}

void GScr_Ban()
{
    if (Scr_GetNumParam(kInst) != 1)
        return;
    // The ban is queued as console text, and the newline ends the command so that text added later
    // is not joined to it.
    Cbuf_AddText(0, va("banClient %i\n", Scr_GetInt(kInst, 0)));
}

void GScr_ForceLevelEnd()
{
    SV_ForceLevelEnd();
    Dvar_SetStringByName("nextmap", "");
}

void GScr_SetAILimit()
{
    const int limit = Scr_GetInt(kInst, 0);
    // Both ends are allowed. A limit of 0 stores the same value as GScr_ResetAILimit, so the two
    // cannot be told apart afterwards.
    if (limit < 0 || limit > MAX_AI_LIMIT)
    {
        Scr_ParamError(0, kInst, "SetAILimit must take a value between 0 and 32 inclusive.");
        return;
    }
    level.aiLimit = limit;
}

void GScr_ResetAILimit()
{
    level.aiLimit = 0;
}

void GScr_DisableGrenadeSuicide()
{
    level.grenadeSuicideDisabled = 1;
}

void GScr_EnableGrenadeSuicide()
{
    level.grenadeSuicideDisabled = 0;
}

void GScr_IsCoopEPD()
{
    if (Scr_GetNumParam(kInst))
    {
        Scr_Error(kInst, "USAGE: bool = IsCoopEPD()\n", false);
        return;
    }
    // The answer is 0 on every call that passes the parameter check.
    Scr_AddInt(kInst, 0);
}

void GScr_GetNumExpectedPlayers()
{
    int count = 0;
    if (NetworkGame())
    {
        count = Party_GetPresentMemberCount(PARTY_INSTANCE_PARTY);
        // An inactive party, or one with fewer than two members present, still counts as one
        // player, so a network game expects at least 1.
        if (!Party_IsActive(PARTY_INSTANCE_PARTY) || count < 2)
            count = 1;
    }
    else
    {
        // Counts slots that are past connecting, so a player who is not yet active is already
        // expected here but not yet counted by GScr_GetNumConnectedPlayers.
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
            if (SV_GetClientState(i) > SV_CS_CONNECTING)
                ++count;
    }
    Scr_AddInt(kInst, count);
}

// A slot counts only when the server's client state and the state of its connection are both
// active.
void GScr_GetNumConnectedPlayers()
{
    int count = 0;
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        if (SV_GetClientState(i) == SV_CS_ACTIVE && SV_GetClientConnectionState(i) == CONNECTION_STATE_ACTIVE)
            ++count;
    Scr_AddInt(kInst, count);
}

void GScr_NumRemoteClients()
{
    int count = 0;
    if (NetworkGame() && Party_IsActive(PARTY_INSTANCE_PARTY))
    {
        // One of the members present is the local one: three present give two remote clients, and
        // one present gives none.
        const int present = Party_GetPresentMemberCount(PARTY_INSTANCE_PARTY);
        if (present > 1)
            count = present - 1;
    }
    Scr_AddInt(kInst, count);
}

void GScr_HasCollectible()
{
    // The cast lets one comparison refuse both ends of the range, since -1 becomes 4294967295.
    const unsigned index = (unsigned)Scr_GetInt(kInst, 0);
    if (index >= BG_COLLECTIBLE_COUNT)
    {
        Com_PrintWarning(CON_CHANNEL_PARSERSCRIPT, "WARNING: Unknown collectible index '%u'\n", index);
        Scr_AddInt(kInst, 0);
        return;
    }
    // Shifting before masking gives the script 0 or 1 and not the raw bit.
    Scr_AddInt(kInst, (g_clients[0].ps.collectibles >> index) & 1);
}

void GScr_SetCollectible()
{
    SetCollectibleBit(true);
}

void GScr_UnsetCollectible()
{
    SetCollectibleBit(false);
}

void GScr_DisableDestructiblePieces()
{
    const ScrStringId label = Scr_GetConstString(kInst, 0);
    G_DisableDestructiblePieces(Scr_StringFromId(label, kInst));
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    GameEntity *ent = G_TempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES);
    // The same event serves disabling and enabling: the label's string id names the pieces to
    // disable, and GScr_EnableAllDestructiblePieces sends 0 in its place.
    ent->s.eventParm = label;
}

void GScr_EnableAllDestructiblePieces()
{
    G_EnableAllDestructiblePieces();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    GameEntity *ent = G_TempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES);
    ent->s.eventParm = 0;
}

void GScr_CreateDynEntAndLaunch()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 5)
    {
        Scr_Error(kInst,
                  "CreateDynEntAndLaunch called with invalid params. CreateDynEntAndLaunch( <model>, <pos>, <angles>, "
                  "<hitpos>, <force>, <fx> )",
                  false);
        return;
    }
    const int model = G_ModelIndex(Scr_GetString(kInst, 0));
    float position[3], angles[3], hitPosition[3], force[3];
    Scr_GetVector(kInst, 1, position);
    Scr_GetVector(kInst, 2, angles);
    Scr_GetVector(kInst, 3, hitPosition);
    Scr_GetVector(kInst, 4, force);
    // The sixth and seventh parameters are optional and count as 0 when left out; only the first
    // five are required.
    const int effect = count > 5 ? Scr_GetInt(kInst, 5) : 0;
    const int extra = count > 6 ? Scr_GetInt(kInst, 6) : 0;
    GameEntity *ent = G_TempEntity(position, EV_CREATE_DYNENT);
    // The event borrows trajectory fields as plain storage: the hit position in pos.trDelta, the
    // angles in apos.trBase, the force in apos.trDelta. Whatever handles EV_CREATE_DYNENT must
    // unpack this same layout, so a change here needs one there.
    LerpEntityState &lerp = ent->s.lerp;
    memcpy(lerp.pos.trDelta, hitPosition, sizeof(hitPosition));
    memcpy(lerp.apos.trBase, angles, sizeof(angles));
    memcpy(lerp.apos.trDelta, force, sizeof(force));
    lerp.u.anonymous.data[0] = model;
    lerp.u.anonymous.data[1] = effect;
    lerp.u.anonymous.data[2] = extra;
}

void GScr_ResetTimeout()
{
    Scr_ResetLoopTimer(kInst);
}

void GScr_GetArrayKeys()
{
    Scr_AddArrayKeys(kInst, GScr_ArrayParam());
}

// Behaves exactly as GScr_GetArrayKeys: it needs an array and pushes that array's keys.
void GScr_ClearLocalizedStrings()
{
    GScr_GetArrayKeys();
}

// Sixteen groups of six bits: value n sets bit n mod 6 of group n / 6. The
// text holds one character 33 + group per group up to the first empty one.
void GScr_CrunchArray()
{
    const unsigned array = GScr_ArrayParam();
    // Must start zeroed, as the callback only ORs bits into the groups and sets failed only on a
    // bad element.
    CrunchState state = {};
    Scr_ForEachArrayElement(kInst, array, CrunchElement, &state);
    if (state.failed)
    {
        if (state.badType)
            Scr_Errorf(kInst, false,
                       "Array passed to CrunchArray contained member [%i] of type %s - valid types are string and int.",
                       state.badKey, Scr_GetTypeName(state.type));
        else
            Scr_Errorf(kInst, false,
                       "Array passed to CrunchArray contained member [%i] with the value %i - valid values are 0 "
                       "to %i.",
                       state.badKey, state.value, CRUNCH_MAX_VALUE);
        return;
    }
    char text[CRUNCH_GROUPS + 1];
    int length = 0;
    // Values 0, 7 and 20 fill groups 0, 1 and 3 with 1, 2 and 4. Group 2 is empty, so the text is
    // the two characters 34 and 35, and 20 leaves no trace in it.
    while (length < CRUNCH_GROUPS && state.groups[length])
    {
        // A group here is 1 .. 63, so the character lies in 34 .. 96, all printable ASCII.
        text[length] = (char)(33 + state.groups[length]);
        ++length;
    }
    text[length] = 0;
    Scr_AddString(kInst, text);
}

void GScr_GetDate()
{
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    ComTime now = {};
    Com_RealTime(&now);
    // Keeps the index inside kMonths; a month outside 0 .. 11 is shown as Jan.
    const int month = now.tm_mon >= 0 && now.tm_mon < 12 ? now.tm_mon : 0;
    // tm_year counts from 1900, so 110 prints as 2010, while tm_mday already starts at 1.
    Scr_AddString(kInst, va("%s %i %i", kMonths[month], now.tm_mday, now.tm_year + 1900));
}

// Stand-in until the client game's free-flying camera exists: where setdebugorigin and setdebugangles put it.
GDebugCamera g_debugCamera;

namespace
{
bool FreeMoveOn()
{
    const Dvar *freeMove = Dvar_FindVar("cl_freemove");
    // A dvar that is not found counts as free movement being off.
    return freeMove && freeMove->current.integer;
}
}   // namespace

void GScr_SetDebugOrigin()
{
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    // Tested after the parameter is read, so the read takes place even when the camera is left
    // alone.
    if (!FreeMoveOn())
        return;
    g_debugCamera.origin = Vec3{origin[0], origin[1], origin[2]};
}

// The camera turns by how far the angles lie from the view the client has.
void GScr_SetDebugAngles()
{
    float angles[3];
    Scr_GetVector(kInst, 0, angles);
    if (!FreeMoveOn())
        return;
    // Adds a difference and does not overwrite: with a stored angle of 10, a view angle of 30 and
    // a wanted 90, the stored angle becomes 10 + 60 = 70.
    for (int i = 0; i < 3; ++i)
        g_debugCamera.angles[i] += angles[i] - g_debugCamera.viewAngles[i];
}

void GScr_IsSplitScreen()
{
    Scr_AddInt(kInst, 0);
}

// Pushes the same 0 as GScr_IsSplitScreen and ignores the entity it is called on.
void PlayerCmd_GetCurrentArcadeHighScore(scr_entref_t)
{
    GScr_IsSplitScreen();
}

// The rows that do nothing in this program: rumble, file access, leaderboards,
// achievements, engine sounds of vehicles and lasers.
void GScr_GetReflectionLocs() {}
// The empty bodies read no parameters and push no result.
void GScr_GetReflectionOrigin() {}
void GScr_LogString() {}
void GScr_BBPrint() {}
void GScr_PrecacheRumble() {}
void GScr_PlayRumbleOnPosition() {}
void GScr_PlayRumbleLoopOnPosition() {}
void GScr_StopAllRumbles() {}
void GScr_UpdateGamerProfile() {}
void GScr_OpenFile() {}
void GScr_CloseFile() {}
void GScr_FPrintLn() {}
void GScr_FPrintFields() {}
void GScr_FReadLn() {}
void GScr_FGetArg() {}
void GScr_SetUINextLevel() {}
void GScr_SplitViewAllowed() {}
void GScr_ReportMTU() {}
// Entity methods take a scr_entref_t even when they ignore it, which sets their signature apart
// from the plain builtins above.
void PlayerCmd_UploadScore(scr_entref_t) {}
void PlayerCmd_UploadTime(scr_entref_t) {}
void VehicleCmd_StartEngineSound(scr_entref_t) {}
void VehicleCmd_StopEngineSound(scr_entref_t) {}
void VehicleCmd_SetEngineVolume(scr_entref_t) {}
void VehicleCmd_GetEngineVolume(scr_entref_t) {}
void ScrCmd_PlayRumbleOnEntity(scr_entref_t) {}
void ScrCmd_PlayRumbleLoopOnEntity(scr_entref_t) {}
void ScrCmd_StopRumble(scr_entref_t) {}
void ScrCmd_LaserOn(scr_entref_t) {}
void ScrCmd_LaserOff(scr_entref_t) {}
void ScrCmd_LogString(scr_entref_t) {}
void ScrCmd_GiveAchievement(scr_entref_t) {}

// Arrays arrive as objects, so two tests are needed: the parameter must be an object, and that
// object an array. For another kind of object the error names the object's own type, which tells
// the script writer more than the general one. The 0 at the end follows the error and is no
// array's id.
unsigned GScr_ArrayParam()
{
    const unsigned type = Scr_GetType(SCRIPTINSTANCE_SERVER, 0);
    const char *typeName;
    if (type == SCR_TYPE_OBJECT)
    {
        const unsigned objectType = Scr_GetObjectTypeOfParam(SCRIPTINSTANCE_SERVER, 0);
        if (objectType == SCR_TYPE_ARRAY)
            return Scr_GetObject(SCRIPTINSTANCE_SERVER);
        typeName = Scr_GetTypeName(objectType);
    }
    else
    {
        typeName = Scr_GetTypeName(type);
    }
    Scr_ParamErrorf(0, SCRIPTINSTANCE_SERVER, "Parameter (%s) must be an array", typeName);
    return 0;
}
