// Dynamic entities each client frame: the update that reads the awake
// props' poses back from physics, damage and destruction, the pieces thrown
// by a destroyed prop, and burning. Included through physics/dynent.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct XModel;
struct XModelPieces;
struct PhysObj;

enum
{
    DYNENT_MAX_BURNING = 16,
    DYNENT_MAX_PIECES = 100,
    DYNENT_PIECES_USER_DATA_BASE = 5000,
    DYNENT_NO_ENTITY = 1023,   // the entity number of callers without one
};

// True when the client game's snapshot lets its player act for the entity
// number, or else when the local client is the first active one.
bool DynEntCl_IsFirstActiveClient(int entityNumber, int localClient);

// The per-frame update: physics up to the client time, poses of the awake
// props, relinks, broken joints, burning, timed extras and ropes.
void DynEntCl_Update(int localClient);

// Damage that brings a destructible prop's health to 0 destroys it.
void DynEntCl_Damage(int list, int localClient, uint16_t index, const Vec3 &hitPos, const Vec3 &dir, int damage);
// Destroys a prop whatever its health (a server-sent event).
void DynEntCl_DestroyEvent(int localClient, uint16_t index, int list, const Vec3 &hitPos, const Vec3 &dir);

// Burning: a fire trail that may wake the prop into physics.
void DynEntCl_SetBurning(int list, uint16_t index, bool on);
// Looks after the burning props at the time.
void DynEntCl_UpdateBurning(int time);
int DynEntCl_BurningCount();
// Puts every fire out and empties the list.
void DynEntCl_ClearBurning();

// Pieces of destroyed props, at most DYNENT_MAX_PIECES live; when the pool is
// full the oldest piece of an earlier destruction makes room.
void DynEntPieces_Spawn(const XModelPieces *pieces, const Axis3 &axis, const Vec3 &origin, const Vec3 &hitPos,
                        const Vec3 &dir);
void DynEntPieces_SpawnPiece(const Axis3 &axis, const Vec3 &origin, const XModel *piece, const Vec3 &offset,
                             const Vec3 &hitPos, const Vec3 &dir);
void DynEntPieces_AddToScene();
int DynEntPieces_Count();
// The physics object of a live piece, oldest first; null past the count.
PhysObj *DynEntPieces_GetPhysObj(int i);
// Retires every piece with its physics object.
void DynEntPieces_RetireAll();

