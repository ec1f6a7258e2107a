// The cheat commands: give and take, the god modes and movement toggles,
// suicide, teleports and dropping the weapon in hand.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/client/g_client_think_standins.h"
#include "game/client/g_cmds.h"
#include "game/g_dvars.h"
#include "game/g_init_seams.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/spawn/g_simple_spawns.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
// Carries out the cheat commands on the sender's entity. The handlers test neither cheats nor
// life, so they must be reached through the command table's checks. Give and take read their words
// through ReadItemArgs and then run down a chain of branches: a single matching word stops at its
// branch, while "all" passes through health, weapons and ammo. Amounts are clamped on reading and
// again on adding. The teleports check their numbers before handing over a placement.
enum
{
    FL_GODMODE = 0x1,
    FL_DEMI_GODMODE = 0x2,
    FL_NOTARGET = 0x4,
    GIVE_ALL_AMMO = 998,
    // Amounts beyond this are held to it, so no sum of health or ammunition
    // can overflow.
    CHEAT_AMOUNT_LIMIT = 1000000,
};

int ClampedAmount(const char *text)
{
    // strtol saturates on huge numbers, so these still end at the limit. Text without digits gives
    // 0, which give and take treat as no amount.
    const long value = strtol(text, nullptr, 10);
    if (value > CHEAT_AMOUNT_LIMIT)
        return CHEAT_AMOUNT_LIMIT;
    if (value < -CHEAT_AMOUNT_LIMIT)
        return -CHEAT_AMOUNT_LIMIT;
    return (int)value;
}

int AddClamped(int value, int amount)
{
    // Added in 64 bits so the sum cannot wrap before it is compared. The floor is -2147483647,
    // which can still be negated.
    const long long sum = (long long)value + amount;
    if (sum > 2147483647LL)
        return 2147483647;
    if (sum < -2147483647LL)
        return -2147483647;
    return (int)sum;
}

// Reads the name and amount of give or take; false for a name that must not
// be looked up (empty, too long, or not a plain item word).
bool ReadItemArgs(const char *command, char *name, int nameSize, int *amount)
{
    Cmd_ServerArgvBuffer(1, name, nameSize);
    if (!name[0])
        return false;
    if (!G_IsSafeItemName(name))
    {
        Com_Printf(CON_CHANNEL_SERVER, "%s: ignored a bad item name\n", command);
        return false;
    }
    *amount = ClampedAmount(ConcatArgs(2));
    return true;
}

void TakeAmmo(PlayerState *ps, int weapon, int amount)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->ammoIndex < 0 || def->ammoIndex >= MAX_AMMO_INDEXES)
        return;
    // The reserve pays first and the clip covers what is missing: with 20 in reserve, 15 in the
    // clip and 30 to take, reserve becomes -10, the ammo 0 and the clip 5.
    const int reserve = AddClamped(ps->ammo[def->ammoIndex], -amount);
    if (reserve >= 0)
    {
        ps->ammo[def->ammoIndex] = reserve;
        return;
    }
    ps->ammo[def->ammoIndex] = 0;
    if (def->clipIndex < 1 || def->clipIndex >= MAX_CLIP_INDEXES)
        return;
    const int clip = AddClamped(ps->ammoclip[def->clipIndex], reserve);
    ps->ammoclip[def->clipIndex] = clip < 0 ? 0 : clip;
}

void EmptyWeapon(PlayerState *ps, int weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES)
        ps->ammo[def->ammoIndex] = 0;
    if (def->clipIndex >= 0 && def->clipIndex < MAX_CLIP_INDEXES)
        ps->ammoclip[def->clipIndex] = 0;
}

void ToggleFlag(GameEntity *ent, int flag, const char *onKey, const char *offKey)
{
    // flag has to be a single bit, and the reply is chosen after the flip, so it tells the new
    // state.
    ent->flags ^= flag;
    G_SendReply(ent, (ent->flags & flag) ? onKey : offKey);
}

bool ParseFinite(const char *text, float *out)
{
    char *end = nullptr;
    const float value = strtof(text, &end);
    // Refuses text without a number, "nan", "inf" and values too large for a float, and then
    // leaves out unwritten. Trailing text is ignored: "12abc" reads as 12.
    if (end == text || !isfinite(value))
        return false;
    *out = value;
    return true;
}
}   // namespace

bool G_IsSafeItemName(const char *name)
{
    const size_t length = strlen(name);
    if (length == 0 || length > GIVE_NAME_MAX)
        return false;
    for (const char *c = name; *c; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-' || *c == '.';
        if (!plain)
            return false;
    }
    // Single dots pass the loop, so "a.b" is accepted while "a..b" is refused here.
    return !strstr(name, "..");
}

void Cmd_Give_f(GameEntity *ent)
{
    char name[CONCAT_ARGS_SIZE];
    int amount = 0;
    if (!ReadItemArgs("give", name, sizeof(name), &amount))
        return;
    PlayerState *ps = &ent->client->ps;
    const bool all = !I_stricmp(name, "all");
    const int weaponCount = BG_GetNumWeapons();

    // Only the first six letters are compared, so "health5" matches as well. An amount is added
    // and may pass the maximum; zero or none resets health and its maximum to the dvar.
    if (all || !I_strnicmp(name, "health", 6))
    {
        if (amount)
            ent->health = AddClamped(ent->health, amount);
        else
        {
            ps->stats[PS_STAT_MAX_HEALTH] = gdvar.g_player_maxhealth->current.integer;
            ent->health = gdvar.g_player_maxhealth->current.integer;
        }
        if (!all)
            return;
    }
    if (all || !I_stricmp(name, "weapons"))
    {
        for (int i = 1; i <= weaponCount; ++i)
        {
            BG_TakePlayerWeapon(ps, i, true);
            G_GivePlayerWeapon(ps, i, 0);
        }
        if (!all)
            return;
    }
    if (all || !I_strnicmp(name, "ammo", 4))
    {
        if (amount)
        {
            if (ps->weapon)
                Item_AddAmmo(ent, ps->weapon, ent->s.weaponModel, amount, false);
        }
        else
        {
            for (int i = 1; i <= weaponCount; ++i)
                Item_AddAmmo(ent, i, 0, GIVE_ALL_AMMO, false);
        }
        if (!all)
            return;
    }
    // "allammo" did not match the ammo test above, since it does not begin with those four
    // letters. Unlike ammo with an amount, it reaches every weapon and not just the one in hand.
    if (!I_strnicmp(name, "allammo", 7) && amount)
    {
        for (int i = 1; i <= weaponCount; ++i)
            Item_AddAmmo(ent, i, 0, amount, false);
        return;
    }
    if (all)
        return;
    // Only the host may bring a weapon into the level by name. A remote peer
    // is given only the weapons the level has loaded: every name it makes up
    // would otherwise register one more weapon (a missing weapon file loads as
    // the default weapon under that name), until the full table ends the level.
    const int itemIndex =
        SV_IsClientLocal(ent->s.number) ? BG_FindItemSlotForWeaponName(name, 0) : BG_FindWeaponIndexForName(name);
    if (itemIndex)
        G_CmdGiveWeaponItem(ent, itemIndex);
}

void Cmd_Take_f(GameEntity *ent)
{
    char name[CONCAT_ARGS_SIZE];
    int amount = 0;
    if (!ReadItemArgs("take", name, sizeof(name), &amount))
        return;
    PlayerState *ps = &ent->client->ps;
    const bool all = !I_stricmp(name, "all");
    const int weaponCount = BG_GetNumWeapons();

    if (all || !I_strnicmp(name, "health", 6))
    {
        if (amount)
        {
            ent->health = AddClamped(ent->health, -amount);
            // Take leaves at least 1 health: 30 less 50 is -20 and is raised to 1.
            if (ent->health < 1)
                ent->health = 1;
        }
        else
            ent->health = 1;
        if (!all)
            return;
    }
    if (all || !I_stricmp(name, "weapons"))
    {
        for (int i = 1; i <= weaponCount; ++i)
            BG_TakePlayerWeapon(ps, i, true);
        // The weapon in hand was just taken, so the selection is cleared here and sent to the
        // client as command 'a' with 0.
        if (ps->weapon)
        {
            ps->weapon = 0;
            SV_GameSendServerCommand(ent->s.number, 1, va("%c %i", 'a', 0));
        }
        if (!all)
            return;
    }
    if (all || !I_strnicmp(name, "ammo", 4))
    {
        if (amount)
        {
            if (ps->weapon)
                TakeAmmo(ps, ps->weapon, amount);
        }
        else
        {
            for (int i = 1; i <= weaponCount; ++i)
                EmptyWeapon(ps, i);
        }
        if (!all)
            return;
    }
    if (!I_strnicmp(name, "allammo", 7) && amount)
    {
        for (int i = 1; i <= weaponCount; ++i)
            TakeAmmo(ps, i, amount);
    }
}

void Cmd_God_f(GameEntity *ent)
{
    ToggleFlag(ent, FL_GODMODE, "GAME_GODMODE_ON", "GAME_GODMODE_OFF");
}

void Cmd_DemiGod_f(GameEntity *ent)
{
    ToggleFlag(ent, FL_DEMI_GODMODE, "GAME_DEMI_GODMODE_ON", "GAME_DEMI_GODMODE_OFF");
}

void Cmd_Notarget_f(GameEntity *ent)
{
    ToggleFlag(ent, FL_NOTARGET, "GAME_NOTARGETON", "GAME_NOTARGETOFF");
}

void Cmd_Noclip_f(GameEntity *ent)
{
    GameClient *client = ent->client;
    // noclip and ufo are separate switches, and turning one on leaves the other as it was. With
    // either set, ClientSpawn gives the entity no contents.
    client->noclip = !client->noclip;
    G_SendReply(ent, client->noclip ? "GAME_NOCLIPON" : "GAME_NOCLIPOFF");
}

void Cmd_UFO_f(GameEntity *ent)
{
    GameClient *client = ent->client;
    client->ufo = !client->ufo;
    G_SendReply(ent, client->ufo ? "GAME_UFOON" : "GAME_UFOOFF");
}

void Cmd_Kill_f(GameEntity *ent)
{
    // Both god flags are cleared and both copies of the health zeroed before G_PlayerDie, so it is
    // handed a player already at zero and without protection.
    ent->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    ent->health = 0;
    ent->client->ps.stats[PS_STAT_HEALTH] = 0;
    BG_SetServerAnimScriptData(true);
    G_PlayerDie(ent, ent, ent, 100000, MOD_SUICIDE, 0, nullptr, 0);
    BG_SetServerAnimScriptData(false);
}

void Cmd_SetViewpos_f(GameEntity *ent)
{
    const int argc = Cmd_ServerArgc();
    float values[5] = {};
    // The command word counts too, so this means three to five numbers: x, y, z, then an optional
    // yaw and pitch.
    bool good = argc >= 4 && argc <= 6;
    for (int i = 1; good && i < argc; ++i)
        good = ParseFinite(Cmd_ServerArgv(i), &values[i - 1]);
    if (!good)
    {
        G_SendReply(ent, "GAME_USAGE\x15: setviewpos x y z yaw");
        return;
    }
    // The z given is for the eye: 160 with a view height of 60 puts the origin at 100.
    const float origin[3] = {values[0], values[1], values[2] - ent->client->ps.viewHeightCurrent};
    float angles[3] = {0.0f, argc >= 5 ? values[3] : 0.0f, 0.0f};
    if (argc == 6)
        angles[0] = values[4];
    G_SetPlayerPlacement(ent, origin, angles);
}

void Cmd_JumpToNode_f(GameEntity *ent)
{
    if (Cmd_ServerArgc() != 2)
    {
        G_SendReply(ent, "GAME_USAGE\x15: jumptonode nodenum\n");
        return;
    }
    const long parsed = strtol(Cmd_ServerArgv(1), nullptr, 10);
    // Numbers that do not fit an int become -1, which the range test below refuses, rather than
    // being cut to some valid node.
    const int nodeNum = parsed < -1 || parsed > 2147483647L ? -1 : (int)parsed;
    const int nodeCount = G_CmdPathNodeCount();
    float origin[3];
    float yaw = 0.0f;
    // The placement is asked for only with a number in range, and origin is used only if that call
    // succeeds.
    if (nodeNum < 0 || nodeNum >= nodeCount || !G_CmdPathNodePlacement(nodeNum, origin, &yaw))
    {
        G_SendReply(ent, va("GAME_USAGE\x15nodenum must be >= 0 and < %i\n", nodeCount));
        return;
    }
    const float angles[3] = {0.0f, yaw, 0.0f};
    G_SetPlayerPlacement(ent, origin, angles);
}

void Cmd_DropWeapon_f(GameEntity *ent)
{
    if (Drop_Weapon(ent, ent->s.weapon, ent->s.weaponModel, 0, 0.0f, 0.0f))
        G_AddEvent(ent, EV_NOAMMO, 0);
}
