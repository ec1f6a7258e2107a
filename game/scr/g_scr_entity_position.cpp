// Entity methods that say where an entity is and what it is near: its origin
// and centre, the world placement of its tags, the eyes of soldiers and
// players, the player's stance, touching and being looked at.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// Bits of svFlags that IsShaped tests, and the view heights that setstance aims for.
enum
{
    SVF_CYLINDER = 0x20,
    SVF_DISK = 0x40,
    STAND_VIEW_HEIGHT = 60,
    CROUCH_VIEW_HEIGHT = 40,
    PRONE_VIEW_HEIGHT = 11,
};

const float kLowEyeHeight = 11.0f;
// An upright actor's approximate eye is this share of its eye height: a height of 60 puts it 54
// above the origin.
const float kEyeHeightFraction = 0.9f;
// Below this distance the view direction no longer counts; from kWatchedInView on, nothing counts
// as watched. The cone decides only between the two.
const float kWatchedAnyway = 200.0f;
const float kWatchedInView = 1000.0f;
const float kWatchCone = 0.707f;   // cosine of 45 degrees
const float kDegreesToRadians = 0.017453292519943295f;

// The last tag placement looked up, kept for the rest of its level time.
struct TagCache
{
    // Level time of the lookup. An entry from another frame fails the comparison in TagTransform
    // and is computed anew.
    int time;
    int entnum;   // -1: empty
    // The cache holds its own reference on this string while the entry is filled, so the id cannot
    // be recycled for another name and give a false hit.
    ScrStringId name;
    Matrix43 transform;
};
TagCache s_tagCache = {0, -1, 0, {}};       // gettagorigin and gettagangles
// Kept apart from s_tagCache so that a getshootatpos call between two tag queries does not evict
// their entry.
TagCache s_shootAtCache = {0, -1, 0, {}};   // getshootatpos

// Drops the string reference and marks the entry empty. The time and transform stay behind, but
// entnum -1 matches no entity. Calling it on an empty entry does nothing harmful, since name is
// then 0.
void ForgetCache(TagCache *cache)
{
    if (cache->name)
        Scr_ReleaseString(cache->name, kInst);
    cache->name = 0;
    cache->entnum = -1;
}

const char *ClassnameOf(const GameEntity *ent)
{
    return ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
}

void AddVector(const Vec3 &v)
{
    Scr_AddVector(kInst, v.x, v.y, v.z);
}

// The world transform of the entity's tag, from the cache when this frame
// already asked for it. With report, a missing display object or tag is a
// script error; without, it is only false.
const Matrix43 *TagTransform(TagCache *cache, GameEntity *ent, ScrStringId tag, bool report)
{
    if (cache->entnum == ent->s.number && cache->name == tag && cache->time == level.time)
        return &cache->transform;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
    {
        if (report)
            Scr_ObjectErrorf(kInst, "entity has no model defined (classname '%s') (%g %g %g)", ClassnameOf(ent),
                             ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
        return nullptr;
    }
    const int bone = SV_DObjGetBoneIndex(ent, tag);
    if (bone < 0)
    {
        if (report)
        {
            if (developer && developer->current.integer)
                DObjDumpInfo(obj);
            char model[256];
            SV_GetConfigstring(CS_MODELS + ent->model, model, sizeof(model));
            Scr_ParamErrorf(0, kInst, "tag '%s' does not exist in model '%s' (or any attached submodels)",
                            Scr_StringFromId(tag, kInst), model);
        }
        return nullptr;
    }
    // Built in a local first, so that the old entry stays whole until the new transform is ready.
    // The failures above return without touching the cache.
    Matrix43 transform;
    G_DObjGetWorldBoneMatrix(ent, bone, &transform);
    // The new reference is taken before the old one is dropped. When the same tag is looked up
    // again in a later frame, both are the same string, and releasing first could free it.
    Scr_AddRefToStringId(tag, kInst);
    ForgetCache(cache);
    cache->time = level.time;
    cache->entnum = ent->s.number;
    cache->name = tag;
    cache->transform = transform;
    return &cache->transform;
}

// The world transform of the tag named by parameter 0; null after the error.
const Matrix43 *TagParamTransform(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return nullptr;
    const ScrStringId tag = Scr_GetConstLowercaseString(kInst, 0);
    return TagTransform(&s_tagCache, ent, tag, true);
}

// A sentient's entity; otherwise the error naming the classname: with a
// method name, that it must be called on an AI or player.
GameEntity *SentientForRef(scr_entref_t entref, const char *method)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent && !ent->sentient)
    {
        if (method)
            Scr_ObjectErrorf(kInst, "%s must be called on an AI or player, not on a '%s'", method, ClassnameOf(ent));
        else
            Scr_ObjectErrorf(kInst, "entity type '%s' is not a sentient", ClassnameOf(ent));
        return nullptr;
    }
    return ent;
}

// The entity if it is a player; otherwise null, with the caller's message raised as the error when
// there is an entity that has no client.
GameEntity *StancePlayerForRef(scr_entref_t entref, const char *message)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent && !ent->client)
    {
        Scr_ObjectError(kInst, message);
        return nullptr;
    }
    return ent;
}

// True for entities whose contact is tested by their own shape: brush models, cylinders and disks.
// ScrCmd_IsTouching allows at most one of them in a pair.
bool IsShaped(const GameEntity *ent)
{
    return ent->bmodel || (ent->svFlags & (SVF_CYLINDER | SVF_DISK));
}

// Whether the player is close to the target, or faces it from a middling distance. Only distance
// and angle count: no trace is made, so walls between them make no difference.
bool Watches(const PlayerState &ps, const Vec3 &target)
{
    const Vec3 delta = {target.x - ps.origin[0], target.y - ps.origin[1], target.z - ps.origin[2]};
    const float dist = sqrtf(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    // A distance of zero also ends here, before the division by dist below.
    if (dist < kWatchedAnyway)
        return true;
    if (dist >= kWatchedInView)
        return false;
    const float pitch = ps.viewangles[0] * kDegreesToRadians;
    const float yaw = ps.viewangles[1] * kDegreesToRadians;
    // Positive pitch looks down, hence the minus on z.
    const Vec3 forward = {cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch)};
    // Dividing by dist turns the dot product into the cosine of the angle off the view axis.
    // Looking along +x, a delta of (400, 300, 0) has length 500 and gives 0.8, which is watched;
    // (300, 400, 0) gives 0.6, which is not.
    const float dot = (delta.x * forward.x + delta.y * forward.y + delta.z * forward.z) / dist;
    return dot > kWatchCone;
}
}   // namespace

// Gives back the string references that the two static caches hold between calls. Both can be
// filled again afterwards.
void GScr_FreeEntityTagCaches()
{
    ForgetCache(&s_tagCache);
    ForgetCache(&s_shootAtCache);
}

void ScrCmd_GetOrigin(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // A brush model answers with its centre instead of currentOrigin, so for it getorigin and
    // getcentroid agree.
    if (ent->bmodel)
    {
        Vec3 centre;
        G_EntityCentroid(ent, &centre);
        AddVector(centre);
        return;
    }
    AddVector(ent->currentOrigin);
}

void ScrCmd_GetCentroid(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    Vec3 centre;
    G_EntityCentroid(ent, &centre);
    AddVector(centre);
}

// Takes the best point available: a sentient's eye position, then the tag_eye of the model, then
// the centre. Something is returned for every valid entity.
void ScrCmd_GetShootAtPos(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    Vec3 pos;
    if (ent->sentient)
    {
        Sentient_GetEyePosition(ent->sentient, &pos);
        AddVector(pos);
        return;
    }
    const ScrStringId eyeTag = Scr_FindString("tag_eye", kInst);
    // Report is false because a model without an eye tag is an ordinary case here, which falls
    // through to the centre. An id of 0 means the name is not a known string, and the lookup is
    // skipped.
    const Matrix43 *eye = eyeTag ? TagTransform(&s_shootAtCache, ent, eyeTag, false) : nullptr;
    if (eye)
    {
        AddVector(eye->row[3]);
        return;
    }
    G_EntityCentroid(ent, &pos);
    AddVector(pos);
}

void ScrCmd_GetTagOrigin(scr_entref_t entref)
{
    // Row 3 of the matrix is the position; rows 0 to 2 are the axes, which ScrCmd_GetTagAngles
    // turns into angles.
    if (const Matrix43 *transform = TagParamTransform(entref))
        AddVector(transform->row[3]);
}

void ScrCmd_GetTagAngles(scr_entref_t entref)
{
    const Matrix43 *transform = TagParamTransform(entref);
    if (!transform)
        return;
    Axis3 axis;
    for (int i = 0; i < 3; ++i)
        axis[i] = transform->row[i];
    Vec3 angles;
    AxisToAngles(axis, angles);
    AddVector(angles);
}

void ScrCmd_GetEye(scr_entref_t entref)
{
    GameEntity *ent = SentientForRef(entref, "getEye");
    if (!ent)
        return;
    // Stays the answer for a sentient that is neither actor nor player.
    Vec3 eye = ent->currentOrigin;
    if (ent->actor)
    {
        // The eye information must be refreshed before it is read. ScrCmd_GetDebugEye skips this
        // step and so reports what was last stored, without changing the actor.
        Actor_UpdateEyeInformation(ent->actor);
        eye = Actor_GetEyePosition(ent->actor);
    }
    else if (ent->client)
        G_GetPlayerViewOrigin(&ent->client->ps, &eye.x);
    AddVector(eye);
}

// A cheaper eye that only raises the origin along z, by the current view height of a player or a
// share of an actor's eye height. Sideways offsets of the real eye are not included.
void ScrCmd_GetEyeApprox(scr_entref_t entref)
{
    GameEntity *ent = SentientForRef(entref, "getEye");
    if (!ent)
        return;
    Vec3 eye = ent->currentOrigin;
    if (ent->client)
        eye.z += ent->client->ps.viewHeightCurrent;
    else if (ent->actor)
        eye.z += Actor_HasLowEye(ent->actor) ? kLowEyeHeight : kEyeHeightFraction * Actor_GetEyeHeight(ent->actor);
    AddVector(eye);
}

void ScrCmd_GetDebugEye(scr_entref_t entref)
{
    GameEntity *ent = SentientForRef(entref, "getDebugEye");
    if (!ent)
        return;
    Vec3 eye = ent->currentOrigin;
    if (ent->actor)
        eye = Actor_GetEyePosition(ent->actor);
    else if (ent->client)
        G_GetPlayerViewOrigin(&ent->client->ps, &eye.x);
    AddVector(eye);
}

void ScrCmd_GetAIVelocity(scr_entref_t entref)
{
    // No method name is passed, which selects the other wording of the error.
    GameEntity *ent = SentientForRef(entref, nullptr);
    if (!ent)
        return;
    Vec3 velocity = {0, 0, 0};
    if (ent->actor)
        velocity = Actor_GetVelocity(ent->actor);
    else if (ent->client)
        velocity = {ent->client->ps.velocity[0], ent->client->ps.velocity[1], ent->client->ps.velocity[2]};
    AddVector(velocity);
}

void ScrCmd_GetStance(scr_entref_t entref)
{
    const GameEntity *ent = StancePlayerForRef(entref, "GetStance is only defined for players.");
    if (!ent)
        return;
    const int flags = ent->client->ps.pm_flags;
    // Prone is tested first, so it wins if both flags are set.
    Scr_AddString(kInst, (flags & PMF_PRONE) ? "prone" : (flags & PMF_DUCKED) ? "crouch" : "stand");
}

// Each stance changes three things together: the flags, the view height to move towards, and an
// event that forces the stance. The prone and ducked flags are kept exclusive by clearing one
// whenever the other is set. Names are case-sensitive, and an unknown one leaves the player as it
// was.
void ScrCmd_SetStance(scr_entref_t entref)
{
    GameEntity *ent = StancePlayerForRef(entref, "SetStance is only defined for players.");
    if (!ent)
        return;
    PlayerState &ps = ent->client->ps;
    const char *name = Scr_GetString(kInst, 0);
    if (!strcmp(name, "stand"))
    {
        ps.pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
        ps.viewHeightTarget = STAND_VIEW_HEIGHT;
        G_AddEvent(ent, EV_STANCE_FORCE_STAND, 0);
    }
    else if (!strcmp(name, "crouch"))
    {
        ps.pm_flags = (ps.pm_flags & ~PMF_PRONE) | PMF_DUCKED;
        ps.viewHeightTarget = CROUCH_VIEW_HEIGHT;
        G_AddEvent(ent, EV_STANCE_FORCE_CROUCH, 0);
    }
    else if (!strcmp(name, "prone"))
    {
        // A player already down keeps the direction it went prone in.
        if (!(ps.pm_flags & PMF_PRONE))
            ps.proneDirection = ps.viewangles[1];
        ps.pm_flags = (ps.pm_flags & ~PMF_DUCKED) | PMF_PRONE;
        ps.viewHeightTarget = PRONE_VIEW_HEIGHT;
        G_AddEvent(ent, EV_STANCE_FORCE_PRONE, 0);
    }
}

void ScrCmd_IsTouching(scr_entref_t entref)
{
    GameEntity *self = GScr_EntityForRef(entref);
    if (!self)
        return;
    GameEntity *other = Scr_GetEntity(0);
    if (!other)
        return;
    // A brush or cylinder is tested by its shape against the other's box.
    const GameEntity *shaped = other;
    const GameEntity *boxed = self;
    // The roles swap only when self has the shape. With two plain entities, self's box is tested
    // against other.
    if (IsShaped(self))
    {
        if (IsShaped(other))
        {
            Scr_Error(kInst, "istouching cannot be called on 2 brush/cylinder entities", false);
            return;
        }
        shaped = self;
        boxed = other;
    }
    Vec3 mins = Vec3Add(boxed->mins, boxed->currentOrigin);
    Vec3 maxs = Vec3Add(boxed->maxs, boxed->currentOrigin);
    // A flat box is made as tall as it is wide.
    const float width = fmaxf(maxs.x - mins.x, maxs.y - mins.y);
    const float height = maxs.z - mins.z;
    if (height < width)
    {
        // Half the difference goes to each end, so the middle stays put. A box 32 wide and 8 high
        // grows by 12 below and 12 above and becomes 32 high. Only the local copies change, not
        // the entity.
        const float grow = 0.5f * (width - height);
        mins.z -= grow;
        maxs.z += grow;
    }
    Scr_AddInt(kInst, SV_EntityContact(&mins.x, &maxs.x, shaped) ? 1 : 0);
}

void ScrCmd_IsBeingWatched(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int maxClients = SV_GetMaxClients();
    // Bounded by both limits, since the client count comes from the server but g_clients is
    // indexed here. The first watcher settles the answer.
    for (int i = 0; i < maxClients && i < MAX_GAME_CLIENTS; ++i)
    {
        // A slot at or below this state has no player in the game yet, so its view must not count.
        if (SV_GetClientState(i) <= SV_CS_CONNECTING)
            continue;
        if (Watches(g_clients[i].ps, ent->currentOrigin))
        {
            Scr_AddInt(kInst, 1);
            return;
        }
    }
    Scr_AddInt(kInst, 0);
}
