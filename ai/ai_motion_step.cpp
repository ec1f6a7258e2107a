// The path step: each frame the actor's move delta comes from its path, the
// animation's step length slowed on bends, blended toward the next segment
// at speed, offset sideways on request, and (for dogs) carried by momentum.
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "game/game.h"

namespace
{
const float kSideProbe = 60.0f;
const float kMinBendFactor = 0.6f;
const float kDogMomentumMinStep = 15.0f;

float TurnBlend(const Actor *actor)
{
    return actor->type == ACTOR_SPECIES_DOG ? (float)ACTOR_TURN_BLEND_DOG : (float)ACTOR_TURN_BLEND_HUMAN;
}

bool Normalize2(float *x, float *y)
{
    const float length = sqrtf(*x * *x + *y * *y);
    if (length <= 0.0f)
        return false;
    *x /= length;
    *y /= length;
    return true;
}

bool PathEndsAtGoal(const Actor *actor)
{
    return (actor->pathFlag & ACTOR_PATHFLAG_ENDS_AT_GOAL) ||
           (!(actor->path.flags & PATH_FLAG_CUT) && actor->path.endIndex == 0);
}

// Avoidance's sideways offset: the lookahead swings to one side when the
// point 60 units along the swung direction can be walked to.
void ApplySideOffset(Actor *actor, float *dirX, float *dirY)
{
    ActorPath &path = actor->path;
    const float s = actor->sideOffset;
    if (s == 0.0f || PathEndsAtGoal(actor))
        return;
    const float side = fminf(fabsf(s), path.lookaheaddist * 0.5f) * (s > 0.0f ? 1.0f : -1.0f);
    float mx = path.lookaheaddist * path.lookaheaddir.x - side * path.lookaheaddir.y;
    float my = path.lookaheaddist * path.lookaheaddir.y + side * path.lookaheaddir.x;
    if (!Normalize2(&mx, &my))
        return;
    const Vec3 from = actor->ent->currentOrigin;
    const Vec3 to = Vec3{from.x + kSideProbe * mx, from.y + kSideProbe * my,
                         from.z + kSideProbe * path.lookaheaddir.z};
    if (!Path_CanStepTo(from, to, nullptr, actor->ent->s.number, PATH_STEP_CONTENTS, (float)PATH_STEP_HEIGHT, true))
        return;
    path.lookaheaddir.x = mx;
    path.lookaheaddir.y = my;
    *dirX = mx;
    *dirY = my;
}

// Dogs carry their previous direction into the next frame on paths that allow it.
float ApplyMomentum(Actor *actor, float *dirX, float *dirY, float step)
{
    if (actor->type != ACTOR_SPECIES_DOG || !(actor->pathFlag & ACTOR_PATHFLAG_MOMENTUM) || step <= kDogMomentumMinStep)
        return step;
    const float px = actor->prevMoveDir[0], py = actor->prevMoveDir[1];
    float lean = px * *dirX + py * *dirY;
    const ActorPath &path = actor->path;
    if (path.pointCount >= 2)
    {
        const Vec3 corner = path.points[1].position;
        const Vec3 origin = actor->ent->currentOrigin;
        const float dx = corner.x - origin.x, dy = corner.y - origin.y;
        if (dx * dx + dy * dy < 100.0f * 100.0f && fabsf(corner.z - origin.z) < 80.0f)
            lean = 0.0f;
    }
    if (px * *dirY - py * *dirX < 0.0f)
        lean = -lean;
    actor->leanamount = lean;
    const Dvar *dvar = Dvar_FindVar("ai_pathMomentum");
    const float momentum = dvar ? dvar->current.value : 0.0f;
    float mx = *dirX + (px - *dirX) * momentum;
    float my = *dirY + (py - *dirY) * momentum;
    if (Normalize2(&mx, &my))
    {
        *dirX = mx;
        *dirY = my;
    }
    return ((lean + 1.0f) * 0.5f + 1.0f) * step * 0.5f;
}
}   // namespace

// The lookahead's step trace proves the step the actor is about to take, so
// it runs on every frame that walks the path. A frame without a step (a
// stopped or pushed actor) skips it: there is nothing to prove, and the
// budget shrinking meanwhile keeps the lookahead near until the actor walks
// and traces again.
bool Actor_PathSkipTrace(const Actor *actor)
{
    return !(actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP && actor->path.pointCount > 0 &&
             !EntHandle_GetEnt(const_cast<EntHandle *>(&actor->pushEnt)));
}

float Actor_TurnBlendFraction(const Actor *actor, float stepLength)
{
    const float half = TurnBlend(actor) * 0.5f;
    const float e = (20.0f * stepLength - half) / half;
    return e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
}

// Bends slow the step to cos(angle / 3), at least 0.6 of it: a right angle
// keeps cos 30 degrees, a hairpin 0.6.
float Actor_BendStepScale(float cosine)
{
    const float c = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return fmaxf(kMinBendFactor, cosf(acosf(c) / 3.0f));
}

void Actor_UpdatePathWhileStill(Actor *actor)
{
    if (actor->path.pointCount > 0)
        Path_Update(&actor->path, actor->ent->currentOrigin, Actor_PathSkipTrace(actor), false, true);
    Actor_PushMoveHistory(actor);
}

void Actor_StepAlongPath(Actor *actor, float stepLength)
{
    ActorPath &path = actor->path;
    ActorPhysics &phys = actor->physics;
    phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    Path_Update(&path, actor->ent->currentOrigin, Actor_PathSkipTrace(actor), true, true);
    if (path.pointCount <= 0)
        return;

    // Fast actors turn into the next segment early.
    const float e = Actor_TurnBlendFraction(actor, stepLength);
    float dirX = path.lookaheaddir.x, dirY = path.lookaheaddir.y;
    if (e >= 1.0f)
    {
        dirX = path.forwardDir[0];
        dirY = path.forwardDir[1];
    }
    else if (e > 0.0f)
    {
        float bx = dirX + (path.forwardDir[0] - dirX) * e;
        float by = dirY + (path.forwardDir[1] - dirY) * e;
        if (Normalize2(&bx, &by))
        {
            dirX = bx;
            dirY = by;
        }
    }

    ApplySideOffset(actor, &dirX, &dirY);

    const float c = path.lookaheaddir.x * path.forwardDir[0] + path.lookaheaddir.y * path.forwardDir[1];
    float step = fminf(path.lookaheaddist, stepLength * Actor_BendStepScale(c));

    step = ApplyMomentum(actor, &dirX, &dirY, step);
    actor->prevMoveDir[0] = dirX;
    actor->prevMoveDir[1] = dirY;

    phys.moveDelta = Vec3{dirX * step, dirY * step, path.lookaheaddir.z * step};
    Actor_AddMoveHistory(actor, dirX, dirY);
}
