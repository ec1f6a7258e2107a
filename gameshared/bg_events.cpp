// The player state's predictable events and its copy into the entity state
// that other clients receive.
#include <math.h>

#include "core/core.h"
#include "gameshared/gameshared.h"

namespace
{
enum
{
    VIEWHEIGHT_PRONE = 11,
    VIEWHEIGHT_PRONE_SHALLOW = 22,   // prone out of the water
    VIEWHEIGHT_CROUCH = 40,
    PMF_ADS = PMF_SIGHT_AIMING,
    OTHERFLAG_DRAWN = 0x6,   // either bit: the player is drawn for others
};

// Events that only the owning client plays; other clients never see them.
bool IsOwnerOnlyEvent(int event)
{
    switch (event)
    {
    case EV_FIRE_MELEE:
    case EV_RELOAD_ADDAMMO:
    case EV_RELOAD_START_NOTIFY:
    case EV_STANCE_FORCE_STAND:
    case EV_STANCE_FORCE_CROUCH:
    case EV_STANCE_FORCE_PRONE:
    case EV_SWITCH_OFFHAND:
    case EV_EMPTY_OFFHAND:
    case EV_RESET_ADS:
    case EV_PREP_OFFHAND:
    case EV_USE_OFFHAND:
    case EV_MELEE_BLOOD:
    case EV_BULLET_HIT_CLIENT_SMALL:
    case EV_BULLET_HIT_CLIENT_LARGE:
        return true;
    default:
        return false;
    }
}

void SetInterpolated(Trajectory &tr, const float base[3], bool snap)
{
    tr.trType = TR_INTERPOLATE;
    tr.trTime = 0;
    tr.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr.trBase[i] = snap ? truncf(base[i]) : base[i];
        tr.trDelta[i] = 0.0f;
    }
}

bool IsProneViewHeight(const PlayerState *ps)
{
    return ps->viewHeightTarget == VIEWHEIGHT_PRONE ||
           (ps->viewHeightTarget == VIEWHEIGHT_PRONE_SHALLOW && ps->waterLevel == 0);
}

// How far a prone player's torso and waist follow their pitches: fully once
// down, fading in while going down and out while getting up.
float PronePitchFactor(const PlayerState *ps)
{
    if (!ps->viewHeightLerpTime)
        return 1.0f;
    int duration;
    if (ps->viewHeightLerpTarget == VIEWHEIGHT_PRONE)
        duration = 400;
    else if (ps->viewHeightLerpTarget == VIEWHEIGHT_CROUCH)
        duration = ps->viewHeightLerpDown ? 200 : 400;
    else
        duration = 200;
    float f = (float)(ps->commandTime - ps->viewHeightLerpTime) / (float)duration;
    if (f < 0.0f)
        f = 0.0f;
    else if (f > 1.0f)
        f = 1.0f;
    return ps->viewHeightLerpDown ? f : 1.0f - f;
}

// One pending event parameter per call reaches the entity.
void HandOffEventParm(PlayerState *ps, EntityState *es)
{
    if (ps->eventSequence + 64 < ps->eventParmSequence)
        ps->eventParmSequence -= 256;
    if (ps->eventParmSequence < ps->eventSequence)
    {
        if (ps->eventSequence - ps->eventParmSequence > PLAYER_STATE_EVENT_SLOTS)
            ps->eventParmSequence = ps->eventSequence - PLAYER_STATE_EVENT_SLOTS;
        es->eventParm = (int)(ps->eventParms[ps->eventParmSequence & 3] & 0xffff);
        ps->eventParmSequence = (ps->eventParmSequence + 1) & 0xff;
    }
    else
        es->eventParm = 0;
}

// The events added since the last copy, at most the four the ring holds.
// The sequences are 8-bit counters: the count is taken modulo 256 so that
// events across the wrap from 255 to 0 are copied too.
void CopyNewEvents(PlayerState *ps, EntityState *es)
{
    int count = (ps->eventSequence - ps->oldEventSequence) & 0xff;
    if (count > PLAYER_STATE_EVENT_SLOTS)
        count = PLAYER_STATE_EVENT_SLOTS;
    for (int n = ps->eventSequence - count; n != ps->eventSequence; ++n)
    {
        const int event = ps->events[n & 3];
        if (IsOwnerOnlyEvent(event))
            continue;
        const int slot = es->eventSequence & 3;
        es->events[slot] = event;
        es->eventParms[slot] = (int)(ps->eventParms[n & 3] & 0xffff);
        es->eventSequence = (es->eventSequence + 1) & 0xff;
    }
    ps->oldEventSequence = ps->eventSequence;
}
}   // namespace

void BG_AddPredictableEventToPlayerstate(int event, int eventParm, PlayerState *ps)
{
    const int slot = ps->eventSequence & 3;
    ps->events[slot] = event & 0xff;
    ps->eventParms[slot] = (unsigned int)eventParm & 0xffff;
    ps->eventSequence = (ps->eventSequence + 1) & 0xff;
}

void BG_AddPlayerStateEvent(PlayerState *ps, int event)
{
    if (event)
        BG_AddPredictableEventToPlayerstate(event, 0, ps);
}

void BG_PlayerStateToEntityState(PlayerState *ps, EntityState *es, bool snap)
{
    SetInterpolated(es->lerp.pos, ps->origin, snap);
    SetInterpolated(es->lerp.apos, ps->viewangles, snap);
    es->lerp.u.player.movementDir = (int16_t)ps->movementDir;

    es->lerp.eFlags = ps->eFlags;
    if (ps->pm_type >= PM_DEAD)
        es->lerp.eFlags |= EF_DEAD;
    else
        es->lerp.eFlags &= ~EF_DEAD;
    if (ps->pm_flags & PMF_ADS)
        es->lerp.eFlags |= EF_ADS;
    else
        es->lerp.eFlags &= ~EF_ADS;

    es->un2.anim.legsAnim = ps->legsAnim;
    es->un2.anim.torsoAnim = ps->torsoAnim;
    es->lerp.u.player.leanf = ps->leanf;
    if (ps->eFlags & EF_TURRET_ACTIVE)
        es->otherEntityNum = ps->viewlocked_entNum;
    es->eType = (ps->otherFlags & OTHERFLAG_DRAWN) ? ET_PLAYER : ET_INVISIBLE;
    es->clientNum = ps->clientNum;
    es->weapon = ps->weapon & 0xff;
    es->weaponModel = (unsigned)ps->weapon < MAX_WEAPONS ? ps->weaponmodels[ps->weapon] : 0;
    es->groundEntityNum = (uint16_t)ps->groundEntityNum;

    if (!IsProneViewHeight(ps))
    {
        es->un2.anim.fTorsoPitch = 0.0f;
        es->un2.anim.fWaistPitch = 0.0f;
    }
    else
    {
        const float f = PronePitchFactor(ps);
        es->un2.anim.fTorsoPitch = AngleNormalize180(ps->fTorsoPitch) * f;
        es->un2.anim.fWaistPitch = AngleNormalize180(ps->fWaistPitch) * f;
    }

    HandOffEventParm(ps, es);
    CopyNewEvents(ps, es);

    es->loopSound = ps->loopSound;

    if (ps->eFlags & EF_VEHICLE_ACTIVE)
    {
        es->otherEntityNum = (uint16_t)ps->viewlocked_entNum;
        es->lerp.u.player.vehicleAnimBoneIndex = ps->vehicleAnimBoneIndex;
        es->lerp.u.player.vehicleSeat = ps->vehiclePos;
        es->lerp.u.player.vehicleType = ps->vehicleType;
    }
}
