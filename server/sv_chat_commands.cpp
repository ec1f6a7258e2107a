// Console chat ("say", "tell") and the per-player options the operator sets:
// perks and the collectible options.
#include <string.h>

#include "server/sv_local.h"
#include "server/sv_operator_local.h"

namespace
{
// The joined arguments are cut to SV_CHAT_TEXT_LIMIT characters before the prefix goes in front,
// so the finished line stays near SV_CHAT_SIZE.
enum
{
    SV_CHAT_SIZE = 1024,
    SV_CHAT_TEXT_LIMIT = 1015,
};

// A name's index is its bit number in PlayerState::collectibles, so the order matters: card13 sits
// at index 9 and card10 at index 11. Sorting the names would change what every stored bit means.
const char *const sv_collectibleNames[SV_COLLECTIBLE_COUNT] = {
    "collectible_card01", "collectible_card02", "collectible_card03", "collectible_card04", "collectible_card05",
    "collectible_card06", "collectible_card07", "collectible_card08", "collectible_card09", "collectible_card13",
    "collectible_card11", "collectible_card10", "collectible_card12",
};

// "console: " and the arguments from first on, joined by blanks; quotes
// around a quoted text are taken off.
void SV_BuildChatText(int first, char *out, int size)
{
    char text[SV_CHAT_SIZE];
    // I_strncat appends to what is there, so the buffer has to start as an empty string.
    text[0] = 0;
    for (int i = first; i < Cmd_ServerArgc(); ++i)
    {
        if (i > first)
            I_strncat(text, sizeof(text), " ");
        I_strncat(text, sizeof(text), Cmd_ServerArgv(i));
    }
    // The cut comes before the quotes are looked at: a quoted text longer than the limit has
    // already lost its closing quote and gives up only the opening one.
    text[SV_CHAT_TEXT_LIMIT] = 0;
    const char *body = text;
    if (text[0] == '"')
    {
        ++body;
        const size_t length = strlen(text);
        // A lone quote counts as the opening one only. For "hi" in quotes the length is 4, index 3
        // is cleared and body starts at index 1.
        if (length > 1 && text[length - 1] == '"')
            text[length - 1] = 0;
    }
    Com_sprintf(out, size, "console: %s", body);
}

// The game clients of the slots in the world.
PlayerState *SV_PlayerStateOf(const ServerClient *cl)
{
    if (cl->state == SV_CS_FREE || !cl->gentity || !cl->gentity->client)
        return nullptr;
    return &cl->gentity->client->ps;
}

// SV_COLLECTIBLE_COUNT doubles as the answer for a wrong argument count or an unknown name;
// callers must test for it before shifting by the result. Names match by exact case.
int SV_CollectibleArgument()
{
    if (Cmd_ServerArgc() != 2)
        return SV_COLLECTIBLE_COUNT;
    for (int i = 0; i < SV_COLLECTIBLE_COUNT; ++i)
    {
        if (!strcmp(Cmd_ServerArgv(1), sv_collectibleNames[i]))
            return i;
    }
    return SV_COLLECTIBLE_COUNT;
}

// Every player's collectible mask through change (set or clear bits of mask).
void SV_ChangeCollectibles(int setBits, int clearBits)
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        PlayerState *ps = SV_PlayerStateOf(&svs.clients[i]);
        // Clearing comes before setting, so a bit in both masks ends up set. Adding index 1 to
        // mask 5 gives 7.
        if (ps)
            ps->collectibles = (ps->collectibles & ~clearBits) | setBits;
    }
    SV_CollectibleList_f();
}
}   // namespace

const char *SV_CollectibleName(int index)
{
    return index >= 0 && index < SV_COLLECTIBLE_COUNT ? sv_collectibleNames[index] : nullptr;
}

void SV_ConSay_f()
{
    if (!SV_RunningOrSay() || Cmd_ServerArgc() < 2)
        return;
    char text[SV_CHAT_SIZE];
    SV_BuildChatText(1, text, sizeof(text));
    SV_SendServerCommand(nullptr, 0, "%c \"%c%s\"", 'h', 0x15, text);
}

void SV_ConTell_f()
{
    if (!SV_RunningOrSay() || Cmd_ServerArgc() < 3)
        return;
    const int num = SV_SlotNumberOf(Cmd_ServerArgv(1));
    // The range test must stay ahead of the state test, which indexes the slots with num.
    if (num < 0 || num >= SV_GetMaxClients() || svs.clients[num].state != SV_CS_ACTIVE)
        return;
    char text[SV_CHAT_SIZE];
    SV_BuildChatText(2, text, sizeof(text));
    SV_SendServerCommand(&svs.clients[num], 0, "%c \"%c%s\"", 'h', 0x15, text);
}

void SV_SetPerk_f()
{
    ServerClient *cl = SV_GetPlayerByName();
    if (!cl || Cmd_ServerArgc() < 3)
        return;
    const int perk = BG_GetPerkIndexForName(Cmd_ServerArgv(2));
    // PERK_COUNT or anything above it counts as an unknown name and must not reach the shift
    // below.
    if (perk >= PERK_COUNT)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "Unknown perk: %s\n", Cmd_ServerArgv(2));
        return;
    }
    PlayerState *ps = SV_PlayerStateOf(cl);
    if (ps)
        ps->perks |= 1u << perk;
}

void SV_CollectibleList_f()
{
    Com_Printf(CON_CHANNEL_SERVER, "Current Collectible Options:\n");
    // Slot 0's mask stands for everyone's. Without a player there, ps is null and the first list
    // stays empty.
    const PlayerState *ps = SV_PlayerStateOf(&svs.clients[0]);
    for (int i = 0; i < SV_COLLECTIBLE_COUNT && ps; ++i)
    {
        if (ps->collectibles & (1 << i))
            Com_Printf(CON_CHANNEL_SERVER, "\t%s\n", sv_collectibleNames[i]);
    }
    Com_Printf(CON_CHANNEL_SERVER, "\nAll Available Collectible Options:\n");
    for (const char *name : sv_collectibleNames)
        Com_Printf(CON_CHANNEL_SERVER, "\t%s\n", name);
}

void SV_CollectibleAdd_f()
{
    const int index = SV_CollectibleArgument();
    if (index < SV_COLLECTIBLE_COUNT)
        SV_ChangeCollectibles(1 << index, 0);
}

void SV_CollectibleRemove_f()
{
    const int index = SV_CollectibleArgument();
    if (index < SV_COLLECTIBLE_COUNT)
        SV_ChangeCollectibles(0, 1 << index);
}

void SV_CollectibleClear_f()
{
    // All bits go, including those beyond the named collectibles.
    SV_ChangeCollectibles(0, ~0);
}
