// The server's row of the movement callbacks. Entity numbers come from the
// player's state and from traces; a number outside the pool answers as an
// entity that is not in use and has no client.
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "vehicles/vehicles.h"

// Fills the server's row in the table of movement callbacks and supplies four of its entries.
// Three of them take an entity number and look it up through EntityOf, so each handles a null
// result; the link routine is handed its entities directly. The fire events are pinned to their
// numbers at compile time, because an event that matched none of them would return the client
// without firing.
static_assert(EV_FIRE_WEAPON == 28 && EV_FIRE_WEAPON_LASTSHOT == 29 && EV_FIRE_WEAPON_MG42 == 44,
              "the fire events the server fires from");

namespace
{
enum
{
    EF_VEHICLE_ENTERING = 0x10000,
};

GameEntity *EntityOf(int entityNum)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return nullptr;
    return &g_entities[entityNum];
}
}   // namespace

GameClient *G_ClientFireEventCallback(int entityNum, int event)
{
    GameEntity *ent = EntityOf(entityNum);
    if (!ent || !ent->client)
        return nullptr;
    if (event == EV_FIRE_WEAPON || event == EV_FIRE_WEAPON_LASTSHOT || event == EV_FIRE_WEAPON_MG42)
        G_CalcClientWeaponFire(ent);
    return ent->client;
}

int G_EntityAnglesCallback(int, int entityNum, Vec3 *angles)
{
    const GameEntity *ent = EntityOf(entityNum);
    // On a 0 result the caller's angles are left unwritten.
    if (!ent || !ent->inUse)
        return 0;
    *angles = ent->currentAngles;
    return 1;
}

void G_PlayerLinkToCallback(GameEntity *player, GameEntity *other, unsigned tag)
{
    // An entity without a classname goes to the tag link below.
    if (other->classname && other->classname == scr_const.script_vehicle)
    {
        PlayerState *ps = &player->client->ps;
        VEH_LinkPlayer(other, player, ps->vehiclePos);
        ps->eFlags |= EF_VEHICLE_ENTERING;
        // An entry animation already under way keeps its stage; 0 alone becomes 1.
        if (!ps->vehicleAnimStage)
            ps->vehicleAnimStage = 1;
        return;
    }
    G_EntLinkToTag(player, other, tag);
}

int G_EntityIsNotPlayerCallback(int, int entityNum)
{
    const GameEntity *ent = EntityOf(entityNum);
    // A number outside the pool therefore answers 1.
    return !ent || !ent->client;
}

void G_InstallPmoveCallbacks()
{
    PmoveCallbacks &row = pmoveCallbacks[PMOVE_SIDE_SERVER];
    row.trace = G_TraceCapsule;
    row.waterHeight = BG_GetWaterHeight;
    row.clientForEvent = G_ClientFireEventCallback;
    row.entityAngles = G_EntityAnglesCallback;
    row.entityModelName = VEH_GetAnimSetName;
    row.linkTo = G_PlayerLinkToCallback;
    row.weaponInUse = G_GetPlayerActiveWeapon;
    row.vehicleCommand = NitrousVeh_ServerSetUserCmd;
    row.mayStandOn = G_EntityIsNotPlayerCallback;
}
