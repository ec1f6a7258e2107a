// A player's eye position and keeping players and friendly actors apart.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
enum
{
    CONTENTS_ACTOR_BODIES = 0xc000,
    BUMP_BREAK_MSEC = 500,       // touches closer than this are one run
    BUMP_GIVE_UP_MSEC = 20000,   // after a run this long the player may stay
};
constexpr float kPushDistance = 30.0f;
constexpr float kPushSpeedScale = 20.0f;
constexpr float kStillPlayerRange = 0.1f;

void VehicleViewOrigin(const PlayerState *ps, float *out)
{
    GameEntity *vehicle = &g_entities[ps->viewlocked_entNum];
    const DObj *obj = Com_GetServerDObj(vehicle->s.number);
    uint8_t bone = DOBJ_BONE_UNKNOWN;
    // The null test comes first, so the bone lookup never gets a missing DObj. ERR_DROP ends the
    // level here, and the unknown bone is not used below.
    if (!obj || !DObjGetBoneIndex(obj, scr_const.tag_player, &bone))
        Com_Error(ERR_DROP, "G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n");
    Matrix43 tag;
    G_DObjGetWorldBoneMatrix(vehicle, bone, &tag);
    // The eye height runs along the tag's up axis, not the world's, so the view tilts with the
    // vehicle.
    Vec3 eye = Vec3Add(tag[3], Vec3Scale(tag[2], ps->viewHeightCurrent));
    if (vehicle->s.weapon)
    {
        const WeaponDef *weapon = BG_GetWeaponDef(vehicle->s.weapon);
        const Vec3 prone = {weapon->proneOfsF, weapon->proneOfsR, weapon->proneOfsU};
        const Vec3 ducked = {weapon->duckedOfsF, weapon->duckedOfsR, weapon->duckedOfsU};
        // A blend from the prone to the ducked offsets: with 10 and 20, a fraction of 0.25 gives
        // 12.5.
        const Vec3 offset = Vec3Add(prone, Vec3Scale(Vec3Sub(ducked, prone), ps->fWeaponPosFrac));
        Vec3 forward;
        AngleVectors(Vec3{ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]}, &forward, nullptr, nullptr);
        // The forward part follows the player's view, while the other two follow the vehicle's
        // tag.
        eye = Vec3Add(eye, Vec3Scale(forward, offset.x));
        eye = Vec3Add(eye, Vec3Scale(tag[1], offset.y));
        eye = Vec3Add(eye, Vec3Scale(tag[2], offset.z));
    }
    out[0] = eye.x;
    out[1] = eye.y;
    out[2] = eye.z;
}
}   // namespace

void G_GetPlayerViewOrigin(const PlayerState *ps, float *out)
{
    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        // The turret's tag is the eye itself, so neither view height nor lean is added.
        GameEntity *turret = &g_entities[ps->viewlocked_entNum];
        Vec3 tag;
        if (!G_DObjGetWorldTagPos(turret, scr_const.tag_player, &tag))
            G_ReportMissingTag(turret, "tag_player");
        out[0] = tag.x;
        out[1] = tag.y;
        out[2] = tag.z;
        return;
    }
    // Only position 0 looks from the vehicle's tag; players in other positions use the ordinary
    // eye below.
    if ((ps->eFlags & EF_VEHICLE_ACTIVE) && ps->vehiclePos == 0)
    {
        VehicleViewOrigin(ps, out);
        return;
    }
    Vec3 eye = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    AddLeanToPosition(eye, ps->viewangles[1], ps->leanf);
    out[0] = eye.x;
    out[1] = eye.y;
    out[2] = eye.z;
}

// Returns 1 while the touch belongs to a run of bumps and 0 when it does not; G_PlayerTouch
// restarts the run on 0.
int G_PushAwayFromActor(GameEntity *self, GameEntity *other)
{
    if (!(other->contents & CONTENTS_ACTOR_BODIES))
        return 0;
    GameClient *client = self->client;
    if ((client->ps.eFlags & EF_TURRET_ACTIVE) || self->tagInfo)
        return 0;
    // Nothing is pushed here, yet the result is 1: the run is not restarted, so the next close
    // touch gives up as well.
    if (level.time < client->lastBumpTime + BUMP_BREAK_MSEC && level.time >= client->bumpStartTime + BUMP_GIVE_UP_MSEC)
        return 1;
    Vec2 away = {self->currentOrigin.x - other->currentOrigin.x, self->currentOrigin.y - other->currentOrigin.y};
    const float distSq = Vec2Dot(away, away);
    if (distSq >= kPushDistance * kPushDistance)
        return 0;
    const float dist = Vec2Normalize(away);
    // The closer the bodies, the harder the push: 10 units apart gives (30 - 10) * 20 = 400, and
    // 29 apart gives 20. Height is ignored, and the vertical velocity is kept.
    const float speed = (kPushDistance - dist) * kPushSpeedScale;
    client->ps.velocity[0] = away.x * speed;
    client->ps.velocity[1] = away.y * speed;
    return 1;
}

void G_PlayerTouch(GameEntity *self, GameEntity *other, int)
{
    GameClient *client = self->client;
    if (!G_PushAwayFromActor(self, other))
        client->bumpStartTime = level.time;
    // Written after the push test, which needs the time of the previous touch.
    client->lastBumpTime = level.time;

    Actor *actor = other->actor;
    if (!actor || Actor_GetPushEntity(actor) || Actor_GetDontAvoidPlayer(actor) ||
        !(Actor_GetFlags(actor) & ACTOR_FLAG_AVOID_PLAYER) || Actor_GetAIState(actor) == AI_STATE_TURRET)
        return;
    Sentient *playerSentient = self->sentient;
    if (Actor_IsAtClaimedNode(actor))
    {
        if (!playerSentient)
            return;
        // An actor at his claimed node gives way only to a player who has moved at most 0.1 units
        // from his last position; one merely passing does not take the node.
        const float dx = playerSentient->lastPosition.x - self->currentOrigin.x;
        const float dy = playerSentient->lastPosition.y - self->currentOrigin.y;
        if (dx * dx + dy * dy > kStillPlayerRange * kStillPlayerRange)
            return;
        Path_ClaimNode(playerSentient, Actor_GetClaimedNode(actor));
    }
    // Either side without a sentient counts as the free team.
    const int playerTeam = playerSentient ? playerSentient->team : SENTIENT_TEAM_FREE;
    const int actorTeam = other->sentient ? other->sentient->team : SENTIENT_TEAM_FREE;
    const int enemyTeam = Sentient_EnemyTeam(playerTeam);
    // A team without an enemy counts the free team as its enemy here.
    if (actorTeam != (enemyTeam < 0 ? SENTIENT_TEAM_FREE : enemyTeam))
        Actor_SetPushEntity(actor, self);
}
