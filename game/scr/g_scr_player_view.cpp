// The player methods that place the player and its view, read its input and
// switch single movement abilities on and off.
#include <math.h>
#include <string.h>

#include "client/client.h"
#include "core/core.h"
#include "game/scr/g_scr_precache.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliableCommand = 1;
// The client whose keyboard is this machine's.
const int kLocalClientNum = 0;
// Radii are fractions of the compass map's height extent. This one applies when the script gives
// no radius.
const float kDefaultLocationRadius = 0.15f;
// Stands in for the division by the map's extent when that extent is 0: a radius of 500 becomes
// 0.5.
const float kLocationRadiusWithoutMap = 0.001f;
// A radius of 1.0 becomes 63 steps, the largest number that fits in six bits.
const int kLocationRadiusSteps = 63;

// BUTTON_USE_EITHER joins the bits that the table below gives for +activate (0x8) and +usereload
// (0x20), so either key counts as use.
enum
{
    BUTTON_USE_EITHER = 0x28,   // use and use-or-reload
    WEAPFLAG_OFFHAND = 0x2,
    PMTYPE_FIRST_DEAD = 8,
    WEAPANIM_TOGGLE = 0x200,
    EFLAG_USING_TURRET = 0x300,
    PMF_NO_MELEE = 0x8000000,
};

// The command buttons a bound console command drives; 0 for a command that
// stands for none.
struct CommandButton
{
    const char *command;
    int buttons;
};
// Some commands drive two buttons at once: +breath_sprint is the 0x2 of +sprint with the 0x2000 of
// +holdbreath, and +speed_throw is 0x800 with 0x400000. The values are tested against the buttons
// of a player's command, so they must match its bits.
const CommandButton kCommandButtons[] = {
    {"+attack", 0x1},          {"+sprint", 0x2},         {"+breath_sprint", 0x2002}, {"+melee", 0x4},
    {"+melee_breath", 0x2004}, {"+activate", 0x8},       {"+reload", 0x10},          {"+usereload", 0x20},
    {"+leanleft", 0x40},       {"+leanright", 0x80},     {"+prone", 0x100},          {"+movedown", 0x200},
    {"+moveup", 0x400},        {"+gostand", 0x400},      {"+speed", 0x800},          {"+speed_throw", 0x400800},
    {"+holdbreath", 0x2000},   {"+frag", 0x4000},        {"+smoke", 0x8000},         {"+gas", 0x80000},
    {"+reverse", 0x100000},    {"+handbrake", 0x200000}, {"+throw", 0x400000},       {"+toggleads_throw", 0x400000},
};

// The buttons of the first command of a binding ("+attack", "+frag; say hi").
int ButtonsOfBinding(const char *binding)
{
    char command[KEY_NAME_SIZE];
    int length = 0;
    // The copy ends at a space, a semicolon or one short of the buffer, which leaves room for the
    // closing zero. "+frag; say hi" yields "+frag" and so 0x4000; an empty binding yields an empty
    // command, which matches no row.
    while (binding[length] && binding[length] != ' ' && binding[length] != ';' && length + 1 < (int)sizeof(command))
    {
        command[length] = binding[length];
        ++length;
    }
    command[length] = 0;
    for (const CommandButton &row : kCommandButtons)
    {
        if (!I_stricmp(row.command, command))
            return row.buttons;
    }
    return 0;
}

// Gives null when the entity lookup does, so the methods below need one test before they use the
// client.
GameClient *ClientOf(scr_entref_t entref, GameEntity **entOut = nullptr)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (entOut)
        *entOut = ent;
    return ent ? ent->client : nullptr;
}

void AddButtonPressed(scr_entref_t entref, int buttons)
{
    // Latched buttons count along with held ones, and one matching bit is enough. The result is
    // pushed as 0 or 1, whatever bits matched.
    if (const GameClient *client = ClientOf(entref))
        Scr_AddInt(kInst, ((client->buttons | client->latchedButtons) & buttons) != 0);
}

// true clears the bit that forbids the ability, false sets it.
void AllowAbility(scr_entref_t entref, int forbidFlag)
{
    if (GameClient *client = ClientOf(entref))
    {
        // The pm_flags bits mean "forbidden", so the script's true has to clear the bit. Clearing
        // or setting it twice does no more than once.
        if (Scr_GetInt(kInst, 0))
            client->ps.pm_flags &= ~forbidFlag;
        else
            client->ps.pm_flags |= forbidFlag;
    }
}

void SendCharCommand(const GameEntity *ent, char command)
{
    // The single character is the whole command; PlayerCmd_ShowViewModel sends '{' and
    // PlayerCmd_HideViewModel '}'.
    SV_GameSendServerCommand(ent->s.number, kReliableCommand, va("%c", command));
}

// The height extent of the compass map set by setminimap: the length of its
// second scaled axis.
float MiniMapHeightExtent()
{
    const float *axis = level.compassMapAxes[1];
    // An axis of (3, 4) gives 5. With both parts zero the result is 0, which the caller must test
    // before dividing by it.
    return sqrtf(axis[0] * axis[0] + axis[1] * axis[1]);
}

// Whether the method was called on a player other than the local one (its
// client in *clientOut).
bool IsRemoteClient(scr_entref_t entref, const GameClient **clientOut)
{
    // The class and the range are checked before the number indexes g_entities. The out pointer is
    // written only when the result is true, so callers must not rely on it otherwise.
    if (entref.classnum != 0 || entref.entnum >= MAX_GAME_CLIENTS)
        return false;
    const GameEntity &ent = g_entities[entref.entnum];
    if (!ent.client || entref.entnum == kLocalClientNum)
        return false;
    *clientOut = ent.client;
    return true;
}
}   // namespace

void PlayerCmd_SetOrigin(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    G_SetClientOrigin(origin, ent);
}

void PlayerCmd_SetVelocity(scr_entref_t entref)
{
    // The vector is written straight into the player state, so it replaces the current velocity
    // and is not added to it.
    if (GameClient *client = ClientOf(entref))
        Scr_GetVector(kInst, 0, client->ps.velocity);
}

void PlayerCmd_GetVelocity(scr_entref_t entref)
{
    if (const GameClient *client = ClientOf(entref))
        Scr_AddVector(kInst, client->ps.velocity[0], client->ps.velocity[1], client->ps.velocity[2]);
}

void PlayerCmd_SetPlayerAngles(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    float angles[3];
    Scr_GetVector(kInst, 0, angles);
    G_SetClientViewAngles(ent, angles);
}

void PlayerCmd_GetPlayerAngles(scr_entref_t entref)
{
    if (const GameClient *client = ClientOf(entref))
        Scr_AddVector(kInst, client->ps.viewangles[0], client->ps.viewangles[1], client->ps.viewangles[2]);
}

void PlayerCmd_StartCameraTween(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const float seconds = Scr_GetFloat(kInst, 0);
    const float origin[3] = {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z};
    GameEntity *tween = G_TempEntity(origin, EV_START_CAMERA_TWEEN);
    tween->s.eventParm = (int)GScr_IntRangeFloat(0, seconds, 1000.0f, "time");
    // Only this player's view tweens.
    const int clientNum = ent->s.number;
    // A set bit hides the event from that client. All 64 are set first, then the player's own is
    // cleared: for client 40 that is word 1, bit 8.
    tween->clientMask[0] = tween->clientMask[1] = 0xffffffffu;
    tween->clientMask[clientNum >> 5] &= ~(1u << (clientNum & 31));
}

void PlayerCmd_GetPlayerViewHeight(scr_entref_t entref)
{
    if (const GameClient *client = ClientOf(entref))
        Scr_AddFloat(kInst, client->ps.viewHeightCurrent);
}

void PlayerCmd_GetNormalizedMovement(scr_entref_t entref)
{
    // Scales the command's moves by 127, so a full forward move gives 1.0 and 64 gives about 0.5.
    // The third component is always 0.
    if (const GameClient *client = ClientOf(entref))
        Scr_AddVector(kInst, (float)client->cmd.forwardmove / 127.0f, (float)client->cmd.rightmove / 127.0f, 0.0f);
}

void PlayerCmd_UseButtonPressed(scr_entref_t entref)
{
    AddButtonPressed(entref, BUTTON_USE_EITHER);
}

void PlayerCmd_AttackButtonPressed(scr_entref_t entref)
{
    AddButtonPressed(entref, BUTTON_ATTACK);
}

void PlayerCmd_ADSButtonPressed(scr_entref_t entref)
{
    AddButtonPressed(entref, BUTTON_ADS);
}

void PlayerCmd_MeleeButtonPressed(scr_entref_t entref)
{
    AddButtonPressed(entref, BUTTON_MELEE);
}

void PlayerCmd_FragButtonPressed(scr_entref_t entref)
{
    AddButtonPressed(entref, BUTTON_FRAG);
}

void PlayerCmd_ButtonPressed(scr_entref_t entref)
{
    // The count is tested first so that the type and the string are read only when there is a
    // parameter. An empty name is refused like a missing one.
    if (!Scr_GetNumParam(kInst) || Scr_GetType(kInst, 0) != SCR_TYPE_STRING || !Scr_GetString(kInst, 0)[0])
    {
        Scr_ParamError(0, kInst, "usage: buttonPressed(<button name>)");
        return;
    }
    // Keys held while the level loads do not count.
    if (level.initializing || level.loadType)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const int keynum = Key_StringToKeynum(Scr_GetString(kInst, 0));
    // An unknown key name is not an error; it answers 0, as if the key were up.
    if (keynum < 0)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    // This machine's keyboard is the local player's; another player's keys
    // are known only by the buttons of its latest command.
    const GameClient *remote = nullptr;
    if (IsRemoteClient(entref, &remote))
    {
        // The key is looked up in this machine's bindings, so the answer tells whether the other
        // player's command holds the button which that key drives here. A key bound to "+attack"
        // tests 0x1; one whose command is not in the table tests 0 and gives 0.
        const int buttons = ButtonsOfBinding(Key_GetBinding(kLocalClientNum, keynum));
        Scr_AddInt(kInst, (remote->cmd.buttons & buttons) != 0);
        return;
    }
    Scr_AddInt(kInst, Key_IsDown(kLocalClientNum, keynum));
}

void PlayerCmd_NotifyOnCommand(scr_entref_t)
{
    Scr_Error(kInst, "USAGE:  notifyOnCommand() is not a valid command for coop\n", false);
}

void PlayerCmd_IsOnGround(scr_entref_t entref)
{
    // A player on a turret counts as on the ground even when no ground entity is set. Either bit
    // of the turret mask is enough.
    if (const GameClient *client = ClientOf(entref))
        Scr_AddInt(kInst, (client->ps.eFlags & EFLAG_USING_TURRET) || client->ps.groundEntityNum != ENTITYNUM_NONE);
}

void PlayerCmd_AllowJump(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_JUMP);
}

void PlayerCmd_AllowSprint(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_SPRINT);
}

void PlayerCmd_AllowMelee(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_MELEE);
}

void PlayerCmd_AllowStand(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_STAND);
}

void PlayerCmd_AllowCrouch(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_CROUCH);
}

void PlayerCmd_AllowProne(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_PRONE);
}

void PlayerCmd_AllowLean(scr_entref_t entref)
{
    AllowAbility(entref, PMF_NO_LEAN);
}

void PlayerCmd_FreezeControls(scr_entref_t entref)
{
    if (GameClient *client = ClientOf(entref))
        client->freezeControls = Scr_GetInt(kInst, 0);
}

void PlayerCmd_IsLookingAt(scr_entref_t entref)
{
    const GameClient *client = ClientOf(entref);
    if (!client)
        return;
    const GameEntity *other = Scr_GetEntity(0);
    if (!other)
        return;
    // lookAtEnt.number holds the entity number plus one, so looking at entity 5 is stored as 6 and
    // a stored 0 matches no entity.
    Scr_AddInt(kInst, client->lookAtEnt.number == other->s.number + 1);
}

void PlayerCmd_SetViewModel(scr_entref_t entref)
{
    GameClient *client = ClientOf(entref);
    if (!client)
        return;
    // A missing parameter is turned into an empty name, so both cases end in the same usage error.
    const char *model = Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : "";
    if (!model[0])
    {
        Scr_ParamError(0, kInst, "usage: setviewmodel(<model name>)");
        return;
    }
    // The model index is kept in the client and in the player state, and both are set here so that
    // they stay equal.
    client->viewModel = G_ModelIndex(model);
    client->ps.viewmodelIndex = client->viewModel;
}

void PlayerCmd_ShowViewModel(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_PlayerMethodEntity(entref))
        SendCharCommand(ent, '{');
}

// Puts the weapon into an idle state before the client is told to hide it, so that no reload,
// offhand action or delay is left pending in the player state.
void PlayerCmd_HideViewModel(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    PlayerState *ps = &ent->client->ps;
    // A reload's sound would play on under the hidden weapon.
    if (ps->weaponstate >= WEAPON_RELOADING && ps->weaponstate <= WEAPON_RELOAD_END)
        BG_AddPredictableEventToPlayerstate(EV_STOP_WEAPON_SOUND, ps->weaponstate, ps);
    ps->weapFlags &= ~WEAPFLAG_OFFHAND;
    ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponstate = 0;
    if (ps->pm_type < PMTYPE_FIRST_DEAD)
        ps->weapAnim = (ps->weapAnim & WEAPANIM_TOGGLE) ^ WEAPANIM_TOGGLE;
    SendCharCommand(ent, '}');
}

// Packs the selector and its radius into one number: the index in the low two bits and the radius
// in steps above them. The index must therefore stay below 4, or it would run into the radius.
void PlayerCmd_BeginLocationSelection(scr_entref_t entref)
{
    GameClient *client = ClientOf(entref);
    if (!client)
        return;
    const int index = GScr_GetLocationSelectorIndex(Scr_GetString(kInst, 0));
    if (index < 0)
        return;
    float radius = kDefaultLocationRadius;
    if (Scr_GetNumParam(kInst) > 1)
    {
        radius = Scr_GetFloat(kInst, 1);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // radii.
        if (!(radius > 0.0f))
        {
            Scr_ParamError(1, kInst, "Radius of location selector must be greater than zero\n");
            return;
        }
        const float height = MiniMapHeightExtent();
        // Turns world units into a fraction of the map: 500 on a map of extent 2000 gives 0.25.
        // The zero test keeps the division valid when no map extent is set.
        radius = height > 0.0f ? radius / height : radius * kLocationRadiusWithoutMap;
        // Without this cap the steps could exceed 63 and need more than six bits.
        if (radius > 1.0f)
            radius = 1.0f;
    }
    // Rounds to the nearest step. The default 0.15 gives 9.45 and so 9 steps, which with index 2
    // is stored as 2 + 36 = 38; a radius of 0.25 gives 15.75 and so 16 steps.
    const int steps = (int)floorf(radius * (float)kLocationRadiusSteps + 0.5f);
    client->ps.locationSelectionInfo = index + (steps << 2);
}

void PlayerCmd_EndLocationSelection(scr_entref_t entref)
{
    if (GameClient *client = ClientOf(entref))
        client->ps.locationSelectionInfo = 0;
}

void PlayerCmd_Spawn(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    float origin[3];
    float angles[3];
    // Both vectors are read from the script before the spawn call, so the player is not touched
    // until origin and angles are at hand.
    Scr_GetVector(kInst, 0, origin);
    Scr_GetVector(kInst, 1, angles);
    ClientSpawn(ent, origin, angles);
}
