// The actor methods with which the animation scripts make an actor fight
// beside its shooting, cover and grenades: dropping its weapon, turrets,
// enemies and entity targets, the potential threat, what it knows of
// enemies near a point or in a volume, which species it talks to,
// suppression and flashbangs.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/item/g_items.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Animation scripts steer an actor's weapon, turret, targets and flash state through these
// handlers, which change fields of the Actor and its Sentient and add any answer to the server
// script instance. Turret calls share two helpers: one checks the script's argument, the other
// checks that the actor and the turret still agree on who uses it. What an actor knows of others
// sits in sentientInfo, indexed by the slot of the other in g_sentients; clearing an enemy wipes
// the time there that the radius question later reads.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kDeathState = 6;
const int kKnownEnemyMsec = 10000;
const int kTurretInUseFlag = 0x4000000;
const float kDropCentreRaise = 2.0f;

// Argument 0 as a turret entity; the error blames the argument.
GameEntity *TurretParam()
{
    GameEntity *turret = Scr_GetEntity(0);
    // For a missing entity or one without turret data the error is raised here, and null tells the
    // caller to stop without adding an answer.
    if (!turret || !turret->turret)
    {
        Scr_ParamError(0, kInst, "can only use a turret");
        return nullptr;
    }
    return turret;
}

// The actor's turret while its entity is the turret's user.
GameEntity *TurretInUse(const Actor *actor)
{
    GameEntity *turret = actor->turret;
    // The actor's pointer alone is not enough: it can still name a turret whose owner is by now
    // someone else, and then the result is null.
    return turret && EntHandle_GetEnt(&turret->ownerNum) == actor->ent ? turret : nullptr;
}

int SentientSlot(const Sentient *sentient)
{
    // Pointer subtraction counts elements, so &g_sentients[5] gives 5, the same index sentientInfo
    // uses. A pointer outside the pool gives -1, which callers must test before indexing.
    const ptrdiff_t slot = sentient - g_sentients;
    return slot >= 0 && slot < SENTIENT_POOL_SIZE ? (int)slot : -1;
}

// Others' actors that are left out of the known-enemy questions.
bool ExemptFromEnemyChecks(const GameEntity *ent)
{
    // An entity without an actor is never exempt.
    const Actor *other = ent->actor;
    return other && (other->ignoreforfixednodesafecheck || Actor_GetAIState(other) == kDeathState);
}
}   // namespace

void ActorCmd_DropWeapon(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (!I_stricmp(name, "none"))
        return;
    // The asset registration callback is handed over only while the level still allows
    // registration; later the name is merely looked up. In both cases index 0 means an unknown
    // weapon.
    const int weapon = G_LevelRegistrationAllowed() ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                                                    : BG_FindWeaponIndexForName(name);
    if (!weapon)
    {
        Scr_Errorf(kInst, false, "unknown weapon '%s' in dropWeapon", name);
        return;
    }
    const ScrStringId hand = Scr_GetConstString(kInst, 1);
    // A hand other than left or right raises no error and gives tag 0.
    const ScrStringId tag = hand == scr_const.left    ? scr_const.tag_weapon_left
                            : hand == scr_const.right ? scr_const.tag_weapon_right
                                                      : 0;
    const float speed = Scr_GetFloat(kInst, 2);
    GameEntity *ent = actor->ent;
    GameEntity *item = Drop_Weapon(ent, weapon, 0, tag, 0.0f, 0.0f);
    if (!item)
        return;
    Trajectory &pos = item->s.lerp.pos;
    Vec3 velocity = {0, 0, 0};
    if (speed != 0.0f)
    {
        // Thrown away from the actor's middle.
        const Vec3 centre = {ent->currentOrigin.x, ent->currentOrigin.y,
                             ent->currentOrigin.z + (ent->maxs.z - ent->mins.z) * 0.5f + kDropCentreRaise};
        // The direction runs from the raised middle of the body to the item. With an origin height
        // of 100 and bounds from 0 to 72 the middle lies at 100 + 36 + 2 = 138. Normalizing makes
        // speed the length of the velocity, and a negative speed turns it round.
        Vec3 dir = Vec3Sub(item->currentOrigin, centre);
        Vec3Normalize(dir);
        velocity = Vec3Scale(dir, speed);
    }
    // These replace any velocity Drop_Weapon left, so a speed of 0 writes a zero velocity. The
    // start time is set along with them, so the new motion counts from the current level time.
    pos.trDelta[0] = velocity.x;
    pos.trDelta[1] = velocity.y;
    pos.trDelta[2] = velocity.z;
    pos.trTime = level.time;
}

void ActorCmd_UseTurret(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *turret = TurretParam();
    if (!turret)
        return;
    if (!Turret_CanActorUse(turret, actor))
    {
        // A refusal also forgets any turret the actor had before.
        actor->turret = nullptr;
        Scr_AddInt(kInst, 0);
        return;
    }
    // The turret's ownerNum is not written in this handler, and TurretInUse needs it too:
    // GetTurret answers only once the owner is this actor's entity.
    actor->turret = turret;
    turret->flags |= kTurretInUseFlag;
    Scr_AddInt(kInst, 1);
}

void ActorCmd_CanUseTurret(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Asks the same question as UseTurret but leaves the actor's pointer and the turret's flag as
    // they are.
    if (GameEntity *turret = TurretParam())
        Scr_AddInt(kInst, Turret_CanActorUse(turret, actor) ? 1 : 0);
}

void ActorCmd_StopUseTurret(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // The stop call runs only if the actor really is the user, so another user's turret is left
    // alone. The pointer is cleared afterwards in either case, because the check reads it.
    if (TurretInUse(actor))
        Actor_StopUsingTurret(actor);
    actor->turret = nullptr;
}

void ActorCmd_GetTurret(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // With no turret in use, no value is added.
    if (GameEntity *turret = TurretInUse(actor))
        Scr_AddEntity(turret);
}

void ActorCmd_SetTurretAnim(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    actor->turretAnim = (uint16_t)(Scr_GetAnim(0, Actor_GetAnimTree(actor->ent)) & 0xffffu);
    actor->turretAnimSet = 1;
}

void ActorCmd_ClearEnemy(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Sentient *self = actor->sentient;
    // Fetched before Sentient_SetEnemy clears it, since the steps in between need to know who the
    // enemy was.
    GameEntity *enemy = EntHandle_GetEnt(&self->enemy);
    if (enemy && enemy->sentient)
    {
        const int slot = SentientSlot(enemy->sentient);
        // Time 0 stands for never known, so IsKnownEnemyInRadius passes over this enemy until a
        // new time is recorded.
        if (slot >= 0)
            actor->sentientInfo[slot].lastKnownTime = 0;
        actor->likelyEnemyNode = nullptr;
    }
    // An entity target made the enemy (it has no sentient) goes with it.
    if (enemy && EntHandle_GetEnt(&self->entityTarget) == enemy)
        EntHandle_SetEnt(&self->entityTarget, nullptr);
    Sentient_SetEnemy(self, nullptr, true);
}

void ActorCmd_SetEntityTarget(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *target = Scr_GetEntity(0);
    if (!target)
        return;
    if (target->sentient)
    {
        Scr_Error(kInst, "Do not use setentitytarget to set an AI or player as a target", false);
        return;
    }
    float weight = Scr_GetNumParam(kInst) > 1 ? Scr_GetFloat(kInst, 1) : 1.0f;
    // The negated test sends NaN to 0 along with zero and negative weights. So -3 becomes 0, 0.4
    // stays and 2.5 becomes 1; an omitted weight is 1.
    if (!(weight > 0.0f))
        weight = 0.0f;
    else if (weight > 1.0f)
        weight = 1.0f;
    Sentient *self = actor->sentient;
    EntHandle_SetEnt(&self->entityTarget, target);
    self->entityTargetWeight = weight;
    // Only full weight makes the target the enemy at once; a smaller one is just stored. The exact
    // comparison works because the clamp assigns 1.0f itself.
    if (weight == 1.0f)
        Sentient_SetEnemy(self, target, true);
}

void ActorCmd_ClearEntityTarget(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Sentient *self = actor->sentient;
    GameEntity *target = EntHandle_GetEnt(&self->entityTarget);
    // The enemy is dropped only when it is this very target; an enemy gained in another way stays.
    // The comparison has to come before the handle is cleared.
    if (target && target == EntHandle_GetEnt(&self->enemy))
        Sentient_SetEnemy(self, nullptr, true);
    EntHandle_SetEnt(&self->entityTarget, nullptr);
}

void ActorCmd_SetPotentialThreat(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "illegal call to setpotentialthreat()\n", false);
        return;
    }
    // The yaw in degrees becomes a unit direction in the horizontal plane: 0 gives (1, 0) and 90
    // gives about (0, 1).
    const float yaw = Scr_GetFloat(kInst, 0) * COM_DEG2RAD;
    actor->potentialThreatSet = 1;
    actor->potentialThreatDir[0] = cosf(yaw);
    actor->potentialThreatDir[1] = sinf(yaw);
}

void ActorCmd_ClearPotentialThreat(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (Scr_GetNumParam(kInst) != 0)
    {
        Scr_Error(kInst, "illegal call to clearpotentialthreat()\n", false);
        return;
    }
    // Only the flag is cleared; the old direction stays in its fields.
    actor->potentialThreatSet = 0;
}

// 0 when an enemy is known near the point and 1 when none is: scripts test
// the answer for "nobody there", so it is kept the way they read it.
void ActorCmd_IsKnownEnemyInRadius(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 centre;
    Scr_GetVector(kInst, 0, &centre.x);
    const float radius = Scr_GetFloat(kInst, 1);
    // A zero radius answers "nobody there" without a search.
    if (radius == 0.0f)
    {
        Scr_AddInt(kInst, 1);
        return;
    }
    // An actor without a sentient is treated as being on the free team, so members of that team
    // are skipped for it.
    const int team = actor->sentient ? actor->sentient->team : SENTIENT_TEAM_FREE;
    const int now = level.time;
    for (int slot = 0; slot < SENTIENT_POOL_SIZE; ++slot)
    {
        const Sentient &other = g_sentients[slot];
        if (!other.inUse || other.team == team || !other.ent || other.ent->health == 0)
            continue;
        if (ExemptFromEnemyChecks(other.ent))
            continue;
        const ActorSentientInfo &info = actor->sentientInfo[slot];
        // At level time 50000 a record from 40000 still counts and one from 39999 is too old.
        if (!info.lastKnownTime || now - info.lastKnownTime > kKnownEnemyMsec)
            continue;
        // Measured from where the enemy was last known to be, not from where it stands now. The
        // first match settles the answer.
        if (Actor_WithinRadius(info.lastKnownPos, centre, radius))
        {
            Scr_AddInt(kInst, 0);
            return;
        }
    }
    Scr_AddInt(kInst, 1);
}

// The same reading as the radius question: 0 when such an enemy exists.
void ActorCmd_IsKnownEnemyInVolume(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *volume = Scr_GetEntity(0);
    // Without a volume neither 0 nor 1 is added.
    if (!volume)
        return;
    const Sentient *found = Actor_FindEnemyNearFixedNode(actor, volume, actor->codeGoal.pos, 0.0f);
    Scr_AddInt(kInst, found ? 0 : 1);
}

void ActorCmd_SetTalkToSpecies(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // One bit for each species named. No arguments leave 0, which shares with no species; "all"
    // sets every bit and ends the loop, whatever came before it. Other names add no bit and raise
    // no error.
    int mask = 0;
    const unsigned count = Scr_GetNumParam(kInst);
    for (unsigned i = 0; i < count; ++i)
    {
        const ScrStringId species = Scr_GetConstString(kInst, i);
        if (species == scr_const.all)
        {
            actor->shareSpeciesMask = -1;
            return;
        }
        if (species == scr_const.human)
            mask |= 1 << ACTOR_SPECIES_HUMAN;
        else if (species == scr_const.dog)
            mask |= 1 << ACTOR_SPECIES_DOG;
    }
    actor->shareSpeciesMask = mask;
}

void ActorCmd_IsSuppressed(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Scr_AddInt(kInst, actor->suppressionstarttime > 0 ? 1 : 0);
}

// A friendly-fire block in one of the records holds the actor's moves.
void ActorCmd_IsMoveSuppressed(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    int blocked = 0;
    for (const ActorSuppressor &record : actor->suppressors)
    {
        // A record counts only with a nonzero time and the friendly mark; one such record is
        // enough.
        if (record.time && record.friendly)
            blocked = 1;
    }
    Scr_AddInt(kInst, blocked);
}

void ActorCmd_SetFlashbangImmunity(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Invalid call to setFlashbangImmunity().", false);
        return;
    }
    // SetFlashbanged takes any nonzero value as immune. Setting it here does not end a flash
    // already running.
    actor->flashbangimmunity = Scr_GetInt(kInst, 0);
}

void ActorCmd_SetFlashbanged(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 1 || count > 2)
    {
        Scr_Error(kInst, "Invalid call to setFlashBanged().", false);
        return;
    }
    const int on = Scr_GetInt(kInst, 0);
    const float strength = count > 1 ? Scr_GetFloat(kInst, 1) : 1.0f;
    // An immune actor is handled like an "off" call, so a new flash on it also wipes the state
    // left by an earlier one.
    if (!on || actor->flashbangimmunity)
    {
        actor->flashbanged = 0;
        actor->flashAmount = 0.0f;
        return;
    }
    // A weaker flash never lowers the amount: 0.5 after 0.8 leaves 0.8. In this handler only the
    // branch above brings it back to 0.
    if (strength > actor->flashAmount)
        actor->flashAmount = strength;
    actor->flashbanged = 1;
    actor->badPlaceFlee = 0;
    // A blinded shooter holds nobody down any more.
    Actor_ClearSuppressionFromAll(actor->sentient);
}

void ActorCmd_GetFlashbangedStrength(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Scr_AddFloat(kInst, actor->flashAmount);
}
