// What the physics world query asks of the dynamic entities: the entities of
// a list whose bounds touch a box, their definitions, poses and client
// states, and the start of their simulation. Included through
// physics/physics.h.
#pragma once

#include <stdint.h>

#include "physics/dynent/dynent.h"

enum DynEntCollList
{
    DYNENT_COLL_CLIENT_MODEL = 0,
    DYNENT_COLL_CLIENT_BRUSH = 1,
    DYNENT_COLL_CLIENT_LIST_COUNT = 2,
};

enum
{
    DYNENT_FLAG_COLLIDES = DYNENT_DEF_COLLIDES,
};

// The list indexes of the entities of a client list whose bounds touch the
// box, up to the capacity.
int DynEnt_SectorBoxQuery(int list, const float *mins, const float *maxs, DynEntId *out, int capacity);
// The records of a client list's entry; null past the list.
DynEntDef *DynEnt_GetEntityDef(DynEntId index, int list);
DynEntPose *DynEnt_GetClientPose(DynEntId index, int list);
DynEntClient *DynEnt_GetClientEntity(DynEntId index, int list);
