// Vehicle definitions: the records read from "vehicles/<name>" files, the
// level's table of them, their publication to clients and the keeping of
// their sound-alias indexes across restarts and saved games.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Included by vehicles/vehicles.h after NitrousParams, the record's last block.

struct FieldDef;
struct MemoryFile;

enum VehicleType
{
    VEH_WHEELS4 = 0,
    VEH_TANK = 1,
    VEH_PLANE = 2,
    VEH_BOAT = 3,
    VEH_ARTILLERY = 4,
    VEH_HELICOPTER = 5,
};

enum
{
    VEH_MAX_INFOS = 32,           // the size of the vehicle-type config-string range
    CS_VEHICLE_TYPES = 2883,      // config string of definition 0
    VEH_INFO_NAME_SIZE = 64,
    VEH_GUNNER_COUNT = 4,
    VEH_SOUND_COUNT = 20,
    VEH_MANTLE_COUNT = 4,
    VEH_EXTRA_WHEEL_COUNT = 4,
    VEH_FIELD_COUNT = 134,
    VEH_FILE_BUFFER_SIZE = 8192,
};

// The names of the 20 sound aliases, in the order of the record and of its
// soundAlias slots.
enum VehicleSound
{
    VEH_SND_LOW_IDLE,
    VEH_SND_HIGH_IDLE,
    VEH_SND_LOW_ENGINE,
    VEH_SND_HIGH_ENGINE,
    VEH_SND_TURRET_SPIN,
    VEH_SND_TURRET_STOP,
    VEH_SND_ENGINE_MOD_LOOP,
    VEH_SND_ENGINE_MOD_LOOP_PLYR,
    VEH_SND_ENGINE_MOD_LOOP_LOAD,
    VEH_SND_ENGINE_MOD_LOOP_LOAD_PLYR,
    VEH_SND_TANK_BODY_DMG_LEFT,
    VEH_SND_TANK_BODY_DMG_RIGHT,
    VEH_SND_TANK_GRIND_LEFT,
    VEH_SND_TANK_GRIND_RIGHT,
    VEH_SND_TANK_GRIND_LEFT_DMG,
    VEH_SND_TANK_GRIND_RIGHT_DMG,
    VEH_SND_WHEEL_MTRL_SOFT,
    VEH_SND_WHEEL_MTRL_HARD,
    VEH_SND_TANK_BOOST_PERK,
    VEH_SND_TANK_BOOST_PERK_PLYR,
};

// One vehicle definition. Bools are 32-bit 0 or 1; speeds are units (inches)
// per second, angles degrees, except that the mantle angles hold the cosine
// of half the file's angle once loaded.
struct VehicleInfo
{
    char name[VEH_INFO_NAME_SIZE];
    int16_t type;   // VehicleType
    int32_t steerWheels;
    int32_t texureScroll;
    int32_t quadBarrel;
    int32_t bulletDamage;
    int32_t armorPiercingDamage;
    int32_t grenadeDamage;
    int32_t projectileDamage;
    int32_t projectileSplashDamage;
    int32_t heavyExplosiveDamage;
    int32_t isDrivable;
    int32_t numberOfSeats;
    int32_t numberOfGunners;
    int32_t noSwitchToDriver;
    int32_t driverControlledGunPos;
    float texureScrollScale;
    float wheelRotRate;
    float extraWheelRotScale;
    float maxSpeed;
    float accel;
    float rotRate;
    float rotAccel;
    float maxBodyPitch;
    float maxBodyRoll;
    float collisionDamage;
    float collisionSpeed;
    float suspensionTravel;
    char turretWeapon[VEH_INFO_NAME_SIZE];
    float turretHorizSpanLeft;
    float turretHorizSpanRight;
    float turretVertSpanUp;
    float turretVertSpanDown;
    float turretRotRate;
    int32_t turretClampPlayerView;
    char gunnerWeapon[VEH_GUNNER_COUNT][VEH_INFO_NAME_SIZE];
    uint8_t gunnerWeaponIndex[VEH_GUNNER_COUNT];   // filled when the first vehicle spawns
    float gunnerRotRate;
    char sounds[VEH_SOUND_COUNT][VEH_INFO_NAME_SIZE];   // VehicleSound order
    uint16_t soundAlias[VEH_SOUND_COUNT];               // config-string slots, 0 for an empty name
    float engineSndSpeed;
    int32_t numWheelMtrlSndSoft;
    int32_t numWheelMtrlSndHard;
    float engineModLoopNaturalRPMs;
    float idleRPMs;
    float gear1MinRPMs;
    float gear1MaxRPMs;
    float gearChangeMPH;
    float gear2MinRPMs;
    float gear2MaxRPMs;
    float engineModLoopModRate;
    float engineModLoopAttenuation;
    float engineModLoopCrossfadeLoadScale;
    float engineModLoopCrossfadeDamageScale;
    int32_t trackLengthInches;
    float clacksCurveDamageStart;
    float clacksCurveDamageEnd;
    float clacksCurveMaxOmitted;
    float treadGrindAttenuation;
    float treadDamageLoopHealthRatio;
    int32_t animType;
    char animSet[VEH_INFO_NAME_SIZE];
    float mantleAngle[VEH_MANTLE_COUNT];   // front, back, left, right
    int32_t extraWheel[VEH_EXTRA_WHEEL_COUNT];   // script strings of the tag names
    int32_t isNitrous;
    NitrousParams nitrous;
};
static_assert(offsetof(VehicleInfo, type) == 64, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, turretWeapon) == 172, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, gunnerWeapon) == 260, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, gunnerWeaponIndex) == 516, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, sounds) == 524, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, soundAlias) == 1804, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, animSet) == 1928, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, mantleAngle) == 1992, "VehicleInfo layout");
static_assert(offsetof(VehicleInfo, nitrous) == 2028, "VehicleInfo layout");
static_assert(sizeof(VehicleInfo) == 2268, "VehicleInfo layout");

// The level's definitions, in load order; an index is a vehicle's infoIndex.
struct VehicleInfoTable
{
    VehicleInfo infos[VEH_MAX_INFOS];
    int16_t count;
};
extern VehicleInfoTable veh_infoTable;

// The 134 rows of the vehicle file, in the order they are applied. String
// rows are char[64] fields (cut at 63 characters).
extern const FieldDef veh_vehicleFields[VEH_FIELD_COUNT];

// Reads "vehicles/<name>" into the next record: its index, or -1 when the
// file does not parse. A 33rd definition is a drop error naming the limit.
int VEH_LoadVehicleInfo(const char *name);
// The index of the definition of that name (letter case ignored), loaded when
// new; a name that does not load falls back to "defaultvehicle" with a
// warning, and a missing "defaultvehicle" is a drop error. -1 for an empty name.
int VEH_FindVehicleInfo(const char *name);
// The record of an index of the table, null outside it.
const VehicleInfo *VEH_GetVehicleInfo(int index);
// After the level's zones are unloaded: every definition read again in place.
void VEH_ReloadVehicleInfos();
// Level start: a first start empties the table, a restart registers the
// definitions' sound aliases again.
void VEH_InitForLevel(bool restart);
void VEH_RegisterInfoSounds();
// The definitions' sound-alias slots in saved games: the definition count,
// then per definition the count of its used slots and their values. The
// reader refuses a block whose counts differ from the loaded definitions' or
// whose values are not sound-alias slots (false, with a message; a drop error
// when the file's errors are fatal), and then changes nothing.
void VEH_SaveInfoSounds(MemoryFile *file);
bool VEH_LoadInfoSounds(MemoryFile *file);

// The builtin "precachevehicle".
void GScr_PrecacheVehicle();
