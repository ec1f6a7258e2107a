// Getting away from a grenade: keep a path that stays clear of it, run to an
// escape node, run away without passing the enemy, or cower where one stands.
#include "ai/ai_grenade_react.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_actor_seams.h"
#include "game/game.h"

namespace
{
// How far a flight may lead toward the enemy beyond the nearer of the actor
// and the grenade.
const float kTowardEnemySlack = 15.0f;

int &SubState(Actor *actor) { return actor->subState[actor->stateLevel]; }

// An actor without an enemy takes the thrower of the grenade for one, when
// it has known of him.
void TakeThrowerForEnemy(Actor *actor, GameEntity *grenade)
{
    Sentient *self = actor->sentient;
    if (!self || EntHandle_GetEnt(&self->enemy))
        return;
    GameEntity *parent = EntHandle_GetEnt(&grenade->parent);
    Sentient *thrower = parent ? parent->sentient : nullptr;
    if (!thrower || thrower == self || thrower->team == self->team || Actor_NeverKnewSentient(actor, thrower))
        return;
    Actor_UpdateLastKnownPos(actor, thrower);
    Sentient_SetEnemy(self, parent, true);
}

bool ShowsPlanes(const Actor *actor)
{
    const int num = actor->ent->s.number;
    const int shown = Dvar_GetInt("ai_showSuppression");
    return shown == num || (shown > 0 && Dvar_GetInt("ai_debugEntIndex") == num);
}
}   // namespace

bool Actor_GetGrenadeFleePlane(Actor *actor, float normal[2], float *distance)
{
    normal[0] = normal[1] = 0.0f;
    *distance = 0.0f;
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!enemy || !grenade)
        return false;
    const Vec3 &origin = actor->ent->currentOrigin;
    const Vec3 &landing = *G_GrenadeClaim(grenade).landing;
    normal[0] = enemy->currentOrigin.x - origin.x;
    normal[1] = enemy->currentOrigin.y - origin.y;
    const bool actorNearer = normal[0] * (origin.x - landing.x) + normal[1] * (origin.y - landing.y) > 0.0f;
    const Vec3 &p = actorNearer ? origin : landing;
    const float len = sqrtf(normal[0] * normal[0] + normal[1] * normal[1]);
    *distance = normal[0] * p.x + normal[1] * p.y + kTowardEnemySlack * len;
    if (ShowsPlanes(actor))
        G_DebugPlane(Vec3{normal[0], normal[1], 0.0f}, *distance, p);
    return true;
}

void Actor_Grenade_ChooseEscape(Actor *actor, bool replan)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade || !actor->ent)
    {
        SubState(actor) = AI_GRENADE_COWER;
        return;
    }
    const bool mine = EntHandle_GetEnt(&grenade->parent) == actor->ent;
    Actor_DropGrenade(actor);
    TakeThrowerForEnemy(actor, grenade);
    const Vec3 landing = *G_GrenadeClaim(grenade).landing;
    const float r = Actor_GrenadeDangerRadius(grenade);
    const Vec3 &origin = actor->ent->currentOrigin;

    if (!replan && Actor_HasPath(actor) && !Path_PassesNear(landing, origin, r * r, &actor->path))
    {
        SubState(actor) = AI_GRENADE_FLEE;
        return;
    }
    if (mine)
    {
        // One's own grenade fell short: the way to the goal may still be
        // the way out.
        Actor_UpdatePathToGoal(actor);
        if (!actor->ent)
            return;
        if (Actor_HasPath(actor) && Actor_IsSafeFromGrenade(actor, actor->path.pathgoalpos))
        {
            SubState(actor) = AI_GRENADE_FLEE;
            return;
        }
    }
    else
    {
        PathNode *node = Actor_FindGrenadeEscapeNode(landing, actor, r);
        if (node && Actor_FindPathToNode(actor, node))
        {
            actor->keepclaimednode = 0;
            actor->keepclaimednodeingoal = 0;
            actor->requestarrivalnotify = 0;
            actor->runToFlag = 0;
            Sentient_ClaimNode(node, actor->sentient);
            SubState(actor) = AI_GRENADE_TAKECOVER;
            return;
        }
    }
    float normal[2], distance;
    Actor_GetGrenadeFleePlane(actor, normal, &distance);
    if (Actor_FindPathAwayInsidePlanes(actor, landing, r, normal, distance, true) && Actor_HasPath(actor))
    {
        SubState(actor) = AI_GRENADE_FLEE;
        return;
    }
    if (actor->suppressionstarttime > 0 && Actor_FindPathAwayInsidePlanes(actor, landing, r, normal, distance, false) &&
        Actor_HasPath(actor))
    {
        SubState(actor) = AI_GRENADE_FLEE;
        return;
    }
    SubState(actor) = Actor_FindPathAway(actor, landing, r) && Actor_HasPath(actor) ? AI_GRENADE_FLEE : AI_GRENADE_COWER;
}
