// Small shared services of the server game and the client game: the keyword
// hash, shell-shock settings, perks, item pick-up tests, the player's view
// direction and eye position, hud colour fades, the water height at a point,
// the vehicle-file field parser, view bob and weapon sway, and float helpers.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "gameshared/bg_records.h"

// Float helpers.
float FloatSin(float x);
int FloatRoundToInt(float x);   // nearest integer of x + 2^-30
float ClampFloat(float value, float min, float max);

int BG_KeywordHash(const char *text);

// True when a name that becomes part of a file path (it comes from files,
// config strings or scripts) stays a plain name inside its folder: it holds
// no "..", no '/' or '\\' separator and no ':' (a drive). Null is refused.
bool BG_IsPlainFileName(const char *name);

// Perks: the index is the bit in the player state's perks; 32 for a null or
// unknown name.
enum
{
    PERK_COUNT = 32,
    PERK_LONGERSPRINT = 10,
};
int BG_GetPerkIndexForName(const char *name);
const char *BG_GetPerkName(int index);   // null outside 0 .. 31
inline bool BG_HasPerk(uint32_t perks, int index)
{
    return (perks >> index) & 1u;
}

// Height of the water surface over a point (both movement-callback rows).
float BG_GetWaterHeight(const Vec3 &point);

// The player's view vectors (each optional) and eye position at a time.
void BG_GetPlayerViewDirection(const PlayerState *ps, Vec3 *forward, Vec3 *right, Vec3 *up);
void BG_GetPlayerEyePosition(const PlayerState *ps, int time, Vec3 &out);

// View bob factors.
float BG_GetVerticalBob(const PlayerState *ps, int bobCycle, float speed, float maximum);
float BG_GetHorizontalBob(const PlayerState *ps, int bobCycle, float speed, float maximum);

// Weapon sway of the first-person weapon for one frame: offsets [1] side and
// [2] vertical, angles [0] pitch and [1] yaw, each tracking the view's turn;
// the current view angles become previousViewAngles.
void BG_ComputeWeaponSway(const PlayerState *ps, int frameTimeMs, float swayScale, Vec3 &previousViewAngles,
                          Vec3 &swayOffsets, Vec3 &swayAngles);

// The root motion of an animation of the object's tree from its start to its
// current time: translation and the rotation about the vertical axis as the
// pair (z, w) of a quaternion. Nothing moves without a tree or for an index
// outside its list.
struct DObj;
void BG_GetTurretAnimDelta(const DObj *obj, unsigned anim, Vec3 *translation, float *rotation);
// Moves a player riding a turret with animated seats by the root motion of
// the player's current animation (the entity state's legs animation).
void BG_ApplyTurretAnimOffset(const DObj *obj, const EntityState *es, Vec3 &origin, Vec3 &angles);
// The yaw in degrees of a root rotation given as the pair (z, w) of a
// quaternion about the vertical, not necessarily of unit length.
float BG_TurretAnimYaw(const float *rotation);

// A turret animation blended for the gun: its children are heights, theirs
// yaws animHorRotateInc degrees apart with the middle one facing ahead. The
// height children are searched from the last for the first whose root
// reaches the wanted height (the seat's height minus the gun's, negative
// below the gun); at most two heights of two yaws each weigh in.
struct XAnim;
enum
{
    TURRET_ANIM_BLEND_MAX = 6,
};
struct TurretAnimBlend
{
    unsigned anims[TURRET_ANIM_BLEND_MAX];
    float weights[TURRET_ANIM_BLEND_MAX];
    int count;
    float z;        // the root height of the height child the search stopped at
    bool reached;   // a height child reaches the wanted height
    bool between;   // the wanted height lies between two height children
    // The yaw children with their share of the whole blend.
    unsigned leaves[4];
    float leafWeights[4];
    int leafCount;
};
// False, with childless the entry that has none, when the animation or one of
// its height children has no children.
bool BG_PlanTurretAnimBlend(const XAnim *anims, unsigned anim, float gunYaw, float rotateInc, float height,
                            TurretAnimBlend *blend, unsigned *childless);
// The blend's root motion over the whole of its animations: the translation
// and the rotation pair, each the sum of its yaw children's by their shares.
void BG_TurretAnimBlendDelta(const XAnim *anims, const TurretAnimBlend &blend, Vec3 *translation, float *rotation);
// Where a blend's root motion (translation, rotation pair) puts the seat at
// the gun: the horizontal motion turned by the gun yaw from the gun's pivot
// in the turret's model, carried into the world by the turret's placement.
void BG_TurretSeatPlacement(const Vec3 &turretOrigin, const Vec3 &turretAngles, const Vec3 &pivot, float gunYaw,
                            const Vec3 &translation, const float *rotation, Vec3 *origin, Vec3 *angles);

// Hud element colour fades: the colour shown at a time.
void BG_LerpHudColors(const HudElem *elem, int time, HudElemColor *out);

// Whether the server's entity trace tests an entity against its model.
bool BG_EntityClipsWithModel(const EntityState *es);

// The vehicle file reader's custom fields: 12 vehicle type, 13 traction, 14 a
// speed in miles per hour, 15 a value in thousandths, 16 a script string.
enum
{
    VEH_FIELD_TYPE = 12,
    VEH_FIELD_TRACTION = 13,
    VEH_FIELD_MPH_TO_INCHES_PER_SEC = 14,
    VEH_FIELD_SCALE_THOUSANDTH = 15,
    VEH_FIELD_SCRIPT_STRING = 16,
    VEH_FIELD_TYPE_LIMIT = 17,
};
bool BG_ParseVehicleField(unsigned char *record, const char *text, int type, int offset);

// ---------------------------------------------------------------------------
// Items: an index is a weapon (0 .. 127) plus 128 times a model variant
// (0 .. 15); 1 .. 2047 are valid.
enum
{
    ITEM_WEAPON_MODELS = 16,
    ITEM_INDEX_COUNT = ITEM_WEAPON_MODELS * MAX_WEAPONS,
};
bool BG_PlayerHasWeapon(int weapon, const PlayerState *ps);
bool BG_PlayerCanTakeAmmoForWeapon(const PlayerState *ps, int weapon);
// An index outside 1 .. 2047 is a drop error in the three tests below.
bool BG_CanItemBeGrabbed(const EntityState *item, const PlayerState *ps, bool checkAmmo);
bool BG_CanWeaponBeGrabbed(int weapon, const EntityState *item, const PlayerState *ps, bool checkAmmo);
bool BG_PlayerHasRoomForAllAmmoTypesOfEnt(const PlayerState *ps, const EntityState *item);
bool BG_PlayerTouchesItem(const PlayerState *ps, const EntityState *item, int time);
// The item index of (variant, the weapon of the name), or 0 when the weapon
// is unknown or the variant is outside 0 .. 15.
int BG_FindItemSlotForWeaponName(const char *name, int variant);

// ---------------------------------------------------------------------------
// Shell shock: the settings of "shock/<name>.shock" in the "bg_shock_" dvars,
// and the record the client game plays a shock from.
enum
{
    SHELLSHOCK_DVAR_COUNT = 27,
    SHELLSHOCK_MAX_BUSSES = 64,
    SHELLSHOCK_ALIAS_CHARS = 64,
    SHELLSHOCK_FILE_MAX = 65536,   // the longest text a save writes
};

struct ShellShockParams
{
    int screenBlurBlendFadeTime;   // ms
    int screenBlurBlendTime;
    int screenFlashWhiteFadeTime;
    int screenFlashShotFadeTime;
    int screenType;   // 0 "blurred", 1 "flashed", 2 "none"
    int viewKickFadeTime;
    float viewKickRate;
    float viewKickRadius;
    uint8_t soundEnabled;
    char soundLoop[SHELLSHOCK_ALIAS_CHARS];
    char soundLoopSilent[SHELLSHOCK_ALIAS_CHARS];
    char soundEnd[SHELLSHOCK_ALIAS_CHARS];
    char soundEndAbort[SHELLSHOCK_ALIAS_CHARS];
    int soundFadeInTime;
    int soundFadeOutTime;
    float soundDryLevel;
    float soundWetLevel;
    char soundRoomType[SHELLSHOCK_ALIAS_CHARS];
    float soundVolumes[SHELLSHOCK_MAX_BUSSES];   // by bus, 0 .. 1
    int soundModEndDelay;
    int soundLoopFadeTime;
    int soundLoopEndDelay;
    uint8_t lookControl;
    int lookControlFadeTime;
    float lookControlMouseSensitivityScale;
    float lookControlMaxPitchSpeed;
    float lookControlMaxYawSpeed;
    uint8_t movement;
};

// Loads "shock/<name>.shock" (from the asset zones with fast files, else from
// the file system), falling back to "shock/default.shock"; false when
// neither is there or the name could leave the shock folder.
bool BG_LoadShellShockDvars(const char *name);
// Writes the current settings to "shock/<name>.shock"; false when the text
// does not fit, the file does not open or the name is refused.
bool BG_SaveShellShockDvars(const char *name);
void BG_GetShellShockParamsFromDvars(ShellShockParams *params);
// One "bg_shock_volume_<bus>" dvar per sound bus, registered again when the
// busses change.
void BG_RegisterShellShockVolumeDvars();
