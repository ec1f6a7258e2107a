// Hits on the client's dynamic entities: bullets and melee swings traced
// through the props, flames, bullets that strike client entities with a
// physics object or a ragdoll, and explosions, each turned into an impact
// effect, a push and damage.
#include <float.h>
#include <math.h>

#include <algorithm>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "effects/effects.h"
#include "physics/dynent/dynent_local.h"

namespace
{
// The records of a client list's entry, or false for an index past the list.
bool ClientEntry(int list, uint16_t index, DynEntDef **def, DynEntPose **pose, DynEntClient **client, DynEntColl **coll)
{
    DynEntLists l = DynEnt_Lists();
    if (list < 0 || list >= DYNENT_LIST_COUNT || !l.counts || !l.defs[list] || !l.poses[list] || !l.clients[list] ||
        !l.colls[list])
        return false;
    // The client count can exceed the map's own models, so it bounds the model list here. The
    // index must also lie below the room in the arrays, as the pointers below go straight into
    // them.
    int length = list == DYNENT_LIST_MODEL ? l.counts[DYNENT_COUNT_CLIENT_MODELS] : l.counts[DYNENT_COUNT_BRUSHES];
    if (index >= length || index >= DynEnt_ClientCapacity(l, list))
        return false;
    *def = &l.defs[list][index];
    *pose = &l.poses[list][index];
    *client = &l.clients[list][index];
    *coll = &l.colls[list][index];
    return true;
}

// Hitting a sleeping prop wakes it: the object is made on the first push and reused from then on.
// Callers test the result, which is null when none could be made.
PhysObj *PhysObjOf(DynEntDef *def, DynEntClient *client, DynEntPose *pose)
{
    return client->physObj ? client->physObj : DynEntCl_CreatePhysObj(def, client, pose);
}

Vec3 Unit(const Vec3 &v)
{
    Vec3 u = v;
    Vec3Normalize(u);
    return u;
}

bool IsZero(const Vec3 &v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

float BulletForceScale(const PhysPreset *preset)
{
    return preset ? preset->bulletForceScale : 1.0f;
}

}   // namespace

// Locations 1 to 17 have a bone, some sharing one: 8 and 10 both give j_wrist_ri. Location 0 and
// those past the table return 0, which DynEntCl_EntityHit takes as no bone to push.
uint16_t DynEnt_BoneForHitLocation(int hitLocation)
{
    static const char *const kBones[] = {
        nullptr,      "j_head",     "j_head",     "j_neck",     "j_spineupper", "j_spinelower",
        "j_elbow_ri", "j_elbow_le", "j_wrist_ri", "j_wrist_le", "j_wrist_ri",   "j_wrist_le",
        "j_knee_ri",  "j_knee_le",  "j_ankle_ri", "j_ankle_le", "j_ankle_ri",   "j_ankle_le",
    };
    if (hitLocation < 1 || hitLocation >= (int)(sizeof(kBones) / sizeof(kBones[0])))
        return 0;
    // Only a name some model or definition already uses can name a body.
    return Scr_FindLowercaseString(kBones[hitLocation], SCRIPTINSTANCE_SERVER);
}

// A model wins over a brush model, and its first collision surface speaks for the whole prop.
// Flags of 0x01500000 shift down to 0x15, which is type 21, wood in the list below.
int DynEnt_GetSurfaceType(const DynEntDef *def)
{
    int surfaceFlags = 0;
    if (def->model && def->model->numCollSurfs > 0 && def->model->collSurfs)
        surfaceFlags = def->model->collSurfs[0].surfFlags;
    else if (def->brushModel && (int)def->brushModel < CM_NumInlineModels())
        surfaceFlags = CM_GetModelSurfaceFlags(def->brushModel);
    return (surfaceFlags >> 20) & 31;
}

bool DynEnt_IsFlammableSurface(int surfaceType)
{
    // bark, carpet, cloth, flesh, foliage, grass, paper, wood, ceramic, plastic, rubber
    static const uint32_t kFlammable = (1u << 1) | (1u << 3) | (1u << 4) | (1u << 7) | (1u << 8) | (1u << 10) |
                                       (1u << 15) | (1u << 21) | (1u << 23) | (1u << 24) | (1u << 25);
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Type 21 finds its bit set and burns; type 0, a prop without any surface,
    // does not.
    return surfaceType >= 0 && surfaceType < 32 && (kFlammable >> surfaceType) & 1;
}

void DynEntCl_PlayHitEffect(int shooter, int surfaceType, int localClient, const Vec3 &hitPos, const TraceResult &trace)
{
    const CgHitWeapon *weapon = CG_GetEntityWeapon(localClient, shooter);
    // impactType counts from 1 and the tables from 0, so type 1 reads row 0. A value outside the
    // tables ends the call with neither effect nor sound.
    if (!weapon || weapon->impactType < 1 || weapon->impactType > CG_IMPACT_TYPE_COUNT || surfaceType < 0 ||
        surfaceType >= CG_HIT_SURFACE_TYPES)
        return;
    const CgHitMedia *media = CG_GetHitMedia();
    const EffectDef *effect = media->impactEffects[weapon->impactType - 1][surfaceType];
    // Without a normal there is no direction to turn the effect to, so it is left out, but the
    // sound below still plays.
    if (effect && !IsZero(trace.normal))
    {
        Axis3 axis;
        axis[0] = trace.normal;
        Vec3PerpendicularBasis(axis[1], axis[0], axis[2]);
        FX_PlayEffectAt(effect, hitPos, axis, CG_GetImpactView()->time);
    }
    SoundAliasList *sound = media->impactSounds[weapon->impactType - 1][surfaceType];
    if (sound)
        CG_PlaySoundAlias(sound, localClient, CM_ENTITYNUM_WORLD, hitPos);
}

bool DynEntCl_BulletTrace(int localClient, int shooter, const Vec3 &start, const Vec3 &end, int damage, bool isMelee)
{
    // The prop lists are not kept per local client, so a shot run once for each client would push
    // and damage the same prop several times without this gate.
    if (!DynEntCl_IsFirstActiveClient(shooter, localClient))
        return false;
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    DynEntTrace ray = DynEnt_MakeTrace(start, end, DYNENT_HIT_CONTENTS, true);
    DynEntCl_Trace(&ray, &trace);
    if (trace.hitType != CM_TRACE_HIT_DYNENT_MODEL && trace.hitType != CM_TRACE_HIT_DYNENT_BRUSH)
        return false;
    int list = trace.hitType == CM_TRACE_HIT_DYNENT_MODEL ? DYNENT_LIST_MODEL : DYNENT_LIST_BRUSH;
    DynEntDef *def;
    DynEntPose *pose;
    DynEntClient *client;
    DynEntColl *coll;
    if (!ClientEntry(list, trace.hitId, &def, &pose, &client, &coll))
        return false;
    Vec3 hitPos = Vec3Mad(start, trace.fraction, Vec3Sub(end, start));
    if (isMelee)
    {
        SoundAliasList *sound = CG_GetHitMedia()->meleeHitSound;
        if (sound)
            CG_PlaySoundAlias(sound, localClient, CM_ENTITYNUM_WORLD, hitPos);
    }
    else
        DynEntCl_PlayHitEffect(shooter, (trace.surfaceFlags >> 20) & 31, localClient, hitPos, trace);
    // The test comes after the sound and effect, so such a prop still shows the hit. The false
    // result also lets a melee swing go on to its next trace.
    if (def->flags & DYNENT_DEF_NO_DAMAGE)
        return false;
    Vec3 dir = Unit(Vec3Sub(end, start));
    if (DynEnt_TypeHasPhysics(def->type))
    {
        PhysObj *obj = PhysObjOf(def, client, pose);
        if (obj)
            Phys_ObjBulletImpact(obj, dir, hitPos, DynEnt_DvarFloat("dynEnt_bulletForce", 800.0f),
                                 BulletForceScale(def->physPreset));
    }
    // A hit without damage still pushes the prop and counts as a hit.
    if (damage != 0)
        DynEntCl_Damage(list, localClient, trace.hitId, hitPos, dir, damage);
    return true;
}

bool DynEntCl_MeleeSwing(int localClient, int entityNumber)
{
    const CgHitWeapon *weapon = CG_GetEntityWeapon(localClient, entityNumber);
    Vec3 eye;
    Axis3 axis;
    if (!weapon || !CG_GetEntityEye(localClient, entityNumber, &eye, &axis))
        return false;
    float range = weapon->bayonet == 1 ? DynEnt_DvarFloat("player_bayonetRange", 85.0f)
                                       : DynEnt_DvarFloat("player_meleeRange", 64.0f);
    float width = DynEnt_DvarFloat("player_meleeWidth", 10.0f);
    float height = DynEnt_DvarFloat("player_meleeHeight", 10.0f);
    int shooter = CG_GetEntityClientNumber(localClient, entityNumber);
    // The centre line is tried first, then the corners: upper right, upper left, lower right,
    // lower left. With the default settings the second trace ends 64 units ahead, 10 to the right
    // and 10 up.
    static const float kOffsets[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    Vec3 forward = Vec3Mad(eye, range, axis[0]);
    Vec3 right = Vec3Negate(axis[1]);
    for (const float *offset : kOffsets)
    {
        Vec3 end = Vec3Mad(Vec3Mad(forward, offset[0] * width, right), offset[1] * height, axis[2]);
        if (DynEntCl_BulletTrace(localClient, shooter, eye, end, weapon->meleeDamage, true))
            return true;
    }
    return false;
}

void DynEntCl_FlameHit(int list, const Vec3 &hitPos, uint16_t index, const Vec3 &dir)
{
    if (!DynEntCl_IsFirstActiveClient(DYNENT_NO_ENTITY, 0))
        return;
    DynEntDef *def;
    DynEntPose *pose;
    DynEntClient *client;
    DynEntColl *coll;
    if (!ClientEntry(list, index, &def, &pose, &client, &coll) ||
        !DynEnt_IsFlammableSurface(DynEnt_GetSurfaceType(def)))
        return;
    // A prop that ignores damage ignores it from fire too, as the server's copy does.
    if (!(def->flags & DYNENT_DEF_NO_DAMAGE))
        DynEntCl_Damage(list, 0, index, hitPos, dir, DYNENT_FLAME_DAMAGE);
    DynEntCl_SetBurning(list, index, true);
    // Fire pushes only a physics object that already exists, where a bullet would make one. The
    // length test keeps a direction of no length away from Unit.
    if (DynEnt_TypeHasPhysics(def->type) && client->physObj && Vec3Length(dir) > 0.01f)
        Phys_ObjBulletImpact(client->physObj, Unit(dir), hitPos, 50.0f, 1.0f);
}

void DynEntCl_EntityHit(const TraceResult &trace, int localClient, int shooter, const Vec3 &start, const Vec3 &hitPos)
{
    if (trace.hitType != CM_TRACE_HIT_ENTITY || !DynEntCl_IsFirstActiveClient(shooter, localClient))
        return;
    int entityNumber = trace.hitId;
    centity *ent = CG_GetEntity(localClient, entityNumber);
    if (!ent)
        return;
    Vec3 dir = Unit(Vec3Sub(hitPos, start));
    float force = DynEnt_DvarFloat("dynEnt_bulletForce", 800.0f);
    const RagdollBody *ragdoll = Ragdoll_Get(CG_GetEntityRagdoll(localClient, entityNumber));
    uint16_t bone = DynEnt_BoneForHitLocation(trace.partGroup);
    // Bone name 0 would match the unresolved bones of a definition.
    if (ragdoll && ragdoll->refCount > 0 && bone)
    {
        // The ragdoll's body takes three times the bullet force: the default 800 becomes an
        // impulse of 2400 along the shot, applied where the bullet struck.
        PhysObj *body = Ragdoll_GetBoneObject(ragdoll->dobjHandle, bone);
        if (body)
            Phys_ObjApplyImpulse(Vec3Scale(dir, force * 3.0f), hitPos, body);
    }
    // From here on only the entity's own physics object matters. An entity with just a ragdoll has
    // had its push and gets no effect or sound from this function.
    if (!ent->physObj)
        return;
    DynEntCl_PlayHitEffect(shooter, (trace.surfaceFlags >> 20) & 31, localClient, hitPos, trace);
    DObj *obj = Com_GetClientDObj(localClient, entityNumber);
    if (!obj)
        return;
    const XModel *model = obj->numModels > 0 ? DObjGetModel(obj, 0) : nullptr;
    const PhysPreset *preset = model ? (const PhysPreset *)model->physPreset : nullptr;
    Phys_ObjBulletImpact((PhysObj *)ent->physObj, dir, hitPos, force, BulletForceScale(preset));
}

int DynEntCl_GatherForExplosion(int list, const Vec3 &mins, const Vec3 &maxs, const Vec3 &origin, bool cylinder,
                                uint16_t *out)
{
    return DynEnt_GatherNearest(list == DYNENT_LIST_MODEL ? DYNENT_TREE_CLIENT_MODEL : DYNENT_TREE_CLIENT_BRUSH, origin,
                                mins, maxs, DYNENT_HIT_CONTENTS, cylinder, DynEnt_DvarInt("dynEnt_explodeMaxEnts", 20),
                                out);
}

// Each prop in reach gets a strength s from its distance, and s sets both push and damage. A zero
// dir pushes away from origin; a given dir is used as it stands, without the minimum force test.
void DynEntCl_ExplosionEvent(const Vec3 &origin, int localClient, bool cylinder, float innerRadius, float outerRadius,
                             const Vec3 &dir, float scale, int maxDamage, int minDamage)
{
    if (!DynEntCl_IsFirstActiveClient(DYNENT_NO_ENTITY, localClient) || outerRadius == 0)
        return;
    Rope_ExplosionImpulseAll(origin, innerRadius, outerRadius, maxDamage, minDamage);
    float innerSq = innerRadius * innerRadius, outerSq = outerRadius * outerRadius;
    // fall is negative, as is the distance minus outerRadius, so their product runs from 1 at the
    // inner radius to 0 at the outer. With radii 100 and 300 fall is -0.005, and a prop 200 away
    // gets -100 times -0.005, or 0.5. When outer does not exceed inner, fall goes unused, because
    // a prop that passes the radius test is then within the inner radius.
    float fall = outerSq > innerSq ? 1.0f / (innerRadius - outerRadius) : 0.0f;
    float reach = outerRadius * 1.4142135f;
    // The box takes in more than the blast reaches, and the distance test in the loop makes the
    // exact choice. A cylinder leaves z open, so no prop is dropped for its height.
    Vec3 mins = {origin.x - reach, origin.y - reach, cylinder ? -FLT_MAX : origin.z - reach};
    Vec3 maxs = {origin.x + reach, origin.y + reach, cylinder ? FLT_MAX : origin.z + reach};
    float explodeForce = DynEnt_DvarFloat("dynEnt_explodeForce", 12500.0f);
    float minForce = DynEnt_DvarFloat("dynEnt_explodeMinForce", 40.0f);
    float upBias = DynEnt_DvarFloat("dynEnt_explodeUpbias", 0.5f);
    float spin = DynEnt_DvarFloat("dynEnt_explodeSpinScale", 4.0f);
    static uint16_t candidates[DYNENT_GATHER_MAX];
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int count = DynEntCl_GatherForExplosion(list, mins, maxs, origin, cylinder, candidates);
        for (int c = 0; c < count; ++c)
        {
            uint16_t index = candidates[c];
            DynEntDef *def;
            DynEntPose *pose;
            DynEntClient *client;
            DynEntColl *coll;
            if (!ClientEntry(list, index, &def, &pose, &client, &coll) || (def->flags & DYNENT_DEF_NO_EXPLOSIONS))
                continue;
            // The distance is taken to the prop's bounds, not to pose->origin, so a large prop can
            // be struck although its origin lies outside the radius.
            float distSq = DynEnt_BoundsDistanceSq(origin, coll->absMins, coll->absMaxs, cylinder);
            if (distSq >= outerSq)
                continue;
            float s = distSq <= innerSq ? scale : (sqrtf(distSq) - outerRadius) * fall * scale;
            float explosiveScale = def->physPreset ? def->physPreset->explosiveForceScale : 1.0f;
            // At the defaults an s of 0.5 gives 12500 times 0.5, or 6250. The minimum of 40 then
            // drops only props with s below 0.0032.
            float force = explosiveScale * explodeForce * s;
            Vec3 u = dir;
            if (IsZero(dir))
            {
                // Too weak to be worth waking: no push and no damage.
                if (force < minForce)
                    continue;
                // The upward bias is added to a direction of length 1, so it weighs the same at
                // every distance: (1, 0, 0) with a bias of 0.5 becomes about (0.894, 0, 0.447).
                u = Vec3Sub(pose->origin, origin);
                if (cylinder)
                    u.z = 0;
                Vec3Normalize(u);
                u.z += upBias;
                Vec3Normalize(u);
            }
            Vec3 pushPoint = pose->origin;
            PhysObj *obj = DynEnt_TypeHasPhysics(def->type) ? PhysObjOf(def, client, pose) : nullptr;
            if (obj && obj->body)
            {
                const float *centre = obj->body->transform[3];
                // Three draws in order x, y, z.
                float rx = Com_RandomRange(-1.0f, 1.0f);
                float ry = Com_RandomRange(-1.0f, 1.0f);
                float rz = Com_RandomRange(-1.0f, 1.0f);
                // An offset of up to spin units on each axis makes the impulse miss the centre,
                // which turns the prop as well as moving it. A force of 6250 becomes an impulse of
                // 6.25.
                pushPoint = Vec3{centre[0] + spin * rx, centre[1] + spin * ry, centre[2] + spin * rz};
                Vec3 impulse = Vec3Scale(u, force * 0.001f);
                VT_ApplyForceAtPoint(obj->body, &impulse.x, &pushPoint.x, 1.0f);
            }
            // With a maximum of 200, a minimum of 50 and s at 0.5 this is 150 times 0.5 plus 50,
            // or 125. The cast drops the fraction.
            int damage = (int)((float)(maxDamage - minDamage) * s + (float)minDamage);
            // A prop that ignores damage is only pushed, as the server's copy keeps it whole.
            if (damage != 0 && !(def->flags & DYNENT_DEF_NO_DAMAGE))
                DynEntCl_Damage(list, localClient, index, pushPoint, u, damage);
        }
    }
}
