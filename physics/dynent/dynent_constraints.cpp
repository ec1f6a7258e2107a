// The map's constraint entities ("dyn_pointconstraint", "dyn_hingeconstraint"
// and "rope") as constraint records, and the binding of their ends to the
// dynamic entities, "info_null" points and script entities they name.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "physics/dynent/dynent_local.h"
#include "renderer/renderer.h"
#include "script/script.h"

namespace
{
// Indexed by the DYNENT_MAP_ENTITY_ constants. DynEnt_CollectMapEntities fills the lists, and
// loading, binding and end point lookup read them, so collection has to run first. Otherwise a
// rope keeps its own origin for both ends, and links through "info_null" points are missed.
std::vector<DynEntMapEntity> dynent_mapEntities[3];

bool SameName(const std::string &a, const std::string &b)
{
    // An empty name matches nothing, not even another empty one; without this, a constraint
    // lacking a target would bind to every entity that has no targetname.
    return !a.empty() && !I_stricmp(a.c_str(), b.c_str());
}

Vec3 ReadVec3(const char *text)
{
    Vec3 v = {0, 0, 0};
    // Components that cannot be parsed stay 0, so "10 20" gives (10, 20, 0).
    if (text)
        sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

float ReadFloat(const char *text)
{
    return text ? (float)atof(text) : 0.0f;
}

int ListOfClass(const char *classname)
{
    if (!classname)
        return -1;
    if (DynEnt_IsDynEntClass(classname))
        return DYNENT_MAP_ENTITY_DYNENTS;
    if (!I_stricmp(classname, "info_null"))
        return DYNENT_MAP_ENTITY_INFO_NULLS;
    if (!I_stricmp(classname, "script_model") || !I_stricmp(classname, "script_brushmodel"))
        return DYNENT_MAP_ENTITY_SCRIPT;
    return -1;
}

void CollectOne(void *, const char *const *keys, const char *const *values, int count)
{
    const char *classname = DynEnt_EntityValue(keys, values, count, "classname");
    int list = ListOfClass(classname);
    // A full list drops further entities of its own kind while the other lists go on filling. A
    // null classname also ends here, since ListOfClass gives -1 for it.
    if (list < 0 || dynent_mapEntities[list].size() >= DYNENT_MAP_ENTITY_LIST_MAX)
        return;
    DynEntMapEntity e;
    e.classname = classname;
    auto text = [&](const char *key)
    {
        const char *v = DynEnt_EntityValue(keys, values, count, key);
        // A missing key becomes an empty string, which SameName never matches.
        return std::string(v ? v : "");
    };
    e.targetname = text("targetname");
    e.target = text("target");
    e.target2 = text("target2");
    e.origin = ReadVec3(DynEnt_EntityValue(keys, values, count, "origin"));
    e.angles = ReadVec3(DynEnt_EntityValue(keys, values, count, "angles"));
    dynent_mapEntities[list].push_back(e);
}

// Carried through the void pointer of the entity visitor. The size of parses doubles as the index
// of the next free constraint, and count is the capacity of the constraints array.
struct ConstraintLoad
{
    std::vector<DynEntConstraintParse> *parses;
    MapConstraint *constraints;
    int count;
};

void InitConstraint(const DynEntConstraintParse &p, MapConstraint *c)
{
    // An end that no entity claims keeps these values and stays fixed to the world.
    c->ends[0].id = c->ends[1].id = -1;
    c->ends[0].attachKind = c->ends[1].attachKind = MAP_CONSTRAINT_ATTACH_WORLD;
    c->ropeIndex = -1;
    c->joint = nullptr;
    c->cleared = 0;
    if (!I_stricmp(p.classname.c_str(), "dyn_hingeconstraint"))
    {
        c->kind = MAP_CONSTRAINT_HINGE;
        // This field is shared: a hinge keeps its minimum angle here and a rope its width, so
        // check kind before reading it.
        c->minAngleOrWidth = p.minAngle;
        c->maxAngle = p.maxAngle;
    }
    else if (!I_stricmp(p.classname.c_str(), "dyn_pointconstraint"))
    {
        c->kind = MAP_CONSTRAINT_POINT;
    }
    else
    {
        // Any accepted class other than the two above becomes a rope.
        c->kind = MAP_CONSTRAINT_ROPE;
        c->minAngleOrWidth = p.width;
        if (!p.material.empty())
            c->material = Material_Register(p.material.c_str(), 0);
        if (p.spawnflags & 1)
            c->flags |= 0x1;
    }
    c->targetname = DynEnt_InternName(p.targetname);
    c->damp = p.damp;
    // Both points begin in world coordinates at the constraint's own origin. BindEnd later
    // replaces a bound end's point with one local to its entity.
    c->point1 = c->point2 = p.origin;
    c->angles = p.angles;
    c->breakHealth = p.health;
    c->length = p.length;
    c->forceScale = p.forceScale;
    c->lengthScale = p.lengthScale;
    if (c->kind == MAP_CONSTRAINT_ROPE)
    {
        // There is no early exit, so when several points share a targetname the last one collected
        // wins.
        for (const DynEntMapEntity &n : dynent_mapEntities[DYNENT_MAP_ENTITY_INFO_NULLS])
        {
            if (SameName(p.target, n.targetname))
                c->point1 = n.origin;
            if (SameName(p.target2, n.targetname))
                c->point2 = n.origin;
        }
    }
}

void LoadOne(void *context, const char *const *keys, const char *const *values, int count)
{
    ConstraintLoad *load = (ConstraintLoad *)context;
    const char *classname = DynEnt_EntityValue(keys, values, count, "classname");
    // The size test keeps InitConstraint from writing past the caller's array; constraints beyond
    // count are ignored.
    if (!classname || !DynEnt_IsConstraintClass(classname) || (int)load->parses->size() >= load->count)
        return;
    DynEntConstraintParse p{};
    p.classname = classname;
    // Keys are applied in order, so a repeated key overrides the earlier one. "length" and
    // "distance" fill the same field, and the later of them wins.
    for (int i = 0; i < count; ++i)
    {
        const char *key = keys[i], *value = values[i];
        if (!I_stricmp(key, "targetname"))
            p.targetname = value;
        else if (!I_stricmp(key, "target"))
            p.target = value;
        else if (!I_stricmp(key, "target2"))
            p.target2 = value;
        else if (!I_stricmp(key, "material"))
            p.material = value;
        else if (!I_stricmp(key, "origin"))
            p.origin = ReadVec3(value);
        else if (!I_stricmp(key, "angles"))
            p.angles = ReadVec3(value);
        else if (!I_stricmp(key, "health"))
            p.health = atoi(value);
        else if (!I_stricmp(key, "spawnflags"))
            p.spawnflags = atoi(value);
        else if (!I_stricmp(key, "min_angle"))
            p.minAngle = ReadFloat(value);
        else if (!I_stricmp(key, "max_angle"))
            p.maxAngle = ReadFloat(value);
        else if (!I_stricmp(key, "damp"))
            p.damp = ReadFloat(value);
        else if (!I_stricmp(key, "length") || !I_stricmp(key, "distance"))
            p.length = ReadFloat(value);
        else if (!I_stricmp(key, "length_scale"))
            p.lengthScale = ReadFloat(value);
        else if (!I_stricmp(key, "force_scale"))
            p.forceScale = ReadFloat(value);
        else if (!I_stricmp(key, "width"))
            p.width = ReadFloat(value);
    }
    // The record is filled before the push because the size is its index: with two parses stored,
    // this constraint goes to constraints[2] and its parse then becomes parses[2].
    InitConstraint(p, &load->constraints[load->parses->size()]);
    load->parses->push_back(p);
}

// The point in the frame of an entity at origin with the axis.
Vec3 IntoFrame(const Vec3 &point, const Axis3 &axis, const Vec3 &origin)
{
    Vec3 d = {point.x - origin.x, point.y - origin.y, point.z - origin.z};
    Vec3 out;
    for (int k = 0; k < 3; ++k)
    {
        const Vec3 &row = axis[k];
        // Projecting onto the axis rows undoes the entity's rotation. With origin (10, 0, 0) and
        // rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), the world point (10, 5, 0) becomes (5, 0, 0).
        out[k] = d.x * row.x + d.y * row.y + d.z * row.z;
    }
    return out;
}

// Takes a world point and stores it in the entity's frame, as point1 for end 0 and point2 for end
// 1. The input comes from the parsed origins and not from the record, so binding an end again
// replaces the result instead of transforming it twice.
void BindEnd(MapConstraint *c, DynEntConstraintParse *p, int end, int attachKind, const std::string &targetname,
             const Vec3 &point, const Axis3 &axis, const Vec3 &origin)
{
    c->ends[end].attachKind = attachKind;
    c->ends[end].name = DynEnt_InternName(targetname);
    // The plain string is kept as well, because EndPointOf looks the entity up by it.
    p->endNames[end] = targetname;
    (end == 0 ? c->point1 : c->point2) = IntoFrame(point, axis, origin);
}

// Reports the match even when nothing is stored, which happens with null slots, an index too large
// for a slot, or no free slot left.
void AppendSlot(uint8_t *slots, int index, bool *appended)
{
    *appended = true;
    if (!slots || index >= DYNENT_CONSTRAINT_NONE)
        return;
    // Duplicates are not filtered: a constraint with both ends on the same entity takes two slots.
    for (int s = 0; s < DYNENT_CONSTRAINT_SLOTS; ++s)
    {
        if (slots[s] == DYNENT_CONSTRAINT_NONE)
        {
            slots[s] = (uint8_t)index;
            return;
        }
    }
}

// The world position of an end bound to a collected entity of the list.
Vec3 EndPointOf(int list, const std::string &name, const Vec3 &offset)
{
    // The first entity with the name is used. If none has it, the offset is returned unchanged.
    for (const DynEntMapEntity &e : dynent_mapEntities[list])
    {
        if (!SameName(name, e.targetname))
            continue;
        Axis3 axis;
        AnglesToAxis(e.angles, axis);
        Vec3 p = e.origin;
        // The reverse of IntoFrame: with the same rows and origin (10, 0, 0), the offset (5, 0, 0)
        // leads back to (10, 5, 0).
        for (int k = 0; k < 3; ++k)
            p[k] += axis[0][k] * offset.x + axis[1][k] * offset.y + axis[2][k] * offset.z;
        return p;
    }
    return offset;
}
}   // namespace

ScrStringId DynEnt_InternName(const std::string &name)
{
    // An id of 0 stands for no name.
    return name.empty() ? 0 : Scr_InternLowercaseString(name.c_str());
}

void DynEnt_CollectMapEntities()
{
    // Cleared first, so a repeated collection does not add to the entities of the previous one.
    for (auto &list : dynent_mapEntities)
        list.clear();
    CM_VisitMapEntities(CollectOne, nullptr);
}

const std::vector<DynEntMapEntity> &DynEnt_MapEntities(int list)
{
    // The index is not checked and must be one of the three list constants. The next collection
    // replaces the contents behind the reference.
    return dynent_mapEntities[list];
}

// Leaves parses[i] and constraints[i] describing the same constraint, a pairing that binding and
// rope measuring rely on.
void DynEnt_LoadConstraints(std::vector<DynEntConstraintParse> *parses, MapConstraint *constraints, int count)
{
    parses->clear();
    ConstraintLoad load = {parses, constraints, count};
    CM_VisitMapEntities(LoadOne, &load);
}

// Called for one named entity at a time, with its placement. Returns true if any constraint end
// names it, directly or through an "info_null".
bool DynEnt_BindConstraintEnds(const std::string &targetname, int attachKind, const Axis3 &axis, const Vec3 &origin,
                               std::vector<DynEntConstraintParse> *parses, MapConstraint *constraints, int count,
                               uint8_t *slots)
{
    bool appended = false;
    if (targetname.empty())
        return false;
    // Bounded by both sizes, since the map may hold fewer constraints than there are records.
    for (int i = 0; i < count && i < (int)parses->size(); ++i)
    {
        DynEntConstraintParse &p = (*parses)[i];
        MapConstraint *c = &constraints[i];
        // Both ends are tested independently, so one entity can hold both.
        if (SameName(p.target2, targetname))
        {
            BindEnd(c, &p, 1, attachKind, targetname, p.origin, axis, origin);
            AppendSlot(slots, i, &appended);
        }
        if (SameName(p.target, targetname))
        {
            BindEnd(c, &p, 0, attachKind, targetname, p.origin, axis, origin);
            AppendSlot(slots, i, &appended);
        }
        // A point that targets this entity stands in for it. If a rope's target is "hook" and the
        // "info_null" called "hook" targets "crate", binding "crate" attaches end 0 at the point's
        // origin. This runs after the direct matches and overrides them.
        for (const DynEntMapEntity &n : dynent_mapEntities[DYNENT_MAP_ENTITY_INFO_NULLS])
        {
            if (!SameName(n.target, targetname))
                continue;
            if (SameName(n.targetname, p.target2))
            {
                BindEnd(c, &p, 1, attachKind, targetname, n.origin, axis, origin);
                AppendSlot(slots, i, &appended);
            }
            else if (SameName(n.targetname, p.target))
            {
                BindEnd(c, &p, 0, attachKind, targetname, n.origin, axis, origin);
                AppendSlot(slots, i, &appended);
            }
        }
    }
    return appended;
}

// Gives world positions from where the map placed the entities, not from their current poses. The
// index must be valid in parses.
void DynEnt_GetConstraintEndPoints(const MapConstraint *constraint, const std::vector<DynEntConstraintParse> &parses,
                                   int index, Vec3 *p1, Vec3 *p2)
{
    for (int end = 0; end < 2; ++end)
    {
        const Vec3 &point = end == 0 ? constraint->point1 : constraint->point2;
        Vec3 &out = end == 0 ? *p1 : *p2;
        int kind = constraint->ends[end].attachKind;
        const std::string &name = parses[index].endNames[end];
        if (kind == MAP_CONSTRAINT_ATTACH_DYNENT)
            out = EndPointOf(DYNENT_MAP_ENTITY_DYNENTS, name, point);
        else if (kind == MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY)
            out = EndPointOf(DYNENT_MAP_ENTITY_SCRIPT, name, point);
        else
            out = point;
    }
}

// Run after binding, since the measurement depends on each end's attachment, and once per load,
// since a second run would apply the scale again.
void DynEnt_SetRopeLengths(const std::vector<DynEntConstraintParse> &parses, MapConstraint *constraints, int count)
{
    for (int i = 0; i < count && i < (int)parses.size(); ++i)
    {
        MapConstraint *c = &constraints[i];
        if (c->kind != MAP_CONSTRAINT_ROPE)
            continue;
        if (c->length == 0.0f)
        {
            Vec3 p1, p2;
            DynEnt_GetConstraintEndPoints(c, parses, i, &p1, &p2);
            float dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
            float sq = dx * dx + dy * dy + dz * dz;
            // Ends no more than 0.1 units apart get a length of 100. Ends at (0, 0, 0) and (30,
            // 40, 0) give 50, which a scale of 1.5 then turns into 75.
            c->length = sq > 0.01f ? sqrtf(sq) : 100.0f;
        }
        // A scale of 0, also the result of a missing key, leaves the length as it is.
        if (c->lengthScale != 0.0f)
            c->length *= c->lengthScale;
    }
}
