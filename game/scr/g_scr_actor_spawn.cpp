// Soldiers from spawner entities, grenades that nobody held and shots that no
// gun fired: the script requests are put together here and handed to the
// actor spawner, the grenade and rocket launchers and the bullet code.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/weapon/g_bullet.h"
#include "game/g_local.h"
#include "game/g_entity_pool.h"
#include "game/item/g_items.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_weapon_fire.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Script requests are checked here, turned into origins, directions, weapon indices and fuse
// times, and passed to the spawner or the firing code. The grenade commands differ in where the
// velocity and the weapon come from, but all end in G_FireGrenade. The bullet helpers work from
// two points: one scatters the end point, one sends a tracer event, and one fires a real shot and
// announces it. Code after a GScr_Error relies on that call not returning, as it goes on to use
// what was just tested.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    DEFAULT_FUSE_MS = 5000,
};
const float kPi = 3.14159265358979f;

// Indexed directly by weaponType, so the order of the names must follow the WEAPTYPE values.
const char *const kWeaponTypeNames[WEAPTYPE_COUNT] = {"bullet", "grenade", "projectile", "binoculars",
                                                      "gas",    "bomb",    "mine"};

const char *Text(ScrStringId id)
{
    // The id 0 stands for no string and is not looked up, so a message can print an unset name.
    return id ? Scr_StringFromId(id, kInst) : "";
}

Vec3 GetVector(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return {v[0], v[1], v[2]};
}

// The fuse of a magic grenade: the argument's seconds in whole ms, or 5 s.
int FuseMs(unsigned index)
{
    if (Scr_GetNumParam(kInst) <= index)
        return DEFAULT_FUSE_MS;
    // Seconds are scaled to milliseconds, so 2.5 gives 2500.
    return (int)GScr_IntRangeFloat(index, Scr_GetFloat(kInst, index), 1000.0f, "fuse");
}

// The weapon named by the parameter: loaded while registration is open,
// otherwise only found; 0 when unknown.
int WeaponForName(const char *name)
{
    return level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                              : BG_FindWeaponIndexForName(name);
}

// The grenade belongs to nobody once thrown by magic.
void DisownGrenade(GameEntity *grenade)
{
    // Accepts the result of G_FireGrenade directly, so a throw that made no grenade must be let
    // through here.
    if (!grenade)
        return;
    EntHandle_SetEnt(&grenade->ownerNum, nullptr);
    EntHandle_SetEnt(&grenade->parent, nullptr);
}

// Shared by the normal and the forced spawn, which differ only in skipChecks. The new actor is the
// script's result; when none is made, nothing is pushed.
void Spawn(scr_entref_t entref, bool skipChecks)
{
    GameEntity *spawner = GScr_EntityForRef(entref);
    if (!spawner)
        return;
    if (spawner->s.eType != ET_ACTOR_SPAWNER)
        GScr_Error(
            "dospawn can only be called on actor spawners\nattempted to call dospawn on entity with name '%s' of "
            "type '%s' at (%.0f %.0f %.0f)\n",
            spawner->targetname ? Text(spawner->targetname) : "<unnamed>", Text(spawner->classname),
            spawner->currentOrigin.x, spawner->currentOrigin.y, spawner->currentOrigin.z);
    // A spawner makes at most one actor per level time. The spawned flag is needed as well: at
    // time 0 a fresh spawner with lastSpawnTime 0 would otherwise be refused its first actor.
    if (spawner->kind.spawner.spawned && spawner->kind.spawner.lastSpawnTime >= level.time)
        return;
    // Counted before the attempt, so a spawn that then fails still adds to the frame's count. A
    // spawner of class script_origin is left out.
    if (spawner->classname != scr_const.script_origin)
        ++GScr_FrameSpawnCount;
    const unsigned count = Scr_GetNumParam(kInst);
    // The argument has the opposite sense: a nonzero value turns knowledge sharing off, while 0 or
    // no argument leaves it on.
    const bool shareKnowledge = count < 1 || !Scr_GetInt(kInst, 0);
    const ScrStringId targetname = count > 1 ? Scr_GetConstString(kInst, 1) : 0;
    GameEntity *actor = SpawnActor(spawner, targetname, skipChecks, shareKnowledge);
    if (!actor)
        return;
    // Written only after a success, so a failed attempt does not stop another one in the same
    // frame.
    spawner->kind.spawner.lastSpawnTime = level.time;
    spawner->kind.spawner.spawned = 1;
    // The server entity remembers which spawner it came from by number, not by pointer.
    SV_SvEntityForGentity(actor)->scriptSpawnerNum = spawner->kind.spawner.spawnerNum;
    Scr_AddEntity(actor);
}

// The grenade weapon of the actor, or the script error naming it.
int ActorGrenadeWeapon(const GameEntity *ent)
{
    const int weapon = ent->actor->grenadeweapon;
    if (!weapon)
        GScr_Error("Actor [%s] doesn't have a grenade weapon set.", Text(ent->classname));
    return weapon;
}
}   // namespace

void ScrCmd_DoSpawn(scr_entref_t entref)
{
    Spawn(entref, false);
}

void ScrCmd_ForceSpawn(scr_entref_t entref)
{
    Spawn(entref, true);
}

void ScrCmd_PrecacheSpawner(scr_entref_t) {}

void ScrCmd_MagicGrenade(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Everything below reads ent->actor, so an entity that is not an actor has to stop here.
    if (!ent->actor)
        GScr_Error("MagicGrenade only supports actors.\n");
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 2 && count != 3)
        GScr_Error("<actor> MagicGrenade <origin> <target position> [time to blow (seconds)].\n");
    const Vec3 origin = GetVector(0);
    const Vec3 target = GetVector(1);
    const int fuse = FuseMs(2);
    // The grenade leaves from the origin; a clear throw aims short of the
    // target by the roll its weapon's bounce gives. Every solver works under
    // the fall that the grenade then flies with.
    Actor *actor = ent->actor;
    const Vec3 aim = Actor_GetGrenadeBounceAim(actor->grenadeweapon, target, origin);
    Vec3 velocity;
    // The solvers are tried in order and the first success ends the chain, so velocity comes from
    // that one alone. The fixed-speed solver runs twice, with its flag off and then on, and the
    // hint is the last resort.
    const bool found = Actor_SolveGrenadeThrowMinEnergy(actor, origin, aim, &velocity) ||
                       Actor_SolveGrenadeThrowFixedSpeed(actor, origin, aim, false, &velocity) ||
                       Actor_SolveGrenadeThrowFixedSpeed(actor, origin, aim, true, &velocity) ||
                       Actor_SolveGrenadeThrowThroughHint(actor, origin, aim, &velocity);
    // When no solver finds a throw, only a developer message appears; the script continues and no
    // grenade is made.
    if (!found)
    {
        Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT, "MagicGrenade: None of the methods worked (probably distance or "
                                                "blocked)...need a good failsafe or remove this print?\n");
        return;
    }
    DisownGrenade(G_FireGrenade(ent, origin, velocity, ActorGrenadeWeapon(ent), 0, true, fuse));
}

// The script supplies the velocity itself, so no solver runs and nothing refuses an unreachable
// target. The grenade is not passed through DisownGrenade either.
void ScrCmd_MagicGrenadeManual(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->actor)
        GScr_Error("MagicGrenadeManual only supports actors.\n");
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 2 && count != 3)
        GScr_Error("<actor> MagicGrenadeManual <origin> <velocity> [time To Blow (seconds)].\n");
    const Vec3 origin = GetVector(0);
    const Vec3 velocity = GetVector(1);
    const int fuse = FuseMs(2);
    G_FireGrenade(ent, origin, velocity, ActorGrenadeWeapon(ent), 0, true, fuse);
}

// Works for any entity, as the weapon comes from the script by name and not from an actor. That
// name shifts the other arguments by one, so the fuse is at index 3.
void ScrCmd_MagicGrenadeType(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 3 && count != 4)
        GScr_Error("<ent> MagicGrenadeManual <weaponname> <origin> <velocity> [time To Blow (seconds)].\n");
    const int weapon = WeaponForName(Scr_GetString(kInst, 0));
    // Index 0 means an unknown name and is not looked up; the null definition then fails the same
    // test as a weapon of the wrong type.
    const WeaponDef *def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def || def->weaponType != WEAPTYPE_GRENADE)
        GScr_Error("MagicGrenadeManual invalid weapon type specified.\n");
    const Vec3 origin = GetVector(1);
    const Vec3 velocity = GetVector(2);
    G_FireGrenade(ent, origin, velocity, weapon, 0, true, FuseMs(3));
}

// Returns a point at BULLET_SPREAD_RANGE from the start, scattered around the line to the end. The
// end gives only the direction: with a spread of 0 the result lies on that line, but not at the
// end point itself.
void GScr_BulletSpread()
{
    const Vec3 start = GetVector(0);
    const Vec3 end = GetVector(1);
    const float spread = Scr_GetFloat(kInst, 2);
    Vec3 d = {end.x - start.x, end.y - start.y, end.z - start.z};
    Vec3Normalize(d);
    // The axis on which the direction is smallest gives the steadiest
    // perpendicular.
    const float sq[3] = {d.x * d.x, d.y * d.y, d.z * d.z};
    int k = sq[0] > sq[1] ? 1 : 0;
    if (sq[2] < sq[k])
        k = 2;
    const float dk = k == 0 ? d.x : k == 1 ? d.y : d.z;
    // Taking the part along d out of the unit axis k leaves a vector at right angles to d. For d =
    // (1, 0, 0), k is 1 and dk is 0, so v becomes (0, 1, 0) and the cross product gives u = (0, 0,
    // 1).
    Vec3 v = {-d.x * dk, -d.y * dk, -d.z * dk};
    (k == 0 ? v.x : k == 1 ? v.y : v.z) += 1.0f;
    Vec3Normalize(v);
    const Vec3 u = Vec3Cross(d, v);
    // The spread is an angle in degrees from the centre line; its tangent times the range gives
    // the radius of the scatter disc at that distance.
    const float r = BULLET_SPREAD_RANGE * tanf(spread * kPi / 180.0f);
    // The seed is the level time, so calls within one frame start from the same seed.
    uint32_t seed = (uint32_t)level.time;
    float a, b;
    Bullet_RandomSpread(&seed, &a, &b);
    Scr_AddVector(kInst, start.x + BULLET_SPREAD_RANGE * d.x + r * (a * u.x + b * v.x),
                  start.y + BULLET_SPREAD_RANGE * d.y + r * (a * u.y + b * v.y),
                  start.z + BULLET_SPREAD_RANGE * d.z + r * (a * u.z + b * v.z));
}

void GScr_BulletTracer()
{
    const Vec3 start = GetVector(0);
    const Vec3 end = GetVector(1);
    const bool flag = Scr_GetNumParam(kInst) > 2 && Scr_GetInt(kInst, 2);
    GameEntity *event = G_TempEntity(&start.x, EV_BULLET_TRACER);
    // The temporary entity stands at the start, and the end travels as three raw floats in the
    // unnamed data of its state. Whoever handles the event must read them in the same order.
    float *words = reinterpret_cast<float *>(event->s.lerp.u.anonymous.data);
    words[0] = end.x;
    words[1] = end.y;
    words[2] = end.z;
    event->s.eventParm = flag ? 1 : 0;
}

// Fires from the source towards the destination, which sets only the direction; the shot is not
// told to stop there. Bullets and projectiles take separate routes, and both then meet at the fire
// event.
void GScr_MagicBullet()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 3)
        GScr_Error("MagicBullet weaponName sourceLoc destLoc.\n");
    const char *name = Scr_GetString(kInst, 0);
    const int weapon = WeaponForName(name);
    if (!weapon)
        GScr_Error("MagicBullet called with unknown weapon name %s\n", name);
    const Vec3 source = GetVector(1);
    const Vec3 dest = GetVector(2);
    Vec3 dir = {dest.x - source.x, dest.y - source.y, dest.z - source.z};
    Vec3Normalize(dir);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Grenades and mines are turned away early with their own message, before an owner is read.
    if (def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE)
        GScr_Error("MagicBullet() does not work with grenade-type weapons.\n");
    // Without a fourth argument the world entity owns the shot, so the firing code still gets a
    // valid entity.
    GameEntity *owner = count > 3 ? Scr_GetEntity(3) : &g_entities[ENTITYNUM_WORLD];
    if (def->weaponType == WEAPTYPE_BULLET)
    {
        BulletWeaponParams wp;
        wp.weapDef = def;
        wp.muzzleTrace = source;
        wp.forward = dir;
        Vec3 angles;
        Vec3ToAngles(dir, angles);
        // The forward vector is already known, so null is passed for it and only right and up are
        // derived from the angles.
        AngleVectors(angles, nullptr, &wp.right, &wp.up);
        Bullet_Fire(owner, 0.0f, &wp, owner, level.time);
    }
    else if (def->weaponType == WEAPTYPE_PROJECTILE)
    {
        // The shooter's launchers, from the source along the direction without spread.
        WeaponFireParms wp = {};
        wp.weapDef = def;
        wp.muzzleTrace = source;
        wp.forward = dir;
        wp.gunForward = dir;
        Vec3 angles;
        Vec3ToAngles(dir, angles);
        AngleVectors(angles, nullptr, &wp.right, &wp.up);
        // The weapon class chooses the launcher, since both kinds share the projectile type.
        if (def->weaponClass == WEAPCLASS_GRENADE)
            G_FireGrenadeLauncher(&wp, owner, weapon, 0);
        else if (def->weaponClass == WEAPCLASS_ROCKETLAUNCHER)
            G_FireRocketLauncher(&wp, 0.0f, owner, weapon, Vec3{0, 0, 0}, nullptr, Vec3{0, 0, 0});
        else
            GScr_Error("MagicBullet(): Unhandled projectile weapClass.\n");
    }
    else
    {
        const int type = def->weaponType;
        // The range test comes before the table lookup, so a type outside the table prints as
        // "unknown" instead of reading past its end.
        GScr_Error("MagicBullet(): Unhandled weapType \"%s\".\n",
                   type >= 0 && type < WEAPTYPE_COUNT ? kWeaponTypeNames[type] : "unknown");
    }
    // Reached only after a shot was fired, as the error branches end the command. The event
    // carries the low eight bits of the weapon index and, in the base of the angle trajectory, the
    // direction as angles.
    GameEntity *event = G_TempEntity(&source.x, EV_FIRE_WEAPON);
    event->s.eventParm = weapon & 0xff;
    Vec3 angles;
    Vec3ToAngles(dir, angles);
    event->s.lerp.apos.trBase[0] = angles.x;
    event->s.lerp.apos.trBase[1] = angles.y;
    event->s.lerp.apos.trBase[2] = angles.z;
}
