// Services that other subsystems use of the party, lobby and online layer:
// registration, the per-frame updates, the player profile and the party's
// state for the error clean-up. Nobody is signed in and no party runs yet.
#include "party/party.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/core.h"

bool liveLocalPlay = false;

// The party's start-up state is prepared in party_static_init.cpp, which
// nothing else refers to; this reference keeps it linked.
extern int party_staticInitAnchor;
int *party_staticInitLink = &party_staticInitAnchor;

void LiveStorage_RegisterCommands() {}

void ImpCount_Reset() {}

// Until player profiles exist there is never an active profile: start-up runs
// its configuration files without a profile's "config.cfg".
void Com_RegisterPlayerProfileDvars(int localClientNum)
{
    Dvar_RegisterString("com_playerProfile", "", DVAR_READ_ONLY, "Player profile");
    Com_ExecStartupConfigs(localClientNum, nullptr);
}

// Stand-in: no profile can be selected until player profiles exist.
bool Com_PlayerProfilesAvailable()
{
    return false;
}

// The active profile's folder is "profiles/" and the text of
// "com_playerProfile"; the formatted part follows it. The result is always
// terminated, cut at the buffer's size; false when it was cut.
bool Com_BuildPlayerProfilePath(char *buffer, int size, const char *fmt, ...)
{
    if (!buffer || size <= 0)
        return false;
    const Dvar *profile = Dvar_FindVar("com_playerProfile");
    const char *name = profile && profile->current.string ? profile->current.string : "";
    int used = snprintf(buffer, (size_t)size, "profiles/%s/", name);
    bool whole = used >= 0 && used < size;
    if (used >= 0 && used < size - 1)
    {
        va_list args;
        va_start(args, fmt);
        const int rest = vsnprintf(buffer + used, (size_t)(size - used), fmt, args);
        va_end(args);
        whole = rest >= 0 && rest < size - used;
    }
    buffer[size - 1] = 0;
    return whole;
}

const char *GamerProfile_GetClanAbbrev(int)
{
    return "";
}

void Live_RegisterDvars()
{
    // Stand-in until the party registers its settings: whether peers may join a running game.
    Dvar_RegisterBool("party_joinInProgressAllowed", false, 0, "Allow players to join a game in progress");
}

void Live_Init() {}

void Live_KeepAlive() {}

void Live_Frame() {}

void Live_FrameIfDue()
{
    static int lastFrameMs;
    int now = Sys_Milliseconds();
    if (now - lastFrameMs < 15001)
        return;
    lastFrameMs = now;
    Live_Frame();
}

void Live_DeleteSession() {}

int Live_GetSignedInController()
{
    return -1;
}

void Party_Frame() {}

bool Party_IsActive(int instance)
{
    const PartyData *party = Party_GetData(instance);
    return party && party->active;
}

bool Party_IsInGame(int instance)
{
    const PartyData *party = Party_GetData(instance);
    return party && party->inGame;
}

bool Party_IsHost(int instance)
{
    const PartyData *party = Party_GetData(instance);
    return party && party->isHost;
}

bool Party_KeepPartyOnError()
{
    return false;
}

void Party_Sleep(int) {}

void Party_StopParty(int instance)
{
    PartyData *party = Party_GetData(instance);
    if (party)
        Party_InitData(party);
}

void PartyClient_OnGameHostLost(int) {}

void GamerProfile_Frame()
{
    GPad_Poll();
}

// Stand-in until the party keeps member addresses: no member has one.
int Party_FindMemberByAddr(const PartyData *, const NetAdr &)
{
    return -1;
}

// Stand-in until the party handles out-of-band texts: it takes none.
bool Party_HandleOOBPacket(PartyData *, const char *, int, const NetAdr &)
{
    return false;
}
