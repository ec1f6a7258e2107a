// The saved game's block of the client's dynamic entities: for each list its
// length, the map entities' client records and poses, and the physics state
// of those that were awake. Spawned extras are not kept. The block is read
// whole and checked against the loaded level before anything is changed.
#include <math.h>
#include <string.h>

#include <vector>

#include "core/core.h"
#include "physics/dynent/dynent_local.h"
#include "renderer/renderer.h"

namespace
{
// As the gamestate reader takes them: coordinates beyond this lie outside
// every level, and a body is given these speeds at most, per component.
constexpr float kMaxCoordinate = 262144.0f;
constexpr float kMaxLinearSpeed = 20000.0f;
constexpr float kMaxAngularSpeed = 100.0f;
// The heaviest body a preset or a ragdoll definition makes, many times over.
constexpr float kMaxMass = 1000.0f;
// The water's lift of a body is about its weight; this is far past any.
constexpr int kMaxFloatForce = 1000000;

// One list as the block holds it.
struct SavedList
{
    int count = 0;
    std::vector<DynEntClient> clients;
    std::vector<DynEntPose> poses;
    std::vector<uint8_t> awake;
    std::vector<PhysCreateDesc> descs;
};

// The entries a list's block carries whole: the map's, not the extras.
int MapLength(const DynEntLists &l, int list)
{
    int length = list == DYNENT_LIST_MODEL ? l.counts[DYNENT_COUNT_MAP_MODELS] : l.counts[DYNENT_COUNT_BRUSHES];
    return l.defs[list] && l.clients[list] && l.poses[list] && l.colls[list] ? length : 0;
}

// The entries the client side holds, extras in use included.
int UsedLength(const DynEntLists &l, int list)
{
    if (!l.defs[list] || !l.clients[list] || !l.poses[list] || !l.colls[list])
        return 0;
    return list == DYNENT_LIST_MODEL ? l.counts[DYNENT_COUNT_CLIENT_MODELS] : l.counts[DYNENT_COUNT_BRUSHES];
}

void PutU16(uint8_t *at, unsigned value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

void PutU32(uint8_t *at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        at[k] = (uint8_t)(value >> (8 * k));
}

unsigned GetU16(const uint8_t *at)
{
    return (unsigned)at[0] | (unsigned)at[1] << 8;
}

uint32_t GetU32(const uint8_t *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

void EncodeClient(const DynEntClient &client, uint8_t *out)
{
    PutU32(out, (uint32_t)(uintptr_t)client.physObj);
    PutU16(out + 4, client.flags);
    PutU16(out + 6, 0);
    PutU32(out + 8, (uint32_t)client.health);
    PutU16(out + 12, client.burnTime);
    PutU16(out + 14, client.fadeTime);
}

DynEntClient DecodeClient(const uint8_t *in)
{
    DynEntClient client = {};
    client.physObj = nullptr;   // the saved reference means nothing now
    client.flags = (uint16_t)GetU16(in + 4);
    client.health = (int)GetU32(in + 8);
    client.burnTime = (uint16_t)GetU16(in + 12);
    client.fadeTime = (uint16_t)GetU16(in + 14);
    return client;
}

// Floats and ints of the pose and the physics state go as their 32-bit
// little-endian images.
void EncodeWords(const void *record, int size, uint8_t *out)
{
    const uint8_t *in = (const uint8_t *)record;
    for (int k = 0; k < size; k += 4)
    {
        uint32_t word;
        memcpy(&word, in + k, 4);
        PutU32(out + k, word);
    }
}

void DecodeWords(const uint8_t *in, int size, void *record)
{
    uint8_t *out = (uint8_t *)record;
    for (int k = 0; k < size; k += 4)
    {
        uint32_t word = GetU32(in + k);
        memcpy(out + k, &word, 4);
    }
}

bool AllFinite(const float *values, int count)
{
    for (int k = 0; k < count; ++k)
        if (!isfinite(values[k]))
            return false;
    return true;
}

// A physics state a body can be made from: finite, with a mass and a
// material a body can have.
bool UsableDesc(const PhysCreateDesc &desc)
{
    const float *floats[] = {&desc.origin.x, &desc.axis.row[0].x, &desc.velocity.x, &desc.angularVelocity.x,
                             &desc.mass,     &desc.friction,      &desc.bounce};
    const int counts[] = {3, 9, 3, 3, 1, 1, 1};
    for (int k = 0; k < 7; ++k)
        if (!AllFinite(floats[k], counts[k]))
            return false;
    return desc.mass > 0.0f && desc.mass <= kMaxMass && desc.friction >= 0.0f && desc.friction <= PHYS_MAX_FRICTION &&
           desc.bounce >= 0.0f && desc.bounce <= PHYS_MAX_BOUNCE && desc.floatForce >= -kMaxFloatForce &&
           desc.floatForce <= kMaxFloatForce;
}

[[noreturn]] void Refuse(const char *reason)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "DynEnt_LoadState: corrupt dynamic entity state (%s)", reason);
}

bool InsideWorld(const Vec3 &origin)
{
    for (int k = 0; k < 3; ++k)
        if (fabsf(origin[k]) > kMaxCoordinate)
            return false;
    return true;
}

float Clamp(float value, float bound)
{
    return value > bound ? bound : value < -bound ? -bound : value;
}

// A pose the prop can stand in: inside the world, and a rotation, which is
// made unit length (a saved pose is, to float precision).
void CheckPose(DynEntPose *pose)
{
    if (!AllFinite(&pose->rotation.x, 8))
        Refuse("pose");
    if (!InsideWorld(pose->origin))
        Refuse("pose origin");
    float lengthSq = 0.0f;
    for (int k = 0; k < 4; ++k)
        lengthSq += pose->rotation[k] * pose->rotation[k];
    if (lengthSq < 1e-6f)
        Refuse("pose rotation");
    float scale = 1.0f / sqrtf(lengthSq);
    for (int k = 0; k < 4; ++k)
        pose->rotation[k] *= scale;
}

// Rows of unit length at right angles to each other, within what float
// rounding leaves of a saved rotation.
bool IsRotation(const Axis3 &axis)
{
    const float tolerance = 0.01f;
    for (int i = 0; i < 3; ++i)
    {
        if (fabsf(Vec3LengthSq(axis[i]) - 1.0f) > tolerance)
            return false;
        for (int j = i + 1; j < 3; ++j)
            if (fabsf(Vec3Dot(axis[i], axis[j])) > tolerance)
                return false;
    }
    return true;
}

// The physics state of a finite body must lie inside the world and turn by a
// rotation, or the saved game is refused; its speeds clamp as the
// gamestate's do. A state that is not finite makes no body (UsableDesc).
void CheckDesc(PhysCreateDesc *desc)
{
    if (AllFinite(&desc->origin.x, 3) && !InsideWorld(desc->origin))
        Refuse("physics origin");
    if (AllFinite(&desc->axis.row[0].x, 9) && !IsRotation(desc->axis))
        Refuse("physics axis");
    for (int k = 0; k < 3; ++k)
    {
        desc->velocity[k] = Clamp(desc->velocity[k], kMaxLinearSpeed);
        desc->angularVelocity[k] = Clamp(desc->angularVelocity[k], kMaxAngularSpeed);
    }
}

// Reads one list's block; refuses a length the level does not have.
void ReadList(MemoryFile *file, const DynEntLists &l, int list, SavedList *saved)
{
    uint8_t bytes[DYNENT_SAVED_DESC_SIZE];
    MemFile_ReadData(file, 2, bytes);
    if (file->hasError)
        Refuse("cut short");
    saved->count = (int)GetU16(bytes);
    saved->clients.clear();
    saved->poses.clear();
    saved->awake.clear();
    saved->descs.clear();
    int n = MapLength(l, list);
    bool fits =
        list == DYNENT_LIST_MODEL ? saved->count >= n && saved->count <= n + DYNENT_EXTRA_SLOTS : saved->count == n;
    if (!fits)
        Refuse(list == DYNENT_LIST_MODEL ? "model count" : "brush count");
    if (!saved->count)
        return;
    saved->clients.resize((size_t)n);
    saved->poses.resize((size_t)n);
    saved->awake.resize((size_t)n);
    saved->descs.resize((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        MemFile_ReadData(file, DYNENT_SAVED_CLIENT_SIZE, bytes);
        saved->clients[i] = DecodeClient(bytes);
    }
    for (int i = 0; i < n; ++i)
    {
        MemFile_ReadData(file, DYNENT_SAVED_POSE_SIZE, bytes);
        DecodeWords(bytes, DYNENT_SAVED_POSE_SIZE, &saved->poses[i]);
        CheckPose(&saved->poses[i]);
    }
    for (int i = 0; i < n; ++i)
    {
        MemFile_ReadData(file, 1, &saved->awake[i]);
        if (saved->awake[i] > 1)
            Refuse("awake byte");
        if (saved->awake[i])
        {
            MemFile_ReadData(file, DYNENT_SAVED_DESC_SIZE, bytes);
            DecodeWords(bytes, DYNENT_SAVED_DESC_SIZE, &saved->descs[i]);
            CheckDesc(&saved->descs[i]);
        }
    }
    if (file->hasError)
        Refuse("cut short");
}

void UnlinkFromRenderer(int list, int index)
{
    R_UnlinkDynEntFromCells(index, list);
    R_UnlinkDynEntFromPrimaryLights(list, index);
}

// Every physics object goes, every active entry leaves the sectors and the
// renderer's bits, the extras are freed and the trees emptied. The fires of
// the game being left go out: they burn on props the save puts elsewhere.
void TearDown(const DynEntLists &l)
{
    DynEntCl_ClearBurning();
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        for (int i = 0; i < UsedLength(l, list); ++i)
        {
            DynEntClient &client = l.clients[list][i];
            DynEntCl_DestroyPhysObj(&client, &l.defs[list][i]);
            if (client.flags & DYNENT_CL_ACTIVE)
            {
                DynEnt_UnlinkEntity(list, (uint16_t)i);
                UnlinkFromRenderer(list, i);
            }
        }
    }
    if (l.defs[DYNENT_LIST_MODEL] && l.clients[DYNENT_LIST_MODEL])
        for (int slot = 0; slot < DYNENT_EXTRA_SLOTS; ++slot)
            DynEntCl_FreeSpawned(l.counts[DYNENT_COUNT_MAP_MODELS] + slot);
    DynEnt_ClearCollWorld(DYNENT_TREE_CLIENT_MODEL);
    DynEnt_ClearCollWorld(DYNENT_TREE_CLIENT_BRUSH);
}

void Restore(const DynEntLists &l, int list, SavedList &saved)
{
    if (list == DYNENT_LIST_MODEL)
        l.counts[DYNENT_COUNT_CLIENT_MODELS] = l.counts[DYNENT_COUNT_MAP_MODELS];
    for (size_t i = 0; i < saved.clients.size(); ++i)
    {
        DynEntDef &def = l.defs[list][i];
        DynEntClient &client = l.clients[list][i];
        client = saved.clients[i];
        // No fire is saved, so none is attached: the prop may catch fire again.
        client.flags &= (uint16_t)~DYNENT_CL_BURNING;
        l.poses[list][i] = saved.poses[i];
        PhysCreateDesc &desc = saved.descs[i];
        if (saved.awake[i] && def.physPreset && UsableDesc(desc))
        {
            // A restored object is never shared with a live one.
            desc.ownerId = -1;
            PhysObj *obj = Phys_ObjCreateFromDesc(&desc, PHYS_OBJ_KIND_GENERAL, Phys_GetDynEntGeom(&def, 0));
            client.physObj = obj;
            // The body of a restored object falls as its preset says, as a new one does.
            if (obj)
                DynEnt_ApplyPresetGravity(&def, obj);
        }
        if (!(client.flags & DYNENT_CL_LINKED))
        {
            DynEnt_UnlinkEntity(list, (uint16_t)i);
            UnlinkFromRenderer(list, (int)i);
        }
    }
}

void Relink(const DynEntLists &l, int list)
{
    DynEnt_ClearCollWorld(list);
    for (int i = 0; i < MapLength(l, list); ++i)
    {
        DynEntColl &coll = l.colls[list][i];
        coll.sector = 0;
        coll.nextEntInSector = 0;
        DynEntClient &client = l.clients[list][i];
        client.flags &= (uint16_t)~DYNENT_CL_LINKED;
        if (client.flags & DYNENT_CL_SOLID)
        {
            if (list == DYNENT_LIST_MODEL)
                DynEntCl_LinkModel((uint16_t)i);
            else
                DynEntCl_LinkBrush((uint16_t)i);
            continue;
        }
        UnlinkFromRenderer(list, i);
        if (client.health > 0 && client.physObj)
            DynEntCl_DestroyPhysObj(&client, &l.defs[list][i]);
    }
}
}   // namespace

void DynEnt_SaveState(MemoryFile *file)
{
    DynEntLists l = DynEnt_Lists();
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        uint8_t bytes[DYNENT_SAVED_DESC_SIZE];
        int count = UsedLength(l, list);
        PutU16(bytes, (unsigned)count);
        MemFile_AppendBytes(file, 2, bytes);
        if (!count)
            continue;
        int n = MapLength(l, list);
        for (int i = 0; i < n; ++i)
        {
            EncodeClient(l.clients[list][i], bytes);
            MemFile_AppendBytes(file, DYNENT_SAVED_CLIENT_SIZE, bytes);
        }
        for (int i = 0; i < n; ++i)
        {
            EncodeWords(&l.poses[list][i], DYNENT_SAVED_POSE_SIZE, bytes);
            MemFile_AppendBytes(file, DYNENT_SAVED_POSE_SIZE, bytes);
        }
        for (int i = 0; i < n; ++i)
        {
            const PhysObj *obj = l.clients[list][i].physObj;
            uint8_t awake = obj ? 1 : 0;
            MemFile_AppendBytes(file, 1, &awake);
            if (!obj)
                continue;
            PhysCreateDesc desc;
            Phys_ObjSaveState(&desc, obj);
            EncodeWords(&desc, DYNENT_SAVED_DESC_SIZE, bytes);
            MemFile_AppendBytes(file, DYNENT_SAVED_DESC_SIZE, bytes);
        }
    }
}

void DynEnt_LoadState(MemoryFile *file)
{
    DynEntLists l = DynEnt_Lists();
    // Kept between loads: a refusal unwinds past this frame.
    static SavedList saved[DYNENT_LIST_COUNT];
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        ReadList(file, l, list, &saved[list]);

    TearDown(l);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        Restore(l, list, saved[list]);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        for (int i = 0; i < MapLength(l, list); ++i)
            if (l.clients[list][i].physObj)
                DynEnt_CreateConstraints(&l.defs[list][i]);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        Relink(l, list);
}
