// Dynamic entities: the level's loose physical props ("dyn_model" and
// "dyn_brushmodel"), their records and lists, their building from the map's
// entity text, and the client's extra entities spawned at run time.
// Included through physics/physics.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct XModel;
struct XModelPieces;
struct EffectDef;
struct PhysObj;
struct PhysPreset;
struct MapConstraint;

typedef uint16_t DynEntId;

enum DynEntList
{
    DYNENT_LIST_MODEL = 0,
    DYNENT_LIST_BRUSH = 1,
    DYNENT_LIST_COUNT = 2,
};

enum DynEntType
{
    DYNENT_TYPE_INVALID = 0,
    DYNENT_TYPE_CLUTTER = 1,
    DYNENT_TYPE_DESTRUCT = 2,
    DYNENT_TYPE_COUNT = 3,
};

enum
{
    DYNENT_ID_NONE = 0xFFFF,
    DYNENT_MAX_MAP_ENTITIES = 4095,
    DYNENT_EXTRA_SLOTS = 256,
    DYNENT_CONSTRAINT_SLOTS = 4,
    DYNENT_CONSTRAINT_NONE = 255,
    DYNENT_MAX_TIMED = 32,
    DYNENT_TIMED_LIFE_MSEC = 25000,
    DYNENT_TIMED_FADE_MSEC = 1000,
};

// Definition flags; spawn flags 1, 2, 4, 8 and 32 give the same bits.
enum
{
    DYNENT_DEF_START_SIMULATING = 0x1,
    DYNENT_DEF_COLLIDES = 0x2,   // physics bodies collide with this model entity
    DYNENT_DEF_NO_DAMAGE = 0x4,
    DYNENT_DEF_NO_EXPLOSIONS = 0x8,
    DYNENT_DEF_FLOATS_FOREVER = 0x20,
    DYNENT_DEF_IN_MODEL_LIST = 0x200,
    DYNENT_DEF_IN_BRUSH_LIST = 0x400,
    DYNENT_SPAWNFLAG_GENERATED_PRESET = 0x10,
    DYNENT_SPAWNFLAGS_KEPT = 0x3F,
};

// Client flags.
enum
{
    DYNENT_CL_ACTIVE = 0x1,
    DYNENT_CL_SOLID = 0x2,
    DYNENT_CL_LINKED = 0x4,
    DYNENT_CL_BURNING = 0x8,
    DYNENT_CL_FLOAT_USED_UP = 0x10,
};

// The collision map's five counters.
enum
{
    DYNENT_COUNT_MAP_MODELS = 0,
    DYNENT_COUNT_CLIENT_MODELS = 1,   // map models plus the highest extra slot in use plus one
    DYNENT_COUNT_BRUSHES = 2,
    DYNENT_COUNT_SERVER_MODELS = 3,
    DYNENT_COUNT_SERVER_BRUSHES = 4,
    DYNENT_COUNT_SLOTS = 5,
};

// Stored in zones as well: keep the layout.
struct DynEntDef
{
    int type;   // DynEntType
    Quat rotation;
    Vec3 origin;
    XModel *model;   // null for a brush entity
    uint16_t brushModel;
    uint16_t physicsBrushModel;
    EffectDef *destroyFx;
    XModelPieces *destroyPieces;
    PhysPreset *physPreset;
    uint8_t constraints[DYNENT_CONSTRAINT_SLOTS];   // 255: empty
    int health;
    Vec3 centerOfMass;
    int flags;
    int contents;
    uint16_t targetname;   // script string; 0 when none
};
static_assert(sizeof(DynEntDef) == 84, "DynEntDef layout");
static_assert(offsetof(DynEntDef, model) == 32 && offsetof(DynEntDef, destroyFx) == 40 &&
                  offsetof(DynEntDef, physPreset) == 48 && offsetof(DynEntDef, health) == 56 &&
                  offsetof(DynEntDef, flags) == 72 && offsetof(DynEntDef, targetname) == 80,
              "DynEntDef layout");

struct DynEntPose
{
    Quat rotation;
    Vec3 origin;
    float radius;
};
static_assert(sizeof(DynEntPose) == 32, "DynEntPose layout");

struct DynEntClient
{
    PhysObj *physObj;
    uint16_t flags;
    int health;
    uint16_t burnTime;
    uint16_t fadeTime;
};
static_assert(sizeof(DynEntClient) == 16, "DynEntClient layout");

struct DynEntServer
{
    uint16_t flags;   // 0x1 active, 0x2 linked
    int health;
};
static_assert(sizeof(DynEntServer) == 8, "DynEntServer layout");

// The link into the collision sectors.
struct DynEntColl
{
    uint16_t sector;
    uint16_t nextEntInSector;
    Vec3 absMins;
    Vec3 absMaxs;
    int contents;
};
static_assert(sizeof(DynEntColl) == 32, "DynEntColl layout");

// The lists kept with the collision map of the level.
struct DynEntLists
{
    uint16_t *counts;   // DYNENT_COUNT_SLOTS counters
    DynEntDef **defs;   // [DYNENT_LIST_COUNT]
    DynEntPose **poses;
    DynEntClient **clients;
    DynEntServer **servers;
    DynEntColl **colls;   // [4]: client models, client brushes, server models, server brushes
    int *constraintCount;
    MapConstraint **constraints;
    int clientModelCapacity;   // entries the client model arrays hold
};
DynEntLists DynEnt_Lists();
// Entries of a client list that may be used: for the model list the map's
// models and as many extra slots as its arrays hold, at most 256.
int DynEnt_ClientCapacity(const DynEntLists &l, int list);

const char *DynEnt_TypeName(int type);
bool DynEnt_TypeHasPhysics(int type);
bool DynEnt_TypeCanBeDestroyed(int type);

// Ids: a model-list index stands for itself, a brush-list index i is
// i + mapModelCount + 256.
DynEntId DynEnt_MakeId(int list, uint16_t index);
// False for an id that names no entry of the lists.
bool DynEnt_SplitId(DynEntId id, int *list, uint16_t *index);
DynEntDef *DynEnt_GetDef(DynEntId id);
DynEntPose *DynEnt_GetPose(DynEntId id);
// The list and index of a definition of the lists; false for any other.
bool DynEnt_IndexOfDef(const DynEntDef *def, int *list, uint16_t *index);
// The local bounds: the model's, or the inline model's.
void DynEnt_GetLocalBounds(const DynEntDef *def, Vec3 *mins, Vec3 *maxs);

void DynEnt_RegisterDvars();

// Builds every definition and list from the loaded compiled map's entities;
// a bad entity is a drop error.
void DynEnt_LoadEntities();
// Checks the lists a level brought (a zone's or our own) before use: counts
// against the arrays, inline models against the collision map, constraint
// slots against the constraints. A drop error names what is wrong.
void DynEnt_CheckLists();

// The presets made for entities with spawn flag 16 during the last load.
int DynEnt_GeneratedPresetCount();

// Client side.
void DynEntCl_InitEntities();
void DynEntCl_Shutdown(int localClient);
// Spawns an extra model entity and pushes it; DYNENT_ID_NONE without a slot.
DynEntId DynEntCl_Spawn(const Quat &rotation, XModel *model, const Vec3 &origin, const Vec3 &hitPos, const Vec3 &push,
                        int hitKind, PhysPreset *fallbackPreset);
// The model-list index of a new extra entity, or -1 when none can be had.
int DynEntCl_AllocSpawned();
void DynEntCl_FreeSpawned(int index);
int DynEntCl_SpawnedCount();
void DynEntCl_AddTimed(DynEntId id);
void DynEntCl_UpdateTimed(int now);
void DynEntCl_RemoveFromTimedList(DynEntId id);
int DynEntCl_TimedCount();
PhysObj *DynEntCl_CreatePhysObj(DynEntDef *def, DynEntClient *client, DynEntPose *pose);
void DynEntCl_DestroyPhysObj(DynEntClient *client, const DynEntDef *def);
// The view origin the spawned-entity limit measures from (the local client's).
void DynEntCl_SetViewOrigin(const Vec3 &origin);
#include "physics/dynent/dynent_sectors.h"
#include "physics/dynent/dynent_update.h"
