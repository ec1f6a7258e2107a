// Server start-up: the server's commands and dvars, the first start of the
// server and a latched change of its client count.
#include <stdint.h>
#include <string.h>

#include "core/core.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "server/sv_operator_local.h"

// Static storage, so each pointer in it is null until SV_Init or SV_Startup fills it. Code that
// may run earlier tests the pointer and falls back to a lookup by name.
SvDvars svDvars;

namespace
{
enum SvDvarKind
{
    SV_DVAR_BOOL,
    SV_DVAR_INT,
    SV_DVAR_FLOAT,
    SV_DVAR_STRING,
};

// One row of the table below, filled by position. Numeric rows leave the text null; string rows
// put zeros in the three number columns and their default in the text column, where an empty
// default is "" and not null.
struct SvDvarDef
{
    const char *name;
    SvDvarKind kind;
    uint16_t flags;
    // One float column serves three kinds: a bool is on for anything but 0, and an int is cast
    // back. A float holds whole numbers exactly only up to 16777216, so a larger int default could
    // be rounded.
    float value;   // bool, int and float defaults
    // The range is passed on for ints and floats only; bool and string rows ignore both columns.
    float min;
    float max;
    const char *text;   // string default
    const char *description;
    // Where SV_Init stores the registered dvar, or null for one that is reached by name only.
    const Dvar **out;
};

// The largest int has no exact float: this constant is rounded up to 2147483648, one more than an
// int can hold. It therefore serves as a mark for "no upper limit" and must not be cast to int.
const float kIntMax = 2147483647.0f;
const float kIntMin = -2147483648.0f;

// In registration order.
const SvDvarDef kServerDvars[] = {
    {"g_gameskill", SV_DVAR_INT, 0x64, 1, 0, 3, nullptr, "Game skill level", nullptr},
    {"g_player_maxhealth", SV_DVAR_INT, 0x2060, 100, 10, 2000, nullptr, "Maximum player health", nullptr},
    {"player_damageMultiplier", SV_DVAR_FLOAT, 0x3000, 1, 0, 1000, nullptr,
     "Player damage is scaled by this amount; used by script for setting difficulty level", nullptr},
    {"player_healthEasy", SV_DVAR_INT, 0x2000, 500, 10, 2000, nullptr, "Player health on easy mode", nullptr},
    {"player_healthMedium", SV_DVAR_INT, 0x2000, 275, 10, 2000, nullptr, "Player health in medium mode", nullptr},
    {"player_healthHard", SV_DVAR_INT, 0x2000, 165, 10, 2000, nullptr, "Player health in challenging mode",
     nullptr},
    {"player_healthFu", SV_DVAR_INT, 0x2000, 115, 10, 2000, nullptr, "Player health in veteran mode", nullptr},
    {"player_deathInvulnerableTime", SV_DVAR_INT, 0x3080, 1000, 0, kIntMax, nullptr,
     "Time player is invlunerable just before death", nullptr},
    {"g_gametype", SV_DVAR_STRING, 0x24, 0, 0, 0, "cmp", "Game Type", &svDvars.gametype},
    {"sv_keywords", SV_DVAR_STRING, 0x4, 0, 0, 0, "", "Keywords that describe the server", nullptr},
    {"protocol", SV_DVAR_INT, 0x44, 62, 62, 62, nullptr, "Protocol version", nullptr},
    {"mapname", SV_DVAR_STRING, 0x44, 0, 0, 0, "", "The current map name", &svDvars.mapname},
    {"sv_lastSaveCommitedToDevice", SV_DVAR_STRING, 0x1, 0, 0, 0, "", "The last save written to the device",
     nullptr},
    {"sv_lastSaveGame", SV_DVAR_STRING, 0x1, 0, 0, 0, "", "The last saved game", nullptr},
    {"sv_saveOnStartMap", SV_DVAR_BOOL, 0x1004, 1, 0, 0, nullptr, "Save at the start of a level",
     &svDvars.saveOnStartMap},
    {"sv_saveGameAvailable", SV_DVAR_BOOL, 0x44, 0, 0, 0, nullptr, "A saved game can be loaded", nullptr},
    {"sv_saveDeviceAvailable", SV_DVAR_BOOL, 0x44, 0, 0, 0, nullptr, "The save device can be used", nullptr},
    {"sv_saveGameNotReadable", SV_DVAR_BOOL, 0x44, 0, 0, 0, nullptr, "The saved game cannot be read", nullptr},
    {"sv_privateClients", SV_DVAR_INT, 0x4, 0, 0, 4, nullptr, "Maximum number of private clients allowed",
     nullptr},
    {"sv_maxclients", SV_DVAR_INT, 0x25, 4, 1, 4, nullptr,
     "The maximum number of clients that can connect to a server", &svDvars.maxclients},
    {"sv_hostname", SV_DVAR_STRING, 0x5, 0, 0, 0, "VrnAshHost", "Host name of the server", nullptr},
    {"sv_clientSideBullets", SV_DVAR_BOOL, 0x8, 1, 0, 0, nullptr,
     "If true, clients will synthesize tracers and bullet impacts", nullptr},
    {"sv_clientSideVehicles", SV_DVAR_BOOL, 0x8, 1, 0, 0, nullptr, "Client side vehicle physics", nullptr},
    {"penetrationCount", SV_DVAR_INT, 0x4, 2, 0, 5, nullptr, "Maximum number penetrations", nullptr},
    {"fxfrustumCutoff", SV_DVAR_FLOAT, 0x4, 1000, 0, 5000, nullptr, "Distance at which effects are culled",
     nullptr},
    {"sv_SnapshotManLaw", SV_DVAR_BOOL, 0x8, 1, 0, 0, nullptr, "Snapshot entity ordering", nullptr},
    {"sv_SnapshotPeek", SV_DVAR_BOOL, 0x10, 1, 0, 0, nullptr, "Snapshots look ahead of the client", nullptr},
    {"sv_FakeRemoteClient", SV_DVAR_BOOL, 0x40, 0, 0, 0, nullptr, "Treat the local client as remote", nullptr},
    {"sv_maxRate", SV_DVAR_INT, 0x5, 7000, 0, 25000, nullptr, "Maximum bytes per second sent to a client",
     nullptr},
    {"sv_useAnimAcks", SV_DVAR_INT, 0x5, 1, 0, 1, nullptr, "Acknowledge anim commands", nullptr},
    {"sv_useAnimCulling", SV_DVAR_INT, 0x5, 1, 0, 1, nullptr, "Cull anim commands", nullptr},
    {"sv_netcull_msgsize_threshold", SV_DVAR_INT, 0x5, 3000, 0, 25000, nullptr,
     "Message size above which entities are culled", nullptr},
    {"sv_netcull_animcmdsize_threshold", SV_DVAR_INT, 0x5, 2000, 0, 25000, nullptr,
     "Anim command size above which anim commands are culled", nullptr},
    {"sv_minPing", SV_DVAR_INT, 0x5, 0, 0, 999, nullptr, "Minimum allowed ping on the server", nullptr},
    {"sv_maxPing", SV_DVAR_INT, 0x5, 0, 0, 999, nullptr, "Maximum allowed ping on the server", nullptr},
    {"sv_floodProtect", SV_DVAR_BOOL, 0x5, 1, 0, 0, nullptr,
     "Prevent malicious lagging by flooding the server with commands", nullptr},
    {"sv_showCommands", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr, "Print client commands in the log file", nullptr},
    {"sv_HostBandwidthMinimumPerPlayer", SV_DVAR_INT, 0x5, 65536, 0, 262144, nullptr,
     "Minimum host bandwidth per player", nullptr},
    {"sv_allowAnonymous", SV_DVAR_BOOL, 0x4, 0, 0, 0, nullptr, "Allow anonymous access", nullptr},
    {"sv_disableClientConsole", SV_DVAR_BOOL, 0x4, 0, 0, 0, nullptr, "Disallow remote clients from accessing the console",
     nullptr},
    {"sv_privatePassword", SV_DVAR_STRING, 0, 0, 0, 0, "", "Password for the private client slots", nullptr},
    {"sv_allowDownload", SV_DVAR_BOOL, 0x1, 1, 0, 0, nullptr, "Allow auto download of files", nullptr},
    {"sv_zqds", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Checksums of the loaded archives", nullptr},
    {"sv_zqdNames", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Names of the loaded archives", nullptr},
    {"sv_referencedZqds", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Checksums of the referenced archives", nullptr},
    {"sv_referencedZqdNames", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Names of the referenced archives", nullptr},
    {"sv_FFCheckSums", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Checksums of the loaded fast files", nullptr},
    {"sv_FFNames", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Names of the loaded fast files", nullptr},
    {"sv_referencedFFCheckSums", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Checksums of the referenced fast files",
     nullptr},
    {"sv_referencedFFNames", SV_DVAR_STRING, 0x48, 0, 0, 0, "", "Names of the referenced fast files", nullptr},
    {"sv_voice", SV_DVAR_BOOL, 0xD, 0, 0, 0, nullptr, "Use voice communications", nullptr},
    {"sv_voiceQuality", SV_DVAR_INT, 0x8, 3, 0, 9, nullptr, "Voice quality", nullptr},
    {"sv_cheats", SV_DVAR_BOOL, 0x18, 0, 0, 0, nullptr, "Allow cheat commands and dvars on this server",
     &svDvars.cheats},
    {"sv_serverid", SV_DVAR_INT, 0x48, 0, kIntMin, kIntMax, nullptr, "Identifies the server instance",
     &svDvars.serverid},
    {"sv_pure", SV_DVAR_BOOL, 0xC, 0, 0, 0, nullptr, "Cannot use modified archives", &svDvars.pure},
    {"sv_fps", SV_DVAR_INT, 0, 20, 10, 1000, nullptr, "Server frames per second", &svDvars.fps},
    {"sv_timeout", SV_DVAR_INT, 0, 240, 0, 1800, nullptr, "seconds without any message", &svDvars.timeout},
    {"sv_connectTimeout", SV_DVAR_INT, 0, 45, 0, 1800, nullptr, "seconds without any message when a client is loading",
     &svDvars.connectTimeout},
    {"sv_showPingSpam", SV_DVAR_INT, 0, 0, 0, 1, nullptr, "Turns on ping info spam.", &svDvars.showPingSpam},
    {"sv_zombietime", SV_DVAR_INT, 0, 2, 0, 1800, nullptr, "seconds to sync messages after disconnect",
     &svDvars.zombietime},
    {"sv_reconnectlimit", SV_DVAR_INT, 0x1, 3, 0, 1800, nullptr, "minimum seconds between connect messages", nullptr},
    {"sv_padPackets", SV_DVAR_INT, 0, 0, 0, kIntMax, nullptr, "Bytes to pad server packets with", nullptr},
    {"sv_allowedClan1", SV_DVAR_STRING, 0, 0, 0, 0, "", "Allowed clan 1", nullptr},
    {"sv_allowedClan2", SV_DVAR_STRING, 0, 0, 0, 0, "", "Allowed clan 2", nullptr},
    {"sv_packet_info", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr, "Enable packet info debugging information", nullptr},
    {"sv_useVIS", SV_DVAR_BOOL, 0, 1, 0, 0, nullptr, "Use visibility to cull snapshots", nullptr},
    {"sv_showAverageBPS", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr, "Show the average bytes per second sent", nullptr},
    {"sv_kickBanTime", SV_DVAR_FLOAT, 0, 300, 0, 3600, nullptr, "Seconds a kicked client is banned", nullptr},
    {"sv_botsPressAttackBtn", SV_DVAR_BOOL, 0, 1, 0, 0, nullptr, "Allow testclients to press attack button",
     &svDvars.botsPressAttackBtn},
    {"sv_mapRotation", SV_DVAR_STRING, 0, 0, 0, 0, "", "List of maps for the server to play", nullptr},
    {"sv_mapRotationCurrent", SV_DVAR_STRING, 0, 0, 0, 0, "", "The remaining maps of the rotation", nullptr},
    {"sv_debugRate", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr, "Print the rate of every client", nullptr},
    {"sv_debugReliableCmds", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr,
     "Enable debugging information for 'reliable' commands", nullptr},
    {"nextmap", SV_DVAR_STRING, 0, 0, 0, 0, "", "The map that follows this one", &svDvars.nextmap},
    {"com_movieIsPlaying", SV_DVAR_BOOL, 0, 0, 0, 0, nullptr, "A movie is playing", nullptr},
    {"sv_clientArchive", SV_DVAR_BOOL, 0, 1, 0, 0, nullptr, "Clients keep an archive of entity states", nullptr},
};

// Turns a table row into the registration call of its kind and returns the dvar. The flags go
// through unchanged.
const Dvar *SV_RegisterDvar(const SvDvarDef &def)
{
    switch (def.kind)
    {
    case SV_DVAR_BOOL:
        return Dvar_RegisterBool(def.name, def.value != 0, def.flags, def.description);
    case SV_DVAR_INT:
        // Limits at or past the marks become the true int limits without a cast, since casting
        // 2147483648.0f to int is undefined. Other limits are cast: for "sv_fps" 10 and 1000
        // arrive as they stand.
        return Dvar_RegisterInt(def.name, (int)def.value, def.min <= kIntMin ? INT32_MIN : (int)def.min,
                                def.max >= kIntMax ? INT32_MAX : (int)def.max, def.flags, def.description);
    case SV_DVAR_FLOAT:
        return Dvar_RegisterFloat(def.name, def.value, def.min, def.max, def.flags, def.description);
    // Strings leave the switch for the call at the end, which also gives the function a return
    // value on every path.
    case SV_DVAR_STRING:
        break;
    }
    return Dvar_RegisterString(def.name, def.text, def.flags, def.description);
}

// Outlives a single SV_Init call, so that a repeated call does not add the operator commands
// again.
bool sv_operatorCommandsAdded;

// Sets the sizes alone and allocates nothing. They are constants, so they do not vary with the
// client count.
void SV_SetSnapshotBufferSizes()
{
    svs.snapshotEntities.size = SV_SNAPSHOT_ENTITIES;
    svs.snapshotClients.size = SV_SNAPSHOT_CLIENTS;
    svs.snapshotActors.size = SV_SNAPSHOT_ACTORS;
    svs.snapshotAnimCommands.size = SV_SNAPSHOT_ANIM_COMMANDS;
}

// The highest slot in use, plus one.
int SV_SlotsInUse()
{
    // Stays 0 when no slot is connected. Gaps count as used: with clients in slots 0 and 2 the
    // result is 3, because slot numbers have to be kept. Slots in a state below SV_CS_CONNECTED do
    // not count.
    int needed = 0;
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        if (svs.clients[i].state >= SV_CS_CONNECTED)
            needed = i + 1;
    }
    return needed;
}
}   // namespace

// Adds the commands, then registers the dvars row by row. Running it again registers the dvars
// anew and refreshes the pointers in svDvars.
void SV_Init()
{
    // The game services' commands first, then the operator commands once.
    SV_AddGameServiceCommands();
    if (!sv_operatorCommandsAdded)
        SV_AddOperatorCommands();
    sv_operatorCommandsAdded = true;

    // The table's order matters, because a row may rely on one registered before it, as
    // "sv_lastSaveGame" does below.
    for (const SvDvarDef &def : kServerDvars)
    {
        const Dvar *dvar = SV_RegisterDvar(def);
        // The pointer is stored right after registration, so a row's svDvars member is usable
        // before the next row is handled.
        if (def.out)
            *def.out = dvar;
        // The last save starts out as the one last committed to the device, replacing whatever
        // value registration gave it. The committed dvar must stand earlier in the table, or its
        // value would be read before this loop had registered it.
        if (!strcmp(def.name, "sv_lastSaveGame"))
            Dvar_SetString(dvar, Dvar_GetString("sv_lastSaveCommitedToDevice"));
    }
    SV_RegisterLocalClientDvars();
}

// Follows the table's length by itself; together with SV_GetServerDvarName it lets a caller walk
// the names from 0 to the count less one.
int SV_GetServerDvarCount()
{
    return (int)(sizeof(kServerDvars) / sizeof(kServerDvars[0]));
}

// An index below 0 or past the end gives null, so the result has to be tested before use as a
// string.
const char *SV_GetServerDvarName(int index)
{
    return index >= 0 && index < SV_GetServerDvarCount() ? kServerDvars[index].name : nullptr;
}

// The length of a server frame in whole milliseconds, worked out on each call, so a change of
// "sv_fps" counts from the next call.
int SV_GetFrameMsec()
{
    // Before SV_Init has filled the pointer, the value is looked up by name.
    const int fps = svDvars.fps ? svDvars.fps->current.integer : Dvar_GetInt("sv_fps");
    // The division drops the fraction: 20 frames a second give 50 ms, 30 give 33. The registered
    // range of 10 to 1000 yields 100 down to 1 ms. Without a positive rate the result is 50, the
    // same as for the default of 20, which also avoids a division by zero.
    return fps > 0 ? 1000 / fps : 50;
}

// The first start: settles the client count and the buffer sizes, then marks the server as
// initialized and running.
void SV_Startup()
{
    // The name, default and flags repeat the table's row, so a change to one of them belongs in
    // all three registrations of this dvar.
    svDvars.maxclients = Dvar_RegisterInt("sv_maxclients", 4, 1, SV_MAX_CLIENTS, 0x25,
                                          "The maximum number of clients that can connect to a server");
    if (svDvars.maxclients->current.integer < 1)
        Dvar_SetInt(svDvars.maxclients, 1, DVAR_SOURCE_INTERNAL);
    // Done after the registration and the possible correction above, so neither of them is left
    // looking like a change still to be handled.
    Dvar_ClearModified(svDvars.maxclients);
    SV_SetSnapshotBufferSizes();
    svs.initialized = true;
    // SV_IsRunning reads this dvar, so it is set last, once the client count and sizes are in
    // place.
    Dvar_SetBool(sv_running, true);
}

// Applies a latched client count while keeping connected clients in their slots. Does nothing when
// the dvar does not exist yet or when the final count equals the old one.
void SV_ChangeMaxClients()
{
    const Dvar *dvar = svDvars.maxclients ? svDvars.maxclients : Dvar_FindVar("sv_maxclients");
    if (!dvar)
        return;
    // Must be read before the dvar is registered again, since that is the step that brings in the
    // latched value.
    const int before = dvar->current.integer;
    // The latched value takes effect now; it may not cut off a slot in use.
    dvar = Dvar_RegisterInt("sv_maxclients", 4, 1, SV_MAX_CLIENTS, 0x25,
                            "The maximum number of clients that can connect to a server");
    svDvars.maxclients = dvar;
    int count = dvar->current.integer;
    // If a count of 1 was latched while slot 2 is connected, three slots are needed and the count
    // goes back up to 3. Had it been 3 before, nothing has changed and the function returns below.
    const int needed = SV_SlotsInUse();
    if (count < needed)
    {
        count = needed;
        // The dvar is corrected too, so that its value agrees with the slots really kept.
        Dvar_SetInt(dvar, count, DVAR_SOURCE_INTERNAL);
    }
    if (count == before)
        return;
    // The connected clients keep their slot numbers through the change.
    ServerClient *kept = (ServerClient *)Hunk_AllocateTempMemory((int)sizeof(svs.clients));
    // The temporary copy spans the whole array and starts zeroed, so slots not copied into it go
    // back as zeros.
    memset(kept, 0, sizeof(svs.clients));
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        // Clients that are not at least connected are not carried over; their slots end up
        // cleared.
        if (svs.clients[i].state >= SV_CS_CONNECTED)
            kept[i] = svs.clients[i];
    }
    memset(svs.clients, 0, sizeof(svs.clients));
    // The count is at least the number of slots needed, so this reaches every client that was
    // kept. The array itself does not move: a pointer to a kept slot still points at the same
    // client.
    for (int i = 0; i < count && i < SV_MAX_CLIENTS; ++i)
        svs.clients[i] = kept[i];
    Hunk_FreeTempMemory(kept);
    SV_SetSnapshotBufferSizes();
}
