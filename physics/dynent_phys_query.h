// What the physics world query asks of the dynamic entities: the entities of
// a list whose bounds touch a box, their definitions, poses and client
// states, and the start of their simulation. Included through
// physics/physics.h.
#pragma once

#include <stdint.h>

#include "core/com_types.h"

struct XModel;
struct PhysObj;

typedef uint16_t DynEntId;

enum DynEntCollList
{
    DYNENT_COLL_CLIENT_MODEL = 0,
    DYNENT_COLL_CLIENT_BRUSH = 1,
    DYNENT_COLL_CLIENT_LIST_COUNT = 2,
};

enum
{
    DYNENT_FLAG_COLLIDES = 0x2,
};

// Stand-in for the dynamic entities' records until they exist: the fields the physics query reads.
struct DynEntDef
{
    int flags;
    XModel *xModel;
    uint16_t brushModel;   // 0: none
    DynEntId id;
    Vec3 localMins;   // the box of an entity with neither
    Vec3 localMaxs;
};

struct DynEntPose
{
    float quat[4];
    Vec3 origin;
};

struct DynEntClient
{
    PhysObj *physObj;
};

// The entities of a list whose bounds touch the box, up to the capacity.
int DynEnt_SectorBoxQuery(int list, const float *mins, const float *maxs, DynEntId *out, int capacity);
DynEntDef *DynEnt_GetEntityDef(DynEntId id, int list);
DynEntPose *DynEnt_GetClientPose(DynEntId id, int list);
DynEntClient *DynEnt_GetClientEntity(DynEntId id, int list);
// Starts the entity's simulation: gives its client state a physics object.
void DynEntCl_CreatePhysObj(DynEntDef *def, DynEntClient *client, DynEntPose *pose);

// What the stand-in recorded of its creation calls.
struct DynEntCreateLog
{
    int count;
    DynEntDef *lastDef;
};
const DynEntCreateLog *DynEntCl_GetCreateLog();
