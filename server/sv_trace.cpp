// Server traces, sight tests and point contents: the world first, then the
// static models and the linked entities found through the area sectors.
// Each entity is rejected by its contents, the pass rules and its bounds
// before any model is traced.
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "physics/physics.h"
#include "server/sv_local.h"

namespace
{
const Vec3 zeroVec = {0, 0, 0};
// Boxes around currentOrigin that SV_PointTraceToEntity tests in place of the linked bounds when
// an entity is traced by its hit boxes. They are not turned with the entity.
const Vec3 actorBoxMins = {-36, -36, -10}, actorBoxMaxs = {36, 36, 72};
const Vec3 clientBoxMins = {-54, -54, -32}, clientBoxMaxs = {54, 54, 72};

// The owner's entity number, -1 for none.
int OwnerOf(const GameEntity *ent)
{
    // The field holds the number plus one, so a zeroed field means no owner: 1 stands for entity
    // 0, and 0 gives -1.
    return (int)ent->ownerNum.number - 1;
}

// An entity without a brush model is traced unturned, whatever its currentAngles. The reference
// points into the entity or at zeroVec, so it must not outlive the entity.
const Vec3 &ModelAngles(const GameEntity *ent)
{
    return ent->bmodel ? ent->currentAngles : zeroVec;
}

// A segment that misses a brush model's linked bounds (which hold it
// whatever its angles, and by which the sector walk found it) cannot reach
// the model: a sight test against it is answered before its trace is set up
// and, for a turned model, before its rotation is computed.
bool SegmentMissesLinkedBounds(const Vec3 &start, const Vec3 &end, const GameEntity *ent)
{
    TraceSegment segment = {start, end, {0, 0, 0}};
    CM_CalcTraceInvDelta(&segment);
    // A fraction of 1 tests the whole segment, since a sight test has no earlier hit that shortens
    // it.
    return CM_TraceMissesBox(&segment, ent->absmin, ent->absmax, 1.0f) != 0;
}

// With maxs not below mins the sum is 0 only when each side is. Equal mins and maxs away from the
// origin also count as a point, and the entity walks then use start and end without adding that
// offset.
bool IsPointBox(const Vec3 &mins, const Vec3 &maxs)
{
    return (maxs.x - mins.x) + (maxs.y - mins.y) + (maxs.z - mins.z) == 0;
}

// A sight test passes its own entities and the ones they own.
bool PassedBySight(const int *pass, int entityNum, const GameEntity *ent)
{
    int owner = OwnerOf(ent);
    // ENTITYNUM_NONE marks an unused slot. Siblings and the owner of a passed entity are not let
    // through here, unlike siblings in a move or point trace.
    for (int i = 0; i < 2; ++i)
        if (pass[i] != ENTITYNUM_NONE && (entityNum == pass[i] || owner == pass[i]))
            return true;
    return false;
}

// Players are hit-tested by their display object only by a trace made for
// another player.
bool ClientRuleAllows(const GameEntity *ent, int passEntity)
{
    if (!ent->client)
        return true;
    // ENTITYNUM_NONE is ruled out before the lookup because it names no entity. A refusal does not
    // make the player invisible to the trace: the callers fall back to its clip handle.
    return passEntity != ENTITYNUM_NONE && SV_GentityNum(passEntity)->client;
}

// Null means "trace the clip handle instead", not "no hit". Hit boxes need a priority map, which
// DObjTraceHitBoxes is given; an entity with SVF_HITBOXES and no map therefore falls back even if
// it also has SVF_COLLMODELS.
DObj *HitDObj(const GameEntity *ent, int passEntity, int locational, const uint8_t *priorityMap)
{
    if (!ClientRuleAllows(ent, passEntity) || !locational || !(ent->svFlags & (SVF_HITBOXES | SVF_COLLMODELS)))
        return nullptr;
    if ((ent->svFlags & SVF_HITBOXES) && !priorityMap)
        return nullptr;
    return Com_GetServerDObj(ent->s.number);
}

// The dot products undo the entity's rotation. With a yaw of 90, axis[0] is (0, 1, 0), so for an
// entity at (100, 0, 0) the point (100, 50, 0) becomes (50, 0, 0).
Vec3 ToLocal(const Axis3 &axis, const Vec3 &origin, const Vec3 &p)
{
    Vec3 d = Vec3Sub(p, origin);
    return Vec3{Vec3Dot(d, axis[0]), Vec3Dot(d, axis[1]), Vec3Dot(d, axis[2])};
}

void BoxWalkFor(BoxSightWalk *walk, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // The box is made symmetric about the segment by moving its centre offset into the end
        // points. With mins.z 0 and maxs.z 70, h and c are 35: the box becomes -35 to 35, the
        // segment rises by 35 and the extent is 36. The pass entities and the mask are left for
        // the caller to fill.
        float h = (maxs[axis] - mins[axis]) * 0.5f, c = (maxs[axis] + mins[axis]) * 0.5f;
        walk->mins[axis] = -h;
        walk->maxs[axis] = h;
        walk->extents[axis] = h + 1.0f;
        walk->start[axis] = start[axis] + c;
        walk->end[axis] = end[axis] + c;
    }
}

// Returns what the sector walk returns, and callers take any value but 0 as blocked. The
// locational flag reaches only the point walk; a box never tests display objects.
int EntitySight(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int pass1, int pass2,
                int mask, int locational)
{
    if (IsPointBox(mins, maxs))
    {
        PointSightWalk walk = {start, end, {pass1, pass2}, mask, locational};
        return SV_SightTraceEntitiesInSectors(&walk, 1, start, end);
    }
    BoxSightWalk walk;
    BoxWalkFor(&walk, start, end, mins, maxs);
    walk.passEntityNum[0] = pass1;
    walk.passEntityNum[1] = pass2;
    walk.contentMask = mask;
    // The walk's own end points are passed, not the caller's, because BoxWalkFor has shifted them
    // by the box centre.
    return SV_BoxSightTraceEntitiesInSectors(&walk, 1, walk.start, walk.end);
}
} // namespace

void SV_InitTraceIgnore(TraceIgnoreParams *ignore, int entityNum)
{
    ignore->entityNum = entityNum;
    // The owner is looked up once here, so that the entity tests can recognise siblings and the
    // parent by number. By default the parent is the one relation that still stops a trace.
    ignore->ownerNum = entityNum == ENTITYNUM_NONE ? -1 : OwnerOf(SV_GentityNum(entityNum));
    ignore->ignoreSelf = 1;
    ignore->ignoreParent = 0;
    ignore->ignoreSiblings = 1;
    ignore->ignoreChildren = 1;
}

// Called for one candidate at a time with a shared result: its fraction holds the nearest hit so
// far, and only a nearer hit replaces the record. An early return leaves the result as it was.
void SV_ClipMoveToEntity(const BoxTraceWalk *walk, int entityNum, TraceResult *result)
{
    const GameEntity *ent = SV_GentityNum(entityNum);
    if (!(ent->contents & walk->contentMask))
        return;
    // The bounds first: in a crowd they turn away nearly everything, and
    // they lie next to the contents. A segment wholly to one side of the box
    // on an axis is the sweep test's own first refusal, made without it.
    Vec3 boxMins = Vec3Add(ent->absmin, walk->mins), boxMaxs = Vec3Add(ent->absmax, walk->maxs);
    // The linked bounds were grown by the moving box, which turns the sweep into a line test: a
    // half width of 16 against bounds from 100 to 132 gives a line against 84 to 148.
    const Vec3 &start = walk->segment.start, &end = walk->segment.end;
    for (int axis = 0; axis < 3; ++axis)
    {
        if ((start[axis] < boxMins[axis] && end[axis] < boxMins[axis]) ||
            (start[axis] > boxMaxs[axis] && end[axis] > boxMaxs[axis]))
            return;
    }
    if (CM_TraceMissesBox(&walk->segment, boxMins, boxMaxs, result->fraction))
        return;
    // Only the two numbers are known here; the ignore flags of TraceIgnoreParams are not
    // consulted. The mover's own owner is not exempt and can stop it.
    if (walk->passEntityNum != ENTITYNUM_NONE)
    {
        int owner = OwnerOf(ent);
        if (entityNum == walk->passEntityNum || owner == walk->passEntityNum)
            return;
        // Siblings share a real owner; two unowned entities are not siblings.
        if (owner != -1 && walk->passOwnerNum != -1 && owner == walk->passOwnerNum)
            return;
    }
    float before = result->fraction;
    int type = ent->s.eType;
    // Vehicles and their corpses are always of this kind; other types are unless they are brush
    // models, players or actors. One that has no display object still goes to the clip handle
    // below.
    bool collmapKind = type == ET_VEHICLE || type == ET_VEHICLE_CORPSE ||
                       (ent->s.solid != SV_SOLID_BMODEL && type != ET_PLAYER && type != ET_ACTOR);
    const DObj *obj = collmapKind ? Com_GetServerDObj(entityNum) : nullptr;
    if (obj)
    {
        const XModel *model = DObjGetModel(obj, 0);
        // An entity with a display object is judged by its first model alone. If that has no
        // collision map, nothing is hit and the clip handle is not tried.
        if (!model || !model->collmap || !DObjHasContents(obj, walk->contentMask))
            return;
        ClipHandle handle = CM_TempCollmapModel(PhysCollmap_TraceList(model->collmap));
        CM_TransformedBoxTrace(result, walk->segment.start, walk->segment.end, walk->mins, walk->maxs, handle,
                               walk->contentMask, ent->currentOrigin, ent->currentAngles);
    }
    else
    {
        if (!ent->bmodel && type == ET_SCRIPTMOVER)
            return;
        CM_TransformedBoxTrace(result, walk->segment.start, walk->segment.end, walk->mins, walk->maxs,
                               SV_ClipHandleForEntity(ent), walk->contentMask, ent->currentOrigin, ModelAngles(ent));
    }
    // The fraction drops only for a nearer hit, so comparing it with the earlier value tells
    // whether the hit is this entity's.
    if (result->fraction < before)
    {
        result->hitType = CM_TRACE_HIT_ENTITY;
        result->hitId = (uint16_t)entityNum;
    }
}

void SV_PointTraceToEntity(const PointTraceWalk *walk, int entityNum, TraceResult *result)
{
    GameEntity *ent = SV_GentityNum(entityNum);
    if (!(ent->contents & walk->contentMask))
        return;
    const TraceIgnoreParams *ignore = walk->ignore;
    // With no ignore block, or one naming ENTITYNUM_NONE, no entity is exempt.
    int pass = ignore ? ignore->entityNum : ENTITYNUM_NONE;
    if (pass != ENTITYNUM_NONE)
    {
        int owner = OwnerOf(ent);
        // Each relation has its own flag. If the passed entity is 5 and its owner is 3, then 3 is
        // the parent, another entity owned by 3 is a sibling and one owned by 5 is a child. The
        // parent test stands outside the owner test because a parent need not have an owner
        // itself.
        if (ignore->ignoreSelf && entityNum == pass)
            return;
        if (ignore->ignoreParent && entityNum == ignore->ownerNum)
            return;
        if (owner != -1)
        {
            if (ignore->ignoreSiblings && owner == ignore->ownerNum && entityNum != pass)
                return;
            if (ignore->ignoreChildren && owner == pass)
                return;
        }
    }
    DObj *obj = HitDObj(ent, pass, walk->locational, walk->priorityMap);
    if (obj)
    {
        // From here the display object decides alone: a miss returns without trying the clip
        // handle.
        bool hitBoxes = (ent->svFlags & SVF_HITBOXES) != 0;
        Vec3 boxMins = ent->absmin, boxMaxs = ent->absmax;
        if (hitBoxes)
        {
            boxMins = Vec3Add(ent->currentOrigin, ent->client ? clientBoxMins : actorBoxMins);
            boxMaxs = Vec3Add(ent->currentOrigin, ent->client ? clientBoxMaxs : actorBoxMaxs);
        }
        else if (!DObjHasContents(obj, walk->contentMask))
            return;
        if (CM_TraceMissesBox(&walk->segment, boxMins, boxMaxs, result->fraction))
            return;
        Axis3 axis;
        AnglesToAxis(ent->currentAngles, axis);
        // The segment is moved into the entity's space instead of moving the model into the world.
        // A turn and a shift keep proportions, so the local fraction compares directly with the
        // world's.
        Vec3 localStart = ToLocal(axis, ent->currentOrigin, walk->segment.start);
        Vec3 localEnd = ToLocal(axis, ent->currentOrigin, walk->segment.end);
        uint32_t bones[4];
        DObjTrace hit;
        memset(&hit, 0, sizeof(hit));
        // Starting from the fraction so far makes only a nearer hit count.
        hit.fraction = result->fraction;
        hit.boneIndex = 254;
        if (hitBoxes)
        {
            // The mask must be filled first: the controllers and the trace both work from it.
            DObjGetHitBoneMask(obj, bones);
            G_DObjControllers(ent, bones);
            DObjTraceHitBoxes(obj, localStart, localEnd, walk->priorityMap, &hit);
        }
        else
        {
            DObjGetCollisionBoneMask(obj, walk->contentMask, bones);
            G_DObjControllers(ent, bones);
            DObjTraceModels(&hit, obj, localStart, localEnd, walk->contentMask);
        }
        if (hit.fraction < result->fraction)
        {
            result->fraction = hit.fraction;
            // The reverse of ToLocal: the local normal is turned back into the world. It must come
            // before the walkable test, which needs the world's up axis.
            result->normal = Vec3Add(Vec3Add(Vec3Scale(axis[0], hit.normal.x), Vec3Scale(axis[1], hit.normal.y)),
                                     Vec3Scale(axis[2], hit.normal.z));
            result->surfaceFlags = hit.surfaceFlags;
            result->modelIndex = hit.modelIndex;
            result->partName = hit.partName;
            result->boneIndex = (uint16_t)hit.boneIndex;
            result->partGroup = hit.partGroup;
            // A z of 0.7 is a slope of about 45 degrees; anything steeper is not walkable.
            result->walkable = result->normal.z >= 0.7f;
            result->hitType = CM_TRACE_HIT_ENTITY;
            result->hitId = (uint16_t)entityNum;
            result->contents = ent->contents;
            result->material = nullptr;
        }
        return;
    }
    if (!ent->bmodel && ent->s.eType == ET_SCRIPTMOVER)
        return;
    // The contents recorded at linking must match the mask too; passing the test on the entity's
    // current contents is not enough for the clip handle.
    if (!(SV_SvEntityForNum(entityNum)->linkContents & walk->contentMask))
        return;
    if (CM_TraceMissesBox(&walk->segment, ent->absmin, ent->absmax, result->fraction))
        return;
    float before = result->fraction;
    CM_TransformedBoxTrace(result, walk->segment.start, walk->segment.end, zeroVec, zeroVec,
                           SV_ClipHandleForEntity(ent), walk->contentMask, ent->currentOrigin, ModelAngles(ent));
    if (result->fraction < before)
    {
        // An earlier, farther hit may have left a model and bone of another entity in the result,
        // so these are cleared along with naming the new one.
        result->modelIndex = 0;
        result->partName = 0;
        result->boneIndex = 0;
        result->partGroup = 0;
        result->hitType = CM_TRACE_HIT_ENTITY;
        result->hitId = (uint16_t)entityNum;
        result->contents = ent->contents;
        result->material = nullptr;
    }
}

// Each stage hands its fraction to the next, so the result ends as the nearest hit of all. A point
// goes through static models, entities and props; a box goes through the entities only, and its
// staticModels, locational and priorityMap arguments are not used.
void SV_Trace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
              const TraceIgnoreParams *ignore, int contentMask, int locational, const uint8_t *priorityMap,
              int staticModels, const TraceGeometryEntry *geometryList, int geometryCount)
{
    CM_ClearTraceResult(result);
    CM_BoxTrace(result, start, end, mins, maxs, 0, contentMask, geometryList, geometryCount);
    // A fraction of exactly 1 means that the segment ran its full length. A world hit is also
    // recorded as an entity hit, under the world's number.
    if (result->fraction != 1.0f)
    {
        result->hitType = CM_TRACE_HIT_ENTITY;
        result->hitId = CM_ENTITYNUM_WORLD;
    }
    else
    {
        result->hitType = CM_TRACE_HIT_NONE;
        result->hitId = 0;
    }
    // Nothing can be nearer than a hit at the start, so the other stages are skipped.
    if (result->fraction == 0)
        return;
    // The same defaults as SV_InitTraceIgnore gives for ENTITYNUM_NONE. Declared outside the test
    // because the walks below keep using it through the pointer.
    TraceIgnoreParams none = {ENTITYNUM_NONE, -1, 1, 0, 1, 1};
    if (!ignore)
        ignore = &none;
    if (IsPointBox(mins, maxs))
    {
        if (staticModels)
        {
            CM_TraceStaticModels(start, end, contentMask, result);
            if (result->fraction == 0)
                return;
        }
        PointTraceWalk walk = {{start, end, {0, 0, 0}}, ignore, contentMask, locational, priorityMap};
        CM_CalcTraceInvDelta(&walk.segment);
        SV_PointTraceToEntities(&walk, result);
        // Then the server's copy of the props along the same segment: only a
        // locational trace (a bullet's) is a ray that model props stop.
        DynEntTrace props = {walk.segment.start, walk.segment.end, walk.segment.invDelta, 0, contentMask,
                             locational != 0};
        DynEntSv_Trace(&props, result);
        return;
    }
    BoxTraceWalk walk;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The same centring as in BoxWalkFor. Both ends shift alike, so the fraction found also
        // holds for the caller's segment.
        float h = (maxs[axis] - mins[axis]) * 0.5f, c = (maxs[axis] + mins[axis]) * 0.5f;
        walk.mins[axis] = -h;
        walk.maxs[axis] = h;
        walk.extents[axis] = h + 1.0f;
        walk.segment.start[axis] = start[axis] + c;
        walk.segment.end[axis] = end[axis] + c;
    }
    CM_CalcTraceInvDelta(&walk.segment);
    walk.passEntityNum = ignore->entityNum;
    walk.passOwnerNum = ignore->ownerNum;
    walk.contentMask = contentMask;
    const Vec3 &s = walk.segment.start, &e = walk.segment.end;
    // The fourth component of the end carries the fraction the world trace left, so the walk knows
    // how much of the segment still counts.
    SV_ClipMoveToEntitiesInSectors(&walk, 1, Vec4{s.x, s.y, s.z, 0}, Vec4{e.x, e.y, e.z, result->fraction}, result);
}

int SV_BoxSightTraceToEntity(const BoxSightWalk *walk, int entityNum)
{
    const GameEntity *ent = SV_GentityNum(entityNum);
    if (!(ent->contents & walk->contentMask) || PassedBySight(walk->passEntityNum, entityNum, ent))
        return 0;
    // The sight tests answer -1 for blocked and 0 for clear; the entity's number is not reported.
    return CM_TransformedBoxSightTrace(walk->start, walk->end, walk->mins, walk->maxs, SV_ClipHandleForEntity(ent),
                                       walk->contentMask, ent->currentOrigin, ModelAngles(ent))
               ? -1
               : 0;
}

int SV_SightTraceToEntityInSector(const PointSightWalk *walk, int entityNum)
{
    GameEntity *ent = SV_GentityNum(entityNum);
    if (!(ent->contents & walk->contentMask) || PassedBySight(walk->passEntityNum, entityNum, ent))
        return 0;
    DObj *obj = nullptr;
    // Sight uses only collision models, never hit boxes, for which it has no priority map. The
    // player rule looks at the first pass entity alone.
    if (walk->locational && (ent->svFlags & SVF_COLLMODELS) && !(ent->svFlags & SVF_HITBOXES) &&
        ClientRuleAllows(ent, walk->passEntityNum[0]))
        obj = Com_GetServerDObj(entityNum);
    if (obj)
    {
        if (!DObjHasContents(obj, walk->contentMask))
            return 0;
        // A cube of the object's radius around its origin holds for any rotation, so it is tested
        // before the axes and bones are worked out.
        Vec3 r = {obj->radius, obj->radius, obj->radius};
        TraceSegment segment = {walk->start, walk->end, {0, 0, 0}};
        CM_CalcTraceInvDelta(&segment);
        if (CM_TraceMissesBox(&segment, Vec3Sub(ent->currentOrigin, r), Vec3Add(ent->currentOrigin, r), 1.0f))
            return 0;
        Axis3 axis;
        AnglesToAxis(ent->currentAngles, axis);
        uint32_t bones[4];
        DObjGetCollisionBoneMask(obj, walk->contentMask, bones);
        G_DObjControllers(ent, bones);
        DObjTrace hit;
        memset(&hit, 0, sizeof(hit));
        // Any hit along the whole segment blocks the view, so the search starts from the full
        // length and the nearest hit does not matter.
        hit.fraction = 1.0f;
        hit.boneIndex = 254;
        DObjTraceModels(&hit, obj, ToLocal(axis, ent->currentOrigin, walk->start),
                        ToLocal(axis, ent->currentOrigin, walk->end), walk->contentMask);
        return hit.fraction < 1.0f ? -1 : 0;
    }
    if (!ent->bmodel && ent->s.eType == ET_SCRIPTMOVER)
        return 0;
    if (ent->bmodel && SegmentMissesLinkedBounds(walk->start, walk->end, ent))
        return 0;
    return CM_TransformedBoxSightTrace(walk->start, walk->end, zeroVec, zeroVec, SV_ClipHandleForEntity(ent),
                                       walk->contentMask, ent->currentOrigin, ModelAngles(ent))
               ? -1
               : 0;
}

// Returns 1 for a clear view and 0 for a blocked one, the reverse of the entity tests it is built
// on.
int SV_FullSightTrace(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int passEntity1,
                      int passEntity2, int contentMask, int locational, int staticModels)
{
    if (CM_BoxSightTrace(0, start, end, mins, maxs, 0, contentMask))
        return 0;
    // This call answers nonzero for a clear line, unlike the world test above. It gets no box, so
    // static models are tested along the plain segment even for a box.
    if (staticModels && !CM_SightTraceStaticModels(start, end, contentMask))
        return 0;
    return EntitySight(start, end, mins, maxs, passEntity1, passEntity2, contentMask, locational) ? 0 : 1;
}

void SV_SightTraceHitNum(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int *hitNum,
                         int passEntity, int contentMask)
{
    *hitNum = CM_BoxSightTrace(*hitNum, start, end, mins, maxs, 0, contentMask);
    // The caller's number goes into the world test and is replaced by its answer. The entities are
    // asked only when the world does not block.
    if (*hitNum)
        return;
    *hitNum = EntitySight(start, end, mins, maxs, passEntity, ENTITYNUM_NONE, contentMask, 0);
}

void SV_SightTrace(int *hitNum, const Vec3 &start, const Vec3 &end, int passEntity1, int passEntity2,
                   int contentMask, const TraceGeometryEntry *geometryList, int geometryCount)
{
    *hitNum = CM_PointSightTrace(*hitNum, start, end, contentMask, geometryList, geometryCount);
    if (*hitNum)
        return;
    // The locational flag is 0, so entities are judged by their clip handles and not by display
    // objects.
    PointSightWalk walk = {start, end, {passEntity1, passEntity2}, contentMask, 0};
    *hitNum = SV_SightTraceEntitiesInSectors(&walk, 1, start, end);
}

int SV_SightTraceToEntity(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int entityNum,
                          int contentMask)
{
    const GameEntity *ent = SV_GentityNum(entityNum);
    if (!(ent->contents & contentMask))
        return 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The bounds of the whole sweep, with one unit to spare. Moving x from 0 to 100 with a box
        // of -16 to 16 gives -17 to 117, so an entity that begins at 120 is refused. No pass
        // entity applies here.
        float lo = (start[axis] < end[axis] ? start[axis] : end[axis]) + mins[axis] - 1.0f;
        float hi = (start[axis] > end[axis] ? start[axis] : end[axis]) + maxs[axis] + 1.0f;
        if (ent->absmin[axis] > hi || ent->absmax[axis] < lo)
            return 0;
    }
    return CM_TransformedBoxSightTrace(start, end, mins, maxs, SV_ClipHandleForEntity(ent), contentMask,
                                       ent->currentOrigin, ModelAngles(ent))
               ? -1
               : 0;
}

int SV_PointContents(const Vec3 &point, int contentMask)
{
    int contents = CM_PointContents(point, 0);
    // The list has room for as many entries as the query below may return, so it cannot overflow.
    int list[MAX_GENTITIES];
    // Both corners are the same point, which makes the search area a box without size.
    AreaParms parms = {&point.x, &point.x, list, 0, MAX_GENTITIES, contentMask};
    CM_AreaEntities(1, &parms);
    for (int i = 0; i < parms.count; ++i)
    {
        const GameEntity *ent = SV_GentityNum(list[i]);
        contents |= CM_TransformedPointContents(point, SV_ClipHandleForEntity(ent), ent->currentOrigin,
                                                ent->currentAngles);
    }
    // The world's contents were fetched without the mask, so it is applied to the combined bits
    // here.
    return contents & contentMask;
}
