// Party, lobby and online glue: what the core services and the asset
// database use of it.
#pragma once

enum PartyInstance
{
    PARTY_INSTANCE_PARTY = 0,
    PARTY_INSTANCE_LOBBY = 1,
    PARTY_INSTANCE_COUNT = 2,
};

enum
{
    PARTY_MAX_MEMBERS = 4,
    PARTY_MEMBER_PRESENT_STATE = 2,   // a member whose state is above this is present
};

struct PartyMember
{
    int state;
    int lastRoundResult;        // the player's score at the end of the last round
    bool lastRoundResultSent;   // cleared when a new result is set
};

// A party or lobby: whether it runs, and its member slots.
struct PartyData
{
    bool active;
    bool inGame;
    bool isHost;
    PartyMember members[PARTY_MAX_MEMBERS];
    bool memberStateChanged;    // the members' records changed since the party last looked
};

// Null for an instance outside PARTY_INSTANCE_COUNT.
PartyData *Party_GetData(int instance);
void Party_InitData(PartyData *party);
// The number of present members of the party instance; 0 for a bad instance.
int Party_GetPresentMemberCount(int instance);
// The member of the party with that address; negative when none.
struct NetAdr;
int Party_FindMemberByAddr(const PartyData *party, const NetAdr &adr);
// Offers a connectionless text (tokenized on the second argument stack) to
// the party; true when it took it.
bool Party_HandleOOBPacket(PartyData *party, const char *text, int controller, const NetAdr &adr);

void LiveStorage_RegisterCommands();
void ImpCount_Reset();
void Com_RegisterPlayerProfileDvars(int localClientNum);
// Whether a player can select a profile at all ("com_playerProfile" names it).
bool Com_PlayerProfilesAvailable();
// False when the path was cut to fit the buffer.
bool Com_BuildPlayerProfilePath(char *buffer, int size, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 3, 4)))
#endif
    ;
const char *GamerProfile_GetClanAbbrev(int controllerIndex);   // "" when none

void Live_RegisterDvars();
void Live_Init();
void Live_KeepAlive();
void Live_Frame();
// Live_Frame when more than 15 seconds passed since the last such call (used
// while the graphics device is lost).
void Live_FrameIfDue();
void Live_DeleteSession();
int Live_GetSignedInController();       // -1 when none
extern bool liveLocalPlay;

void Party_Frame();
bool Party_IsActive(int instance);
bool Party_IsInGame(int instance);
bool Party_IsHost(int instance);
bool Party_KeepPartyOnError();
void Party_Sleep(int instance);
void Party_StopParty(int instance);
void PartyClient_OnGameHostLost(int instance);

void GamerProfile_Frame();

// The gamer profile of each controller: whether it is loaded, and the copies
// of its settings (among them the mission globals "mg%d") into dvars and back.
enum
{
    GAMER_PROFILE_CONTROLLERS = 4,
    MISSION_GLOBAL_MAX_DVARS = 30,
};
bool GamerProfile_IsLoaded(int controllerIndex);
void GamerProfile_UpdateDvarsFromProfile(int controllerIndex);
void GamerProfile_UpdateProfileFromDvars(int controllerIndex, int writeWhenChanged);
// For tests.
struct GamerProfileCopyCounts
{
    int toDvars;
    int fromDvars;
};
void GamerProfile_SetLoadedForTest(int controllerIndex, bool loaded);
int GamerProfile_GetMissionGlobalForTest(int controllerIndex, int index);
GamerProfileCopyCounts GamerProfile_GetCopyCountsForTest();
void GamerProfile_ResetForTest();
