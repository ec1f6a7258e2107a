// Launching missiles: thrown and launched grenades, rockets and gravity
// rockets, the grenade a dying player lets go, and the launchers of the
// "MagicBullet" built-in.
#include "game/weapon/g_missile_local.h"

#include <math.h>

#include "game/g_configstrings.h"
#include "game/g_fields.h"
#include "game/g_sentient.h"
#include "game/g_targets.h"
#include "server/server.h"

namespace
{
// Gives 0 for a null model and for a null or empty name, so G_ModelIndex is asked only about a
// name with text in it. The callers here narrow the result to 16 bits.
int ModelIndexOf(const XModel *model)
{
    return model && model->name && model->name[0] ? G_ModelIndex(model->name) : 0;
}

// A client thrower's missile appears to the clients a little after the
// throw, less so the faster it flies.
int LaunchDelay(float speed)
{
    // The cast drops the fraction: speed 600 gives 85 - 35 = 50, and speed 900 gives 85 - 52.5 =
    // 32.5, stored as 32.
    int delay = (int)(85.0f - 35.0f * speed / 600.0f);
    // High speeds would drive the delay to zero or below: speed 1800 gives 85 - 105 = -20, raised
    // here to 20.
    if (delay < 20)
        delay = 20;
    if (delay > 50)
        delay = 50;
    return delay;
}

// Takes the lowest bit of one random draw: odd gives -1, even gives 1.
float RandomSign()
{
    return (G_RandomDraw() & 1) ? -1.0f : 1.0f;
}

// Sets what the grenade is and whose it is; its path and fuse come from the two functions below.
// s.weapon and s.weaponModel must already be set, because the frag branch packs them into s.index.
// It must also run before SetGrenadeFuse, which clears the grenadeTimeLeft tested here.
void InitGrenadeEntity(GameEntity *grenade, GameEntity *owner, const WeaponDef *weapDef)
{
    MissileState *m = G_MissileState(grenade);
    grenade->s.eType = ET_MISSILE;
    grenade->s.groundEntityNum = ENTITYNUM_NONE;
    grenade->s.lerp.eFlags = MISSILE_EF_BOUNCE;
    grenade->s.lerp.u.missile.launchTime = level.time;
    // This value is separate from the think time that SetGrenadeFuse chooses, and the two differ
    // when a grenade was cooked.
    grenade->s.lerp.u.missile.fuseTime = owner->client ? weapDef->fuseTime : weapDef->aifuseTime;
    grenade->contents = 0x2100;
    grenade->mins = {-1.5f, -1.5f, -1.5f};
    grenade->maxs = {1.5f, 1.5f, 1.5f};
    GameEntity *thrower = owner;
    GameEntity *parent = owner;
    GameClient *client = owner->client;
    // Both bounds are checked because the number indexes g_entities directly.
    if (client && client->ps.throwBackGrenadeOwner != ENTITYNUM_NONE && client->ps.throwBackGrenadeOwner >= 0 &&
        client->ps.throwBackGrenadeOwner < MAX_GENTITIES)
    {
        GameEntity *first = &g_entities[client->ps.throwBackGrenadeOwner];
        // If that entity is no longer in use, the handle is left empty instead of naming a freed
        // slot.
        EntHandle_SetEnt(&grenade->missileTarget, first->inUse ? first : nullptr);
        // A thrown-back grenade that cooked away in the hand blows up at
        // once and is its first thrower's.
        if (client->ps.grenadeTimeLeft < 0 && first->inUse)
            thrower = parent = first;
    }
    else
    {
        EntHandle_SetEnt(&grenade->missileTarget, nullptr);
    }
    EntHandle_SetEnt(&grenade->ownerNum, thrower);
    EntHandle_SetEnt(&grenade->parent, parent);
    // A grenade credited to its first thrower skips this and keeps the value it already had.
    if (thrower == owner)
        grenade->s.lerp.u.missile.parentClientNum = owner->s.clientNum;
    grenade->clipmask = MISSILE_CLIPMASK;
    grenade->handler = MISSILE_HANDLER_GRENADE;
    grenade->svFlags = 4;
    if (weapDef->offhandClass == OFFHAND_CLASS_FRAG_GRENADE)
    {
        // A frag grenade can be picked up and thrown back.
        grenade->mins = {-1, -1, -1};
        grenade->maxs = {1, 1, 1};
        grenade->contents |= 0x200000;
        grenade->s.clientNum = 4;
        // Packs two numbers into one: weapon 5 with model 2 gives 5 + 2 * MAX_WEAPONS. They can be
        // told apart again only while the weapon number is below MAX_WEAPONS.
        grenade->s.index = grenade->s.weapon + MAX_WEAPONS * grenade->s.weaponModel;
    }
    // The team is the owner's even when the grenade was credited to its first thrower above.
    m->throwerTeam = G_MissileThrowerTeam(owner);
}

// Starts the gravity arc and, when rotate is set, a random tumble. The facing is taken from the
// velocity before it is cut to whole units.
void InitGrenadeMovement(GameEntity *grenade, const Vec3 &start, const Vec3 &velocity, bool rotate)
{
    MissileState *m = G_MissileState(grenade);
    m->travelled = 0;
    G_SetGrenadeFlight(grenade, start, velocity);
    Trajectory &pos = grenade->s.lerp.pos;
    Vec3ToAngles(velocity, grenade->currentAngles);
    // G_SetGrenadeFlight stores the velocity as given, so the cut has to follow it. Fractions go
    // toward zero: 123.7 becomes 123 and -123.7 becomes -123.
    for (float &v : pos.trDelta)
        v = truncf(v);
    Trajectory &apos = grenade->s.lerp.apos;
    apos.trTime = level.time;
    apos.trDuration = 0;
    if (rotate)
    {
        apos.trType = TR_LINEAR;
        // Tips the pitch back by 120 degrees and wraps it: a pitch of 30 gives -90, stored as 270.
        apos.trBase[0] = AngleNormalize360(grenade->currentAngles.x - 120.0f);
        apos.trBase[1] = grenade->currentAngles.y;
        apos.trBase[2] = grenade->currentAngles.z;
        // Separate statements fix the order of the four draws. Within one expression the language
        // would not promise an order, and the same random sequence could give different spins.
        const float s1 = RandomSign();
        const float u1 = MissileRandomUnit();
        const float s2 = RandomSign();
        const float u2 = MissileRandomUnit();
        // Pitch turns at 320 up to 800 degrees a second and roll at 180 up to 540, each in either
        // direction. A draw of 0.25 gives a pitch rate of 320 + 120 = 440.
        apos.trDelta[0] = s1 * (320.0f + 480.0f * u1);
        apos.trDelta[1] = 0;
        apos.trDelta[2] = s2 * (180.0f + 360.0f * u2);
        // Keeps the entity's angles equal to the base of the spin, which starts at this level
        // time.
        grenade->currentAngles = {apos.trBase[0], apos.trBase[1], apos.trBase[2]};
    }
    else
    {
        apos.trType = TR_STATIONARY;
        apos.trBase[0] = grenade->currentAngles.x;
        apos.trBase[1] = grenade->currentAngles.y;
        apos.trBase[2] = grenade->currentAngles.z;
        apos.trDelta[0] = apos.trDelta[1] = apos.trDelta[2] = 0;
    }
}

// Chooses when the grenade next thinks. In the first two branches 0 means that no fuse was chosen,
// and the default below replaces it. The order of the branches matters: a weapon with an
// activation distance and no fuse is settled before the client's cooking time is looked at.
void SetGrenadeFuse(GameEntity *grenade, GameEntity *owner, const WeaponDef *weapDef, int fuseMs)
{
    MissileState *m = G_MissileState(grenade);
    GameClient *client = owner->client;
    if (weapDef->projectileActivateDist && fuseMs <= 0)
    {
        grenade->nextthink = 0;
    }
    else if (client && !weapDef->timedDetonation)
    {
        client->ps.grenadeTimeLeft = 0;
        grenade->nextthink = 0;
    }
    else if (client && client->ps.grenadeTimeLeft)
    {
        // A cooked grenade keeps what was left of its fuse in the hand.
        grenade->nextthink = level.time + client->ps.grenadeTimeLeft;
        // Cleared once used, so that the remaining time is not applied to a later throw.
        client->ps.grenadeTimeLeft = 0;
    }
    else
    {
        // Reached by throwers without a client, and by clients whose timed grenade has no cooking
        // time recorded.
        grenade->nextthink = level.time + fuseMs;
    }
    m->spawnTime = level.time;
    if (grenade->nextthink == 0)
        grenade->nextthink = level.time + MISSILE_THINK_DEFAULT_MS;
    // A fuse of 90000 ms is cut to 60000 ms from now.
    if (grenade->nextthink > level.time + MISSILE_THINK_CAP_MS)
        grenade->nextthink = level.time + MISSILE_THINK_CAP_MS;
}

// The final argument of Scr_Notify is the number of values pushed just before it, so it must
// change if a push is added or removed.
void NotifyFired(GameEntity *owner, GameEntity *missile, const WeaponDef *weapDef)
{
    Scr_AddString(SCRIPTINSTANCE_SERVER, weapDef->internalName);
    Scr_AddEntity(missile);
    Scr_Notify(owner, weapDef->projectileActivateDist ? scr_const.grenade_launcher_fire : scr_const.grenade_fire, 2);
}

Vec3 RightOf(const Vec3 &angles)
{
    Vec3 right;
    AngleVectors(angles, nullptr, &right, nullptr);
    return right;
}

enum class RocketKind
{
    Linear,
    Gravity,
};

// Builds both kinds of rocket. A linear one flies along dir at the weapon's speed with velocityIn
// added; a gravity one takes velocityIn as its whole velocity and uses dir for its facing. The
// caller's dir is normalized in place, and tilted for a javelin. The trajectory type is written
// several times and the last write wins, so the order of the blocks below matters.
GameEntity *SpawnRocket(RocketKind kind, GameEntity *owner, int weapon, Vec3 start, Vec3 &dir,
                        const Vec3 &velocityIn, GameEntity *target, const Vec3 *targetOffset)
{
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    Vec3Normalize(dir);
    if (weapDef->guidedMissileType == GUIDED_JAVELIN)
    {
        // A level direction (1, 0, 0) becomes (1, 0, 0.3), about 17 degrees upward once normalized
        // again.
        dir.z += 0.3f;
        Vec3Normalize(dir);
        const Trajectory &oa = owner->s.lerp.apos;
        const Vec3 right = RightOf({oa.trBase[0], oa.trBase[1], oa.trBase[2]});
        // Moves the launch point 10 units to the owner's right. start is a copy, so the caller's
        // point does not move.
        start = {start.x + 10.0f * right.x, start.y + 10.0f * right.y, start.z + 10.0f * right.z};
    }
    GameEntity *rocket = G_Spawn();
    MissileState *m = G_MissileState(rocket);
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.rocket, &rocket->classname);
    rocket->s.lerp.eFlags |= MISSILE_EF_ROCKET;
    rocket->s.eType = ET_MISSILE;
    rocket->s.groundEntityNum = ENTITYNUM_NONE;
    rocket->s.weapon = weapon;
    if (kind == RocketKind::Linear)
        rocket->s.weaponModel = 0;
    rocket->s.lerp.u.missile.launchTime = level.time;
    // Only the launch time shown to clients is delayed; the trajectory below still starts at the
    // current level time.
    if (owner->client)
        rocket->s.lerp.u.missile.launchTime += LaunchDelay((float)weapDef->projectileSpeed);
    EntHandle_SetEnt(&rocket->ownerNum, owner);
    EntHandle_SetEnt(&rocket->parent, owner);
    rocket->clipmask = MISSILE_CLIPMASK;
    rocket->handler = MISSILE_HANDLER_ROCKET;
    int lifetime = (int)(weapDef->projectileLifetime * 1000.0f);
    if (lifetime > MISSILE_THINK_CAP_MS)
        lifetime = MISSILE_THINK_CAP_MS;
    rocket->nextthink = level.time + lifetime;
    // A gravity rocket does not store its target here; the argument then matters only for the
    // javelin attack mode below.
    if (kind == RocketKind::Linear)
    {
        m->travelled = 0;
        EntHandle_SetEnt(&rocket->missileTarget, target);
    }
    m->targetOffset = targetOffset ? *targetOffset : Vec3{0, 0, 0};
    m->throwerTeam = G_MissileThrowerTeam(owner);
    rocket->svFlags = 8;

    Trajectory &pos = rocket->s.lerp.pos;
    pos.trType = kind == RocketKind::Gravity ? TR_GRAVITY : TR_LINEAR;
    Vec3 velocity = {dir.x * (float)weapDef->projectileSpeed, dir.y * (float)weapDef->projectileSpeed,
                     dir.z * (float)weapDef->projectileSpeed};
    if (weapDef->timeToAccelerate > 0)
    {
        // The rocket accelerates itself from rest.
        pos.trType = TR_INTERPOLATE;
        velocity = {0, 0, 0};
    }
    if (kind == RocketKind::Gravity)
    {
        // Set again because the acceleration block may have replaced it.
        pos.trType = TR_GRAVITY;
        velocity = velocityIn;
    }
    else
    {
        // For a rocket that accelerates from rest the first term is zero, so velocityIn is all it
        // starts with.
        velocity = {velocity.x + velocityIn.x, velocity.y + velocityIn.y, velocity.z + velocityIn.z};
    }
    pos.trTime = level.time;
    pos.trDuration = 0;
    pos.trBase[0] = start.x;
    pos.trBase[1] = start.y;
    pos.trBase[2] = start.z;
    pos.trDelta[0] = truncf(velocity.x);
    pos.trDelta[1] = truncf(velocity.y);
    pos.trDelta[2] = truncf(velocity.z);
    rocket->currentOrigin = start;
    // The facing comes from dir, not from the velocity, which may be zero at launch.
    Vec3ToAngles(dir, rocket->currentAngles);
    Trajectory &apos = rocket->s.lerp.apos;
    apos.trType = TR_STATIONARY;
    apos.trTime = level.time;
    apos.trBase[0] = rocket->currentAngles.x;
    apos.trBase[1] = rocket->currentAngles.y;
    apos.trBase[2] = rocket->currentAngles.z;
    apos.trDelta[0] = apos.trDelta[1] = apos.trDelta[2] = 0;

    // Picks a random sideways drift at right angles to the flight: any angle around the axis, with
    // a strength below projectileCurvature. An angle of 90 degrees with strength 2 gives a drift
    // of 2 * up.
    if (weapDef->projectileCurvature > 0 && kind == RocketKind::Linear)
    {
        pos.trType = TR_INTERPOLATE;
        Vec3 right, up;
        AngleVectors(rocket->currentAngles, nullptr, &right, &up);
        const float a = MissileRandomUnit() * 360.0f * 0.0174532925f;
        const float mag = MissileRandomUnit() * weapDef->projectileCurvature;
        const float c = mag * cosf(a);
        const float s = mag * sinf(a);
        m->drift = {right.x * c + up.x * s, right.y * c + up.y * s, right.z * c + up.z * s};
    }
    // Runs after the curvature block so that guidance has the last word on the trajectory type. A
    // ballistic gravity rocket is left out and keeps its arc.
    if (weapDef->guidedMissileType != GUIDED_NONE &&
        !(kind == RocketKind::Gravity && weapDef->guidedMissileType == GUIDED_BALLISTIC))
    {
        pos.trType = TR_INTERPOLATE;
        apos.trType = TR_INTERPOLATE;
        pos.trDuration = 0;
        if (weapDef->guidedMissileType == GUIDED_JAVELIN)
        {
            // The soft launch: the rocket falls until its motor lights.
            pos.trType = TR_GRAVITY;
            pos.trTime = level.time;
            m->javelinState = 0;
            m->javelinDirect = Target_GetAttackModeFlag(target) ? 0 : 1;
        }
    }
    if (kind == RocketKind::Gravity && weapDef->guidedMissileType == GUIDED_BALLISTIC)
    {
        apos.trType = TR_LINEAR;
        apos.trTime = level.time;
        // Rolls at 75 degrees a second while pitch and yaw hold their launch values.
        apos.trDelta[2] = 75.0f;
    }
    rocket->model = (uint16_t)ModelIndexOf(weapDef->projectileModel);
    // Distance over speed is in seconds, so 500 units at speed 1000 gives 500 ms. The test keeps a
    // speed of zero from dividing.
    m->destabilizeTime = weapDef->projectileSpeed
                             ? (float)weapDef->destabilizeDistance / (float)weapDef->projectileSpeed * 1000.0f
                             : 0.0f;
    // A zero rate sets the flag outright; otherwise the rocket's own bit is cleared and the
    // owner's copied in.
    if (weapDef->destabilizationRateTime == 0.0f)
        rocket->flags |= MISSILE_FL_NO_DESTABILIZE;
    else
        rocket->flags = (rocket->flags & ~MISSILE_FL_NO_DESTABILIZE) | (owner->flags & MISSILE_FL_NO_DESTABILIZE);
    // These come last because they work from the model and origin set above.
    G_DObjUpdate(rocket);
    SV_LinkEntity(rocket);
    return rocket;
}
}   // namespace

// Begins a fall under gravity from start at the current level time, with the velocity unrounded.
// The angles are not touched.
void G_SetGrenadeFlight(GameEntity *grenade, const Vec3 &start, const Vec3 &velocity)
{
    Trajectory &pos = grenade->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    pos.trTime = level.time;
    pos.trDuration = 0;
    pos.trBase[0] = start.x;
    pos.trBase[1] = start.y;
    pos.trBase[2] = start.z;
    pos.trDelta[0] = velocity.x;
    pos.trDelta[1] = velocity.y;
    pos.trDelta[2] = velocity.z;
    grenade->currentOrigin = start;
}

// Views the bytes stored inside the entity as missile state. Nothing is copied, so writes change
// the entity, and the view has meaning only while those bytes serve a missile.
MissileState *G_MissileState(GameEntity *ent)
{
    return reinterpret_cast<MissileState *>(ent->kind.bytes);
}

const MissileState *G_MissileState(const GameEntity *ent)
{
    return reinterpret_cast<const MissileState *>(ent->kind.bytes);
}

int G_MissileThrowerTeam(GameEntity *thrower)
{
    if (thrower->client)
        return thrower->client->clientState.team;
    if (thrower->sentient)
        return thrower->sentient->team;
    return 0;
}

// An entity hit is answered first, whatever the fraction. A fraction of 0.4 with no hit type means
// the world, and a full fraction means nothing was hit.
int G_MissileHitEntityNum(const TraceResult &trace)
{
    if (trace.hitType == CM_TRACE_HIT_ENTITY)
        return trace.hitId;
    if (trace.fraction < 1.0f && trace.hitType == CM_TRACE_HIT_NONE)
        return ENTITYNUM_WORLD;
    return ENTITYNUM_NONE;
}

// The order is fixed: weapon fields first, since the entity setup reads them; then movement and
// fuse; the script notify last, once the grenade is complete.
GameEntity *G_FireGrenade(GameEntity *owner, const Vec3 &start, const Vec3 &velocity, int weapon, int weaponModel,
                          bool rotate, int fuseMs)
{
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    GameEntity *grenade = G_Spawn();
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.grenade, &grenade->classname);
    grenade->s.weapon = weapon;
    // Only the low eight bits are kept, so 0x102 is stored as 2.
    grenade->s.weaponModel = weaponModel & 0xff;
    InitGrenadeEntity(grenade, owner, weapDef);
    InitGrenadeMovement(grenade, start, velocity, rotate && weapDef->rotate);
    // Adds to the launch time written by InitGrenadeEntity, so it must follow that call.
    if (owner->client)
        grenade->s.lerp.u.missile.launchTime += LaunchDelay(Vec3Length(velocity));
    SetGrenadeFuse(grenade, owner, weapDef, fuseMs);
    grenade->model = (uint16_t)ModelIndexOf(weapDef->projectileModel);
    G_DObjUpdate(grenade);
    NotifyFired(owner, grenade, weapDef);
    return grenade;
}

GameEntity *G_FireRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 &dir, const Vec3 &addedVelocity,
                         GameEntity *target, const Vec3 *targetOffset)
{
    return SpawnRocket(RocketKind::Linear, owner, weapon, start, dir, addedVelocity, target, targetOffset);
}

GameEntity *G_FireGravityRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 &dir, const Vec3 &velocity,
                                GameEntity *target, const Vec3 *targetOffset)
{
    return SpawnRocket(RocketKind::Gravity, owner, weapon, start, dir, velocity, target, targetOffset);
}

// Lets go of the grenade 40 units above the player's origin with a random velocity. For a player
// with a client, throwPoint is filled even when the weapon is refused and null is returned.
GameEntity *G_DropHeldGrenade(GameEntity *player, int weapon, Vec3 *throwPoint)
{
    if (!player->client)
        return nullptr;
    PlayerState &ps = player->client->ps;
    Vec3 velocity;
    float *v = &velocity.x;
    // Draws run from 0 to 32767, so each component lies from -160 up to just under 160: a draw of
    // 24576 gives (1.5 - 1) * 160 = 80.
    for (int i = 0; i < 3; ++i)
        v[i] = ((float)G_RandomDraw() * (1.0f / 16384.0f) - 1.0f) * 160.0f;
    const Vec3 start = {player->currentOrigin.x, player->currentOrigin.y, player->currentOrigin.z + 40.0f};
    if (throwPoint)
        *throwPoint = start;
    // A weapon not loaded has no grenade to let go of.
    if (weapon <= 0 || weapon >= MAX_WEAPONS || !bg_weaponTable.defs[weapon])
        return nullptr;
    // Read before the call, because firing may clear it.
    const int fuse = ps.grenadeTimeLeft;
    return G_FireGrenade(player, start, velocity, weapon, ps.weaponmodels[weapon], true, fuse);
}

// The definition is looked up from the grenade's s.weapon, which must be set beforehand.
void G_InitGrenadeEntity(GameEntity *grenade, GameEntity *owner)
{
    InitGrenadeEntity(grenade, owner, MissileWeapon(grenade));
}

void G_InitGrenadeMovement(GameEntity *grenade, const Vec3 &start, const Vec3 &velocity, bool rotate)
{
    InitGrenadeMovement(grenade, start, velocity, rotate);
}

// The pointers lead into the grenade's own state, so they must not be kept after the entity is
// freed.
GrenadeClaim G_GrenadeClaim(GameEntity *grenade)
{
    MissileState *m = G_MissileState(grenade);
    return {&m->heldBy, &m->predictLand, &m->predictTime, &m->pickupStarted};
}
