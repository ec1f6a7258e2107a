// Weapons: the weapon definition record and its files, the weapon table of
// 128 indexes with the ammunition rules over a player state, and the weapon
// step that movement runs on both sides.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "gameshared/bg_records.h"

// These types appear here only behind pointers, so their full definitions are not needed to
// include this header.
struct PmoveContext;
struct XModel;
struct Material;
struct EffectDef;
struct SoundAliasList;
// Two bytes wide, which the record's layout depends on: 8 hide tags fill bytes 224 to 239 and 20
// notetrack keys fill 240 to 279.
typedef uint16_t ScrStringId;

enum
{
    // Sizes the model arrays inside WeaponDef: 16 pointers of 4 bytes put handModel at 12 + 64 =
    // 76. Another value moves every later field and fails the layout asserts.
    MAX_WEAPON_MODELS = 16,             // model variants of one weapon
    WEAPON_ANIM_NAME_COUNT = 35,
    MAX_WEAPON_HIDE_TAGS = 8,
    MAX_NOTETRACK_SOUND_MAPS = 20,
    NOTETRACK_SOUND_KEY_CHARS = 63,     // a notetrack name is shorter
    // WeaponDef writes this number out as 31 in its two bounce arrays, so the constant and the
    // arrays have to change together.
    WEAPON_SURFACE_TYPE_COUNT = 31,
    MAX_SURFACE_TYPE_SOUND_LISTS = 16,
    // Also the width of the 64-bit animation condition: the weapon switch stores a type as one bit
    // and skips types outside 0 to 63.
    MAX_PLAYER_ANIM_TYPES = 64,
    // The same number is written out in WeaponDef::locationDamageMultipliers.
    WEAPON_HIT_LOCATION_COUNT = 19,
    // 106 floats of 4 bytes fill the first 424 bytes of a FlameTable, which is where its name
    // pointer begins.
    FLAME_TABLE_FLOAT_COUNT = 106,
    WEAPON_FIELD_COUNT = 565,           // rows of the weapon file's key table
    // One for each member of FlameTable: 106 floats, the name, 8 materials and 4 sounds, 119 in
    // all, and 119 * 4 = 476 bytes.
    FLAME_TABLE_FIELD_COUNT = 119,
    // Each row of WeaponTable::flagRows has a cell for every weapon index; setting up a weapon
    // writes 1 to its cell in all 16 rows.
    WEAPON_FLAG_ROWS = 16,
    WEAPON_FILE_BODY_BUFFER = 10240,    // a weapon or flame-table file's text after its header word
    WEAPON_NAME_PATH_CHARS = 64,        // "weapons/sp/<name>"
    WEAPON_MAX_AMMO_COUNT = 999999,     // most rounds a weapon file may give a clip, a reserve or a cap
    WEAPON_MAX_SHOT_COUNT = 64,         // most pellets a weapon file may give one shot
};

// Enumerations of the weapon file (each value is its name's index).
enum WeaponType
{
    // The numbers are stored in the records that come from the asset zones, so inserting a value
    // in the middle would change the meaning of existing records.
    WEAPTYPE_BULLET, WEAPTYPE_GRENADE, WEAPTYPE_PROJECTILE, WEAPTYPE_BINOCULARS, WEAPTYPE_GAS, WEAPTYPE_BOMB,
    WEAPTYPE_MINE, WEAPTYPE_COUNT
};
enum WeaponClass
{
    // The value is used as a bit number in the animation conditions: WEAPCLASS_PISTOL is 4 and is
    // stored as 1 << 4 = 16. A pistol in hand also makes every weapon change a quick one.
    WEAPCLASS_RIFLE, WEAPCLASS_MG, WEAPCLASS_SMG, WEAPCLASS_SPREAD, WEAPCLASS_PISTOL, WEAPCLASS_GRENADE,
    WEAPCLASS_ROCKETLAUNCHER, WEAPCLASS_TURRET, WEAPCLASS_NON_PLAYER, WEAPCLASS_GAS, WEAPCLASS_ITEM, WEAPCLASS_COUNT
};
enum WeaponInventoryType
{
    // WEAPINVENTORY_ALTMODE marks a weapon that is left through its parent:
    // PM_Weapon_FinishWeaponChange first puts the parent in hand and then starts a second drop
    // from there, apart from a few exceptions.
    WEAPINVENTORY_PRIMARY, WEAPINVENTORY_OFFHAND, WEAPINVENTORY_ITEM, WEAPINVENTORY_ALTMODE, WEAPINVENTORY_COUNT
};
enum WeaponFireType
{
    // Fully automatic is 0 and single shot is 1, so the value of each burst type equals the number
    // in its name.
    WEAPON_FIRETYPE_FULLAUTO, WEAPON_FIRETYPE_SINGLESHOT, WEAPON_FIRETYPE_BURSTFIRE2, WEAPON_FIRETYPE_BURSTFIRE3,
    WEAPON_FIRETYPE_BURSTFIRE4, WEAPON_FIRETYPE_COUNT
};
enum OffhandClass
{
    // None is 0, so a zeroed record belongs to no offhand class.
    OFFHAND_CLASS_NONE, OFFHAND_CLASS_FRAG_GRENADE, OFFHAND_CLASS_SMOKE_GRENADE, OFFHAND_CLASS_FLASH_GRENADE,
    OFFHAND_CLASS_COUNT
};
enum WeaponStance
{
    WEAPSTANCE_STAND, WEAPSTANCE_DUCK, WEAPSTANCE_PRONE, WEAPSTANCE_COUNT
};

// Slots of WeaponDef::animNames, in the order of their keys; slot 0 has none.
enum WeaponAnimNameSlot
{
    // These index the name array and are not the numbers of WeaponViewAnim: the drop is slot 15
    // here but WEAP_DROP is 10 there. The two must not be mixed.
    WEAP_ANIM_NAME_ROOT, WEAP_ANIM_NAME_IDLE, WEAP_ANIM_NAME_EMPTY_IDLE, WEAP_ANIM_NAME_FIRE,
    WEAP_ANIM_NAME_HOLD_FIRE, WEAP_ANIM_NAME_LASTSHOT, WEAP_ANIM_NAME_RECHAMBER, WEAP_ANIM_NAME_MELEE,
    WEAP_ANIM_NAME_MELEE_CHARGE, WEAP_ANIM_NAME_RELOAD, WEAP_ANIM_NAME_RELOAD_EMPTY, WEAP_ANIM_NAME_RELOAD_START,
    WEAP_ANIM_NAME_RELOAD_END, WEAP_ANIM_NAME_RAISE, WEAP_ANIM_NAME_FIRST_RAISE, WEAP_ANIM_NAME_DROP,
    WEAP_ANIM_NAME_ALT_RAISE, WEAP_ANIM_NAME_ALT_DROP, WEAP_ANIM_NAME_QUICK_RAISE, WEAP_ANIM_NAME_QUICK_DROP,
    WEAP_ANIM_NAME_EMPTY_RAISE, WEAP_ANIM_NAME_EMPTY_DROP, WEAP_ANIM_NAME_SPRINT_IN, WEAP_ANIM_NAME_SPRINT_LOOP,
    WEAP_ANIM_NAME_SPRINT_OUT, WEAP_ANIM_NAME_DEPLOY, WEAP_ANIM_NAME_BREAKDOWN, WEAP_ANIM_NAME_DETONATE,
    WEAP_ANIM_NAME_NIGHTVISION_WEAR, WEAP_ANIM_NAME_NIGHTVISION_REMOVE, WEAP_ANIM_NAME_ADS_FIRE,
    WEAP_ANIM_NAME_ADS_LASTSHOT, WEAP_ANIM_NAME_ADS_RECHAMBER, WEAP_ANIM_NAME_ADS_UP, WEAP_ANIM_NAME_ADS_DOWN,
};
// The last slot is 34, so the array needs 35 entries. A slot added without raising the constant
// stops the build here.
static_assert(WEAP_ANIM_NAME_ADS_DOWN + 1 == WEAPON_ANIM_NAME_COUNT, "animation name slots");

// The tuning of a flame weapon, from its own "FLAMETABLEFILE" file (the
// zones call the same 476-byte record a weapon variant).
struct FlameTable
{
    // Grouped by the part of the flame they tune: stream, fire, drips, smoke and collision. The
    // order of the members is the layout of the zone record, so a new value cannot simply be
    // inserted.
    float flameVar_streamChunkGravityStart;
    float flameVar_streamChunkGravityEnd;
    float flameVar_streamChunkMaxSize;
    float flameVar_streamChunkStartSize;
    float flameVar_streamChunkEndSize;
    float flameVar_streamChunkStartSizeRand;
    float flameVar_streamChunkEndSizeRand;
    float flameVar_streamChunkDistScalar;
    float flameVar_streamChunkDistSwayScale;
    float flameVar_streamChunkDistSwayVelMax;
    float flameVar_streamChunkSpeed;
    float flameVar_streamChunkDecel;
    float flameVar_streamChunkVelocityAddScale;
    float flameVar_streamChunkDuration;
    float flameVar_streamChunkDurationScaleMaxVel;
    float flameVar_streamChunkDurationVelScalar;
    float flameVar_streamChunkSizeSpeedScale;
    float flameVar_streamChunkSizeAgeScale;
    float flameVar_streamChunkSpawnFireIntervalStart;
    float flameVar_streamChunkSpawnFireIntervalEnd;
    float flameVar_streamChunkSpawnFireMinLifeFrac;
    float flameVar_streamChunkSpawnFireMaxLifeFrac;
    float flameVar_streamChunkFireMinLifeFrac;
    float flameVar_streamChunkFireMinLifeFracStart;
    float flameVar_streamChunkFireMinLifeFracEnd;
    float flameVar_streamChunkDripsMinLifeFrac;
    float flameVar_streamChunkDripsMinLifeFracStart;
    float flameVar_streamChunkDripsMinLifeFracEnd;
    float flameVar_streamChunkRotationRange;
    float flameVar_streamSizeRandSinWave;
    float flameVar_streamSizeRandCosWave;
    float flameVar_streamDripsChunkInterval;
    float flameVar_streamDripsChunkMinFrac;
    float flameVar_streamDripsChunkRandFrac;
    float flameVar_streamSmokeChunkInterval;
    float flameVar_streamSmokeChunkMinFrac;
    float flameVar_streamSmokeChunkRandFrac;
    float flameVar_streamChunkCullDistSizeFrac;
    float flameVar_streamChunkCullMinLife;
    float flameVar_streamChunkCullMaxLife;
    float flameVar_streamFuelSizeStart;
    float flameVar_streamFuelSizeEnd;
    float flameVar_streamFuelLength;
    float flameVar_streamFuelNumSegments;
    float flameVar_streamFuelAnimLoopTime;
    float flameVar_streamFlameSizeStart;
    float flameVar_streamFlameSizeEnd;
    float flameVar_streamFlameLength;
    float flameVar_streamFlameNumSegments;
    float flameVar_streamFlameAnimLoopTime;
    float flameVar_streamPrimaryLightRadius;
    float flameVar_streamPrimaryLightRadiusFlutter;
    float flameVar_streamPrimaryLightR;
    float flameVar_streamPrimaryLightG;
    float flameVar_streamPrimaryLightB;
    float flameVar_streamPrimaryLightFlutterR;
    float flameVar_streamPrimaryLightFlutterG;
    float flameVar_streamPrimaryLightFlutterB;
    float flameVar_fireLife;
    float flameVar_fireLifeRand;
    float flameVar_fireSpeedScale;
    float flameVar_fireSpeedScaleRand;
    float flameVar_fireVelocityAddZ;
    float flameVar_fireVelocityAddZRand;
    float flameVar_fireVelocityAddSideways;
    float flameVar_fireGravity;
    float flameVar_fireGravityEnd;
    float flameVar_fireMaxRotVel;
    float flameVar_fireFriction;
    float flameVar_fireEndSizeAdd;
    float flameVar_fireStartSizeScale;
    float flameVar_fireEndSizeScale;
    float flameVar_dripsLife;
    float flameVar_dripsLifeRand;
    float flameVar_dripsSpeedScale;
    float flameVar_dripsSpeedScaleRand;
    float flameVar_dripsVelocityAddZ;
    float flameVar_dripsVelocityAddZRand;
    float flameVar_dripsVelocityAddSideways;
    float flameVar_dripsGravity;
    float flameVar_dripsGravityEnd;
    float flameVar_dripsMaxRotVel;
    float flameVar_dripsFriction;
    float flameVar_dripsEndSizeAdd;
    float flameVar_dripsStartSizeScale;
    float flameVar_dripsEndSizeScale;
    float flameVar_smokeLife;
    float flameVar_smokeLifeRand;
    float flameVar_smokeSpeedScale;
    float flameVar_smokeVelocityAddZ;
    float flameVar_smokeGravity;
    float flameVar_smokeGravityEnd;
    float flameVar_smokeMaxRotation;
    float flameVar_smokeMaxRotVel;
    float flameVar_smokeFriction;
    float flameVar_smokeEndSizeAdd;
    float flameVar_smokeStartSizeAdd;
    float flameVar_smokeOriginSizeOfsZScale;
    float flameVar_smokeOriginOfsZ;
    float flameVar_smokeFadein;
    float flameVar_smokeFadeout;
    float flameVar_smokeMaxAlpha;
    float flameVar_smokeBrightness;
    float flameVar_smokeOriginOffset;
    float flameVar_collisionSpeedScale;
    float flameVar_collisionVolumeScale;
    // The pointers start here: 13 of 4 bytes each, so the record ends at 424 + 52 = 476.
    const char *name;
    Material *fire;
    Material *smoke;
    Material *heat;
    Material *drips;
    Material *streamFuel;
    Material *streamFuel2;
    Material *streamFlame;
    Material *streamFlame2;
    // The 8 materials from byte 428 take 32 bytes, which puts the first sound at 460.
    SoundAliasList *flameOffLoopSound;
    SoundAliasList *flameIgniteSound;
    SoundAliasList *flameOnLoopSound;
    SoundAliasList *flameCooldownSound;
};
// Holds only where pointers are 4 bytes wide. A build with wider ones stops here instead of
// reading zone records at the wrong places.
static_assert(sizeof(FlameTable) == 476 && offsetof(FlameTable, name) == 424 && offsetof(FlameTable, fire) == 428 &&
                  offsetof(FlameTable, flameOffLoopSound) == 460,
              "FlameTable layout");

// One weapon. Every key of a weapon file has the name of its field; fields
// noted "no key" are filled by the loader and the weapon table. Booleans
// are 32-bit 0 or 1, times are milliseconds, enumerations their value's
// index. The reserved places are kept zero: the record's size and the
// places of its pointers are those the asset zones carry.
struct WeaponDef
{
    // names
    const char *internalName;
    // Not used to find a weapon: the table's searches compare internalName.
    const char *displayName;
    const char *AIOverlayDescription;
    // view models
    XModel *gunModel[MAX_WEAPON_MODELS];
    XModel *handModel;
    // view animations
    const char *animNames[WEAPON_ANIM_NAME_COUNT];   // slot 0 has no key
    // The 35 animation names before it take 140 bytes from 80, which places it at 220.
    const char *modeName;
    ScrStringId hideTags[MAX_WEAPON_HIDE_TAGS];
    ScrStringId notetrackSoundMapKeys[MAX_NOTETRACK_SOUND_MAPS];
    // As long as the key array above; the value at one position belongs to the key at the same
    // position.
    ScrStringId notetrackSoundMapValues[MAX_NOTETRACK_SOUND_MAPS];
    // classification
    int playerAnimType;
    // Several switch rules depend on the type: a projectile weapon may be reloaded with one round
    // on an alternate switch, and a grenade plays no drop script event.
    int weaponType;
    // SetWeaponConditions uses it as a bit number, so a value outside 0 to 63 leaves the condition
    // unchanged.
    int weaponClass;
    int penetrateType;
    int impactType;
    // The value WEAPINVENTORY_ALTMODE, together with a valid altWeaponIndex, sends a switch away
    // from this weapon through its parent.
    int inventoryType;
    int fireType;
    int clipType;
    // overheat
    int overheatWeapon;
    float overheatRate;
    float cooldownRate;
    float overheatEndVal;
    int coolWhileFiring;
    int offhandClass;
    int stance;
    // effects and sounds
    const EffectDef *viewFlashEffect;
    const EffectDef *worldFlashEffect;
    SoundAliasList *pickupSound;
    SoundAliasList *pickupSoundPlayer;
    SoundAliasList *ammoPickupSound;
    SoundAliasList *ammoPickupSoundPlayer;
    SoundAliasList *projectileSound;
    SoundAliasList *pullbackSound;
    SoundAliasList *pullbackSoundPlayer;
    SoundAliasList *fireSound;
    SoundAliasList *fireSoundPlayer;
    SoundAliasList *loopFireSound;
    SoundAliasList *loopFireSoundPlayer;
    SoundAliasList *stopFireSound;
    SoundAliasList *stopFireSoundPlayer;
    SoundAliasList *lastShotSound;
    SoundAliasList *lastShotSoundPlayer;
    SoundAliasList *emptyFireSound;
    SoundAliasList *emptyFireSoundPlayer;
    SoundAliasList *reservedSound;   // kept null: "crackSound" sets whizbySound
    SoundAliasList *whizbySound;
    SoundAliasList *meleeSwipeSound;
    SoundAliasList *meleeSwipeSoundPlayer;
    SoundAliasList *meleeHitSound;
    SoundAliasList *meleeMissSound;
    SoundAliasList *rechamberSound;
    SoundAliasList *rechamberSoundPlayer;
    SoundAliasList *reloadSound;
    SoundAliasList *reloadSoundPlayer;
    SoundAliasList *reloadEmptySound;
    SoundAliasList *reloadEmptySoundPlayer;
    SoundAliasList *reloadStartSound;
    SoundAliasList *reloadStartSoundPlayer;
    SoundAliasList *reloadEndSound;
    SoundAliasList *reloadEndSoundPlayer;
    SoundAliasList *rotateLoopSound;
    SoundAliasList *rotateLoopSoundPlayer;
    SoundAliasList *deploySound;
    SoundAliasList *deploySoundPlayer;
    SoundAliasList *finishDeploySound;
    SoundAliasList *finishDeploySoundPlayer;
    SoundAliasList *breakdownSound;
    SoundAliasList *breakdownSoundPlayer;
    SoundAliasList *finishBreakdownSound;
    SoundAliasList *finishBreakdownSoundPlayer;
    SoundAliasList *detonateSound;
    SoundAliasList *detonateSoundPlayer;
    SoundAliasList *nightVisionWearSound;
    SoundAliasList *nightVisionWearSoundPlayer;
    SoundAliasList *nightVisionRemoveSound;
    SoundAliasList *nightVisionRemoveSoundPlayer;
    SoundAliasList *altSwitchSound;
    SoundAliasList *altSwitchSoundPlayer;
    SoundAliasList *raiseSound;
    SoundAliasList *raiseSoundPlayer;
    SoundAliasList *firstRaiseSound;
    SoundAliasList *firstRaiseSoundPlayer;
    SoundAliasList *putawaySound;
    SoundAliasList *putawaySoundPlayer;
    SoundAliasList *overheatSound;
    SoundAliasList *overheatSoundPlayer;
    // Takes one pointer in the record; the lists themselves lie outside it. It can be null, since
    // an empty prefix registers no lists.
    SoundAliasList **bounceSound;   // 31 lists, by surface type
    // mounted variants
    const char *standMountedWeapdef;
    const char *crouchMountedWeapdef;
    const char *proneMountedWeapdef;
    // No key: BG_RegisterWeapon resolves the three names above into these indexes. An empty name
    // gives 0, and a name that cannot be found is a drop error.
    int standMountedIndex;
    int crouchMountedIndex;
    int proneMountedIndex;
    const EffectDef *viewShellEjectEffect;
    const EffectDef *worldShellEjectEffect;
    const EffectDef *viewLastShotEjectEffect;
    const EffectDef *worldLastShotEjectEffect;
    // reticle
    Material *reticleCenter;
    Material *reticleSide;
    int reticleCenterSize;
    int reticleSideSize;
    int reticleMinOfs;
    int activeReticleType;
    // view-model placement
    float standMoveF;
    float standMoveR;
    float standMoveU;
    float standRotP;
    float standRotY;
    float standRotR;
    float duckedOfsF;
    float duckedOfsR;
    float duckedOfsU;
    float duckedMoveF;
    float duckedMoveR;
    float duckedMoveU;
    float duckedSprintOfsF;
    float duckedSprintOfsR;
    float duckedSprintOfsU;
    float duckedSprintRotP;
    float duckedSprintRotY;
    float duckedSprintRotR;
    float duckedSprintBobH;
    float duckedSprintBobV;
    float duckedSprintScale;
    float sprintOfsF;
    float sprintOfsR;
    float sprintOfsU;
    float sprintRotP;
    float sprintRotY;
    float sprintRotR;
    float sprintBobH;
    float sprintBobV;
    float sprintScale;
    float duckedRotP;
    float duckedRotY;
    float duckedRotR;
    float proneOfsF;
    float proneOfsR;
    float proneOfsU;
    float proneMoveF;
    float proneMoveR;
    float proneMoveU;
    float proneRotP;
    float proneRotY;
    float proneRotR;
    float posMoveRate;
    float posProneMoveRate;
    float standMoveMinSpeed;
    float duckedMoveMinSpeed;
    float proneMoveMinSpeed;
    float posRotRate;
    float posProneRotRate;
    float standRotMinSpeed;
    float duckedRotMinSpeed;
    float proneRotMinSpeed;
    // world models
    XModel *worldModel[MAX_WEAPON_MODELS];
    XModel *worldClipModel;
    XModel *rocketModel;
    XModel *knifeModel;
    XModel *worldKnifeModel;
    XModel *mountedModel;
    // hud
    Material *hudIcon;
    int hudIconRatio;
    Material *ammoCounterIcon;
    int ammoCounterIconRatio;
    int ammoCounterClip;
    // ammunition
    int startAmmo;
    // The key by which weapons share a reserve: equal names, with case, get the same ammoIndex.
    const char *ammoName;
    // No key: filled when the weapon is set up. The switch code checks it against MAX_AMMO_INDEXES
    // before it uses it on the player's ammo array.
    int ammoIndex;
    // Weapons with equal clip names share one clip slot, and so one count of loaded rounds.
    const char *clipName;
    // No key: -1 for a weapon with unlimited ammo. BG_GetClipAmmo treats any index below 1 as no
    // clip.
    int clipIndex;
    // No key: -1 unless overheatWeapon is set. The slot is found by internalName, so it is not
    // shared between names.
    int heatIndex;
    int maxAmmo;
    int clipSize;
    int shotCount;
    // Compared without case, unlike the ammo and clip names. An empty name means the weapon takes
    // part in no shared cap.
    const char *sharedAmmoCapName;
    int sharedAmmoCapIndex;
    // Has to be the same in every weapon that names the same cap; a weapon that disagrees with an
    // earlier one is a drop error at registration.
    int sharedAmmoCap;
    // Takes away the clip slot only; the weapon still gets an ammoIndex.
    int unlimitedAmmo;
    // damage
    int damage;
    float damageDuration;
    float damageInterval;
    int playerDamage;
    int meleeDamage;
    // timing
    int fireDelay;
    int meleeDelay;
    int meleeChargeDelay;
    int detonateDelay;
    int fireTime;
    int rechamberTime;
    int rechamberBoltTime;
    int holdFireTime;
    int detonateTime;
    int meleeTime;
    int meleeChargeTime;
    int reloadTime;
    int reloadShowRocketTime;
    int reloadEmptyTime;
    int reloadAddTime;
    int reloadEmptyAddTime;
    int reloadStartTime;
    int reloadStartAddTime;
    int reloadEndTime;
    // Used when no other drop applies. The order is: no drop at all, alternate, empty, quick, then
    // this one.
    int dropTime;
    int raiseTime;
    // Used when the new weapon is this weapon's alternate, except for a launcher with no round in
    // clip or reserve, which takes emptyDropTime.
    int altDropTime;
    int altRaiseTime;
    // Applies to pistols, to changes to a vehicle weapon, to launchers that have an alternate, and
    // when the caller asks for it, as on ladders. An alternate or empty drop still comes before
    // it.
    int quickDropTime;
    // Used after a quick drop, for a launcher raised from empty hands, and when either weapon can
    // be used in a vehicle. The empty and first raises come before it.
    int quickRaiseTime;
    // Used once for each weapon a player raises, tracked by the weaponold bits, and not at all if
    // the clip is empty at that first raise.
    int firstRaiseTime;
    // Ranks above the first and quick raises, but an alternate switch takes altRaiseTime even with
    // an empty clip.
    int emptyRaiseTime;
    int emptyDropTime;
    int sprintInTime;
    int sprintLoopTime;
    int sprintOutTime;
    int deployTime;
    int breakdownTime;
    int nightVisionWearTime;
    int nightVisionWearTimeFadeOutEnd;
    int nightVisionWearTimePowerUp;
    int nightVisionRemoveTime;
    int nightVisionRemoveTimePowerDown;
    int nightVisionRemoveTimeFadeInStart;
    int fuseTime;
    int aifuseTime;
    // flags and aiming
    int requireLockonToFire;
    int noAdsWhenMagEmpty;
    int avoidDropCleanup;
    float autoAimRange;
    float aimAssistRange;
    float aimAssistRangeAds;
    int mountableWeapon;
    float aimPadding;
    float enemyCrosshairRange;
    int crosshairColorChange;
    float moveSpeedScale;
    float adsMoveSpeedScale;
    float sprintDurationScale;
    // aim down the sight
    float adsZoomFov;
    float adsZoomInFrac;
    float adsZoomOutFrac;
    // Sits at byte 1304 and keeps adsOverlayShader at 1308, where the zone records have it.
    int reserved1304;
    Material *adsOverlayShader;
    Material *adsOverlayShaderLowRes;
    // When it is set on a weapon with aimDownSight, BG_ComputeWeaponSway returns as soon as the
    // aim fraction is above 0, so the sway values stay as they were.
    int adsOverlayReticle;
    int adsOverlayInterface;
    float adsOverlayWidth;
    float adsOverlayHeight;
    float adsBobFactor;
    float adsViewBobMult;
    // hip spread
    float hipSpreadStandMin;
    float hipSpreadDuckedMin;
    float hipSpreadProneMin;
    float hipSpreadMax;
    float hipSpreadDuckedMax;
    float hipSpreadProneMax;
    float hipSpreadDecayRate;
    float hipSpreadFireAdd;
    float hipSpreadTurnAdd;
    float hipSpreadMoveAdd;
    float hipSpreadDuckedDecay;
    float hipSpreadProneDecay;
    float hipReticleSidePos;
    int adsTransInTime;
    int adsTransOutTime;
    // idle sway
    float adsIdleAmount;
    float hipIdleAmount;
    float adsIdleSpeed;
    float hipIdleSpeed;
    float idleCrouchFactor;
    float idleProneFactor;
    float gunMaxPitch;
    float gunMaxYaw;
    // Limits the turn per 60th of a second, not the resulting sway. A turn of 6 in 50 ms spans 3
    // such ticks, so 2 is compared with this limit, on both axes.
    float swayMaxAngle;
    // The rate at which the sway follows its target; it goes to the tracking calls together with
    // the frame time in seconds.
    float swayLerpSpeed;
    // Pitch drives swayAngles.x through this scale and swayOffsets.z through swayVertScale.
    float swayPitchScale;
    // Yaw drives swayAngles.y through this scale and swayOffsets.y through swayHorizScale.
    float swayYawScale;
    float swayHorizScale;
    float swayVertScale;
    // Not read by BG_ComputeWeaponSway, which takes a finished swayScale from its caller.
    float swayShellShockScale;
    // The aiming values are blended with the hip ones by the aim fraction: a hip limit of 2 and an
    // aiming limit of 1 at fraction 0.25 give 1.75. They have no effect unless aimDownSight is
    // set.
    float adsSwayMaxAngle;
    float adsSwayLerpSpeed;
    float adsSwayPitchScale;
    float adsSwayYawScale;
    float adsSwayHorizScale;
    float adsSwayVertScale;
    // behaviour flags
    int rifleBullet;
    int armorPiercing;
    int boltAction;
    int aimDownSight;
    int rechamberWhileAds;
    float adsViewErrorMin;
    float adsViewErrorMax;
    int cookOffHold;
    // A weapon so marked is taken from the player after a switch away from it once clip and
    // reserve are both empty, unless hasDetonator is set.
    int clipOnly;
    // In a vehicle only weapons with this set can be raised. A change between two such weapons
    // starts no drop, and a change to one from another weapon is quick.
    int canUseInVehicle;
    // The weapon takes no time to put away and goes straight to the ready state when taken up,
    // without a raise animation. An alternate switch to it still uses altRaiseTime.
    int noDropsOrRaises;
    int adsFire;
    int cancelAutoHolsterWhenEmpty;
    int suppressAmmoReserveDisplay;
    int enhanced;
    int laserSightDuringNightvision;
    int bayonet;
    Material *killIcon;
    int killIconRatio;
    int flipKillIcon;
    Material *dpadIcon;
    int dpadIconRatio;
    int noPartialReload;
    int segmentedReload;
    int noADSAutoReload;
    int reloadAmmoAdd;
    int reloadStartAdd;
    // alternate weapon
    const char *altWeapon;
    // No key: 0 means no alternate. Since 0 is also the empty hand, a comparison with a new weapon
    // index has to rule out 0 first.
    int altWeaponIndex;
    // drops and explosives
    int dropAmmoMin;
    int dropAmmoMax;
    int blocksProne;
    int silenced;
    int explosionRadius;
    int explosionRadiusMin;
    int explosionInnerDamage;
    int explosionOuterDamage;
    float damageConeAngle;
    // projectiles
    int projectileSpeed;
    int projectileSpeedUp;
    int projectileSpeedForward;
    int projectileActivateDist;
    float projectileLifetime;
    float timeToAccelerate;
    float projectileCurvature;
    XModel *projectileModel;
    int projExplosionType;
    const EffectDef *projExplosionEffect;
    int projExplosionEffectForceNormalUp;
    const EffectDef *projDudEffect;
    SoundAliasList *projExplosionSound;
    SoundAliasList *projDudSound;
    SoundAliasList *mortarShellSound;
    SoundAliasList *tankShellSound;
    int projImpactExplode;
    int stickiness;
    // Keeps a clip-only weapon in the inventory after its last round is gone.
    int hasDetonator;
    int timedDetonation;
    int rotate;
    int holdButtonToThrow;
    int freezeMovementWhenFiring;
    float lowAmmoWarningThreshold;
    // bounce factors by surface type
    float parallelBounce[31];
    // The two bounce arrays take 2 * 31 * 4 = 248 bytes and end at 1980, where projTrailEffect
    // begins.
    float perpendicularBounce[31];
    // projectile trail
    const EffectDef *projTrailEffect;
    float projectileRed;
    float projectileGreen;
    float projectileBlue;
    int guidedMissileType;
    float maxSteeringAccel;
    int projIgnitionDelay;
    const EffectDef *projIgnitionEffect;
    SoundAliasList *projIgnitionSound;
    // kick
    float adsAimPitch;
    float adsCrosshairInFrac;
    float adsCrosshairOutFrac;
    int adsGunKickReducedKickBullets;
    float adsGunKickReducedKickPercent;
    float adsGunKickPitchMin;
    float adsGunKickPitchMax;
    float adsGunKickYawMin;
    float adsGunKickYawMax;
    float adsGunKickAccel;
    float adsGunKickSpeedMax;
    float adsGunKickSpeedDecay;
    float adsGunKickStaticDecay;
    float adsViewKickPitchMin;
    float adsViewKickPitchMax;
    float adsViewKickYawMin;
    float adsViewKickYawMax;
    float adsViewKickCenterSpeed;
    float adsSpread;
    int hipGunKickReducedKickBullets;
    float hipGunKickReducedKickPercent;
    float hipGunKickPitchMin;
    float hipGunKickPitchMax;
    float hipGunKickYawMin;
    float hipGunKickYawMax;
    float hipGunKickAccel;
    float hipGunKickSpeedMax;
    float hipGunKickSpeedDecay;
    float hipGunKickStaticDecay;
    float hipViewKickPitchMin;
    float hipViewKickPitchMax;
    float hipViewKickYawMin;
    float hipViewKickYawMax;
    float hipViewKickCenterSpeed;
    // AI use
    float fightDist;
    float maxDist;
    // Fills bytes 2160 to 2175, so that aiVsAiAccuracyGraph stays at 2176.
    int reserved2160[4];
    const char *aiVsAiAccuracyGraph;
    const char *aiVsPlayerAccuracyGraph;
    // Two pointers, each to an array of float pairs. The number of pairs is in
    // accuracyGraphKnotCount at the same position.
    float (*accuracyGraphKnots[2])[2];
    float (*originalAccuracyGraphKnots[2])[2];
    int accuracyGraphKnotCount[2];
    int originalAccuracyGraphKnotCount[2];
    int adsReloadTransTime;
    float leftArc;
    float rightArc;
    float topArc;
    float bottomArc;
    float accuracy;
    float aiSpread;
    float playerSpread;
    float minVertTurnSpeed;
    float minHorTurnSpeed;
    float maxVertTurnSpeed;
    float maxHorTurnSpeed;
    float pitchConvergenceTime;
    float yawConvergenceTime;
    float suppressionTime;
    float maxRange;
    float animHorRotateInc;
    float playerPositionDist;
    // hints
    const char *useHintString;
    const char *dropHintString;
    int useHintStringIndex;
    int dropHintStringIndex;
    float horizViewJitter;
    float vertViewJitter;
    const char *script;
    // derived
    float adsTransInTimeScale;
    float adsTransOutTimeScale;
    // damage falloff
    int minDamage;
    int minPlayerDamage;
    float maxDamageRange;
    float minDamageRange;
    float destabilizationRateTime;
    float destabilizationCurvatureMax;
    int destabilizeDistance;
    // hit locations
    float locationDamageMultipliers[19];
    // rumble and depth of field
    const char *fireRumble;
    const char *meleeImpactRumble;
    float adsDofStart;
    float adsDofEnd;
    // flame
    int reserved2444[2];
    const char *flameTableFirstPerson;
    const char *flameTableThirdPerson;
    FlameTable *flameTableFirstPersonPtr;
    FlameTable *flameTableThirdPersonPtr;
    // preparation effects
    const EffectDef *tagFx_preparationEffect;
    // The last 4 bytes of the record, from 2472 to 2476.
    const EffectDef *tagFlash_preparationEffect;
};
// Zone records are used in place by a cast from the database's data pointer, so the size has to
// match exactly: 2476 bytes are 619 places of 4 bytes.
static_assert(sizeof(WeaponDef) == 2476, "WeaponDef size");
// Pins down chosen pointer fields and the ends of the runs between them. A field added or removed
// between two checked places is caught, but two fields of equal size that trade places there are
// not.
static_assert(offsetof(WeaponDef, internalName) == 0 && offsetof(WeaponDef, displayName) == 4 && offsetof(WeaponDef, AIOverlayDescription) == 8 &&
              offsetof(WeaponDef, gunModel) == 12 && offsetof(WeaponDef, handModel) == 76 && offsetof(WeaponDef, animNames) == 80 &&
              offsetof(WeaponDef, modeName) == 220 && offsetof(WeaponDef, hideTags) == 224 && offsetof(WeaponDef, notetrackSoundMapKeys) == 240 &&
              offsetof(WeaponDef, notetrackSoundMapValues) == 280 && offsetof(WeaponDef, viewFlashEffect) == 380 && offsetof(WeaponDef, worldFlashEffect) == 384 &&
              offsetof(WeaponDef, pickupSound) == 388 && offsetof(WeaponDef, reloadEmptySoundPlayer) == 500 && offsetof(WeaponDef, bounceSound) == 624 &&
              offsetof(WeaponDef, standMountedWeapdef) == 628 && offsetof(WeaponDef, proneMountedWeapdef) == 636 && offsetof(WeaponDef, viewShellEjectEffect) == 652 &&
              offsetof(WeaponDef, worldLastShotEjectEffect) == 664 && offsetof(WeaponDef, reticleCenter) == 668 && offsetof(WeaponDef, reticleSide) == 672 &&
              offsetof(WeaponDef, worldModel) == 900 && offsetof(WeaponDef, worldClipModel) == 964 && offsetof(WeaponDef, mountedModel) == 980 &&
              offsetof(WeaponDef, hudIcon) == 984 && offsetof(WeaponDef, ammoCounterIcon) == 992 && offsetof(WeaponDef, ammoName) == 1008 &&
              offsetof(WeaponDef, clipName) == 1016 && offsetof(WeaponDef, sharedAmmoCapName) == 1040 && offsetof(WeaponDef, adsOverlayShader) == 1308 &&
              offsetof(WeaponDef, adsOverlayShaderLowRes) == 1312 && offsetof(WeaponDef, killIcon) == 1552 && offsetof(WeaponDef, dpadIcon) == 1564 &&
              offsetof(WeaponDef, altWeapon) == 1592 && offsetof(WeaponDef, projectileModel) == 1664 && offsetof(WeaponDef, projExplosionEffect) == 1672 &&
              offsetof(WeaponDef, projDudEffect) == 1680 && offsetof(WeaponDef, projExplosionSound) == 1684 && offsetof(WeaponDef, tankShellSound) == 1696 &&
              offsetof(WeaponDef, projTrailEffect) == 1980 && offsetof(WeaponDef, projIgnitionEffect) == 2008 && offsetof(WeaponDef, projIgnitionSound) == 2012 &&
              offsetof(WeaponDef, aiVsAiAccuracyGraph) == 2176 && offsetof(WeaponDef, aiVsPlayerAccuracyGraph) == 2180 && offsetof(WeaponDef, accuracyGraphKnots) == 2184 &&
              offsetof(WeaponDef, originalAccuracyGraphKnots) == 2192 && offsetof(WeaponDef, accuracyGraphKnotCount) == 2200 && offsetof(WeaponDef, useHintString) == 2288 &&
              offsetof(WeaponDef, dropHintString) == 2292 && offsetof(WeaponDef, script) == 2312 && offsetof(WeaponDef, fireRumble) == 2428 &&
              offsetof(WeaponDef, meleeImpactRumble) == 2432 && offsetof(WeaponDef, flameTableFirstPerson) == 2452 && offsetof(WeaponDef, flameTableThirdPerson) == 2456 &&
              offsetof(WeaponDef, flameTableFirstPersonPtr) == 2460 && offsetof(WeaponDef, tagFx_preparationEffect) == 2468 && offsetof(WeaponDef, tagFlash_preparationEffect) == 2472,
              "WeaponDef pointer places");

// ---------------------------------------------------------------------------
// Weapon files (bg_weapon_load.cpp, bg_weapon_fields.cpp, bg_weapon_anim_types.cpp,
// bg_weapon_sounds.cpp)

// The weapon of that name from "weapons/sp/<name>", else "defaultweapon"
// under the requested name; none for an empty name or a name that is not a
// plain file name. Drop error "BG_LoadWeaponDef: Could not find default
// weapon" when the default fails too.
WeaponDef *BG_LoadWeaponDef(const char *name);
// Reads and checks one weapon file; none (with a warning) when it fails.
WeaponDef *BG_ParseWeaponFile(const char *name);
// The record of index 0 when weapons come from files.
WeaponDef *BG_CreateDefaultWeaponDef();
// One flame table from "weapons/sp/<name>", or none.
FlameTable *BG_LoadFlameTable(const char *name);
// The table already loaded for the weapon being parsed, else a new load.
FlameTable *BG_FindOrLoadFlameTable(const char *name);
// 31 sound lists of the prefix by surface type; none for an empty prefix.
SoundAliasList **BG_RegisterSurfaceTypeSounds(const char *prefix);
// BG_ClearWeaponDefs calls it when the table is started again.
void BG_ClearSurfaceTypeSounds();
// Releases the script strings that weapons 1 .. count hold.
void BG_FreeWeaponDefStrings();

// "mp/playeranimtypes.txt": the player animation types by index.
struct PlayerAnimTypes
{
    // Only the first count entries of names are in use, at most 64.
    int count;
    const char *names[MAX_PLAYER_ANIM_TYPES];
    // The three indexes are looked up once, so that code can compare a weapon's playerAnimType
    // with a number instead of a name.
    int revivee;     // index of "revivee", or -1
    int sniper;      // of "sniper"
    // A weapon of this type may be raised straight from an alternate mode, without going back
    // through the parent weapon.
    int briefcase;   // of "briefcase"
};
extern PlayerAnimTypes bg_playerAnimTypes;
// Called by BG_ClearWeaponDefs, after entry 0 and the slot tables are in place.
void BG_LoadPlayerAnimTypes();
// Copies the names with their keyword hashes into the animation script's
// keyword table of "playerAnimType".
void BG_InitPlayerAnimTypeKeywords();

// ---------------------------------------------------------------------------
// The weapon table and ammunition (bg_weapon_table.cpp, bg_weapon_ammo.cpp)

struct WeaponTable
{
    // Holds pointers only; the records come from the weapon file loader or the asset database.
    WeaponDef *defs[MAX_WEAPONS];            // by weapon index; 0 the "none" weapon
    // Goes up to 127, since index 0 is taken by the "none" weapon.
    int count;                               // weapons 1 .. count are registered
    WeaponDef *ammoTypes[MAX_WEAPONS];       // first weapon of each ammo slot
    // Counts the "none" entry too, as the other three slot counts do: a value of 1 means no weapon
    // has taken a slot yet.
    int ammoTypeCount;
    WeaponDef *clips[MAX_WEAPONS];           // first weapon of each clip slot
    int clipCount;
    WeaponDef *sharedAmmoCaps[MAX_WEAPONS];  // first weapon of each shared cap
    int sharedAmmoCapCount;
    WeaponDef *overheats[MAX_WEAPONS];       // owner of each heat slot
    int overheatCount;
    // Zeroed by BG_ClearWeaponDefs. BG_SetupWeaponDefIndexes sets a weapon's cell in every row to
    // 1, and does so again on a rebuild.
    int flagRows[WEAPON_FLAG_ROWS][MAX_WEAPONS];
    // 128 weapons need 128 / 32 = 4 words for each client. BG_SetupWeaponIndexes clears all of
    // them.
    uint32_t firedWeapons[4][MAX_WEAPONS / 32];   // per client, bit per weapon
};
extern WeaponTable bg_weaponTable;

// Called with the index of every weapon that registers.
typedef void (*WeaponRegisterFn)(int weaponIndex);

// Call it before weapons register: the slot searches and the slot counts start from the "none"
// entry it creates.
void BG_ClearWeaponDefs();
// The client game's shutdown forgets the level's weapons: without fast
// files their definitions lived in the level's hunk, which goes next.
void BG_ShutdownWeaponDefs();
// The plain count, which is also the highest registered index, not the number of table entries
// including "none".
int BG_GetNumWeapons();
// Never null: indexes outside 0 .. count answer the "none" weapon.
const WeaponDef *BG_GetWeaponDef(int weaponIndex);
// Only looks among registered weapons, without case; 0 when there is no match.
int BG_FindWeaponIndexForName(const char *name);
// Loads and registers a weapon that is not in the table yet, along with its alternate and mounted
// variants. Answers 0 for an empty name, for "none" and for a weapon that cannot be found.
int BG_GetWeaponIndexForName(const char *name, WeaponRegisterFn registerFn);
// The new index; a 128th weapon is a drop error naming the limit.
int BG_RegisterWeapon(WeaponDef *def, WeaponRegisterFn registerFn);
// Ignores index 0 and indexes above the count, so the count has to include the weapon before this
// is called.
void BG_SetupWeaponDefIndexes(int weaponIndex);
// Rebuilds the ammo, clip, cap and heat slots for all registered weapons, and clears the
// fired-weapon bits.
void BG_SetupWeaponIndexes();
int BG_GetWeaponIndexForDef(const WeaponDef *def);
// The offhand weapon while it is in use, otherwise the weapon in hand.
int BG_GetPlayerWeaponIndex(const PlayerState *ps);
// Tests ownership only. Index 0 is within range here, so callers that mean a real weapon exclude
// it themselves.
bool BG_PlayerHasValidWeapon(int weaponIndex, const PlayerState *ps);
int BG_GetClipSize(const WeaponDef *def);
// The weapon's clip, 0 when it has none (clip index below 1).
int BG_GetClipAmmo(const PlayerState *ps, const WeaponDef *def);
int BG_GetMaxAmmo(int weaponIndex, const PlayerState *ps, int excludedWeapon);
int BG_GetAmmoRoomLeft(int weaponIndex, const PlayerState *ps);
int BG_GetReserveAmmo(int weaponIndex, const PlayerState *ps);
int BG_GetTotalAmmo(int weaponIndex, const PlayerState *ps);
bool BG_TakePlayerWeapon(PlayerState *ps, int weaponIndex, bool takeAmmo);
int BG_GetFirstAvailableOffhandOfClass(const PlayerState *ps, int offhandClass);
int BG_GetFirstOffhandOfClass(const PlayerState *ps, int offhandClass);
int BG_CountPrimaryWeapons(const PlayerState *ps);
bool BG_PlayerHasWeaponUsingAmmo(int weaponIndex, const PlayerState *ps);

// ---------------------------------------------------------------------------
// The weapon step (bg_weapon_step.cpp and the weapon state files)

enum WeaponState
{
    // The numbers matter, because code tests ranges: 7 to 11 is a reload, 6 to 11 may be
    // interrupted by a switch despite a pending delay, and 13 to 21 blocks a switch. A new state
    // in between would change those tests.
    WEAPON_READY = 0,
    WEAPON_RAISING = 1,
    WEAPON_RAISING_ALTSWITCH = 2,
    // While either dropping state lasts, PM_Weapon_BeginWeaponChange refuses to start again.
    WEAPON_DROPPING = 3,
    // Carries the choice of a quick change over to PM_Weapon_FinishWeaponChange, which then uses
    // the quick raise unless a higher-ranked one applies.
    WEAPON_DROPPING_QUICK = 4,
    WEAPON_FIRING = 5,
    WEAPON_RECHAMBERING = 6,
    WEAPON_RELOADING = 7,
    WEAPON_RELOADING_INTERUPT = 8,
    WEAPON_RELOAD_START = 9,
    WEAPON_RELOAD_START_INTERUPT = 10,
    WEAPON_RELOAD_END = 11,
    // Lies just outside both the reload range and the range of 13 to 21 that blocks a switch.
    WEAPON_MELEE_CHARGE = 12,
    WEAPON_MELEE_INIT = 13,
    WEAPON_MELEE_FIRE = 14,
    WEAPON_MELEE_END = 15,
    WEAPON_OFFHAND_INIT = 16,
    WEAPON_OFFHAND_PREPARE = 17,
    WEAPON_OFFHAND_START = 18,
    WEAPON_OFFHAND_HOLD = 19,
    WEAPON_OFFHAND = 20,
    WEAPON_OFFHAND_END = 21,
    WEAPON_DETONATING = 22,
    WEAPON_SPRINT_RAISE = 23,
    WEAPON_SPRINT_LOOP = 24,
    WEAPON_SPRINT_DROP = 25,
    // A switch the player asks for is refused in this state; a forced drop to empty hands is not.
    WEAPON_DEPLOYING = 26,
    // A switch asked for here does not start at once; the deployed bits are dealt with first.
    WEAPON_DEPLOYED = 27,
    WEAPON_BREAKING_DOWN = 28,
    WEAPON_SWIM_IN = 29,
    WEAPON_SWIM_OUT = 30,
    WEAPON_STATE_COUNT = 31,
};

// View animation numbers (weapAnim's low 9 bits; 0x200 flips on each start).
enum WeaponViewAnim
{
    WEAP_IDLE = 0, WEAP_FORCE_IDLE = 1, WEAP_ATTACK = 2, WEAP_ATTACK_LASTSHOT = 3, WEAP_RECHAMBER = 4,
    WEAP_ADS_ATTACK = 5, WEAP_ADS_ATTACK_LASTSHOT = 6, WEAP_ADS_RECHAMBER = 7, WEAP_MELEE_ATTACK = 8,
    WEAP_MELEE_CHARGE = 9, WEAP_DROP = 10, WEAP_RAISE = 11, WEAP_FIRST_RAISE = 12, WEAP_RELOAD = 13,
    WEAP_RELOAD_EMPTY = 14, WEAP_RELOAD_START = 15, WEAP_RELOAD_END = 16, WEAP_ALTSWITCHFROM = 17,
    WEAP_ALTSWITCHTO = 18, WEAP_QUICK_DROP = 19, WEAP_QUICK_RAISE = 20, WEAP_EMPTY_DROP = 21,
    WEAP_EMPTY_RAISE = 22, WEAP_SPRINT_IN = 23, WEAP_SPRINT_LOOP = 24, WEAP_SPRINT_OUT = 25,
    WEAP_HOLD_FIRE = 26, WEAP_DETONATE = 27, WEAP_DEPLOY = 30, WEAP_BREAKDOWN = 31,
    // Strips the toggle bit: 0x20a & 0x1ff is 0x0a, which is 10, WEAP_DROP.
    WEAP_ANIM_NUMBER_MASK = 0x1ff,
    // Because it flips on each start, playing the same animation twice in a row still changes
    // weapAnim, from 0x00a to 0x20a for two drops.
    WEAP_ANIM_TOGGLEBIT = 0x200,
};

// weapFlags bits.
enum
{
    WEAPFLAG_RELOAD_PENDING = 0x1,
    // Makes offHandIndex the weapon in use, both for BG_GetPlayerWeaponIndex and for the weapon
    // sway.
    WEAPFLAG_OFFHAND_IN_USE = 0x2,
    WEAPFLAG_HOLDING_BREATH = 0x4,
    WEAPFLAG_PRESSES_CLEAR_GRENADE = 0x8,
    WEAPFLAG_ADS_REFUSED = 0x20,
    WEAPFLAG_NIGHTVISION_WORN = 0x40,
    // Empties the hand with a normal drop and keeps PM_Weapon_FinishWeaponChange from raising
    // anything while it is set.
    WEAPFLAG_WEAPONS_DISABLED = 0x80,
    WEAPFLAG_OFFHAND_DISABLED = 0x100,
    WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED = 0x200,   // also: weapon cycling disabled
    WEAPFLAG_BURST_FRESH_PRESS = 0x400,
    WEAPFLAG_DEPLOY_REQUESTED = 0x800,
    // Set when a switch is asked for while the deployed bits are still on. Once it is set, the
    // deployed state no longer clears those bits itself.
    WEAPFLAG_BREAKDOWN_REQUESTED = 0x1000,
    WEAPFLAG_JUST_LOWERED = 0x2000,
    WEAPFLAG_FORCED_VIEW_ANIM = 0x8000,
    WEAPFLAG_TURRET_DISMOUNT_DISABLED = 0x10000,
};

// User command buttons the weapon reads (besides BUTTON_ATTACK, BUTTON_MELEE
// and BUTTON_ADS of the movement code).
enum
{
    BUTTON_ADS_CANCEL = 0x2,
    BUTTON_RELOAD = 0x10,
    BUTTON_HOLD_BREATH = 0x2000,
    BUTTON_FRAG = 0x4000,
    BUTTON_SMOKE = 0x8000,
    BUTTON_DETONATE = 0x400000,
};

void BG_RunWeaponStep(PmoveContext *pm, int msec, float frametime);
void BG_RunWeaponStepRestricted(PmoveContext *pm, int msec, float frametime);
void BG_UpdateAdsButton(PmoveContext *pm);
void BG_UpdateAdsFraction(PmoveContext *pm, float frametime);
void BG_UpdateHoldBreath(PmoveContext *pm, int msec);
void BG_UpdateAimSpreadScale(PmoveContext *pm, int msec, float frametime);
void BG_UpdateNightVision(PmoveContext *pm);
void BG_GetSpreadForWeapon(const PlayerState *ps, const WeaponDef *def, float *minSpread, float *maxSpread);
void BG_WeaponFireRecoil(const PlayerState *ps, Vec3 *viewKick, Vec3 *gunKickVel);
bool BG_CanFireOverheat(const PlayerState *ps);
// Whether the weapon in hand may fire now (not overheated); movement's
// firing flag reads it.
bool BG_WeaponMayFire(const PlayerState *ps);
void BG_SetWeaponAnim(PlayerState *ps, int anim);
void BG_SetWeaponAnimIfNew(PlayerState *ps, int anim);
// The switch code uses it to keep a weapon in hand, either when it is selected again during its
// drop or when the drop ends with the same weapon chosen.
void BG_SetWeaponReady(PlayerState *ps);
bool BG_ReleaseWeaponForMovement(PlayerState *ps);
void BG_FireWeapon(PmoveContext *pm, bool delayedAction);
// EV_RESET_ADS and the sight request cleared.
void BG_ResetAds(PlayerState *ps);

// ---------------------------------------------------------------------------
// The weapon file's field types and the names of its enumerations

// Field types of the weapon file beyond the shared ones.
enum WeaponFieldType
{
    // The numbers noted beside the entries hold only while FIELD_TYPE_CUSTOM is 12; a new entry in
    // the middle moves all later ones.
    WFT_WEAPONTYPE = FIELD_TYPE_CUSTOM,   // 12
    WFT_WEAPONCLASS,                      // 13
    WFT_OVERLAYRETICLE,                   // 14
    WFT_PENETRATE_TYPE,                   // 15
    WFT_IMPACT_TYPE,                      // 16
    WFT_STANCE,                           // 17
    WFT_PROJ_EXPLOSION,                   // 18
    WFT_OFFHAND_CLASS,                    // 19
    // Has no fixed list of names, because the animation types are read from a file at run time;
    // BG_GetWeaponEnumNames answers null for it.
    WFT_ANIMTYPE,                         // 20
    WFT_ACTIVE_RETICLE_TYPE,              // 21
    WFT_GUIDED_MISSILE_TYPE,              // 22
    WFT_BOUNCE_SOUND,                     // 23
    WFT_STICKINESS,                       // 24
    WFT_OVERLAYINTERFACE,                 // 25
    WFT_INVENTORYTYPE,                    // 26
    WFT_FIRETYPE,                         // 27
    WFT_CLIPTYPE,                         // 28
    WFT_AMMOCOUNTER_CLIPTYPE,             // 29
    WFT_ICONRATIO_HUD,                    // 30
    WFT_ICONRATIO_AMMOCOUNTER,            // 31
    WFT_ICONRATIO_KILL,                   // 32
    WFT_ICONRATIO_DPAD,                   // 33
    WFT_HIDETAGS,                         // 34
    WFT_NOTETRACKSOUNDMAP,                // 35
    // One past the last type, so 36 with the numbers noted above.
    WFT_NUM_FIELD_TYPES,
};

// The value names of an enumeration type, and the message of an unknown one.
struct WeaponEnumNames
{
    int type;   // WFT_*
    // The position in this array is the value stored in the weapon record, so the names have to
    // stand in the order of their enumeration.
    const char *const *names;
    int count;
    const char *unknownMessage;   // takes the value and the weapon's name
};
// The enumerations from WFT_WEAPONTYPE to WFT_ICONRATIO_DPAD, less the
// player animation type and the bounce sounds; null for those two.
const WeaponEnumNames *BG_GetWeaponEnumNames(int type);
