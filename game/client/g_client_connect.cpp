// Client connection, user info and the name filter.
#include "game/g_local.h"

#include <stdlib.h>
#include <string.h>

#include "ai/ai_path.h"
#include "core/core.h"
#include "game/client/g_ip_filter.h"
#include "game/g_frame.h"
#include "game/weapon/g_combat.h"
#include "gameshared/gameshared.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
// Takes a player slot from connection to disconnection and keeps its name and user info current.
// ClientConnect checks admission first, fills the records of a slot whose entity has no sentient,
// then has ClientUserinfoChanged read the user info; ClientBegin marks the slot connected.
// ClientDisconnect undoes this in a fixed order: script and followers are told while the entity
// still stands, then the entity is freed and the record released. The methods share the slot
// number as the index into g_entities and g_clients, so it is range-checked before use.
enum
{
    CONNECT_PATHS_TOOL = 2,
    NAME_MAX_CHARS = CLIENT_NAME_SIZE - 1,
    NAME_MAX_SPACE_RUN = 3,
    SENTIENT_PLAYER_MAX_VISIBLE_DIST = 8192,
    BANNED_IP_TEXT_SIZE = 1536,
};

const char kBadUserinfo[] = "\\name\\badinfo";
const char kUnnamedPlayer[] = "UnnamedPlayer";

// Every index below is checked here first: the records are arrays of four.
void CheckClientSlot(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS || clientNum >= SV_GetMaxClients())
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_GetUserinfo: bad index %i\n", clientNum);
}

// The first octet in the low byte, as the filter entries keep it.
uint32_t AddressWord(const uint8_t address[4])
{
    // Octets 1, 2, 3, 4 give 0x04030201, whatever the byte order of the machine.
    return (uint32_t)address[0] | ((uint32_t)address[1] << 8) | ((uint32_t)address[2] << 16) |
           ((uint32_t)address[3] << 24);
}

bool FilterMatches(const IPFilter &filter, uint32_t address)
{
    // Only the address is masked, so compare must hold no bits outside mask or the filter can
    // match nothing. Mask 0x0000FFFF with compare 0x00000201 matches every address whose first two
    // octets are 1 and 2.
    return (address & filter.mask) == filter.compare;
}

// The list of "addip" and the addresses "g_banIPs" holds (a server's
// configuration may set the dvar alone).
bool AddressIsBanned(const uint8_t address[4])
{
    const uint32_t word = AddressWord(address);
    for (int i = 0; i < g_ipFilterCount; ++i)
    {
        // An entry whose compare is 0xFFFFFFFF takes no part in the search.
        if (g_ipFilters[i].compare != 0xFFFFFFFFu && FilterMatches(g_ipFilters[i], word))
            return true;
    }
    if (!gdvar.g_banIPs)
        return false;
    char text[BANNED_IP_TEXT_SIZE];
    // The scan below writes terminators between the tokens, so it works on a copy and leaves the
    // dvar's own string whole.
    I_strncpyz(text, gdvar.g_banIPs->current.string, sizeof(text));
    for (char *token = text; *token;)
    {
        while (*token == ' ')
            ++token;
        if (!*token)
            break;
        char *end = token;
        while (*end && *end != ' ')
            ++end;
        // Read before the terminator is written, because afterwards every token would look like
        // the last one. For the last token, end + 1 would step past the end of the text.
        const bool last = !*end;
        *end = 0;
        IPFilter filter;
        // A token that does not parse is passed over and the search goes on with the next.
        if (G_ParseIPFilter(token, &filter) && FilterMatches(filter, word))
            return true;
        if (last)
            break;
        token = end + 1;
    }
    return false;
}

// Compares every byte of the longer text whatever the earlier bytes were, so
// the time taken tells nothing of how much of a guess was right.
bool SecretsEqual(const char *a, const char *b)
{
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    const size_t count = lengthA > lengthB ? lengthA : lengthB;
    unsigned difference = lengthA == lengthB ? 0u : 1u;
    for (size_t i = 0; i < count; ++i)
    {
        // The shorter text counts as zeros past its end, so "ab" against "abc" compares 0 with 'c'
        // in the last round. Differences are only gathered, never acted on inside the loop.
        const unsigned char ca = i < lengthA ? (unsigned char)a[i] : 0;
        const unsigned char cb = i < lengthB ? (unsigned char)b[i] : 0;
        difference |= (unsigned)(ca ^ cb);
    }
    return difference == 0;
}

void RunPlayerCallback(GameEntity *ent, int handle)
{
    // Handle 0 means there is no script function to run.
    if (!handle)
        return;
    Scr_FreeThread(Scr_ExecEntityThread(SCRIPTINSTANCE_SERVER, ent->s.number, (unsigned)handle, 0, 0),
                   SCRIPTINSTANCE_SERVER);
}

// The first connect of a slot: a fresh record, the player entity and its sentient.
void SetUpNewClient(int clientNum, GameEntity *ent, GameClient *client)
{
    memset(client, 0, sizeof(*client));
    ClientInfo *ci = BG_GetServerClientInfo(clientNum);
    // Has to be read before the memset below, which would lose the pointer.
    XAnimTree *tree = ci->pXAnimTree;   // the level's tree for this slot stays
    memset(ci, 0, sizeof(*ci));
    ci->pXAnimTree = tree;
    ci->infoValid = 1;

    G_InitGentity(ent);
    ent->handler = 0;
    ent->client = client;
    ent->s.clientNum = clientNum;
    client->ps.moveSpeedScaleMultiplier = client->moveSpeedScale;
    client->ps.clientNum = clientNum;

    Sentient *sentient = Sentient_Alloc();
    // The lines below write through sentient, so the error must not return here.
    if (!sentient)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "No sentient for player.\n");
    sentient->ent = ent;
    sentient->team = SENTIENT_TEAM_NEUTRAL;
    sentient->maxvisibledist = SENTIENT_PLAYER_MAX_VISIBLE_DIST;
    sentient->attackeraccuracy = 1.0f;
    // This pointer is also the mark of a slot that was set up: ClientConnect takes an entity
    // without a sentient for a first connect.
    ent->sentient = sentient;

    client->connected = CLIENT_CONNECTING;
    client->sessionState = SESSION_SPECTATOR;
    client->clientState.team = SENTIENT_TEAM_NEUTRAL;
    client->moveSpeedScale = 1.0f;
}
}   // namespace

const char *G_CheckClientAdmission(int clientNum, const char *userinfo)
{
    if (SV_IsClientLocal(clientNum))
        return nullptr;
    uint8_t address[4];
    // When no address can be had, the ban check is passed over and the password still decides.
    if (SV_GetClientAddress(clientNum, address) && AddressIsBanned(address))
        return "GAME_BANNED";
    const char *password = gdvar.g_password ? gdvar.g_password->current.string : "";
    if (password[0] && !SecretsEqual(Info_ValueForKey(userinfo, "password"), password))
        return "GAME_INVALIDPASSWORD";
    return nullptr;
}

const char *ClientConnect(int clientNum, unsigned persObject)
{
    CheckClientSlot(clientNum);
    char userinfo[CLIENT_USERINFO_SIZE];
    SV_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    // A refusal leaves before the slot's entity or record is touched.
    if (const char *refusal = G_CheckClientAdmission(clientNum, userinfo))
        return refusal;

    const Dvar *connectPaths = Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    if (connectPaths->current.integer == CONNECT_PATHS_TOOL && clientNum == 0)
        Path_InitPaths();

    GameEntity *ent = &g_entities[clientNum];
    GameClient *client = &g_clients[clientNum];
    // Released before SetUpNewClient may wipe the record, since a memset over a live handle would
    // leave its link record listed.
    EntHandle_SetEnt(&client->lookAtEnt, nullptr);

    // Kept in a variable because SetUpNewClient sets the sentient, and the answer is needed again
    // for the script callback.
    const bool firstConnect = !ent->sentient;
    if (firstConnect)
        SetUpNewClient(clientNum, ent, client);

    // Zero is a real client slot, so the cleared record would seem to follow client 0; -1 stands
    // for none.
    client->ps.corpseIndex = -1;
    client->followClient = -1;
    client->spectatorClient = -1;
    client->clientState.clientIndex = clientNum;
    client->pers = (int)persObject;

    // Comes after the set-up because it copies clientState.team into the ClientInfo, and before
    // the callback so that script finds the name in place.
    ClientUserinfoChanged(clientNum);

    if (firstConnect && !G_IsToolMode())
        RunPlayerCallback(ent, g_scr_data.playerConnect);
    return nullptr;
}

void ClientBegin(int clientNum)
{
    CheckClientSlot(clientNum);
    GameEntity *ent = &g_entities[clientNum];
    GameClient *client = &g_clients[clientNum];
    client->connected = CLIENT_CONNECTED;
    client->ps.pm_type = PM_SPECTATOR;
    Scr_Notify(ent, scr_const.begin, 0);
}

void ClientUserinfoChanged(int clientNum)
{
    CheckClientSlot(clientNum);
    GameClient *client = &g_clients[clientNum];

    char userinfo[CLIENT_USERINFO_SIZE];
    SV_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    userinfo[sizeof(userinfo) - 1] = 0;
    // One quote or semicolon discards the whole user info, not just the value holding it; the
    // player is then named "badinfo" and his other keys are gone.
    if (strchr(userinfo, '"') || strchr(userinfo, ';'))
        I_strncpyz(userinfo, kBadUserinfo, sizeof(userinfo));

    client->isLocal = SV_IsClientLocal(clientNum) ? 1 : 0;
    client->predictItemPickup = atoi(Info_ValueForKey(userinfo, "cg_predictItems")) != 0;

    ClientCleanName(Info_ValueForKey(userinfo, "name"), client->clientState.name, sizeof(client->clientState.name));
    I_strncpyz(client->netname, client->clientState.name, sizeof(client->netname));
    I_strncpyz(client->clientState.clanAbbrev, Info_ValueForKey(userinfo, "clanAbbrev"),
               sizeof(client->clientState.clanAbbrev));

    ClientInfo *ci = BG_GetServerClientInfo(clientNum);
    ci->clientNum = clientNum;
    I_strncpyz(ci->name, client->clientState.name, sizeof(ci->name));
    // The ClientInfo holds copies of name and team, so a later change to clientState alone does
    // not reach it.
    ci->team = client->clientState.team;
}

void ClientCleanName(const char *in, char *out, int outSize)
{
    if (outSize <= 0)
        return;
    // Leaves room for the terminator: outSize 16 allows 15 characters, outSize 64 still only 31.
    const int limit = outSize - 1 < NAME_MAX_CHARS ? outSize - 1 : NAME_MAX_CHARS;
    int length = 0;
    int spaces = 0;
    while (*in && length < limit)
    {
        const char c = *in++;
        // The caret goes together with whatever character follows it, so no caret reaches the
        // output: "^1Bob" becomes "Bob". A caret at the very end has nothing to skip and ends the
        // loop.
        if (c == '^')
        {
            if (!*in)
                break;
            ++in;   // the colour digit
            continue;
        }
        if (c == ' ')
        {
            // The length test comes first, so leading spaces are dropped without being counted.
            // Five spaces between two letters come out as three: the fourth and fifth raise the
            // count past the limit.
            if (length == 0 || ++spaces > NAME_MAX_SPACE_RUN)
                continue;
        }
        else
        {
            spaces = 0;
        }
        out[length++] = c;
    }
    out[length] = 0;
    // Reached by names made only of spaces and colour codes as well as by empty ones.
    if (length == 0)
        I_strncpyz(out, kUnnamedPlayer, outSize);
}

void ClientDisconnect(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_GetUserinfo: bad index %i\n", clientNum);
    GameEntity *ent = &g_entities[clientNum];
    GameClient *client = &g_clients[clientNum];

    if (Scr_IsActive())
    {
        // The count given to Scr_Notify must equal the number of values pushed here.
        Scr_AddString(SCRIPTINSTANCE_SERVER, "disconnect");
        Scr_AddString(SCRIPTINSTANCE_SERVER, "-1");
        Scr_Notify(ent, scr_const.menuresponse, 2);
    }

    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        GameClient &other = g_clients[i];
        // The last test makes sure the entity really leads to this record, since StopFollowing
        // works through ent->client.
        if (other.connected != CLIENT_FREE && other.sessionState == SESSION_SPECTATOR &&
            other.followClient == clientNum && g_entities[i].client == &other)
            StopFollowing(&g_entities[i]);
    }

    HudElem_FreeForClient(ent);

    // Runs before the entity is freed, so the script still has the player to work on.
    if (Scr_IsActive())
        RunPlayerCallback(ent, g_scr_data.playerDisconnect);

    // What holds the player by his entity number alone would hold the next
    // occupant of the slot: the gun he used stays taken, the vehicle seat
    // keeps him.
    G_ClientLeaveTurret(ent);
    VEH_ForgetRider(ent);
    G_FreeEntity(ent);
    // Puts back the entity's link to its record after the free. A connect that finds a sentient on
    // the entity skips SetUpNewClient and would not set it.
    ent->client = client;
    // Released, not left for the next connect's clear: a cleared handle
    // would keep its link record listed under the entity it named, whose
    // free would then clear the newcomer's handle.
    EntHandle_SetEnt(&client->lookAtEnt, nullptr);
    EntHandle_SetEnt(&client->useHoldEnt, nullptr);
    G_ResetClientNotifiesFor(clientNum);
    g_combatTallies[clientNum] = CombatTally{};   // his kills and deaths leave with him
    // Set near the end, so the slot counts as taken during the callbacks above; the scoreboard
    // skips it from here on.
    client->connected = CLIENT_FREE;
    memset(&client->clientState, 0, sizeof(client->clientState));
}
