// Suppression and friendly-fire lines: every bullet that passes an actor
// leaves the line of fire in one of its four records. An enemy's shots at
// an actor in cover suppress it (the meter rises, "suppression", and the
// line becomes a half-plane its path searches keep to); a friend's shots
// block its moves across the friend's line for a while. Included through
// ai/ai.h; everything runs on the main thread.
#pragma once

struct Actor;
struct Sentient;

enum
{
    ACTOR_SUPPRESSION_PLANES = 4,   // one half-plane a record
};

// The reaction to a bullet line passing the actor (from the AI events).
void Actor_OnBulletPassed(Actor *actor, Sentient *shooter, const float *start, const float *end);
// Once a think: the meter falls and old records are freed; "suppression_end"
// when the last enemy record goes.
void Actor_UpdateSuppression(Actor *actor);
// Frees the shooter's records of the actor ("suppression_end" when that
// ends its suppression).
void Actor_ClearSuppressionFrom(Actor *actor, const Sentient *shooter);
// The same in every suppressed actor of the shooter's enemy team (the
// shooter died or was flashbanged).
void Actor_ClearSuppressionFromAll(const Sentient *shooter);

// Suppressed while the start time is positive or a record is in use.
bool Actor_IsSuppressed(const Actor *actor);
// A friendly-fire block is in use.
bool Actor_HasFriendlyFireBlock(const Actor *actor);
// An enemy record younger than "suppressionwait" (never with
// "ignoresuppression").
bool Actor_IsSuppressionWaiting(const Actor *actor);
// The half-planes {p : normal . p <= distance} of the records in use, in
// record order (all of them, or the friendly ones); returns the count, 0..4.
int Actor_GetSuppressionPlanes(const Actor *actor, float normals[][2], float *distances);
int Actor_GetFriendlyFirePlanes(const Actor *actor, float normals[][2], float distances[]);
// The sentient is of the actor's enemy team.
bool Actor_IsEnemyTeam(const Actor *actor, const Sentient *sentient);
// The actor stands at its claimed node, or at a cover, concealment or
// turret node nearest to it (32 units across, 80 high).
bool Actor_IsAtCover(Actor *actor);
