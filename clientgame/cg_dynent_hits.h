// What the hits on dynamic entities ask of the client game: the weapon an
// entity holds with the fields the hits read, an entity's eye, the entity
// number its client record stores, its ragdoll, and the impact and melee
// media. Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct EffectDef;
struct SoundAliasList;

enum
{
    CG_IMPACT_TYPE_COUNT = 4,   // impact types 1 to 4
    CG_HIT_SURFACE_TYPES = 31,
};

// The weapon fields the hits read.
struct CgHitWeapon
{
    int impactType;   // 1 to 4 picks the impact tables; any other plays nothing
    int meleeDamage;
    int bayonet;   // 1: the bayonet range
};

// The entity's weapon; null when it holds none.
const CgHitWeapon *CG_GetEntityWeapon(int localClient, int entityNumber);
// The entity's eye position and view axis; false when it has none.
bool CG_GetEntityEye(int localClient, int entityNumber, Vec3 *origin, Axis3 *axis);
// The entity number stored in the entity's client record.
int CG_GetEntityClientNumber(int localClient, int entityNumber);
// The entity's ragdoll handle; 0 when it has no active ragdoll.
int CG_GetEntityRagdoll(int localClient, int entityNumber);

// The client game's media the hits play.
struct CgHitMedia
{
    const EffectDef *impactEffects[CG_IMPACT_TYPE_COUNT][CG_HIT_SURFACE_TYPES];   // null when none
    SoundAliasList *impactSounds[CG_IMPACT_TYPE_COUNT][CG_HIT_SURFACE_TYPES];     // null when none
    SoundAliasList *meleeHitSound;
};
const CgHitMedia *CG_GetHitMedia();

// Stand-in until the client game exists: tests set each entity's hit fields and the media.
struct CgHitEntity
{
    bool hasWeapon;
    CgHitWeapon weapon;
    bool hasEye;
    Vec3 eyeOrigin;
    Axis3 eyeAxis;
    int clientNumber;
    int ragdoll;
};
// The fields of an entity number (0 to 2047); null for any other.
CgHitEntity *CG_GetHitEntity(int entityNumber);
CgHitMedia *CG_GetHitMediaForWrite();
// Clears every entity's fields (client numbers back to the entity's own) and the media.
void CG_ResetHitSeam();
