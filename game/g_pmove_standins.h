// Stand-in until the weapon firing and the entity links exist: the calls the server's movement callbacks make of them, recorded.
#pragma once

#include <stdint.h>

struct GameEntity;
struct PlayerState;

// Fires the player's weapon from the player state (the anti-lag time).
void G_CalcClientWeaponFire(GameEntity *player);
// The weapon the player really uses (vehicle seat or turret, the offhand
// while weapFlags has 0x2, else the held weapon).
int G_GetPlayerActiveWeapon(const PlayerState *ps, int localClientNum);
// Links a child to a parent's tag (0: the parent's origin); 1 when linked.
int G_EntLinkTo(GameEntity *child, GameEntity *parent, unsigned tagName);
// Copies an entity's link offsets into its entity state for the clients.
void G_SetLinkedEntityStateOffsets(GameEntity *ent);

// What the stand-ins were asked, and what they answer.
struct GamePmoveStandins
{
    int fireCalcs;
    int lastFirePlayer;   // entity number
    int activeWeaponCalls;
    int activeWeaponAnswer;   // -1: the held or offhand weapon
    int linkCalls;
    int lastLinkChild, lastLinkParent;
    unsigned lastLinkTag;
    int linkAnswer;   // what G_EntLinkTo returns; a link record is given on 1
    int stateOffsetCalls;
    int lastStateOffsetEnt;
};
extern GamePmoveStandins g_pmoveStandins;
void G_ResetPmoveStandins();
