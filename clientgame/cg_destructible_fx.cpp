// What the client shows of a destructible's breaks: debris thrown from the
// old state's spawn models, the piece's own model thrown when it is
// destroyed outright, break effects at the piece's bone, break and damage
// sounds, and the pieces' fire.
#include "clientgame/cg_destructible_local.h"

#include "animation/animation.h"
#include "physics/physics.h"
#include "script/script.h"

namespace
{
constexpr float kBurnFractionPerMsec = 0.0002f;
constexpr float kDebrisBurnMsec = 5000.0f;

uint32_t s_launchSeed = 0x5EED;

// -1..1 from the client's own sequence, which wraps (in unsigned: a signed
// overflow is undefined).
float RandomSpread()
{
    s_launchSeed = s_launchSeed * 214013u + 2531011u;
    return (float)((s_launchSeed >> 17) & 0x7FFF) * (2.0f / 32767.0f) - 1.0f;
}

bool EntityPose(const Destructible *record, Vec3 *origin, Vec3 *angles, bool *vehicle)
{
    return CG_GetDestructibleEntityPose(record->localClientNum, record->entityNum, origin, angles, vehicle);
}

// One dynamic physics object for the model, from the piece's point along the
// damage direction; a burning piece's one burns for its share of 5 s.
void Launch(Destructible *record, int piece, XModel *model, const Vec3 &dir, int meansOfDeath, int time)
{
    if (!model->physPreset)
    {
        Com_PrintWarning(CON_CHANNEL_FX, "Spawn model %s for destructible %s doesn't have physPreset.\n",
                         model->name ? model->name : "", record->def->name ? record->def->name : "");
        return;
    }
    Vec3 origin, angles;
    bool vehicle;
    EntityPose(record, &origin, &angles, &vehicle);
    Quat rotation;
    AnglesToQuat(angles, rotation);
    Vec3 point = CG_DestructiblePiecePoint(record, piece);
    Vec3 push = dir;
    // A body that launches its pieces scatters them up to the constraint's
    // radius (its power) on each axis and throws them along its own pitch
    // and yaw.
    if (const PhysConstraint *launch = CG_DestructiblePieceConstraint(record->def->pieces[0], PHYS_CONSTRAINT_LAUNCH))
    {
        for (int i = 0; i < 3; ++i)
            point[i] += launch->power * RandomSpread();
        const Vec3 launchAngles = {angles.x + launch->shakeScale[0], angles.y + launch->shakeScale[1], angles.z};
        Axis3 axis;
        AnglesToAxis(launchAngles, axis);
        push = axis[0];
    }
    const DynEntId id = DynEntCl_Spawn(rotation, model, point, point, push, meansOfDeath, nullptr);
    if (id == DYNENT_ID_NONE || !record->pieceTimes[piece][0])
        return;
    DynEntCl_SetBurning(DYNENT_LIST_MODEL, id, true);
    DynEntLists l = DynEnt_Lists();
    if (l.clients && l.clients[DYNENT_LIST_MODEL])
        l.clients[DYNENT_LIST_MODEL][id].burnTime =
            (uint16_t)(CG_DestructibleBurnFraction(record, time) * kDebrisBurnMsec);
}

// Effects go to the piece's bone when it has one, else to the point.
int PlayAtPiece(Destructible *record, int piece, const EffectDef *effect, const Vec3 &point, int time)
{
    const uint16_t bone = record->def->pieces[piece].attachBone;
    Vec3 origin;
    Axis3 axis;
    const bool bolted = bone && CG_GetDestructibleBone(record->localClientNum, record->entityNum, bone, &origin, &axis);
    return CG_PlayDestructibleEffect(record->localClientNum, effect, record->entityNum, bolted ? bone : 0, point, time);
}
}   // namespace

Vec3 CG_DestructiblePiecePoint(const Destructible *record, int piece)
{
    Vec3 origin, angles;
    bool vehicle;
    EntityPose(record, &origin, &angles, &vehicle);
    const uint16_t bone = record->def ? record->def->pieces[piece].attachBone : 0;
    Vec3 boneOrigin;
    Axis3 axis;
    if (bone && CG_GetDestructibleBone(record->localClientNum, record->entityNum, bone, &boneOrigin, &axis))
        return boneOrigin;
    return origin;
}

const PhysConstraint *CG_DestructiblePieceConstraint(const DestructiblePiece &piece, int type)
{
    const PhysConstraints *constraints = piece.physConstraint;
    if (!constraints)
        return nullptr;
    const int count = constraints->count < PHYS_MAX_CONSTRAINTS ? constraints->count : PHYS_MAX_CONSTRAINTS;
    for (int i = 0; i < count; ++i)
        if (constraints->data[i].type == type)
            return &constraints->data[i];
    return nullptr;
}

void CG_DestructiblePieceBreak(Destructible *record, int piece, int oldState, const Vec3 &dir, int meansOfDeath,
                               int time)
{
    const DestructiblePieceState &state = record->def->pieces[piece].states[oldState];
    if (record->localClientNum == 0)
    {
        for (XModel *model : state.spawnModel)
            if (model)
                Launch(record, piece, model, dir, meansOfDeath, time);
    }
    const Vec3 point = CG_DestructiblePiecePoint(record, piece);
    if (state.breakEffect)
        PlayAtPiece(record, piece, state.breakEffect, point, time);
    if (state.breakSound)
        CG_PlaySoundAlias(state.breakSound, record->localClientNum, record->entityNum, point);
    Vec3 origin, angles;
    bool vehicle;
    if (EntityPose(record, &origin, &angles, &vehicle) && vehicle)
        CG_VehicleDestructiblePieceBroke(record->localClientNum, record->entityNum, piece);
}

void CG_DestructibleLaunchPieceModel(Destructible *record, int piece, int oldState, const Vec3 &dir,
                                     int meansOfDeath, int time)
{
    XModel *model = record->def->pieces[piece].states[oldState].model;
    if (!model || !model->physPreset)
        return;
    if (record->physObj[piece])
    {
        XDoll_Free(XDoll_Get(record->physObj[piece]));
        record->physObj[piece] = 0;
    }
    if (record->localClientNum == 0)
        Launch(record, piece, model, dir, meansOfDeath, time);
}

float CG_DestructibleBurnFraction(const Destructible *record, int time)
{
    const float fraction = (float)(time - record->burnStartTime) * kBurnFractionPerMsec;
    return fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
}

void CG_DestructibleStartBurning(Destructible *record, int piece, int time)
{
    if (record->burnStartTime)
        return;
    int *times = record->pieceTimes[piece];
    const DestructiblePiece &def = record->def->pieces[piece];
    if (def.burnEffect && !CG_DestructibleEffectAlive(times[1]))
        times[1] = PlayAtPiece(record, piece, def.burnEffect, CG_DestructiblePiecePoint(record, piece), time);
    times[0] = time;
    record->burnStartTime = time;
}
