// Turret records and spawning: the pool of 96, a turret made from its weapon
// and spawn keys, the map turrets' weapon checks while scripts load, the
// first think that measures the unmanned gun's drop pitch, the bone
// controller that poses the gun, and freeing.
#include "game/weapon/g_turret.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "ai/ai.h"
#include "animation/animation.h"
#include "collision/collision.h"
#include "core/com_math.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/spawn/g_spawn.h"
#include "script/script.h"
#include "server/server.h"
#include "sound/sound.h"

// Hands out turret records from a fixed array and runs a turret entity from spawn to release.
// G_SpawnTurret resolves the weapon, takes and wipes a free record, fills it from the spawn keys
// with the weapon's values as fallback, and queues G_TurretFirstThink. That think measures the
// drop pitch once and passes the entity on to the ordinary turret handler. The entity points to
// its record through ent->turret, while the gun angles live in the entity state, where the bone
// controller reads them. G_FreeTurret releases the user first and then makes the record free
// again.
TurretInfo g_turrets[TURRET_RECORD_COUNT];

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// Degrees of pitch per trial step; step 4, for example, tries -12.
const float kDropPitchStep = -3.0f;

// How a spawn key's value is kept in the record.
enum KeyStore
{
    STORE_YAW_MIN,     // -value, at most 0; also the initial yaw minimum
    STORE_YAW_MAX,     // value, at least 0; also the initial yaw maximum
    STORE_PITCH_MIN,   // -value, at most 0
    STORE_PITCH_MAX,   // value, at least 0
    STORE_YAW_CONVERGENCE,
    STORE_PITCH_CONVERGENCE,
    STORE_SUPPRESSION,
    STORE_MAX_RANGE,
    STORE_ACCURACY,   // 0 .. 1
    STORE_AI_SPREAD,
    STORE_PLAYER_SPREAD,
};

// One row ties a spawn key to the weapon field that stands in for it and to the way the value is
// stored, so a new key needs a row here and a case in StoreSpawnKey.
struct SpawnKey
{
    const char *key;
    const char *otherKey;   // read when the first is missing
    float WeaponDef::*field;
    KeyStore store;
};

// Only the yaw convergence has a second key, so a plain "convergencetime" does not change the
// pitch convergence.
const SpawnKey kSpawnKeys[] = {
    {"rightarc", nullptr, &WeaponDef::rightArc, STORE_YAW_MIN},
    {"leftarc", nullptr, &WeaponDef::leftArc, STORE_YAW_MAX},
    {"toparc", nullptr, &WeaponDef::topArc, STORE_PITCH_MIN},
    {"bottomarc", nullptr, &WeaponDef::bottomArc, STORE_PITCH_MAX},
    {"yawconvergencetime", "convergencetime", &WeaponDef::yawConvergenceTime, STORE_YAW_CONVERGENCE},
    {"pitchconvergencetime", nullptr, &WeaponDef::pitchConvergenceTime, STORE_PITCH_CONVERGENCE},
    {"suppressionTime", nullptr, &WeaponDef::suppressionTime, STORE_SUPPRESSION},
    {"maxrange", nullptr, &WeaponDef::maxRange, STORE_MAX_RANGE},
    {"accuracy", nullptr, &WeaponDef::accuracy, STORE_ACCURACY},
    {"aiSpread", nullptr, &WeaponDef::aiSpread, STORE_AI_SPREAD},
    {"playerSpread", nullptr, &WeaponDef::playerSpread, STORE_PLAYER_SPREAD},
};

// Seconds as whole milliseconds, rounded; a time too long for the record
// keeps the longest it can hold.
int Milliseconds(float seconds)
{
    // Worked in double because a float cannot hold INT_MAX exactly. A negative time becomes 0, and
    // 0.25 gives 250.5, cut to 250.
    const double ms = (double)fmaxf(seconds, 0.0f) * 1000.0 + 0.5;
    // Tested before the cast, since converting a double beyond int's range is undefined.
    return ms >= (double)INT_MAX ? INT_MAX : (int)ms;
}

// The key's value from the block being spawned; the weapon's when the key
// is missing or its text is no finite number.
float SpawnKeyValue(const SpawnKey &row, const WeaponDef *weapDef)
{
    float value;
    // Spawn keys are read only while a block is marked valid; otherwise each value comes from the
    // weapon.
    if (level.spawnVars.spawnVarsValid)
    {
        // A value that is not finite is passed over like a missing one, so the second key still
        // gets its turn before the weapon does.
        for (const char *key : {row.key, row.otherKey})
            if (key && G_SpawnFloat(key, "1", &value) && isfinite(value))
                return value;
    }
    return weapDef->*row.field;
}

// Index 0 of the arcs and convergence times is pitch, index 1 is yaw. Arc keys are widths to one
// side of centre and become signed limits: a "rightarc" of 45 is stored as -45, while a negative
// width ends up as 0, so the range always includes the centre.
void StoreSpawnKey(TurretInfo *turret, KeyStore store, float value)
{
    switch (store)
    {
    case STORE_YAW_MIN:
        turret->arcMin[1] = fminf(-value, 0.0f);
        // Kept apart from the working limit because G_TurretUse resets the yaw arcs from the
        // initial pair each time a player takes the gun.
        turret->initialYawMin = turret->arcMin[1];
        break;
    case STORE_YAW_MAX:
        turret->arcMax[1] = fmaxf(value, 0.0f);
        turret->initialYawMax = turret->arcMax[1];
        break;
    case STORE_PITCH_MIN:
        turret->arcMin[0] = fminf(-value, 0.0f);
        break;
    case STORE_PITCH_MAX:
        turret->arcMax[0] = fmaxf(value, 0.0f);
        break;
    case STORE_YAW_CONVERGENCE:
        turret->convergenceTime[1] = Milliseconds(value);
        break;
    case STORE_PITCH_CONVERGENCE:
        turret->convergenceTime[0] = Milliseconds(value);
        break;
    case STORE_SUPPRESSION:
        turret->suppressionTime = Milliseconds(value);
        break;
    case STORE_MAX_RANGE:
        // Held as a square, so a range of 1000 is stored as 1000000; zero or less means no limit.
        turret->maxRangeSquared = value > 0.0f ? value * value : FLT_MAX;
        break;
    case STORE_ACCURACY:
        turret->accuracy = fminf(fmaxf(value, 0.0f), 1.0f);
        break;
    case STORE_AI_SPREAD:
        turret->aiSpread = fmaxf(value, 0.0f);
        break;
    case STORE_PLAYER_SPREAD:
        turret->playerSpread = fmaxf(value, 0.0f);
        break;
    }
}

uint16_t SoundIndex(SoundAliasList *alias)
{
    // Index 0 stands for no sound, which the firing sound code relies on when it picks between
    // player and common sounds.
    return alias ? (uint16_t)G_SoundAliasIndexPermanent(SND_AliasListName(alias)) : 0;
}

// A weapon name from content that goes into file names: refused when it
// would lead out of the game's folders.
bool IsSafeWeaponName(const char *name)
{
    return name && name[0] && !Com_IsUnsafeContentName(name);
}

// The weapon a turret names: registered while the level may still register
// weapons, else only looked up; registered anyway when not loaded.
int TurretWeaponIndex(const char *name, bool *precached)
{
    *precached = true;
    // A refused name returns 0 with precached still true, so callers have to look at the weapon
    // index first.
    if (!IsSafeWeaponName(name))
        return 0;
    int weapon =
        level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) : BG_FindWeaponIndexForName(name);
    // Registering here after the level has finished initializing still yields a usable index, but
    // precached turns false so that G_SpawnTurret can report it.
    if (!weapon)
    {
        *precached = level.initializing != 0;
        weapon = BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets);
    }
    return weapon;
}

// Gives the first free record without claiming it: the caller has to set inUse before anyone asks
// again.
TurretInfo *TakeRecord()
{
    for (TurretInfo &turret : g_turrets)
        if (!turret.inUse)
            return &turret;
    // ERR_DROP abandons the level, so the null below never reaches G_SpawnTurret, which uses the
    // result unchecked.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_SpawnTurret: max number of turrets (%d) exceeded", TURRET_RECORD_COUNT);
    return nullptr;
}

// The butt of the gun rotated about "tag_aim" by the pitch, in the model's
// frame (pitch below 0 raises the muzzle and lowers the butt).
Vec3 RotateAboutAim(const Vec3 &aim, const Vec3 &butt, float pitch)
{
    const float rad = pitch * COM_DEG2RAD;
    const float c = cosf(rad);
    const float s = sinf(rad);
    const Vec3 d = Vec3Sub(butt, aim);
    // A rotation in the x-z plane that leaves y alone. With the aim at the origin, a butt at (-10,
    // 0, 0) and a pitch of -30, the result is about (-8.66, 0, -5): the butt has dropped by 5.
    return Vec3{aim.x + d.x * c + d.z * s, aim.y + d.y, aim.z - d.x * s + d.z * c};
}

// Scales each axis of the entity by the matching local coordinate and adds the sum to its origin.
Vec3 ModelToWorld(const GameEntity *ent, const Axis3 &axis, const Vec3 &local)
{
    Vec3 out = ent->currentOrigin;
    for (int i = 0; i < 3; ++i)
        out = Vec3Mad(out, local[i], axis[i]);
    return out;
}
}   // namespace

// Points straight into the entity state, so writing through it changes what the bone controller
// and the shot code read. Index 0 is pitch and 1 is yaw, both relative to the entity's angles; 2
// is a pitch offset that G_TurretControllers moves from the aim tags to the flash tag.
float *Turret_GunAngles(GameEntity *ent)
{
    return ent->s.lerp.u.turret.gunAngles;
}

// Lets a caller find out whether a record is free without the error that TakeRecord raises when
// none is.
bool G_CanSpawnTurret()
{
    for (const TurretInfo &turret : g_turrets)
        if (!turret.inUse)
            return true;
    return false;
}

// Gives 0, the index for no weapon, for a null entity or one without a turret record.
int G_GetTurretWeapon(const GameEntity *turret)
{
    return turret && turret->turret ? turret->s.weapon : 0;
}

// The entity's origin and angles must be set before the call, because they are copied into its
// trajectories below. The weapon is resolved before a record is taken, so a bad name uses up no
// record.
void G_SpawnTurret(GameEntity *ent, const char *weaponInfo, bool scripted)
{
    bool precached;
    const int weapon = TurretWeaponIndex(weaponInfo, &precached);
    if (!weapon)
    {
        // A level script's name is the script's error: the entity it spawned
        // for the turret goes again and the level goes on.
        if (scripted)
        {
            G_FreeEntity(ent);
            Scr_ParamErrorf(2, kInst, "bad weaponinfo '%s' specified for turret", weaponInfo);
        }
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "bad weaponinfo '%s' specified for turret", weaponInfo);
    }
    TurretInfo *turret = TakeRecord();
    // A reused record still holds the last turret's values. The wipe clears inUse too, which is
    // why the record is claimed only afterwards.
    memset(turret, 0, sizeof(*turret));
    ent->turret = turret;
    turret->inUse = 1;
    ent->s.weapon = (uint8_t)weapon;
    ent->s.weaponModel = 0;
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    if (weapDef->weaponClass != WEAPCLASS_TURRET)
        Scr_Errorf(kInst, false, "Could not load turret '%s'", weaponInfo);
    // The weapon did load, but only after the level's initialization, and that is reported to the
    // script as an error.
    if (!precached)
        Scr_Errorf(kInst, false, "turret '%s' not precached", weaponInfo);
    // A gun with its own animation script needs that script already loaded in the slot of its
    // weapon index. The index is checked against the slot count before the table is read.
    if (Path_GetConnectPathsMode() != 2 && G_GetWeaponAnimScript(weapon)[0] && weapon < ANIMSCRIPT_TURRET_SLOTS &&
        !g_scr_data.humanAnimScripts.turret[weapon].name)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "cannot spawn turret '%s' which has a script, unless one instance placed in map",
                  weaponInfo);

    turret->stance = weapDef->stance;
    // -1 means no stance to restore. The 0 left by the wipe would make G_ClientStopUsingTurret
    // force the player to stand.
    turret->userStance = -1;
    turret->loopFireSound = SoundIndex(weapDef->loopFireSound);
    turret->loopFireSoundPlayer = SoundIndex(weapDef->loopFireSoundPlayer);
    turret->stopFireSound = SoundIndex(weapDef->stopFireSound);
    turret->stopFireSoundPlayer = SoundIndex(weapDef->stopFireSoundPlayer);
    // Must run before the cone is worked out, which needs both yaw limits.
    for (const SpawnKey &row : kSpawnKeys)
        StoreSpawnKey(turret, row.store, SpawnKeyValue(row, weapDef));
    // The minimum is zero or negative, so the difference is the full width of the yaw arc. Arcs of
    // 60 to each side give 120 and a cosine of -0.5; narrow arcs are widened to 90, a cosine of 0.
    const float arc = fminf(fmaxf(turret->arcMax[1] - turret->initialYawMin, 90.0f), 180.0f);
    turret->forwardCosine = cosf(arc * COM_DEG2RAD);
    // A marker rather than an angle: it tells the first think that the drop pitch is still to be
    // measured.
    turret->dropPitch = TURRET_DROP_PITCH_UNMEASURED;

    // A health already set on the entity is kept; only zero gets the default.
    if (!ent->health)
        ent->health = 100;
    turret->flags = TURRET_SPAWN_FLAGS;
    turret->targetSearchIndex = -1;
    turret->team = TURRET_DEFAULT_TEAM;
    turret->state = TURRET_STATE_IDLE;

    ent->flags |= 0x800;
    ent->clipmask = 1;
    ent->contents = TURRET_CONTENTS;
    // Zeroes the gun angles along with the rest of the union, so the gun starts out straight on
    // its base.
    memset(&ent->s.lerp.u, 0, sizeof(ent->s.lerp.u));
    ent->s.eType = ET_MG42;
    G_DObjUpdate(ent);
    ent->mins = Vec3{-32.0f, -32.0f, 0.0f};
    ent->maxs = Vec3{32.0f, 32.0f, 56.0f};
    ent->s.lerp.pos = Trajectory{};
    ent->s.lerp.pos.trType = TR_STATIONARY;
    // The position is sent as a stationary trajectory, so its base has to be the entity's current
    // origin.
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trBase[i] = ent->currentOrigin[i];
    ent->s.lerp.apos = Trajectory{};
    ent->s.lerp.apos.trType = 3;   // what clients turn a turret's base by
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.apos.trBase[i] = ent->currentAngles[i];
    // The drop pitch is left to the first think, one interval later, instead of being measured
    // during the spawn.
    ent->handler = TURRET_HANDLER_FIRST_THINK;
    ent->nextthink = level.time + TURRET_THINK_MS;
    ent->takedamage = 0;
    // Linked last, because linking places the entity in the world by the origin, bounds and
    // contents set above.
    SV_LinkEntity(ent);
}

// Checks a map turret's weapon without spawning anything. With errors set, a bad weapon drops the
// level; otherwise it is printed and 0 is returned, so the caller can carry on.
int G_TurretWeaponForMap(const char *weaponInfo, const char *classname, bool errors)
{
    bool precached;
    const int weapon = TurretWeaponIndex(weaponInfo, &precached);
    // The index must also fit the table of turret animation scripts; one beyond it is reported as
    // not found, even though the weapon exists.
    if (!weapon || weapon >= ANIMSCRIPT_TURRET_SLOTS)
    {
        if (errors)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "could not find weapon info '%s' for %s", weaponInfo, classname);
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "ERROR: could not find weapon info '%s' for %s\n", weaponInfo,
                       classname);
        return 0;
    }
    if (BG_GetWeaponDef(weapon)->weaponClass != WEAPCLASS_TURRET)
    {
        if (errors)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "weapClass in weapon info '%s' for %s must be 'turret'", weaponInfo,
                      classname);
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "ERROR: weapClass in weapon info '%s' for %s must be 'turret'\n",
                       weaponInfo, classname);
        return 0;
    }
    return weapon;
}

// Never returns null: no weapon, no script and a refused script name all give an empty string, so
// callers can test the first character directly.
const char *G_GetWeaponAnimScript(int weapon)
{
    const char *script = weapon > 0 ? BG_GetWeaponDef(weapon)->script : nullptr;
    if (!script || !script[0])
        return "";
    if (Com_IsUnsafeContentName(script))
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "ERROR: refusing turret script '%s' of weapon '%s'\n", script,
                       BG_GetWeaponDef(weapon)->internalName);
        return "";
    }
    return script;
}

void G_TurretFirstThink(GameEntity *ent)
{
    // The handler is switched at once, so this function runs a single time for each spawn.
    ent->handler = TURRET_HANDLER_THINK;
    ent->nextthink = level.time + TURRET_THINK_MS;
    Turret_GunAngles(ent)[2] = 0.0f;
    // A gun riding a parent is brought to its current place first; the drop pitch depends on what
    // lies around the gun there.
    if (ent->tagInfo)
        G_UpdateTagLinkedEntity(ent);
    if (ent->turret->dropPitch == TURRET_DROP_PITCH_UNMEASURED)
        G_ComputeTurretDropPitch(ent);
}

// Tips the butt down in steps until something blocks it and keeps that pitch. When a tag or its
// matrix is missing, or no step is blocked, dropPitch stays as it was.
void G_ComputeTurretDropPitch(GameEntity *ent)
{
    const int aimBone = SV_DObjGetBoneIndex(ent, scr_const.tag_aim);
    const int buttBone = SV_DObjGetBoneIndex(ent, scr_const.tag_butt);
    if (aimBone < 0 || buttBone < 0)
        return;
    const BoneMatrix *aimMat = G_DObjGetLocalBoneMatrix(ent, aimBone);
    const Vec3 aim = aimMat ? aimMat->trans : Vec3{};
    const BoneMatrix *buttMat = G_DObjGetLocalBoneMatrix(ent, buttBone);
    if (!aimMat || !buttMat)
        return;
    const Vec3 butt = buttMat->trans;
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    // All traces start from the butt's present position, so each one tests a straight line to the
    // tipped position, not the arc between.
    const Vec3 start = ModelToWorld(ent, axis, butt);
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    for (int step = 0; step < TURRET_DROP_PITCH_STEPS; ++step)
    {
        const float pitch = kDropPitchStep * (float)step;
        const Vec3 end = ModelToWorld(ent, axis, RotateAboutAim(aim, butt, pitch));
        TraceResult trace;
        // Zero bounds make this a point trace, and the gun's own entity number is passed so that
        // it does not block itself.
        G_TraceCapsule(&trace, start, zero, zero, end, ent->s.number, TURRET_DROP_PITCH_MASK);
        if (trace.fraction < 1.0f)
        {
            // The tags were read in the gun's present pose, so the step's pitch is added to the
            // present gun pitch: a gun at 5 blocked at -12 gets -7. The first blocked step wins,
            // which is the smallest tilt that touches.
            ent->turret->dropPitch = Turret_GunAngles(ent)[0] + pitch;
            return;
        }
    }
}

// Measures afresh instead of recalling an old value; if nothing is hit, the present drop pitch
// remains.
void G_RestoreDefaultDropPitch(GameEntity *turret)
{
    G_ComputeTurretDropPitch(turret);
}

void G_TurretControllers(GameEntity *ent, const uint32_t *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    const float *gun = Turret_GunAngles(ent);
    // The offset in gun[2] is taken off the aim tags here and given to the flash tag below. With a
    // pitch of 10 and an offset of 2, the aim tags turn by 8 and the flash tag by 2.
    const Vec3 aimAngles = {gun[0] - gun[2], gun[1], 0.0f};
    for (ScrStringId tag : {scr_const.tag_aim, scr_const.tag_aim_animated})
    {
        // A model need not have both aim tags; a missing one is skipped.
        const int bone = SV_DObjGetBoneIndex(ent, tag);
        if (bone >= 0)
            DObjSetControlBoneAngles(bone, obj, partBits, aimAngles);
    }
    const int flash = SV_DObjGetBoneIndex(ent, scr_const.tag_flash);
    if (flash >= 0)
        DObjSetControlBoneAngles(flash, obj, partBits, Vec3{gun[2], 0.0f, 0.0f});
}

// Does nothing for an entity without a record, so a second call does no harm.
void G_FreeTurret(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    if (!turret)
        return;
    // The user is released while ent->turret is still set, because G_ClientStopUsingTurret returns
    // early without it and would leave the player locked to the gun.
    if (GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum))
    {
        if (owner->client)
            G_ClientStopUsingTurret(ent);
        else if (owner->actor)
            Actor_StopUsingTurret(owner->actor);
    }
    // G_ClientStopUsingTurret has already sent this and cleared active when a player was on the
    // gun, so he does not cause it twice.
    if (ent->active && Scr_IsActive())
        Scr_Notify(ent, scr_const.turret_deactivate, 0);
    ent->active = 0;
    // The handles are emptied through their setters before the record is given up, since the next
    // spawn clears it with a plain memset.
    EntHandle_SetEnt(&turret->targetEnt, nullptr);
    EntHandle_SetEnt(&turret->currentTarget, nullptr);
    EntHandle_SetSentient(&turret->userTarget, nullptr);
    // From here TakeRecord may hand the record to another turret, so the entity's pointer to it is
    // dropped as well.
    turret->inUse = 0;
    ent->turret = nullptr;
}
