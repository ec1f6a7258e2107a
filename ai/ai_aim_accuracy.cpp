// How likely an actor's shot is to hit: the weapon's accuracy graphs over
// distance, the player's stance, sideways speed and visible part, and the
// accuracies of the actor and its target.
#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "game/game.h"
#include "game/g_sentient.h"

#include <math.h>

namespace
{
// Multiplying by this turns a distance into a graph position: 1000 units becomes 0.25 and 4000
// becomes 1.
const float kGraphScale = 1.0f / AI_ACCURACY_GRAPH_RANGE;

// Looks the dvar up at each call, so a changed value counts from the next use; fallback stands in
// when no dvar has that name.
float DvarFloat(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

const char *WeaponName(const WeaponDef *weapDef)
{
    // The name goes into a %s of the error text, which must not get a null pointer.
    return weapDef->internalName ? weapDef->internalName : "";
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Distance(const Vec3 &a, const Vec3 &b)
{
    return sqrtf(Vec3DistanceSq(a, b));
}

// The eye fixed for the sight tests of one measurement of a player, and the
// world geometry gathered once for them.
struct FixedSightEye
{
    const Actor *actor;
    Vec3 eye;
    const TraceGeometryEntry *list;
    int count;
};
// Filled only while Actor_GetPlayerSightFraction runs its sight tests; a null actor means no
// measurement is running. There is one slot, so measurements cannot overlap.
FixedSightEye s_fixedEye = {nullptr, {0.0f, 0.0f, 0.0f}, nullptr, 0};
const int kSightGeometrySlots = 200;   // the actor's visitor holds this many
}   // namespace

float Actor_AccuracyGraphValue(const WeaponDef *weapDef, int graph, float x)
{
    // Each knot is a pair of x and value, and the search below relies on x rising from knot to
    // knot.
    const float(*knots)[2] = weapDef->accuracyGraphKnots[graph];
    const int count = weapDef->accuracyGraphKnotCount[graph];
    if (!knots || count <= 0)
    {
        Com_Error(ERR_DROP, graph == AI_ACCURACY_GRAPH_VS_AI ? "No 'AI vs AI' accuracy graph for weapon '%s'"
                                                             : "No 'AI vs Player' accuracy graph for weapon '%s'",
                  WeaponName(weapDef));
        return -1.0f;
    }
    // Each pass looks at the segment that ends at knot i, hence the start at 1. An x below the
    // first knot continues the line of the first segment.
    for (int i = 1; i < count; ++i)
    {
        if (x > knots[i][0])
            continue;
        const float span = knots[i][0] - knots[i - 1][0];
        // Keeps the division below from dividing by zero. In a later segment x already lies beyond
        // the previous knot, so this happens only when the first two knots share an x.
        if (span <= 0.0f)
            return knots[i][1];
        // Between the knots (0.2, 0.8) and (0.6, 0.4), an x of 0.3 gives t = 0.25 and the value
        // 0.7.
        const float t = (x - knots[i - 1][0]) / span;
        return knots[i - 1][1] + (knots[i][1] - knots[i - 1][1]) * t;
    }
    // Also reached with a single knot, which forms no segment. In Actor_UpdateFinalAccuracy
    // positive factors keep the product negative, and Clamp01 makes it 0.
    return -1.0f;
}

// An actor is rated by its weapon's graph against AI, a client by a falloff set through dvars, and
// anything else as 0.
float Actor_GetAccuracyAtDistance(const Sentient *sentient, float distance)
{
    const GameEntity *ent = sentient->ent;
    if (ent && ent->actor)
    {
        // An unarmed actor has no fire to fear; scoring it must not end the level.
        const int weapon = Actor_GetWeaponIndex(ent->actor);
        if (weapon <= 0)
            return 0.0f;
        const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
        const float x = distance * kGraphScale;
        // Capped at 1, because beyond the last knot the graph answers -1 instead of holding its
        // last value.
        return Actor_AccuracyGraphValue(weapDef, AI_ACCURACY_GRAPH_VS_AI, x < 1.0f ? x : 1.0f);
    }
    if (!ent || !ent->client)
        return 0.0f;
    const float nearAccuracy = DvarFloat("ai_playerNearAccuracy", 0.5f);
    const float nearRange = DvarFloat("ai_playerNearRange", 800.0f);
    const float farAccuracy = DvarFloat("ai_playerFarAccuracy", 0.1f);
    const float farRange = DvarFloat("ai_playerFarRange", 2000.0f);
    float accuracy;
    // With the defaults, a distance of 1400 is halfway between 800 and 2000 and gives 0.3. The
    // last branch is reached only strictly between the two ranges, so its divisor is positive.
    if (distance <= nearRange)
        accuracy = nearAccuracy;
    else if (distance >= farRange)
        accuracy = farAccuracy;
    else
        accuracy = nearAccuracy + (farAccuracy - nearAccuracy) * (distance - nearRange) / (farRange - nearRange);
    // Scaled for the threat score, so this is no probability: with the defaults it runs from 0.5
    // to 2.5.
    return 5.0f * accuracy;
}

float Actor_PlayerStanceFactor(int pmFlags)
{
    // Tested first, so with both bits set the lower factor wins.
    if (pmFlags & 0x1)
        return 0.5f;
    if (pmFlags & 0x2)
        return 0.75f;
    return 1.0f;
}

// The sideways speed takes the vertical speed along the vertical part of the
// line to the player as well; scripts and the graphs are tuned with it.
float Actor_PlayerLateralFactor(const Vec3 &actorOrigin, const Vec3 &playerOrigin, const Vec3 &playerVelocity)
{
    Vec3 u = Vec3Sub(playerOrigin, actorOrigin);
    Vec3Normalize(u);
    // For a player straight along x from the actor, a velocity of 125 along y gives 125 and, with
    // the default limit, the factor 0.5. Level movement straight towards or away from the actor
    // gives 0.
    float lateral = fabsf(playerVelocity.x * u.y - playerVelocity.y * u.x + playerVelocity.z * u.z);
    const float limit = DvarFloat("ai_accu_player_lateral_speed", 250.0f);
    if (lateral > limit)
        lateral = limit;
    const float factor = 1.0f - lateral / limit;
    // The floor leaves a fast player some chance of being hit; with the default limit it takes
    // over above a speed of 225.
    return factor < 0.1f ? 0.1f : factor;
}

float Actor_UpdateFinalAccuracy(Actor *actor, const WeaponDef *weapDef, float accuracyMod)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    GameEntity *target = enemy ? enemy->ent : nullptr;
    if (!target || !actor->ent)
    {
        // Stored as well as returned, so that the accuracy against an earlier enemy does not
        // linger in the actor.
        actor->finalaccuracy = 0.0f;
        return 0.0f;
    }
    const float d = Distance(actor->ent->currentOrigin, target->currentOrigin);
    float graph, stance = 1.0f, lateral = 1.0f, sight = 1.0f;
    if (!target->client)
    {
        const float x = d * kGraphScale;
        graph = Actor_AccuracyGraphValue(weapDef, AI_ACCURACY_GRAPH_VS_AI, x < 1.0f ? x : 1.0f);
    }
    else
    {
        // The dvar stretches the distance for players only: at 2, a player 1000 units away is read
        // from the graph at 0.5.
        const float x = d * DvarFloat("ai_accuracyDistScale", 1.0f) * kGraphScale;
        graph = Actor_AccuracyGraphValue(weapDef, AI_ACCURACY_GRAPH_VS_PLAYER, x < 1.0f ? x : 1.0f);
        const PlayerState &ps = target->client->ps;
        stance = Actor_PlayerStanceFactor(ps.pm_flags);
        lateral = Actor_PlayerLateralFactor(actor->ent->currentOrigin, target->currentOrigin,
                                            Vec3{ps.velocity[0], ps.velocity[1], ps.velocity[2]});
        // Not measured here: this is the value Actor_UpdatePlayerSightAccuracy left, so it is as
        // old as the last such call.
        sight = actor->playerSightAccuracy;
    }
    // The factors multiply, so a single 0 makes the result 0. An accuracy of 0.8, a graph value,
    // stance and lateral factor of 0.5 each and a sight of 0.7 give 0.07 when the other two are 1.
    const float final =
        Clamp01(actor->accuracy * enemy->attackeraccuracy * accuracyMod * graph * stance * lateral * sight);
    actor->finalaccuracy = final;
    return final;
}

float Actor_GetPlayerSightFraction(Actor *actor, Sentient *player)
{
    if (!player || !player->ent)
        return 0.1f;
    Vec3 top;
    Sentient_GetEyePosition(player, &top);
    const Vec3 bottom = player->ent->currentOrigin;
    const Vec3 height = Vec3Sub(top, bottom);
    // On a turret neither the eye nor the geometry is fixed, and the getters below answer false.
    const bool fixEye = !Actor_IsUsingTurret(actor);
    colgeom_visitor_inlined_t<kSightGeometrySlots> &visitor = actor->physics.geomVisitor;
    if (fixEye)
    {
        const Vec3 eye = Actor_GetCurrentEyePosition(actor);
        const Vec3 middle = Vec3Mad(bottom, 0.5f, height);
        // The points tested lie between the origin and the eye, so half that height around the
        // middle reaches all of them; the extra unit is margin.
        Actor_GatherSightCollision(eye, middle, Vec3Length(height) * 0.5f + 1.0f, &visitor);
        // A full visitor may have left geometry out: the traces then take the whole world.
        const bool complete = visitor.count < kSightGeometrySlots;
        // With a null list Actor_GetPlayerSightGeometry answers false, while
        // Actor_GetPlayerSightEye still gives the fixed eye.
        s_fixedEye = {actor, eye, complete ? visitor.entries : nullptr, complete ? visitor.count : 0};
    }
    // The worths add up to 100. With only the upper two points visible the sum is 40 and the
    // fraction 0.4.
    const struct
    {
        float along;
        int worth;
    } points[] = {{1.0f, 10}, {0.75f, 30}, {0.5f, 30}, {0.25f, 30}};
    int sum = 0;
    for (const auto &p : points)
    {
        const Vec3 point = Vec3Mad(bottom, p.along, height);
        if (Actor_CanSeePoint(actor, actor->fovcosine, actor->maxsightdistsqrd, player->ent->s.number, point))
            sum += p.worth;
    }
    // Must be undone before returning: the list points into the actor's visitor, which is emptied
    // here, and later sight tests would otherwise still get the old eye.
    if (fixEye)
    {
        s_fixedEye = {nullptr, {0.0f, 0.0f, 0.0f}, nullptr, 0};
        CM_EmptyInlineVisitor(&visitor, &visitor.count);
    }
    const float fraction = (float)sum * 0.01f;
    return fraction < 0.1f ? 0.1f : fraction;
}

// Answers only for the actor being measured; for another one it returns false and leaves eye
// untouched.
bool Actor_GetPlayerSightEye(const Actor *actor, Vec3 *eye)
{
    if (!actor || s_fixedEye.actor != actor)
        return false;
    *eye = s_fixedEye.eye;
    return true;
}

bool Actor_GetPlayerSightGeometry(const Actor *actor, const TraceGeometryEntry **list, int *count)
{
    if (!actor || s_fixedEye.actor != actor || !s_fixedEye.list)
        return false;
    *list = s_fixedEye.list;
    *count = s_fixedEye.count;
    return true;
}

// The 1 for other enemies clears the fraction left from an earlier player enemy.
void Actor_UpdatePlayerSightAccuracy(Actor *actor)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (enemy && enemy->ent && enemy->ent->client)
        actor->playerSightAccuracy = Actor_GetPlayerSightFraction(actor, enemy);
    else
        actor->playerSightAccuracy = 1.0f;
}
