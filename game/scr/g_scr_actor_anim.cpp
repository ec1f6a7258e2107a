// Actor methods of arrivals, custom animation, script-state tracking, aim
// blending and prone: each checks its arguments, raises its errors and hands
// the work to the actor code.
#include <math.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
// Script calls on an actor arrive here as an entity reference, which GScr_ActorForRef turns into
// an Actor; on null the handler ends with nothing changed or returned. Arguments are read by index
// from the server script instance, and answers go back through the Scr_Add calls. The prone
// methods depend on one another: SetProneAnimNodes stores the factors and animations that
// EnterProne insists on, and UpdateProne acts only while Actor_IsProneNow holds.
const int kInst = SCRIPTINSTANCE_SERVER;

Vec3 VectorArg(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

// Seconds to milliseconds, truncated toward zero. A time past the int range
// (or NaN) is no blend at all: the processor's conversion gave the int
// range's low end for it, which both prone calls take as no time.
int Msec(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Written as a negated range so that NaN, which fails both comparisons, also takes the zero
    // branch. 0.25 seconds gives 250, while 3000000 seconds gives 3e9, past the range, and so 0.
    if (!(ms > -2147483648.0f && ms < 2147483648.0f))
        return 0;
    return (int)ms;
}

void SetScriptString(ScrStringId *slot, ScrStringId value)
{
    // Each slot owns one reference. The new one is taken before the old is released, so storing
    // the id a slot already holds cannot free the string in between. Id 0 means no string and is
    // not counted.
    if (value)
        Scr_AddRefToStringId(value, kInst);
    if (*slot)
        Scr_ReleaseString(*slot, kInst);
    *slot = value;
}

unsigned AnimArg(const Actor *actor, unsigned index)
{
    return Scr_GetAnim(index, Actor_GetAnimTree(actor->ent)) & 0xffffu;
}

template <void (*Start)(Actor *, const Vec3 &, float)> void StartArrival(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // The start functions take an offset, not a world point: a target of (100, 50, 0) with the
    // actor at (40, 50, 0) gives (60, 0, 0).
    const Vec3 offset = Vec3Sub(VectorArg(0), actor->ent->currentOrigin);
    const float yaw = Scr_GetFloat(kInst, 1);
    Start(actor, offset, yaw);
}
}   // namespace

void ActorCmd_StartCoverArrival(scr_entref_t entref)
{
    StartArrival<Actor_StartCoverArrival>(entref);
}

void ActorCmd_StartTraverseArrival(scr_entref_t entref)
{
    StartArrival<Actor_StartTraverseArrival>(entref);
}

void ActorCmd_AnimCustom(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    // Queueing comes first: when it is refused, the function argument is not read and no custom
    // function is set.
    if (!actor || !Actor_QueueAnimCustom(actor))
        return;
    const int func = (int)Scr_GetFunctionHandle();
    Actor_SetCustomAnimFunction(actor, func);
}

void ActorCmd_TrackScriptState(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (Scr_GetNumParam(kInst) != 2)
    {
        Scr_Error(kInst, "trackScriptState newStateName, reasonForTransition", false);
        return;
    }
    const ScrStringId state = Scr_GetConstString(kInst, 0);
    const ScrStringId reason = Scr_GetConstString(kInst, 1);
    const ScrStringId old = actor->scriptstate;
    // This order keeps old alive: lastscriptstate takes its reference before scriptstate gives up
    // its own, so the error text below can still look the name up.
    SetScriptString(&actor->lastscriptstate, old);
    SetScriptString(&actor->scriptstate, state);
    SetScriptString(&actor->statechangereason, reason);
    // Checked after the slots are written, so a repeated state is still recorded, with its new
    // reason.
    if (state == old)
        Scr_Errorf(kInst, false,
                   "trackScriptState should only be called on script state transitions.  Called for state %s "
                   "from state %s.",
                   Scr_StringFromId(state, kInst), old ? Scr_StringFromId(old, kInst) : "");
}

void ActorCmd_DumpHistory(scr_entref_t entref)
{
    GScr_ActorForRef(entref);
}

void ActorCmd_SetAimAnims(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    unsigned anims[ACTOR_AIM_ANIMS];
    for (unsigned i = 0; i < ACTOR_AIM_ANIMS; ++i)
        anims[i] = AnimArg(actor, i);
    Actor_SetAimAnims(actor, anims);
}

void ActorCmd_AimAtPos(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Actor_AimAtPos(actor, VectorArg(0));
    // The script receives 0.1 whatever the aim call did.
    Scr_AddFloat(kInst, 0.1f);
}

void ActorCmd_EnterProne(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float seconds = Scr_GetFloat(kInst, 0);
    // Both factors at zero, or any one of the three animations at zero, counts as not set up.
    if ((actor->proneDownFactor == 0.0f && actor->proneUpFactor == 0.0f) || !actor->proneAnims[0] ||
        !actor->proneAnims[1] || !actor->proneAnims[2])
    {
        Scr_Error(kInst, "Must call SetProneAnimNodes before calling EnterProne", false);
        return;
    }
    G_ActorEnterProne(actor, Msec(seconds));
}

void ActorCmd_ExitProne(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    G_ActorExitProne(actor, Msec(Scr_GetFloat(kInst, 0)));
}

void ActorCmd_SetProneAnimNodes(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float down = Scr_GetFloat(kInst, 0);
    // The negated test refuses NaN as well as zero, which would otherwise reach the division
    // below.
    if (!(down < 0.0f))
    {
        Scr_ParamError(0, kInst, "Down angle (parameter 1) must be set to be less than 0.");
        return;
    }
    const float up = Scr_GetFloat(kInst, 1);
    if (!(up > 0.0f))
    {
        Scr_ParamError(1, kInst, "Up angle (parameter 2) must be set to be greater than 0.");
        return;
    }
    // No actor field is written until all five arguments have been read.
    unsigned anims[3];
    for (unsigned i = 0; i < 3; ++i)
        anims[i] = AnimArg(actor, 2 + i);
    // Stored as reciprocals, so an angle times its factor is 1 at the limit: -45 is kept as about
    // -0.0222.
    actor->proneDownFactor = 1.0f / down;
    actor->proneUpFactor = 1.0f / up;
    for (int i = 0; i < 3; ++i)
        actor->proneAnims[i] = (uint16_t)anims[i];
}

void ActorCmd_UpdateProne(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor || !Actor_IsProneNow(actor))
        return;
    const unsigned anim1 = AnimArg(actor, 0);
    const unsigned anim2 = AnimArg(actor, 1);
    const float weight = Scr_GetFloat(kInst, 2);
    // Passed on as the script's own float, not turned into milliseconds as in the enter and exit
    // calls.
    const float blendTime = Scr_GetFloat(kInst, 3);
    const float rate = Scr_GetFloat(kInst, 4);
    Actor_UpdateProneAnims(actor, anim1, anim2, weight, blendTime, rate);
}

void ActorCmd_CheckProne(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 position = VectorArg(0);
    const float yaw = Scr_GetFloat(kInst, 1);
    const bool isProne = Scr_GetInt(kInst, 2) != 0;
    // BG_CheckProne fills in both pitches, but the script is told only whether the position fits.
    float torsoPitch = 0.0f, waistPitch = 0.0f;
    const bool ok = BG_CheckProne(actor->ent->s.number, position, yaw, &torsoPitch, &waistPitch, isProne);
    Scr_AddInt(kInst, ok ? 1 : 0);
}

void ActorCmd_ClearPitchOrient(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // The factors and animations from SetProneAnimNodes stay, so EnterProne needs no new setup
    // after this.
    actor->prone.dogTilt = 0;
    actor->prone.active = 0;
}
