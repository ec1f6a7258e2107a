// What the actor script methods of arrivals, custom animation, prone, aim
// blending and movement prediction ask of the actor code. The methods check
// their arguments and raise their errors; these do the work. Included
// through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;

// Arrivals: the cover_arrival state is set (only when no state is pushed),
// the negotiation state is pushed when the push rules allow it; either way
// the actor stops, faces yaw and gives up its path. offset is the arrival
// point less the actor's origin.
void Actor_StartCoverArrival(Actor *actor, const Vec3 &offset, float yaw);
void Actor_StartTraverseArrival(Actor *actor, const Vec3 &offset, float yaw);

// The animcustom state: queued when the push rules allow it (false: refused).
bool Actor_QueueAnimCustom(Actor *actor);
// Ends the running animation script; the function becomes the custom one,
// under the name "<custom>".
void Actor_SetCustomAnimFunction(Actor *actor, int func);

// The prone blend over a time in milliseconds; both rescale a blend that
// runs, keeping how far it has come.
void G_ActorEnterProne(Actor *actor, int msec);
void G_ActorExitProne(Actor *actor, int msec);
// While prone: the two animations take the weight, then the prone pitch
// blend applies again (without measuring the ground).
void Actor_UpdateProneAnims(Actor *actor, unsigned anim1, unsigned anim2, float weight, float blendTime, float rate);
bool Actor_IsProneNow(Actor *actor);

// Aim blending: six animations (down, level, up, then three limited ones).
enum
{
    ACTOR_AIM_ANIMS = 6,
};
void Actor_SetAimAnims(Actor *actor, const unsigned anims[ACTOR_AIM_ANIMS]);
unsigned Actor_GetAimAnim(const Actor *actor, int index);
// Blends the aim animations toward the point from the actor's eye.
void Actor_AimAtPos(Actor *actor, const Vec3 &point);

// Movement prediction: one prediction open at a time, game-wide.
bool Actor_BeginPrediction(Actor *actor);   // false: one is open already
bool Actor_EndPrediction(Actor *actor);     // false: none was open (nothing restored)
// An actor that goes with its prediction open (its level ended, or an error
// dropped it, before the end) takes the prediction with it.
void Actor_DropPredictionOf(Actor *actor);
bool Actor_IsPredicting(const Actor *actor);
// Places a "nophysics" actor at once: its speed becomes the step over one
// frame, its orientation the angles' pitch and yaw, and it stands on nothing.
void Actor_LerpPosition(Actor *actor, const Vec3 &position, const Vec3 &angles);
// One 50 ms movement step and animation step, as the next frame would run.
void Actor_PredictOriginAndAngles(Actor *actor);
// One server frame of the entity's animation; its result (0 without a model).
int Actor_PredictAnim(Actor *actor, bool stopAtEnd);
// The correction still to apply to the actor's origin during cover arrival.
Vec3 Actor_GetArrivalOffset(const Actor *actor);
void Actor_SetArrivalOffset(Actor *actor, const Vec3 &offset);   // what is still to apply
// A new actor of the slot starts without the last one's arrival offset and
// aim animations, as the rest of its record does.
void Actor_ClearScriptAnimSlot(Actor *actor);
