// Kicks and bans: the player lookups by name and number, "kick", "onlykick",
// "clientkick", the temporary bans of kicked players, the ban list
// "ban.txt" and the check a connecting player meets against both.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "server/sv_local.h"
#include "server/sv_operator_local.h"

namespace
{
enum
{
    SV_TEMP_BANS = 16,
};

const char *const SV_BAN_FILE = "ban.txt";
const char *const SV_BAN_FOLDER = "players";

// A kicked player stays out for "sv_kickBanTime" seconds from the kick.
struct SvTempBan
{
    int guid;   // 0: free
    int time;   // server time of the kick
};
// Held in memory only, unlike the ban list. With all entries active, a further kick replaces the
// oldest.
SvTempBan sv_tempBans[SV_TEMP_BANS];

// Read afresh at each check, so a changed "sv_kickBanTime" also alters bans already running. The
// default of 300 gives 300000 ms; without the dvar the result is 0 and no temporary ban holds.
int SV_KickBanMsec()
{
    const Dvar *dvar = Dvar_FindVar("sv_kickBanTime");
    return dvar ? (int)(dvar->current.value * 1000.0f) : 0;
}

// A kick at 1000 with 300 seconds holds up to 300999 and has lapsed at 301000. If the server time
// falls below the time of the kick, the ban counts as lapsed too.
bool SV_TempBanActive(const SvTempBan &ban, int now)
{
    return ban.guid && now >= ban.time && now - ban.time < SV_KickBanMsec();
}

void SV_AddTempBan(int guid)
{
    // Guid 0 marks a free entry, so a player without a guid cannot be entered.
    if (!guid)
        return;
    const int now = SV_GetServerTime();
    SvTempBan *slot = &sv_tempBans[0];
    for (SvTempBan &ban : sv_tempBans)
    {
        // Takes the first entry that holds this guid or is no longer active. A guid may thus stand
        // in two entries for a while; SV_BanRefusal goes through them all, so the newer kick
        // decides.
        if (ban.guid == guid || !SV_TempBanActive(ban, now))
        {
            slot = &ban;
            break;
        }
        if (ban.time < slot->time)
            slot = &ban;   // all in use: the oldest goes
    }
    slot->guid = guid;
    slot->time = now;
}

// The ban list as text; empty when it does not exist.
std::string SV_ReadBanFile()
{
    void *buffer = nullptr;
    const int length = FS_ReadFile(SV_BAN_FILE, &buffer);
    // An empty file can still come with a buffer, which has to be given back on this path as well.
    if (length <= 0 || !buffer)
    {
        if (buffer)
            FS_FreeFile(buffer);
        return std::string();
    }
    // Copied by length, so the text does not depend on a terminator in the buffer.
    std::string text((const char *)buffer, (size_t)length);
    FS_FreeFile(buffer);
    return text;
}

// The list lives in the per-user "players" folder: loose files of the main
// folder are not read back. A failed write leaves the list as it was and is
// reported by the file system.
bool SV_WriteBanFile(const std::string &text)
{
    return FS_WriteFileToDir(SV_BAN_FILE, SV_BAN_FOLDER, Dvar_GetString("fs_localAppData"), text.data(),
                             (int)text.size()) != 0;
}

// Shared by "kick" and "onlykick", which differ only in whether the kick is printed.
void SV_KickByName(bool announce)
{
    if (!SV_RunningOrSay())
        return;
    if (Cmd_ServerArgc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <player name>\n%s all = kick everyone\n", Cmd_ServerArgv(0),
                   Cmd_ServerArgv(0));
        return;
    }
    char name[SV_CLEAN_NAME_SIZE];
    // The word "all" is first tried as a name, so a player who is called that is kicked alone.
    ServerClient *cl = SV_GetPlayerByName();
    if (cl)
    {
        if (SV_KickClient(cl, "EXE_PLAYERKICKED", name) && announce)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s (guid %i) was kicked.\n", name, cl->guid);
        return;
    }
    if (I_stricmp(Cmd_ServerArgv(1), "all"))
        return;
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *other = &svs.clients[i];
        if (other->state == SV_CS_FREE)
            continue;
        // SV_KickClient refuses the loopback client, so the host stays when everyone is kicked.
        // The name is filled in only when it returns true.
        if (SV_KickClient(other, "EXE_PLAYERKICKED", name) && announce)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s (guid %i) was kicked.\n", name, other->guid);
    }
}

void SV_KickByNum(bool forCheating)
{
    if (!SV_RunningOrSay())
        return;
    if (Cmd_ServerArgc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <client number>\n", Cmd_ServerArgv(0));
        return;
    }
    ServerClient *cl = SV_GetPlayerByNum();
    char name[SV_CLEAN_NAME_SIZE];
    if (cl && SV_KickClient(cl, "EXE_PLAYERKICKED", name) && forCheating)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s (guid %i) was kicked for cheating\n", name, cl->guid);
}

// The two ban commands differ only in their usage text and in how they find the player; the lookup
// reads the command's argument itself and reports its own failures.
void SV_BanByLookup(const char *usage, ServerClient *(*lookup)())
{
    if (!SV_RunningOrSay())
        return;
    if (Cmd_ServerArgc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    ServerClient *cl = lookup();
    if (cl)
        SV_BanClient(cl);
}

void SV_TellHostCannotBeKicked()
{
    SV_SendServerCommand(nullptr, 0, "%c \"EXE_CANNOTKICKHOSTPLAYER\"", 'e');
}
}   // namespace

bool SV_IsRunning()
{
    // The dvar pointer may still be null before the server has registered it; that counts as not
    // running.
    return sv_running && sv_running->current.enabled;
}

bool SV_RunningOrSay()
{
    if (SV_IsRunning())
        return true;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server is not running.\n");
    return false;
}

// Gives -1 for text with anything but digits, a sign included. Nine digits always fit an int;
// longer text gives SV_MAX_CLIENTS without conversion, which SV_GetPlayerByNum then rejects as out
// of range.
int SV_SlotNumberOf(const char *text)
{
    for (const char *c = text; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
    }
    // Digits only: a long run is out of range all the same.
    return strlen(text) > 9 ? SV_MAX_CLIENTS : atoi(text);
}

// The output must hold SV_CLEAN_NAME_SIZE bytes; the client's own name is left unchanged.
void SV_CleanClientName(const ServerClient *cl, char *out)
{
    I_strncpyz(out, cl->name, SV_CLEAN_NAME_SIZE);
    I_CleanStr(out);
}

ServerClient *SV_GetPlayerByName()
{
    if (!SV_IsRunning())
        return nullptr;
    if (Cmd_ServerArgc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No player specified.\n");
        return nullptr;
    }
    const char *wanted = Cmd_ServerArgv(1);
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state == SV_CS_FREE)
            continue;
        char clean[SV_CLEAN_NAME_SIZE];
        SV_CleanClientName(cl, clean);
        // Either the raw or the cleaned name may match, ignoring case. With equal names the lowest
        // slot wins.
        if (!I_stricmp(cl->name, wanted) || !I_stricmp(clean, wanted))
            return cl;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Player %s is not on the server\n", wanted);
    return nullptr;
}

ServerClient *SV_GetPlayerByNum()
{
    if (!SV_IsRunning())
        return nullptr;
    if (Cmd_ServerArgc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No player specified.\n");
        return nullptr;
    }
    const char *text = Cmd_ServerArgv(1);
    const int num = SV_SlotNumberOf(text);
    if (num < 0)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad slot number: %s\n", text);
        return nullptr;
    }
    if (num >= SV_GetMaxClients())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad client slot: %i\n", num);
        return nullptr;
    }
    ServerClient *cl = &svs.clients[num];
    if (cl->state == SV_CS_FREE)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Client %i is not active\n", num);
        return nullptr;
    }
    return cl;
}

bool SV_KickClient(ServerClient *cl, const char *reason, char *out)
{
    if (SV_IsLoopbackClient(cl))
    {
        SV_TellHostCannotBeKicked();
        return false;
    }
    // Name and guid are taken before the drop, while the slot still holds them. For a refused host
    // the output is left unwritten.
    SV_CleanClientName(cl, out);
    SV_AddTempBan(cl->guid);
    SV_DropClient(cl, reason);
    // Makes the time since the last packet count from the kick.
    cl->lastPacketTime = SV_GetServerTime();
    return true;
}

bool SV_IsGuidInBanFile(int guid)
{
    const std::string text = SV_ReadBanFile();
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // atoi stops at the first character after the number, so "1234 Bob" compares as 1234. A
        // line without a leading number reads as 0, which is why both callers turn guid 0 away
        // first.
        if (!line.empty() && atoi(line.c_str()) == guid)
            return true;
        // For a last line without a line end this lands past the text and ends the loop.
        at = end + 1;
    }
    return false;
}

void SV_BanClient(ServerClient *cl)
{
    if (SV_IsLoopbackClient(cl))
    {
        SV_TellHostCannotBeKicked();
        return;
    }
    if (!cl->guid)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Can't ban user, GUID is 0\n");
        return;
    }
    if (SV_IsGuidInBanFile(cl->guid))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "This GUID (%i) is already banned\n", cl->guid);
        return;
    }
    char name[SV_CLEAN_NAME_SIZE];
    SV_CleanClientName(cl, name);
    std::string text = SV_ReadBanFile();
    // A list edited by hand may end without a line end: the new ban starts a
    // line of its own, or it would run on into the last one and be lost.
    if (!text.empty() && text.back() != '\n')
        text += "\r\n";
    // A line is the guid, one blank and the cleaned name. SV_IsGuidInBanFile and SV_UnbanUser_f
    // both parse this form, so the three must change together.
    text += va("%i %s\r\n", cl->guid, name);
    SV_WriteBanFile(text);
    SV_DropClient(cl, "EXE_PLAYERKICKED_COOP");
    cl->lastPacketTime = SV_GetServerTime();
}

// Returns the reason for turning a player away, or null to let the player in. Temporary bans come
// first, so the file is read only when none applies.
const char *SV_BanRefusal(int guid)
{
    if (!guid)
        return nullptr;
    const int now = SV_GetServerTime();
    for (const SvTempBan &ban : sv_tempBans)
    {
        if (ban.guid == guid && SV_TempBanActive(ban, now))
            return "EXE_PLAYERKICKED";
    }
    return SV_IsGuidInBanFile(guid) ? "EXE_PLAYERKICKED_COOP" : nullptr;
}

void SV_ClearTemporaryBans()
{
    // Zeroed entries have guid 0 and so count as free.
    memset(sv_tempBans, 0, sizeof(sv_tempBans));
}

void SV_OnlyKick_f()
{
    SV_KickByName(false);
}

void SV_Kick_f()
{
    SV_KickByName(true);
}

void SV_ClientKick_f()
{
    SV_KickByNum(false);
}

void SV_TempBanClient_f()
{
    SV_KickByNum(true);
}

void SV_BanUser_f()
{
    SV_BanByLookup("Usage: banUser <player name>\n", SV_GetPlayerByName);
}

void SV_BanClientNum_f()
{
    SV_BanByLookup("Usage: banClient <client number>\n", SV_GetPlayerByNum);
}

// Works on the file alone and so needs no running server. Every line with the given name is
// removed, whatever its guid.
void SV_UnbanUser_f()
{
    if (Cmd_ServerArgc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: unban <client name>\n");
        return;
    }
    char name[SV_CLEAN_NAME_SIZE];
    I_strncpyz(name, Cmd_ServerArgv(1), sizeof(name));
    // Bans are stored under the cleaned name, so the argument is cleaned in the same way before
    // comparing.
    I_CleanStr(name);
    const size_t nameLength = strlen(name);
    const std::string text = SV_ReadBanFile();
    std::string kept;
    int removed = 0;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        // The line keeps its line end, so lines that stay are copied back byte for byte.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        // The guid, the blanks after it, then the name up to the line's end
        // (or the list's, for a last line without one).
        size_t c = 0;
        while (c < line.size() && line[c] >= '!')
            ++c;
        while (c < line.size() && line[c] < '!' && line[c] != '\r' && line[c] != '\n')
            ++c;
        // In "1234 Bob\r\n" the name starts at 5, and "Bob" ends at 8 on the '\r', which matches;
        // for "Bobby" position 8 holds a 'b', so it does not. Names may contain blanks, as the
        // comparison runs to the line's end. An empty name matches nothing.
        const bool match =
            nameLength && c + nameLength <= line.size() && !I_strnicmp(line.c_str() + c, name, (int)nameLength) &&
            (c + nameLength == line.size() || line[c + nameLength] == '\r' || line[c + nameLength] == '\n');
        if (match)
            ++removed;
        else
            kept += line;
    }
    // Without a match the file is not written at all.
    if (!removed)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "no banned user has name %s\n", name);
        return;
    }
    if (SV_WriteBanFile(kept))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "unbanned %i user(s) named %s\n", removed, name);
}
