// Pieces of destroyed props: each piece of the pieces model thrown as a box
// physics object, kept in a pool of at most 100 and drawn each frame. When
// the pool is full the oldest piece of an earlier destruction retires; all of
// them retire at client reset and shutdown.
#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "physics/dynent/dynent_local.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

namespace
{
constexpr int kDefaultSurfaceType = 13;   // metal

// An entry owns its physics object, which Retire destroys along with it.
struct DynEntPiece
{
    const XModel *model;
    PhysObj *physObj;
    uint16_t timer;
    uint8_t active;
    int spawnCall;   // the DynEntPieces_Spawn call that threw it
};

// Entries 0 to dynent_pieceCount - 1 are in use without gaps. New pieces go at the end and Retire
// closes the hole, which is what keeps the order by age.
DynEntPiece dynent_pieces[DYNENT_MAX_PIECES];   // oldest first
int dynent_pieceCount;
// Advances with each physics geometry attempted and is not reset when pieces retire, so later
// pieces do not reuse the values of earlier ones.
uint32_t dynent_pieceUserData = DYNENT_PIECES_USER_DATA_BASE;
int dynent_spawnCall;

// The index must be in use, and callers hold the physics creation section.
void Retire(int i)
{
    if (dynent_pieces[i].physObj)
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, dynent_pieces[i].physObj);
    // With 5 pieces, retiring index 1 moves the 3 entries after it down one place, and the vacated
    // slot 4 is cleared below.
    memmove(&dynent_pieces[i], &dynent_pieces[i + 1], (size_t)(dynent_pieceCount - i - 1) * sizeof(dynent_pieces[0]));
    --dynent_pieceCount;
    memset(&dynent_pieces[dynent_pieceCount], 0, sizeof(dynent_pieces[0]));
}

// Room for one more piece: the oldest of an earlier destruction retires.
bool MakeRoom()
{
    if (dynent_pieceCount < DYNENT_MAX_PIECES)
        return true;
    // Since the oldest comes first, a first entry from the current call means the whole pool is
    // from it. A destruction of more than 100 pieces therefore keeps its earlier ones and is
    // refused the rest.
    if (dynent_pieces[0].spawnCall == dynent_spawnCall)
        return false;
    Retire(0);
    return true;
}

int PieceSurfaceType(const XModel *model)
{
    if (model->numCollSurfs > 0 && model->collSurfs)
        return (model->collSurfs[0].surfFlags >> 20) & 31;
    return kDefaultSurfaceType;
}
}   // namespace

void DynEntPieces_Spawn(const XModelPieces *pieces, const Axis3 &axis, const Vec3 &origin, const Vec3 &hitPos,
                        const Vec3 &dir)
{
    if (!pieces || !pieces->pieces || pieces->numpieces <= 0)
        return;
    // Advanced once per destruction, so that MakeRoom can tell its pieces from older ones.
    ++dynent_spawnCall;
    for (int i = 0; i < pieces->numpieces; ++i)
    {
        const XModelPiece &piece = pieces->pieces[i];
        if (piece.model)
            DynEntPieces_SpawnPiece(axis, origin, piece.model, piece.offset, hitPos, dir);
    }
}

void DynEntPieces_SpawnPiece(const Axis3 &axis, const Vec3 &origin, const XModel *piece, const Vec3 &offset,
                             const Vec3 &hitPos, const Vec3 &dir)
{
    Vec3 mins, maxs;
    XModelGetBounds(piece, &mins, &maxs);
    // A model flat along any axis has no volume to make a box from.
    if (mins.x == maxs.x || mins.y == maxs.y || mins.z == maxs.z)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to spawn pieces model '%s'.  No bounds.\n", piece->name);
        return;
    }
    Vec3 position;
    // The offset is in the destroyed prop's frame, so it is turned by the prop's axis before its
    // origin is added.
    for (int k = 0; k < 3; ++k)
        position[k] = origin[k] + offset.x * axis[0][k] + offset.y * axis[1][k] + offset.z * axis[2][k];
    const PhysPreset *preset = (const PhysPreset *)piece->physPreset;
    Vec3 velocity = DynEnt_DvarVec3("dynEntPieces_velocity");
    if (preset)
        velocity.z += preset->piecesUpwardVelocity;
    Vec3 angular = DynEnt_DvarVec3("dynEntPieces_angularVelocity");

    // Held from the pool check until the body has its spin. Every early return below has to leave
    // the section, and does so before printing its warning.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    if (!preset)
    {
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to spawn pieces model '%s'.  It is missing physics preset.\n",
                         piece->name);
        return;
    }
    // Room is made before the object exists, so an old piece may retire even if the creation below
    // fails.
    if (!MakeRoom())
    {
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to spawn pieces model '%s'.  Too many pieces.\n", piece->name);
        return;
    }
    uint32_t userData = dynent_pieceUserData++;
    phys_gjk_geom *geom = Phys_CreateBoxGeomFromBounds(&maxs.x, &mins.x, userData, PieceSurfaceType(piece), 0);
    PhysObj *obj = nullptr;
    if (geom)
        obj = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, velocity, preset, position, axis, geom, -1);
    if (!obj || !obj->body)
    {
        // No pool entry owns the object yet, so it has to be destroyed here.
        if (obj)
            Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", piece->name);
        return;
    }
    // The setting's angles are pitch, yaw, roll: turns about y, z and x.
    obj->body->angularVelocity[0] = angular.z;
    obj->body->angularVelocity[1] = angular.x;
    obj->body->angularVelocity[2] = angular.y;
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);

    float spread = preset->piecesSpreadFraction;
    Vec3 push;
    for (int k = 0; k < 3; ++k)
    {
        // A rand() of 0 gives -1 and 32767 gives 1. The spread then blends from the hit direction
        // at 0 to pure chance at 1: a direction of 1, r of -0.5 and spread of 0.2 give 0.7.
        float r = (float)rand() * 2.0f / 32767.0f - 1.0f;
        push[k] = dir[k] + (r - dir[k]) * spread;
    }
    Phys_ObjBulletImpact(obj, push, hitPos, DynEnt_DvarFloat("dynEntPieces_impactForce", 1000.0f), preset->bulletForceScale);
    // MakeRoom left this slot free. From here on the pool owns the object.
    dynent_pieces[dynent_pieceCount++] = DynEntPiece{piece, obj, 0, 1, dynent_spawnCall};
}

void DynEntPieces_AddToScene()
{
    for (int i = 0; i < dynent_pieceCount; ++i)
    {
        const DynEntPiece &piece = dynent_pieces[i];
        if (!piece.active || !piece.physObj)
            continue;
        Vec3 origin;
        Quat rotation;
        // Entered for each piece, so the section is not held while the model is added to the
        // scene.
        Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
        Phys_ObjGetInterpolatedState(piece.physObj, origin, rotation);
        Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
        R_AddXModelToScene(piece.model, rotation, origin, 1.0f);
    }
}

int DynEntPieces_Count()
{
    return dynent_pieceCount;
}

// Returns null outside the used range. The pool keeps ownership, and an index may name another
// piece after a retirement.
PhysObj *DynEntPieces_GetPhysObj(int i)
{
    return i >= 0 && i < dynent_pieceCount ? dynent_pieces[i].physObj : nullptr;
}

void DynEntPieces_RetireAll()
{
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    // Retiring from the end leaves no entries to shift.
    while (dynent_pieceCount > 0)
        Retire(dynent_pieceCount - 1);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
}
