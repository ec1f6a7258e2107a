// Client commands: the text commands a client sends that the server does not
// handle itself, and the replies and chat lines the game sends back.
#pragma once

struct GameEntity;

enum
{
    CONCAT_ARGS_SIZE = 1024,
    UNKNOWN_COMMAND_REPLY_SIZE = 64,
    SAY_NAME_SIZE = 64,
    SAY_PREFIX_SIZE = 64,
    SAY_LINE_SIZE = 128,
    GIVE_NAME_MAX = 63,   // longest item or weapon name give and take accept
};

// Arguments start, start + 1, ... of the command being handled, joined with
// single blanks; stops before the text would pass 1022 characters.
const char *ConcatArgs(int start);
// "sv_cheats" set and the player alive; else the refusal is sent and false.
bool CheatsOk(GameEntity *ent);
// A command only the host (the local player) or a cheating server may run;
// else the cheat refusal is sent and false.
bool G_HostOrCheatsOk(GameEntity *ent);
// The reply text (a key, or a key, 0x15 and its parameter) to the entity's client.
void G_SendReply(GameEntity *ent, const char *text);

void G_Say(GameEntity *ent, const char *text);
void G_SayTo(GameEntity *ent, GameEntity *other, char colourChar, const char *name, const char *text);
// A copy of chat text without what could break the quoted command or the log
// line: '"', '\', line breaks and every other control byte.
void G_CleanChatText(const char *in, char *out, int outSize);

// Fog switch: config string 9's key "0" and the AI's fog sight limit.
void G_FogSwitch(const char *text);
extern float g_fogSightLimit;
extern float g_fogSightLimitSquared;

// The cheat commands (g_cmds_cheats.cpp).
void Cmd_Give_f(GameEntity *ent);
void Cmd_Take_f(GameEntity *ent);
void Cmd_God_f(GameEntity *ent);
void Cmd_DemiGod_f(GameEntity *ent);
void Cmd_Notarget_f(GameEntity *ent);
void Cmd_Noclip_f(GameEntity *ent);
void Cmd_UFO_f(GameEntity *ent);
void Cmd_Kill_f(GameEntity *ent);
void Cmd_SetViewpos_f(GameEntity *ent);
void Cmd_JumpToNode_f(GameEntity *ent);
void Cmd_DropWeapon_f(GameEntity *ent);
// Whether a give or take name is one the game could know: 1 to 63 letters,
// digits, '_', '-' or '.', never a path.
bool G_IsSafeItemName(const char *name);

// Services of parts not built yet (g_cmds_standins.cpp).
int G_CmdPathNodeCount();
bool G_CmdPathNodePlacement(int nodeNum, float *origin, float *yaw);
// Spawns the weapon item at the player and lets him pick it up (g_item_spawn.cpp).
void G_CmdGiveWeaponItem(GameEntity *ent, int itemIndex);
