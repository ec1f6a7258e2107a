// The work behind the actor script methods of arrivals, custom animation,
// prone, aim blending and movement prediction.
#include "ai/ai_script_anim.h"

#include <math.h>
#include <string.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "animation/animation.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
const float kAimBlendTime = 0.1f;
const XAnimTree kEmptyTree = {nullptr, 0};

int SlotOf(const Actor *actor)
{
    const int slot = (int)(actor - g_actors);
    return slot >= 0 && slot < AI_MAX_ACTORS ? slot : 0;
}

// The record has no room for the cover arrival's offset or the six aim
// animations: they are kept per slot beside it.
Vec3 s_arrivalOffset[AI_MAX_ACTORS];
uint16_t s_aimAnims[AI_MAX_ACTORS][ACTOR_AIM_ANIMS];
uint8_t s_predicting[AI_MAX_ACTORS];

// The one prediction the game keeps: the tree and the movement state that
// endprediction puts back.
struct PredictionRecord
{
    Actor *actor;   // the one that began it
    int physicsMode;
    int animMode;
    uint8_t predicting;
    ActorPhysics physics;
    ActorOrient codeOrient;
    ActorOrient scriptOrient;
    float desiredangle;
    Vec3 origin;
    Vec3 angles;
    Vec3 lookforward;
    Vec3 lookright;
    Vec3 lookup;
};
int s_predictionDepth;
XAnimTree s_predictionTree;
uint64_t s_predictionTreeGeneration;   // the copy's, while its nodes are the pool's
PredictionRecord s_prediction;

void StopForArrival(Actor *actor, const Vec3 &offset, float yaw)
{
    s_arrivalOffset[SlotOf(actor)] = offset;
    actor->physics.velocity = Vec3{0.0f, 0.0f, 0.0f};
    actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    actor->scriptOrient.mode = AI_ORIENT_NONE;
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, yaw);
    if (actor->path.pointCount > 0)
        Actor_ClearPath(actor);
}

// A blend's fraction at now; a steady record is fully in.
float ProneFraction(Actor *actor)
{
    return BG_ActorGetProneFraction(&actor->prone, G_LevelTime());
}
}   // namespace

void Actor_StartCoverArrival(Actor *actor, const Vec3 &offset, float yaw)
{
    if (actor->queuedLevel != 0)
        return;
    Actor_SetState(actor, AIS_COVER_ARRIVAL);
    StopForArrival(actor, offset, yaw);
}

void Actor_StartTraverseArrival(Actor *actor, const Vec3 &offset, float yaw)
{
    Actor_PushState(actor, AIS_NEGOTIATION);
    StopForArrival(actor, offset, yaw);
}

Vec3 Actor_GetArrivalOffset(const Actor *actor)
{
    return s_arrivalOffset[SlotOf(actor)];
}

void Actor_SetArrivalOffset(Actor *actor, const Vec3 &offset)
{
    s_arrivalOffset[SlotOf(actor)] = offset;
}

void Actor_ClearScriptAnimSlot(Actor *actor)
{
    const int slot = SlotOf(actor);
    s_arrivalOffset[slot] = Vec3{0.0f, 0.0f, 0.0f};
    memset(s_aimAnims[slot], 0, sizeof(s_aimAnims[slot]));
}

bool Actor_QueueAnimCustom(Actor *actor)
{
    return Actor_PushState(actor, AIS_ANIMCUSTOM) != 0;
}

void Actor_SetCustomAnimFunction(Actor *actor, int func)
{
    Actor_KillAnimScript(actor);
    actor->customAnimScript.func = func;
    // The new name's reference is taken before the old one goes: they may be one string.
    const ScrStringId name = scr_const.custom;
    if (name)
        Scr_AddRefToStringId(name, SCRIPTINSTANCE_SERVER);
    if (actor->customAnimScript.name)
        Scr_ReleaseString(actor->customAnimScript.name, SCRIPTINSTANCE_SERVER);
    actor->customAnimScript.name = name;
}

void G_ActorEnterProne(Actor *actor, int msec)
{
    ActorProne &prone = actor->prone;
    const int now = G_LevelTime();
    if (msec < 0)
        msec = 0;
    if (BG_ActorIsProne(&prone, now))
    {
        if (prone.transitionDuration > 0 && prone.transitionDuration != msec)
        {
            // Rescaled: the blend keeps how far in it is and ends over the new time.
            const float fraction = ProneFraction(actor);
            prone.transitionStart = now - (int)(fraction * (float)msec);
            prone.transitionDuration = msec;
            return;
        }
        if (prone.transitionDuration >= 0)
            return;
    }
    // Leaving prone turns back from where the blend-out stands.
    const float fraction = prone.active ? ProneFraction(actor) : 0.0f;
    prone.active = 1;
    prone.transitionStart = now - (int)(fraction * (float)msec);
    prone.transitionDuration = msec;
    actor->physics.prone = 1;
    GameEntity *ent = actor->ent;
    actor->proneok = BG_CheckProne(ent->s.number, ent->currentOrigin, ent->currentAngles.y, &prone.groundPitch1,
                                   &prone.groundPitch2, true);
}

void G_ActorExitProne(Actor *actor, int msec)
{
    ActorProne &prone = actor->prone;
    const int now = G_LevelTime();
    if (!BG_ActorIsProne(&prone, now))
        return;
    if (msec <= 0)
    {
        prone.active = 0;
        prone.transitionDuration = 0;
        actor->physics.prone = 0;
        return;
    }
    if (prone.transitionDuration < 0 && -prone.transitionDuration == msec)
        return;
    // The blend-out starts from the fraction the actor is in (a running
    // blend-out is rescaled the same way).
    const float fraction = ProneFraction(actor);
    prone.transitionStart = now - (int)((1.0f - fraction) * (float)msec);
    prone.transitionDuration = -msec;
    actor->physics.prone = 0;
}

bool Actor_IsProneNow(Actor *actor)
{
    return BG_ActorIsProne(&actor->prone, G_LevelTime());
}

void Actor_UpdateProneAnims(Actor *actor, unsigned anim1, unsigned anim2, float weight, float blendTime, float rate)
{
    if (!Actor_IsProneNow(actor))
        return;
    XAnimTree *tree = Actor_GetAnimTreeForActor(actor);
    Actor_SetAnim(actor, tree, anim1, weight, blendTime, rate);
    Actor_SetAnim(actor, tree, anim2, weight, blendTime, rate);
    Actor_UpdateProne(actor, false);
}

void Actor_SetAimAnims(Actor *actor, const unsigned anims[ACTOR_AIM_ANIMS])
{
    for (int i = 0; i < ACTOR_AIM_ANIMS; ++i)
        s_aimAnims[SlotOf(actor)][i] = (uint16_t)anims[i];
}

unsigned Actor_GetAimAnim(const Actor *actor, int index)
{
    return index >= 0 && index < ACTOR_AIM_ANIMS ? s_aimAnims[SlotOf(actor)][index] : 0u;
}

void Actor_AimAtPos(Actor *actor, const Vec3 &point)
{
    Actor_UpdateEyeInformation(actor);
    Vec3 d = Vec3Sub(point, Actor_GetEyePosition(actor));
    const float length = sqrtf(Vec3LengthSq(d));
    d = length > 0.0f ? Vec3Scale(d, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
    const float weights[3] = {fmaxf(-d.z, 0.0f), 1.0f - fabsf(d.z), fmaxf(d.z, 0.0f)};
    XAnimTree *tree = Actor_GetAnimTreeForActor(actor);
    const uint16_t *anims = s_aimAnims[SlotOf(actor)];
    // An aim animation never set (index 0, the tree's root) is left alone.
    for (int i = 0; i < 3; ++i)
        if (anims[i])
            Actor_SetAnim(actor, tree, anims[i], weights[i], kAimBlendTime, 1.0f);
    for (int i = 0; i < 3; ++i)
        if (anims[3 + i])
            Actor_SetAnimLimited(actor, tree, anims[3 + i], weights[i], kAimBlendTime);
}

bool Actor_BeginPrediction(Actor *actor)
{
    if (s_predictionDepth)
        return false;
    ++s_predictionDepth;
    if (XAnimTree *tree = Actor_GetAnimTreeForActor(actor))
        XAnimCloneTree(&s_predictionTree, tree);
    s_predictionTreeGeneration = XAnimGetTreeGeneration(&s_predictionTree);
    PredictionRecord &p = s_prediction;
    p.actor = actor;
    p.physicsMode = actor->physics.physicsMode;
    p.animMode = actor->animMode;
    p.predicting = s_predicting[SlotOf(actor)];
    p.physics = actor->physics;
    p.codeOrient = actor->codeOrient;
    p.scriptOrient = actor->scriptOrient;
    p.desiredangle = actor->desiredangle;
    p.origin = actor->ent->currentOrigin;
    p.angles = actor->ent->currentAngles;
    p.lookforward = actor->lookforward;
    p.lookright = actor->lookright;
    p.lookup = actor->lookup;
    return true;
}

bool Actor_EndPrediction(Actor *actor)
{
    const int depth = s_predictionDepth--;
    if (depth != 1)
    {
        // An unpaired end leaves the counter as it was.
        s_predictionDepth = depth;
        return false;
    }
    if (XAnimTree *tree = Actor_GetAnimTreeForActor(actor))
    {
        XAnimCloneTree(tree, &s_predictionTree);
        XAnimCloneTree(&s_predictionTree, &kEmptyTree);
    }
    const PredictionRecord &p = s_prediction;
    actor->physics = p.physics;
    actor->physics.physicsMode = p.physicsMode;
    actor->animMode = p.animMode;
    s_predicting[SlotOf(actor)] = p.predicting;
    actor->codeOrient = p.codeOrient;
    actor->scriptOrient = p.scriptOrient;
    actor->desiredangle = p.desiredangle;
    actor->ent->currentOrigin = p.origin;
    actor->ent->currentAngles = p.angles;
    actor->lookforward = p.lookforward;
    actor->lookright = p.lookright;
    actor->lookup = p.lookup;
    return true;
}

void Actor_DropPredictionOf(Actor *actor)
{
    // Nothing is put back: the actor goes. The copied tree's nodes return
    // to the pool while it is the one they came from; a pool started afresh
    // since holds none of them.
    if (!s_predictionDepth || s_prediction.actor != actor)
        return;
    if (XAnimGetTreeGeneration(&s_predictionTree) == s_predictionTreeGeneration)
        XAnimCloneTree(&s_predictionTree, &kEmptyTree);
    s_predictionTree = kEmptyTree;
    s_predicting[SlotOf(actor)] = s_prediction.predicting;
    s_prediction.actor = nullptr;
    s_predictionDepth = 0;
}

bool Actor_IsPredicting(const Actor *actor)
{
    return s_predicting[SlotOf(actor)] != 0;
}

void Actor_LerpPosition(Actor *actor, const Vec3 &position, const Vec3 &angles)
{
    GameEntity *ent = actor->ent;
    ent->currentAngles = angles;
    Actor_SetOrientYaw(&actor->codeOrient, angles.x, angles.y);
    actor->physics.velocity = Vec3Scale(Vec3Sub(position, ent->currentOrigin), 20.0f);
    actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    ent->currentOrigin = position;
    actor->physics.groundEntNum = ACTOR_NONE_ENTNUM;
}

void Actor_PredictOriginAndAngles(Actor *actor)
{
    actor->animMode = actor->forcedAnimMode ? actor->forcedAnimMode : AI_ANIM_GRAVITY;
    s_predicting[SlotOf(actor)] = 1;
    Actor_UpdateAnimMode(actor);
    Actor_DoMove(actor);
    if (DObj *obj = Com_GetServerDObj(actor->ent->s.number))
        XAnimUpdateClientFrame(obj, 0.05f, 0);
}

int Actor_PredictAnim(Actor *actor, bool stopAtEnd)
{
    GameEntity *ent = actor->ent;
    ent->flags &= ~FL_ANIMS_CHANGED;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj ? XAnimUpdateServerFrame(obj, stopAtEnd) : 0;
}
