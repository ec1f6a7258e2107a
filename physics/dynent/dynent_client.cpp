// The client's dynamic entities: reset to the map's state, shutdown, the 256
// extra entities spawned at run time with their limit and time-out, and the
// physics object of an entity.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/dynent/dynent_local.h"
#include "renderer/renderer.h"

namespace
{
// Resets, spawns, expires and frees client dynamic entities in the arrays that DynEnt_Lists
// returns. The map's models fill the front of the model list and extras sit behind them, so an
// extra's index is the map model count plus its slot. A spawn takes a slot, fills the definition,
// pose, client and collision records, links the entity and then tries to give it a body and a
// push. The slot table, the spawned count and the client model counter change together in
// allocation and freeing. The timed list holds only ids and times, and an id that has outlived its
// time leads back to the same freeing path.
struct DynEntTimed
{
    DynEntId id;
    int time;
};

// A nonzero byte marks a live extra, and dynent_spawnedCount equals the number of such bytes.
uint8_t dynent_usedSlots[DYNENT_EXTRA_SLOTS];
int dynent_spawnedCount;
// Unordered: a removal moves the last entry into the gap, so age has to be read from the time.
DynEntTimed dynent_timed[DYNENT_MAX_TIMED];
int dynent_timedCount;
Vec3 dynent_viewOrigin;

float PoseRadius(const DynEntDef &def)
{
    if (def.model)
        return def.model->radius;
    Vec3 mins, maxs;
    DynEnt_GetLocalBounds(&def, &mins, &maxs);
    // The farthest corner from the origin; turning about the origin keeps it.
    float sq = 0;
    for (int k = 0; k < 3; ++k)
    {
        // Takes the bound of greater magnitude on each axis. Mins (-10, -2, 0) and maxs (4, 6, 3)
        // give 10, 6 and 3, a radius of about 12.04.
        float m = fabsf(mins[k]) > fabsf(maxs[k]) ? mins[k] : maxs[k];
        sq += m * m;
    }
    return sqrtf(sq);
}

void FillPresetFromSurface(const DynEntDef &def)
{
    Vec3 mins, maxs;
    DynEnt_GetLocalBounds(&def, &mins, &maxs);
    Vec3 extents = {maxs.x - mins.x, maxs.y - mins.y, maxs.z - mins.z};
    // The preset itself is handed over, not a copy, so definitions that point to the same preset
    // share what is set here.
    Phys_InitSurfaceParams(def.physPreset, DynEnt_GetSurfaceType(&def), extents);
}

void UnlinkFromRenderer(int list, int index)
{
    // The two calls take index and list in opposite order. Both are integers, so a swap would
    // compile without an error.
    R_UnlinkDynEntFromCells(index, list);
    R_UnlinkDynEntFromPrimaryLights(list, index);
}

// Empties the client trees and forgets every client entity's link into them.
void ClearClientLinks(const DynEntLists &l)
{
    DynEnt_ClearCollWorld(DYNENT_TREE_CLIENT_MODEL);
    DynEnt_ClearCollWorld(DYNENT_TREE_CLIENT_BRUSH);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        // Runs over the capacity rather than the live counter, so extra slots beyond the counter
        // lose their old links too.
        int length = DynEnt_ClientCapacity(l, list);
        for (int i = 0; i < length && l.colls[list] && l.clients[list]; ++i)
        {
            l.colls[list][i].sector = 0;
            l.colls[list][i].nextEntInSector = 0;
            l.clients[list][i].flags &= (uint16_t)~DYNENT_CL_LINKED;
        }
    }
}

void ResetEntry(DynEntDef &def, DynEntPose &pose, DynEntClient &client, DynEntColl &coll)
{
    pose.rotation = def.rotation;
    pose.origin = def.origin;
    pose.radius = PoseRadius(def);
    // Must come before the flags are assigned: destroying a body can set the used-up float mark,
    // which the plain assignment below then drops, so a reset prop can float again.
    DynEntCl_DestroyPhysObj(&client, &def);
    memset(&coll, 0, sizeof(coll));
    coll.contents = def.contents;
    client.flags = DYNENT_CL_SOLID;
    client.health = def.health;
    client.burnTime = 0;
    client.fadeTime = 0;
    client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
    // A mass of exactly zero selects a preset whose parameters are to be worked out from this
    // entity's surface type and size.
    if (def.physPreset && def.physPreset->mass == 0.0f)
        FillPresetFromSurface(def);
}

// The live extra entity farthest from the view (first found wins a tie); -1 when none lies away from it.
int FarthestSpawned(const DynEntLists &l)
{
    int farthest = -1;
    float best = 0;
    int base = l.counts[DYNENT_COUNT_MAP_MODELS];
    for (int slot = 0; slot < DYNENT_EXTRA_SLOTS; ++slot)
    {
        // Tested before the pose is read, because the model arrays may hold fewer than 256 extra
        // entries.
        if (!dynent_usedSlots[slot])
            continue;
        const Vec3 &o = l.poses[DYNENT_LIST_MODEL][base + slot].origin;
        float dx = o.x - dynent_viewOrigin.x, dy = o.y - dynent_viewOrigin.y, dz = o.z - dynent_viewOrigin.z;
        // Squared distances rank the same as real ones, so no root is needed: an offset of (30,
        // 40, 0) counts as 2500.
        float sq = dx * dx + dy * dy + dz * dz;
        if (sq > best)
        {
            best = sq;
            farthest = base + slot;
        }
    }
    return farthest;
}

void ApplyPush(PhysObj *obj, const PhysPreset *preset, const Vec3 &hitPos, const Vec3 &push, int hitKind)
{
    VT_Body *body = obj->body;
    if (!body)
        return;
    const float *c = body->transform[3];
    float bulletScale = preset ? preset->bulletForceScale : 1.0f;
    if (hitKind == 0)
    {
        float length = sqrtf(push.x * push.x + push.y * push.y + push.z * push.z);
        // A zero push gets a zero direction instead of a division by zero.
        Vec3 unit = length > 0 ? Vec3{push.x / length, push.y / length, push.z / length} : Vec3{0, 0, 0};
        Phys_ObjBulletImpact(obj, unit, hitPos, length, bulletScale);
        return;
    }
    float scale, lever;
    // These kinds use the explosion force. The lever says how far from the body's centre towards
    // the hit point the push lands: with 0.15 a hit 20 units off centre acts 3 units off, with the
    // 0.8 used further down it acts 16 units off, so it turns the prop more.
    if (hitKind == 4 || hitKind == 6 || hitKind == 15)
    {
        scale = DynEnt_DvarFloat("dynEnt_explodeForce", 12500.0f) * (preset ? preset->explosiveForceScale : 1.0f);
        lever = 0.15f;
    }
    else if (hitKind == 17)
    {
        // Each axis gets a random torque between -2.5 and 2.499. The lever is 0 here, so the push
        // itself acts at the centre and the spin comes from this torque.
        for (int k = 0; k < 3; ++k)
            body->torque[k] += (float)(rand() % 5000 - 2500) * 0.001f;
        scale = 1.0f;
        lever = 0.0f;
    }
    else
    {
        scale = DynEnt_DvarFloat("dynEnt_bulletForce", 800.0f) * bulletScale;
        lever = 0.8f;
    }
    float impulse[3], point[3];
    for (int k = 0; k < 3; ++k)
    {
        // With the default explosion force of 12500 and a preset scale of 1, a push component of 2
        // becomes an impulse of 25.
        impulse[k] = push[k] * scale * 0.001f;
        point[k] = c[k] + lever * (hitPos[k] - c[k]);
    }
    VT_ApplyForceAtPoint(body, impulse, point, 1.0f);
}
}   // namespace

void DynEntCl_SetViewOrigin(const Vec3 &origin)
{
    dynent_viewOrigin = origin;
}

int DynEntCl_SpawnedCount()
{
    return dynent_spawnedCount;
}

int DynEntCl_TimedCount()
{
    return dynent_timedCount;
}

void DynEntCl_InitEntities()
{
    // Returns before anything is touched, so in this mode the lists, counters and fires stay as
    // they were.
    if (Dvar_GetBool("r_reflectionProbeGenerate"))
        return;
    DynEnt_CheckLists();
    DynEntLists l = DynEnt_Lists();
    // Pieces and fires go while the extras are still counted, since clearing a fire looks its prop
    // up by id to take the burning flag off.
    DynEntPieces_RetireAll();
    DynEntCl_ClearBurning();
    dynent_timedCount = 0;
    ClearClientLinks(l);
    int mapModels = l.counts[DYNENT_COUNT_MAP_MODELS];
    // The range can include slots that were already freed; destroying does nothing where there is
    // no body.
    for (int i = mapModels; i < l.counts[DYNENT_COUNT_CLIENT_MODELS] && l.clients[DYNENT_LIST_MODEL]; ++i)
    {
        DynEntCl_DestroyPhysObj(&l.clients[DYNENT_LIST_MODEL][i], &l.defs[DYNENT_LIST_MODEL][i]);
        UnlinkFromRenderer(DYNENT_LIST_MODEL, i);
    }
    l.counts[DYNENT_COUNT_CLIENT_MODELS] = (uint16_t)mapModels;
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int count = list == DYNENT_LIST_MODEL ? mapModels : l.counts[DYNENT_COUNT_BRUSHES];
        for (int i = 0; i < count; ++i)
        {
            ResetEntry(l.defs[list][i], l.poses[list][i], l.clients[list][i], l.colls[list][i]);
            if (list == DYNENT_LIST_MODEL)
                DynEntCl_LinkModel((uint16_t)i);
            else
                DynEntCl_LinkBrush((uint16_t)i);
        }
    }
    // Bodies wait for a second pass, when all old ones are gone. Destroying a body nulls the
    // joints in its constraint slots, so with a single loop a later reset could wipe a joint just
    // made for an earlier prop.
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int count = list == DYNENT_LIST_MODEL ? mapModels : l.counts[DYNENT_COUNT_BRUSHES];
        for (int i = 0; i < count; ++i)
            if ((l.defs[list][i].flags & DYNENT_DEF_START_SIMULATING) && !l.clients[list][i].physObj)
                DynEntCl_CreatePhysObj(&l.defs[list][i], &l.clients[list][i], &l.poses[list][i]);
    }
    dynent_spawnedCount = 0;
    memset(dynent_usedSlots, 0, sizeof(dynent_usedSlots));
}

void DynEntCl_Shutdown(int localClient)
{
    // The lists are shared state that goes down once, with local client 0.
    if (localClient != 0)
        return;
    // The jointed pieces of the level's entities go with the level too.
    XDoll_FreeAll();
    DynEntPieces_RetireAll();
    DynEntCl_ClearBurning();
    DynEntLists l = DynEnt_Lists();
    int mapModels = l.counts[DYNENT_COUNT_MAP_MODELS];
    for (int i = mapModels; i < l.counts[DYNENT_COUNT_CLIENT_MODELS] && l.clients[DYNENT_LIST_MODEL]; ++i)
    {
        DynEntClient &client = l.clients[DYNENT_LIST_MODEL][i];
        DynEntCl_DestroyPhysObj(&client, &l.defs[DYNENT_LIST_MODEL][i]);
        // A freed extra has flags 0 and left the renderer when it was freed, so only active ones
        // are unlinked here.
        if (client.flags & DYNENT_CL_ACTIVE)
            UnlinkFromRenderer(DYNENT_LIST_MODEL, i);
    }
    l.counts[DYNENT_COUNT_CLIENT_MODELS] = (uint16_t)mapModels;
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int count = list == DYNENT_LIST_MODEL ? mapModels : l.counts[DYNENT_COUNT_BRUSHES];
        for (int i = 0; i < count && l.clients[list]; ++i)
        {
            DynEntClient &client = l.clients[list][i];
            DynEntCl_DestroyPhysObj(&client, &l.defs[list][i]);
            if (client.flags & DYNENT_CL_ACTIVE)
                UnlinkFromRenderer(list, i);
        }
    }
    ClearClientLinks(l);
    dynent_spawnedCount = 0;
    dynent_timedCount = 0;
    memset(dynent_usedSlots, 0, sizeof(dynent_usedSlots));
}

// Only reserves an index. The records still hold whatever the slot's last user left, so the caller
// must fill them all.
int DynEntCl_AllocSpawned()
{
    DynEntLists l = DynEnt_Lists();
    if (!l.defs[DYNENT_LIST_MODEL] || !l.clients[DYNENT_LIST_MODEL] || !l.poses[DYNENT_LIST_MODEL])
        return -1;
    // The limit caps the live extra entities: at the limit the farthest makes
    // room, and when none could (or the limit is 0) nothing is spawned.
    int limit = DynEnt_DvarInt("dynEnt_spawnedLimit", 50);
    if (dynent_spawnedCount >= limit)
    {
        // One call frees at most one entity. At 50 live with a limit of 50, the count drops to 49
        // and the spawn goes on. If the limit is lowered to 40 while 50 are live, each call frees
        // one and fails until the count falls to 39.
        int farthest = FarthestSpawned(l);
        if (farthest >= 0)
            DynEntCl_FreeSpawned(farthest);
        if (dynent_spawnedCount >= limit || dynent_spawnedCount == DYNENT_EXTRA_SLOTS)
            return -1;
    }
    // Only the slots the model arrays hold: a zone may store fewer than 256.
    int slots = DynEnt_ClientCapacity(l, DYNENT_LIST_MODEL) - l.counts[DYNENT_COUNT_MAP_MODELS];
    int slot = 0;
    while (slot < slots && dynent_usedSlots[slot])
        ++slot;
    if (slot >= slots)
        return -1;
    dynent_usedSlots[slot] = 1;
    ++dynent_spawnedCount;
    int index = l.counts[DYNENT_COUNT_MAP_MODELS] + slot;
    // The lowest free slot is taken, so the index is never beyond the counter. With 100 map models
    // and slots 0 and 1 used the counter is 102; slot 2 gives index 102 and raises it to 103,
    // while refilling a gap leaves it alone.
    if (index == l.counts[DYNENT_COUNT_CLIENT_MODELS])
        ++l.counts[DYNENT_COUNT_CLIENT_MODELS];
    return index;
}

void DynEntCl_FreeSpawned(int index)
{
    DynEntLists l = DynEnt_Lists();
    int mapModels = l.counts[DYNENT_COUNT_MAP_MODELS];
    int slot = index - mapModels;
    // A map entity's index gives a negative slot. That, a slot past the table and a slot already
    // free are all ignored.
    if (slot < 0 || slot >= DYNENT_EXTRA_SLOTS || !dynent_usedSlots[slot])
        return;
    DynEntClient &client = l.clients[DYNENT_LIST_MODEL][index];
    // Has to precede the clearing of the flags: the burning flag is what shows that a fire entry
    // and its effect still need ending.
    if (client.flags & DYNENT_CL_BURNING)
        DynEntCl_SetBurning(DYNENT_LIST_MODEL, (uint16_t)index, false);
    client.flags = 0;
    client.health = -1;
    // The body is destroyed directly because a spawned definition has no constraint slots to
    // release, and the float mark would be lost with the flags anyway.
    if (client.physObj)
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, client.physObj);
    client.physObj = nullptr;
    DynEntCl_RemoveFromTimedList((DynEntId)index);
    UnlinkFromRenderer(DYNENT_LIST_MODEL, index);
    DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)index);
    // Only freeing the last counted entry lowers the counter, and by a single step. Loops up to it
    // can therefore meet free slots.
    if (index + 1 == l.counts[DYNENT_COUNT_CLIENT_MODELS])
        --l.counts[DYNENT_COUNT_CLIENT_MODELS];
    --dynent_spawnedCount;
    dynent_usedSlots[slot] = 0;
}

DynEntId DynEntCl_Spawn(const Quat &rotation, XModel *model, const Vec3 &origin, const Vec3 &hitPos, const Vec3 &push,
                        int hitKind, PhysPreset *fallbackPreset)
{
    int index = DynEntCl_AllocSpawned();
    if (index < 0)
        return DYNENT_ID_NONE;
    DynEntLists l = DynEnt_Lists();
    DynEntDef &def = l.defs[DYNENT_LIST_MODEL][index];
    memset(&def, 0, sizeof(def));
    def.type = DYNENT_TYPE_CLUTTER;
    def.origin = origin;
    def.rotation = rotation;
    def.model = model;
    // The model's own preset wins over the caller's. If both are null the prop gets no body and
    // stays static.
    def.physPreset = model && model->physPreset ? (PhysPreset *)model->physPreset : fallbackPreset;
    def.flags = DYNENT_DEF_COLLIDES;
    def.contents = model ? model->contents : 0;
    // Zero would be a valid constraint number, so the zeroed definition needs its slots marked
    // empty.
    memset(def.constraints, DYNENT_CONSTRAINT_NONE, sizeof(def.constraints));
    if (model && model->physCollmap)
        def.centerOfMass = model->physCollmap->centre;

    DynEntPose &pose = l.poses[DYNENT_LIST_MODEL][index];
    pose.rotation = rotation;
    pose.origin = origin;
    pose.radius = PoseRadius(def);
    DynEntClient &client = l.clients[DYNENT_LIST_MODEL][index];
    if (client.physObj)
        Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, client.physObj);
    client.physObj = nullptr;
    client.flags = DYNENT_CL_SOLID;
    client.health = 0;
    client.fadeTime = 0;
    client.burnTime = 0;
    client.flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
    // The link goes before the record is zeroed, because the sector fields in that record are what
    // tie the entity into the tree.
    DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, (uint16_t)index);
    DynEntColl &coll = l.colls[0][index];
    memset(&coll, 0, sizeof(coll));
    coll.contents = def.contents;
    DynEntCl_LinkModel((uint16_t)index);

    DynEntId id = (DynEntId)index;
    if (!DynEnt_TypeHasPhysics(def.type) || !model)
        return id;
    if (!client.physObj)
        DynEntCl_CreatePhysObj(&def, &client, &pose);
    // A failed body does not fail the spawn: the prop stands unpushed and its id is still
    // returned.
    if (client.physObj)
        ApplyPush(client.physObj, def.physPreset, hitPos, push, hitKind);
    return id;
}

void DynEntCl_AddTimed(DynEntId id)
{
    // Stamped with this frame's time: the last update's would cut its life short.
    int now = CG_GetImpactView()->time;
    if (dynent_timedCount < DYNENT_MAX_TIMED)
    {
        dynent_timed[dynent_timedCount++] = {id, now};
        return;
    }
    // The very low start lets even an entry stamped later than now be picked. Of equal ages the
    // first one found goes.
    int oldest = 0, oldestAge = -1000000;
    for (int i = 0; i < dynent_timedCount; ++i)
    {
        int age = now - dynent_timed[i].time;
        if (age > oldestAge)
        {
            oldestAge = age;
            oldest = i;
        }
    }
    DynEntId freed = dynent_timed[oldest].id;
    // Overwriting before freeing matters. The other way round, the removal would move the last
    // entry into this place and the write would then lose it.
    dynent_timed[oldest] = {id, now};
    // Freeing takes the old entity's entries off the list; the new one stays.
    int list;
    uint16_t index;
    // When the oldest entry is for the same id, only its time is renewed and the entity lives on.
    if (freed != id && DynEnt_SplitId(freed, &list, &index) && list == DYNENT_LIST_MODEL)
        DynEntCl_FreeSpawned(index);
}

void DynEntCl_UpdateTimed(int now)
{
    DynEntLists l = DynEnt_Lists();
    for (int i = 0; i < dynent_timedCount;)
    {
        int age = now - dynent_timed[i].time;
        int list;
        uint16_t index;
        // An entity aged 25000 is left alone, at 25001 its fade is 1, and at 26001 the fade of
        // 1001 passes the limit and it is freed.
        if (age <= DYNENT_TIMED_LIFE_MSEC || !DynEnt_SplitId(dynent_timed[i].id, &list, &index) ||
            list != DYNENT_LIST_MODEL)
        {
            ++i;
            continue;
        }
        DynEntClient &client = l.clients[DYNENT_LIST_MODEL][index];
        // With the default gravity of -800 this gives 720.
        if (client.physObj)
            client.physObj->floatForce = (int)(DynEnt_DvarFloat("phys_gravity", -800.0f) * -0.9f);
        int fade = age - DYNENT_TIMED_LIFE_MSEC;
        // Capped because the field has 16 bits: after a long gap between updates a fade of 70000
        // would wrap to 4464.
        client.fadeTime = (uint16_t)(fade > 0xFFFF ? 0xFFFF : fade);
        if (fade > DYNENT_TIMED_FADE_MSEC)
        {
            // Freeing moves the last entry into this place: look at it again.
            int before = dynent_timedCount;
            DynEntCl_FreeSpawned(index);
            // Freeing ignores a map entity or a free slot and then leaves the list unchanged.
            // Without this removal the loop would look at the same entry for ever.
            if (dynent_timedCount == before)
                DynEntCl_RemoveFromTimedList(dynent_timed[i].id);
            continue;
        }
        ++i;
    }
}

void DynEntCl_RemoveFromTimedList(DynEntId id)
{
    for (int i = 0; i < dynent_timedCount;)
    {
        // The index stays put after a removal so that the entry moved in is tested too; duplicates
        // of the id all go.
        if (dynent_timed[i].id == id)
            dynent_timed[i] = dynent_timed[--dynent_timedCount];
        else
            ++i;
    }
}

PhysObj *DynEntCl_CreatePhysObj(DynEntDef *def, DynEntClient *client, DynEntPose *pose)
{
    // A prop whose preset could not be had, not even "default", stays static.
    phys_gjk_geom *geom = def->physPreset ? Phys_GetDynEntGeom(def, 0) : nullptr;
    Axis3 axis;
    UnitQuatToAxis(pose->rotation, axis);
    Vec3 zero = {0, 0, 0};
    PhysObj *obj =
        geom ? Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, zero, def->physPreset, pose->origin, axis, geom, -1) : nullptr;
    if (!obj)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "DynEntCl_CreatePhysObj: Unable to create physics object.\n");
        return nullptr;
    }
    client->physObj = obj;
    // Carries a spent float allowance over to the new body. The start time of 1 also makes a later
    // destroy set the mark again, once physTime is past 1 plus the allowance.
    if (client->flags & DYNENT_CL_FLOAT_USED_UP)
    {
        obj->floatStartTime = 1;
        obj->waterState = 0;
    }
    DynEnt_ApplyPresetGravity(def, obj);
    DynEnt_CreateConstraints(def);
    return obj;
}

void DynEnt_ApplyPresetGravity(const DynEntDef *def, PhysObj *obj)
{
    // A scale of 1 leaves the body's gravity as it was created; a scale of 0.5 with the default
    // gravity gives -400 on z.
    if (!def->physPreset || def->physPreset->gravityScale == 1.0f || !obj->body)
        return;
    obj->body->gravityReference[0] = 0;
    obj->body->gravityReference[1] = 0;
    obj->body->gravityReference[2] = DynEnt_DvarFloat("phys_gravity", -800.0f) * def->physPreset->gravityScale;
}

void DynEntCl_DestroyPhysObj(DynEntClient *client, const DynEntDef *def)
{
    PhysObj *obj = client->physObj;
    if (!obj)
        return;
    // Read before the object is destroyed; -1 means no float was started. With an allowance of
    // 5000 and a start at 10000, the mark is set from a physTime of 15001.
    if (obj->floatStartTime != -1 && obj->floatStartTime + DynEnt_DvarInt("phys_maxFloatTime", 0) < physTime)
        client->flags |= DYNENT_CL_FLOAT_USED_UP;
    Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
    client->physObj = nullptr;
    DynEntLists l = DynEnt_Lists();
    for (uint8_t slot : def->constraints)
    {
        // Empty and out-of-range slots are passed over, as is a map without a constraint array.
        // The others drop their joint, so no pointer to it is kept after the body is gone.
        if (slot == DYNENT_CONSTRAINT_NONE || slot >= *l.constraintCount || !*l.constraints)
            continue;
        (*l.constraints)[slot].joint = nullptr;
        (*l.constraints)[slot].ropeIndex = -1;
    }
}
