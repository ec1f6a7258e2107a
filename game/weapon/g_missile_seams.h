// What the script built-ins ask of missiles and grenades, which belong to the
// weapons code.
#pragma once

struct GameEntity;

// Stand-in until the weapons code exists: an explosion at once only records the missile and its owner.
void G_ExplodeMissile(GameEntity *ent);

struct MissileSeamCalls
{
    int explodeCount;
    int lastExploded;   // entity number; -1 before any
    int lastOwner;      // the missile's owner then; -1 none
};
extern MissileSeamCalls g_missileSeamCalls;
void G_ResetMissileSeamCalls();
