// Spawning vehicles: a record of the pool of 64 taken, the model checked for
// the tags its definition needs (falling back to "defaultvehicle"), the
// entity and record set up for the first think; the pool emptied when a game
// starts, records given back, and the builtin "getnumvehicles".
#include "vehicles/vehicles.h"

#include <string.h>

#include <initializer_list>

#include <float.h>

#include <string>

#include "animation/animation.h"
#include "core/core.h"
#include "database/database.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/veh_turret_local.h"

// Spawning runs from G_SpawnVehicle: the type name becomes an index into veh_infoTable, CheckModel
// may change both that index and the entity's model, and only then are the record, the entity and
// the bone indices filled in. A record of g_vehicles is free while its entNum is VEH_ENTNUM_NONE,
// so InitRecord claims one by writing the entity's number and VEH_ReleaseRecord frees it by
// writing the marker back. Tag lookups read the entity's display object, which has to be rebuilt
// after a model change and before any check.
const char *const veh_wheelTags[VEH_WHEEL_COUNT] = {"tag_wheel_front_left", "tag_wheel_front_right",
                                                    "tag_wheel_back_left",  "tag_wheel_back_right",
                                                    "tag_wheel_middle_left", "tag_wheel_middle_right"};

// The second tag of a pair is the fallback: LookupBones tries it only when the model lacks the
// first.
const char *const veh_entryPointTags[VEH_ENTRY_POINT_COUNT][2] = {
    {"tag_passenger", "tag_enter_driver"}, {"tag_detach", "tag_enter_gunner1"}, {"tag_enter_back", "tag_enter_gunner2"}};

namespace
{
// Finding a record does not claim it: the same one is returned again until InitRecord writes its
// entNum, so a spawn given up before that leaves the pool as it was.
Vehicle *FirstFreeRecord()
{
    for (Vehicle &v : g_vehicles)
    {
        if (v.entNum == VEH_ENTNUM_NONE)
            return &v;
    }
    return nullptr;
}
}   // namespace

namespace
{
const char kDefaultVehicle[] = "defaultvehicle";

std::string ModelName(const GameEntity *ent)
{
    char name[VEH_MODEL_NAME_SIZE];
    SV_GetConfigstring(CS_MODELS + ent->model, name, sizeof(name));
    return name;
}

// The bone index of a tag on the entity's display object, -1 without one.
int BoneIndex(const GameEntity *ent, const char *tag)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const ScrStringId name = Scr_FindString(tag, SCRIPTINSTANCE_SERVER);
    // The index is a byte, so a found bone is 0 to 255 and cannot be confused with -1.
    uint8_t index = DOBJ_BONE_UNKNOWN;
    return obj && name && DObjGetBoneIndex(obj, name, &index) ? index : -1;
}

// The seats a definition has: the driver's when drivable, its gunners',
// then its passengers'.
int SeatsOf(const VehicleInfo &info, int *seats)
{
    // Fills seats with indices into veh_seatTags: 0 for the driver, 1 to VEH_GUNNER_COUNT for
    // gunners, passengers after those. A drivable definition with one gunner and four seats gives
    // 0, 1, then two passenger seats from 1 + VEH_GUNNER_COUNT; unused gunner numbers are skipped,
    // not closed up.
    int count = 0;
    if (info.isDrivable)
        seats[count++] = 0;
    for (int g = 0; g < info.numberOfGunners && g < VEH_GUNNER_COUNT; ++g)
        seats[count++] = 1 + g;
    // Negative when driver and gunners already exceed numberOfSeats; the loop then adds no
    // passengers.
    const int passengers = info.numberOfSeats - count;
    for (int p = 0; p < passengers && p < VEH_SEAT_COUNT - 1 - VEH_GUNNER_COUNT; ++p)
        seats[count++] = 1 + VEH_GUNNER_COUNT + p;
    return count;
}

// Ground vehicles need their wheels and the tags of their seats.
bool HasRequiredTags(const GameEntity *ent, const VehicleInfo &info)
{
    if (info.type != VEH_WHEELS4 && info.type != VEH_TANK)
        return true;
    // The middle wheels come last in veh_wheelTags, so a count of 4 tests just the front and back
    // pairs.
    const int wheels = info.type == VEH_TANK ? 6 : 4;
    const char *missing = nullptr;
    // Both loops stop at the first missing tag, so the warning names one tag even when several are
    // absent.
    for (int w = 0; w < wheels && !missing; ++w)
        missing = BoneIndex(ent, veh_wheelTags[w]) < 0 ? veh_wheelTags[w] : nullptr;
    int seats[VEH_SEAT_COUNT];
    const int seatCount = SeatsOf(info, seats);
    for (int s = 0; s < seatCount && !missing; ++s)
        missing = BoneIndex(ent, veh_seatTags[seats[s]]) < 0 ? veh_seatTags[seats[s]] : nullptr;
    if (!missing)
        return true;
    Com_Printf(CON_CHANNEL_SERVER, "WARNING: vehicle model '%s' is missing '%s'\n", ModelName(ent).c_str(), missing);
    return false;
}

// A model that did not load stands as the asset database's default copy, or
// as a model marked default when models come from loose files.
bool ModelIsMissing(const GameEntity *ent)
{
    // An entity without a model is not reported here; for a ground vehicle the tag check decides.
    if (!ent->model)
        return false;
    if (Dvar_GetBool("useFastFile"))
        return DB_IsDefaultAsset(ASSET_TYPE_XMODEL, ModelName(ent).c_str());
    const XModel *model = G_GetModel(ent->model);
    return model && XModelBad(model);
}

void UseDefaultModel(GameEntity *ent)
{
    ent->model = (uint16_t)G_ModelIndex(kDefaultVehicle);
}

// The model's tags decide whether the vehicle can be what it was asked to
// be; one that cannot becomes the default vehicle, model and definition.
void CheckModel(GameEntity *ent, int *infoIndex)
{
    const int defaultIndex = VEH_FindVehicleInfo(kDefaultVehicle);
    bool fellBack = false;
    // Asking for the default vehicle by name replaces whatever model the entity came with.
    if (*infoIndex == defaultIndex)
    {
        UseDefaultModel(ent);
        fellBack = true;
    }
    else if (ModelIsMissing(ent))
    {
        G_OverrideModel(ent->model, kDefaultVehicle);
        *infoIndex = defaultIndex;
        // With the fallback already used, a failed tag check has nothing left to switch to and
        // becomes an error.
        fellBack = true;
    }
    ent->s.eType = ET_VEHICLE;
    // BoneIndex reads the display object, so it must match the current model before the tags are
    // checked.
    G_DObjUpdate(ent);
    if (HasRequiredTags(ent, veh_infoTable.infos[*infoIndex]))
        return;
    if (fellBack)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ERROR: default vehicle is missing a required tag!");
    Com_Printf(CON_CHANNEL_SERVER,
               "WARNING: vehicle '%s' is missing a required tag! switching to default vehicle model and info.\n",
               veh_infoTable.infos[*infoIndex].name);
    UseDefaultModel(ent);
    *infoIndex = defaultIndex;
    // Without this second update the check below would still search the replaced model's bones.
    G_DObjUpdate(ent);
    if (!HasRequiredTags(ent, veh_infoTable.infos[*infoIndex]))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ERROR: default vehicle is missing a required tag!");
}

// Registers the weapon while the level still allows it; later it can only find one already known.
int WeaponIndex(const char *name)
{
    return G_LevelRegistrationAllowed() ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                                        : BG_FindWeaponIndexForName(name);
}

bool ConnectingPathsOnly()
{
    return Dvar_GetInt("g_connectpaths") != 0;
}

// Must run before SetupEntity and InitRecord, which set only some fields and count on the rest
// being zero rather than left from the record's last vehicle.
void ClearRecord(Vehicle *veh)
{
    // Everything up to the collision block; the block's world-geometry
    // visitor keeps what makes it one.
    const size_t plain = (size_t)(reinterpret_cast<char *>(&veh->collision) - reinterpret_cast<char *>(veh));
    memset(static_cast<void *>(veh), 0, plain);
    VehicleCollision &c = veh->collision;
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
    {
        c.wheelTraceFloats[w] = FLT_MAX;
        // VEH_TraceWheel takes a remembered brush only from index 1 up, so -1 makes a wheel's
        // first trace rely on the gathered geometry alone.
        c.cachedBrush[w] = -1;
        c.cachedSurfaceFlags[w] = 0;
        memset(c.cachedPlane[w], 0, sizeof(c.cachedPlane[w]));
    }
    CM_InitGeomVisitor(&c.geomVisitor);
    // Zero is a valid entity number, so the cleared field needs the explicit "none" value.
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    VEH_ResetQuadToggle(veh);
}

void SetupEntity(GameEntity *ent, Vehicle *veh, int infoIndex)
{
    const VehicleInfo &info = veh_infoTable.infos[infoIndex];
    ent->handler = VEH_HANDLER_INIT;
    ent->svFlags = 4;
    ent->contents = (ent->spawnflags & VEH_SPAWNFLAG_USABLE) ? VEH_CONTENTS_USABLE : VEH_CONTENTS;
    ent->s.eType = ET_VEHICLE;
    ent->s.lerp.eFlags |= VEH_EFLAG;
    ent->s.lerp.pos.trType = TR_INTERPOLATE;
    ent->s.lerp.apos.trType = TR_INTERPOLATE;
    ent->s.time2 = 0;
    ent->s.loopSound = 0;
    if (!ConnectingPathsOnly())
        ent->s.weapon = WeaponIndex(info.turretWeapon);
    ent->s.weaponModel = 0;
    // The steering angle VEH_UpdateSteering writes lives in this block, so a new vehicle starts
    // with its wheels straight.
    memset(&ent->s.lerp.u.vehicle, 0, sizeof(ent->s.lerp.u.vehicle));
    ent->vehicle = veh;
    ent->s.un2.vehicleState.vehicleType = infoIndex;
    ent->flags |= VEH_ENT_FLAG;
    ent->nextthink = G_LevelTime() + VEH_THINK_INTERVAL;
    ent->takedamage = 1;
    ent->active = 1;
    ent->clipmask = VEH_CLIPMASK;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    // The box is a cube around the model's radius, which holds it at any heading: a radius of 120
    // gives -120 to 120 on each axis. Without a display object it shrinks to a point.
    const float r = obj ? obj->radius : 0.0f;
    ent->mins = Vec3{-r, -r, -r};
    ent->maxs = Vec3{r, r, r};
    // Linking comes after the bounds and contents, as it places the entity in the world by them.
    SV_LinkEntity(ent);
}

void InitRecord(int infoIndex, Vehicle *veh, GameEntity *ent)
{
    VehicleInfo &info = veh_infoTable.infos[infoIndex];
    VEH_ResetPathPos(&veh->pathPos);
    veh->infoIndex = (int16_t)infoIndex;
    // From here on the record counts as used.
    veh->entNum = ent->s.number;
    veh->waitNode = -1;
    veh->waitSpeed = -1.0f;
    veh->turret.rotScale = 1.0f;
    veh->airResistance = 1056.0f;
    veh->turningAbility = 0.5f;
    veh->hoverRadius = 30.0f;
    veh->hoverSpeed = 14.08f;
    veh->hoverAccel = 8.8f;
    veh->yawOvershoot = 0.1f;
    veh->lastGoalYaw = -1.0f;
    veh->curveIndex = -1;
    for (int32_t &seat : veh->occupant)
        seat = VEH_ENTNUM_NONE;
    for (int g = 0; g < VEH_GUNNER_COUNT; ++g)
    {
        // The index is kept in the shared definition, so later vehicles of the type reuse it; a 0
        // is looked up again at the next spawn.
        if (!ConnectingPathsOnly() && !info.gunnerWeaponIndex[g])
            info.gunnerWeaponIndex[g] = (uint8_t)WeaponIndex(info.gunnerWeapon[g]);
        veh->gunnerTarget[g].entNum = VEH_ENTNUM_NONE;
    }
    // Equal current and previous poses keep the first think from seeing a turn or movement that
    // never happened.
    veh->origin = veh->prevOrigin = ent->currentOrigin;
    veh->angles = veh->prevAngles = ent->currentAngles;
    VEH_SetEntityState(ent, ent->currentOrigin, ent->currentAngles, Vec3{0, 0, 0});
    veh->maxPitchRate = 45.0f;
    veh->yawSpeed = 90.0f;
    veh->maxRollRate = 45.0f;
    veh->yawAccel = 25.0f;
    veh->yawDecel = 15.0f;
    veh->maxPitch = 25.0f;
    veh->maxRoll = 25.0f;
}

// The bone indices the vehicle code poses and reads, -1 for tags the model lacks.
void LookupBones(GameEntity *ent, Vehicle *veh)
{
    // Relies on ClearRecord having zeroed the gunner flags, since a flag is only added here, never
    // removed.
    VehicleBones &b = veh->bones;
    const struct
    {
        int32_t *slot;
        const char *tag;
    } singles[] = {
        {&b.player, "tag_player"}, {&b.detach, "tag_detach"}, {&b.popout, "tag_popout"},
        {&b.body, "tag_body"},     {&b.turret, "tag_turret"}, {&b.turretBase, "tag_turret_base"},
        {&b.barrel, "tag_barrel"}, {&b.flash[0], "tag_flash"}, {&b.flash[1], "tag_flash_11"},
        {&b.flash[2], "tag_flash_2"}, {&b.flash[3], "tag_flash_22"}, {&b.flash[4], "tag_flash_3"},
    };
    for (const auto &s : singles)
        *s.slot = BoneIndex(ent, s.tag);
    for (int g = 0; g < VEH_GUNNER_COUNT; ++g)
    {
        // Tag names count from 1: gunner 0 uses "tag_gunner_turret1" and, for a second flash,
        // "tag_flash_gunner1a".
        b.gunnerTurret[g] = BoneIndex(ent, va("tag_gunner_turret%d", g + 1));
        b.gunnerBarrel[g] = BoneIndex(ent, va("tag_gunner_barrel%d", g + 1));
        b.gunnerFlash[g] = BoneIndex(ent, va("tag_flash_gunner%d", g + 1));
        b.gunnerFlash2[g] = BoneIndex(ent, va("tag_flash_gunner%da", g + 1));
        if (b.gunnerFlash2[g] >= 0)
            veh->gunner[g].flags |= 0x2;
    }
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        b.wheel[w] = BoneIndex(ent, veh_wheelTags[w]);
    for (int s = 0; s < VEH_SEAT_COUNT; ++s)
        b.seat[s] = BoneIndex(ent, veh_seatTags[s]);
    for (int e = 0; e < VEH_ENTRY_POINT_COUNT; ++e)
    {
        // For entry point 0 this tries "tag_passenger", then "tag_enter_driver"; the result is -1
        // when both are absent.
        b.entryPoint[e] = BoneIndex(ent, veh_entryPointTags[e][0]);
        if (b.entryPoint[e] < 0)
            b.entryPoint[e] = BoneIndex(ent, veh_entryPointTags[e][1]);
    }
}
}   // namespace

void G_SpawnVehicle(GameEntity *ent, const char *vehicleType, bool deferCollmap)
{
    Vehicle *veh = FirstFreeRecord();
    // The code below uses veh unchecked, so it depends on a drop error not returning.
    if (!veh)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hit max vehicle count [%d]\n", VEH_MAX_VEHICLES);
    int infoIndex = VEH_FindVehicleInfo(vehicleType);
    if (infoIndex < 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Can't find info for script vehicle [%s]\n", vehicleType);
    CheckModel(ent, &infoIndex);
    // Taken after CheckModel, which may have switched the index to the default vehicle's.
    const VehicleInfo &info = veh_infoTable.infos[infoIndex];
    // Once registration has closed, an unknown turret weapon (index 0) is a script error; the
    // record is still unclaimed at this point.
    if (!G_LevelRegistrationAllowed() && info.turretWeapon[0] && !BG_FindWeaponIndexForName(info.turretWeapon))
    {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "vehicle '%s' not precached", info.name);
        return;
    }
    ClearRecord(veh);
    SetupEntity(ent, veh, infoIndex);
    InitRecord(infoIndex, veh, ent);
    if (!deferCollmap)
        VEH_ApplyCollmap(ent);
    LookupBones(ent, veh);
}

// Also run by the static initialiser: a zeroed record would otherwise read as belonging to entity
// 0. Entities' own vehicle pointers are not touched.
void VEH_ClearVehicles()
{
    for (Vehicle &v : g_vehicles)
    {
        VEH_ResetPathPos(&v.pathPos);
        v.entNum = VEH_ENTNUM_NONE;
        VEH_ResetQuadToggle(&v);
    }
    VEH_ForgetPhysicsVehicleWarnings();
}

int VEH_CountVehicles()
{
    int used = 0;
    for (const Vehicle &v : g_vehicles)
        used += v.entNum != VEH_ENTNUM_NONE ? 1 : 0;
    return used;
}

// The record's contents stay until ClearRecord wipes them for the next vehicle. Clearing the
// entity's pointer makes a second call harmless, as it cannot free a record another vehicle has
// since taken.
void VEH_ReleaseRecord(GameEntity *ent)
{
    if (ent->vehicle)
        ent->vehicle->entNum = VEH_ENTNUM_NONE;
    ent->vehicle = nullptr;
}

GameEntity *VEH_GetVehicleEntity(int entNum)
{
    // The range is checked before indexing, so any number from script gives null rather than a
    // read outside g_entities.
    GameEntity *ent = entNum >= 0 && entNum < MAX_GENTITIES ? &g_entities[entNum] : nullptr;
    if (!ent || ent->classname != scr_const.script_vehicle)
    {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "entity %i is not a script_vehicle\n", entNum);
        return nullptr;
    }
    // The class name alone is not enough: an entity whose record was released still has it, so
    // callers must handle null.
    if (!ent->vehicle)
    {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "entity %i doesn't have a script_vehicle\n", entNum);
        return nullptr;
    }
    return ent;
}

void GScr_GetNumVehicles()
{
    Scr_AddInt(SCRIPTINSTANCE_SERVER, VEH_CountVehicles());
}
