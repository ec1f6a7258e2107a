// Internals of the dynamic entities shared by their files and tests: the
// parse records of one map load and the constraint binding.
#pragma once

#include <string>
#include <vector>

#include "core/core.h"
#include "physics/physics.h"
#include "script/script.h"

// A setting's value by name, or the fallback while it is not registered.
inline float DynEnt_DvarFloat(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

inline int DynEnt_DvarInt(const char *name, int fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.integer : fallback;
}

inline Vec3 DynEnt_DvarVec3(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? Vec3{dvar->current.vector[0], dvar->current.vector[1], dvar->current.vector[2]} : Vec3{0, 0, 0};
}

// A prop's body falls as its preset's gravity scale says.
void DynEnt_ApplyPresetGravity(const DynEntDef *def, PhysObj *obj);

// A map entity that constraint ends may name.
struct DynEntMapEntity
{
    std::string classname, targetname, target, target2;
    Vec3 origin, angles;
};

// One constraint entity of the map, kept while the level loads.
struct DynEntConstraintParse
{
    std::string classname, targetname, target, target2, material;
    Vec3 origin, angles;
    int health, spawnflags;
    float minAngle, maxAngle, damp, length, lengthScale, forceScale, width;
    std::string endNames[2];   // the targetname each end was bound to
};

enum
{
    DYNENT_MAP_ENTITY_LIST_MAX = 8192,
    DYNENT_MAP_ENTITY_DYNENTS = 0,
    DYNENT_MAP_ENTITY_INFO_NULLS = 1,
    DYNENT_MAP_ENTITY_SCRIPT = 2,
};

bool DynEnt_IsDynEntClass(const char *classname);
bool DynEnt_IsConstraintClass(const char *classname);
const char *DynEnt_EntityValue(const char *const *keys, const char *const *values, int count, const char *key);
ScrStringId DynEnt_InternName(const std::string &name);

// The three map-entity lists of the level being loaded.
void DynEnt_CollectMapEntities();
const std::vector<DynEntMapEntity> &DynEnt_MapEntities(int list);

// Fills the zeroed constraint records from the map's constraint entities.
void DynEnt_LoadConstraints(std::vector<DynEntConstraintParse> *parses, MapConstraint *constraints, int count);
// Binds the constraint ends that name the entity; appends the indexes to
// slots (up to four, indexes 0 to 254) when given. True when any was appended.
bool DynEnt_BindConstraintEnds(const std::string &targetname, int attachKind, const Axis3 &axis, const Vec3 &origin,
                               std::vector<DynEntConstraintParse> *parses, MapConstraint *constraints, int count,
                               uint8_t *slots);
void DynEnt_GetConstraintEndPoints(const MapConstraint *constraint, const std::vector<DynEntConstraintParse> &parses,
                                   int index, Vec3 *p1, Vec3 *p2);
void DynEnt_SetRopeLengths(const std::vector<DynEntConstraintParse> &parses, MapConstraint *constraints, int count);
