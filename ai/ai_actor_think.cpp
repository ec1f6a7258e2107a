// The actor's think, once a 50 ms server frame and in a fixed order: the
// behaviour states run until none asks to think again, then the entity
// follows where they moved it, delayed deaths land, triggers are touched and
// the goal notifies and the snapshot's model record are brought up to date.
#include "ai/ai_actor_life_local.h"
#include "ai/ai_phys_local.h"

#include <initializer_list>
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

// Carries an actor through one server frame and handles touches on it. Actor_Think loops over the
// behaviour state, and the state's last result decides the ending: a finished actor becomes a
// corpse or is freed, while the others also get their goal notifies. Several of the calls on the
// way can free the entity, so StillOwns is asked after them and the think stops at once when it
// fails. The hooks in g_actorThinkHooks, when set, take the place of the state machine's own think
// and touch.
ActorThinkHooks g_actorThinkHooks;

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kModUnknown = 0;
const int kHitLocHead = 2;
const int kCoverNodeMask = 0x41FFC;
const int kNodeFlagFaceAngle = 0x8000;
const int kOrientModeNode = 6;
// A chain of distinct actors cannot be longer than the pool, so this bound also ends a walk around
// a loop.
const int kMaxChainSteps = AI_MAX_ACTORS;
// A state machine that keeps asking to think again would hold the frame
// forever; past this many rounds the think ends for this frame.
const int kMaxThinkRounds = 64;

// Maps an angle to the range from -180 up to but not including 180: 345 is 0.958 turns, one whole
// turn is taken off, and -15 remains.
float Normalize180(float angle)
{
    const float turns = angle / 360.0f;
    return (turns - floorf(turns + 0.5f)) * 360.0f;
}

bool StillOwns(const GameEntity *ent, const Actor *actor)
{
    // inUse alone is not enough, because a freed entity can be taken up again for something else
    // before the call returns.
    return ent->inUse && ent->actor == actor;
}

// The blocked-by chain: an actor blocked by an actor that is itself waiting
// keeps waiting on the head of the chain while that one's repath is due.
void UpdateBlockedBy(Actor *actor)
{
    Actor *head = actor->blockedBy;
    if (actor->animMode == AI_ANIM_CODE && head)
    {
        // The head is the actor whose blockedBy points to itself. The walk stops there, at a null
        // link, or at the step limit.
        for (int step = 0; head && head->blockedBy != head && step < kMaxChainSteps; ++step)
            head = head->blockedBy;
        if (head && head->blockedBy == head && head->ent)
        {
            int due = head->nextPathTime;
            // While the head's own think is still due, it gets one more frame to repath. At level
            // time 1000 with nextPathTime 980 and nextthink 1000, due becomes 1030 and the wait
            // holds; once the head has thought and its nextthink is 1050, due stays 980 and the
            // wait ends.
            if (G_LevelTime() >= head->ent->nextthink)
                due += ACTOR_THINK_MSEC;
            // An actor that the head is itself blocked by must not wait on the head, or the two
            // would hold each other up.
            if (due > G_LevelTime() && actor->ent != head->blockedByEntity)
            {
                actor->blockedBy = head->blockedBy;
                actor->blockedByEntity = head->blockedByEntity;
                return;
            }
        }
    }
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
}

int StateThink(Actor *actor)
{
    return g_actorThinkHooks.stateThink ? g_actorThinkHooks.stateThink(actor) : Actor_CallStateThink(actor);
}

bool CopyNameIfChanged(char *to, const char *from)
{
    // Compares only the 63 characters that can be stored, so a longer name that was cut on an
    // earlier copy still counts as unchanged.
    if (!strncmp(to, from, ACTOR_MODEL_NAME_SIZE - 1))
        return false;
    size_t length = strlen(from);
    if (length > ACTOR_MODEL_NAME_SIZE - 1)
        length = ACTOR_MODEL_NAME_SIZE - 1;
    memcpy(to, from, length);
    to[length] = 0;
    return true;
}

// The result is the caller's buffer, so it must be used before the next call with the same buffer.
// An index of 0 or out of range gives an empty name.
const char *ModelName(int index, char *buffer)
{
    buffer[0] = 0;
    if (index > 0 && index < MAX_MODELS)
        SV_GetConfigstring(CS_MODELS + index, buffer, ACTOR_MODEL_NAME_SIZE);
    return buffer;
}

const char *StringOf(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : "";
}

bool DelayedDeathHeldBack(const Actor *actor)
{
    // queuedLevel is an index, not a count, so level 0 still checks one entry.
    for (int i = 0; i <= actor->queuedLevel && i < ACTOR_STATE_STACK; ++i)
    {
        if (actor->queuedStack[i] == AIS_ANIMSCRIPTED || actor->queuedStack[i] == AIS_NEGOTIATION)
            return true;
    }
    return false;
}
}   // namespace

bool Actor_QueuedStackHoldsScriptedOrNegotiation(const Actor *actor)
{
    return DelayedDeathHeldBack(actor);
}

void Actor_Think(GameEntity *ent)
{
    if (!gdvar.g_ai->current.enabled)
    {
        ent->nextthink = G_LevelTime() + ACTOR_THINK_MSEC;
        return;
    }
    if (!Com_GetServerDObj(ent->s.number))
    {
        Com_Printf(CON_CHANNEL_AI, "^3Deleting AI without a model.\n");
        G_FreeEntity(ent);
        return;
    }
    Actor *actor = ent->actor;
    if (!actor)
        return;

    Actor_SeamLogStep('S');
    Actor_UpdateSuppression(actor);
    if (actor->physics.physicsActive)
        UpdateBlockedBy(actor);

    int result = ACTOR_THINK_DONE;
    for (int round = 0; round < kMaxThinkRounds; ++round)
    {
        if (actor->transitionCount)
        {
            Actor_SeamLogStep('T');
            Actor_ApplyTransitions(actor);
        }
        Actor_UpdatePushingEntity(actor);
        Actor_SeamLogStep('O');
        G_CheckHitByObject(ent);
        if (!StillOwns(ent, actor))
            return;
        Actor_SeamLogStep('K');
        result = StateThink(actor);
        if (!StillOwns(ent, actor))
            return;
        if (result != ACTOR_THINK_AGAIN)
            break;
    }
    // The result is still ACTOR_THINK_AGAIN here, which the rest of the think treats as not
    // finished: the goal notifies go out and the next think is scheduled as usual.
    if (result == ACTOR_THINK_AGAIN)
        Com_PrintWarning(CON_CHANNEL_AI, "^3actor %d kept asking to think again; the think ends for this frame\n",
                         ent->s.number);

    Sentient *sentient = actor->sentient;
    const Vec3 origin = ent->currentOrigin;
    const bool originChanged = origin.x != sentient->lastPosition.x || origin.y != sentient->lastPosition.y ||
                               origin.z != sentient->lastPosition.z;
    sentient->lastPosition = origin;

    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    // For a scripted animation trDelta carries the animation's absolute origin and angles, while
    // trBase below keeps the entity's own.
    if (const AnimScriptedState *scripted = static_cast<const AnimScriptedState *>(ent->scriptedAnim))
    {
        Vec3 angles;
        AxisToAngles(scripted->axis, angles);
        for (int i = 0; i < 3; ++i)
        {
            pos.trDelta[i] = scripted->origin[i];
            apos.trDelta[i] = angles[i];
        }
    }
    bool anglesChanged = false;
    // apos.trBase still holds the angles of the last update, so this comparison has to come before
    // the loop that overwrites them.
    for (int i = 0; i < 3; ++i)
        anglesChanged = anglesChanged || apos.trBase[i] != ent->currentAngles[i];
    const bool moved = originChanged || anglesChanged;
    for (Trajectory *tr : {&pos, &apos})
        tr->trType = tr->trType >= 10 && tr->trType <= 12 ? 12 : TR_INTERPOLATE;
    for (int i = 0; i < 3; ++i)
    {
        pos.trBase[i] = origin[i];
        apos.trBase[i] = ent->currentAngles[i];
    }

    if (originChanged)
    {
        Actor_SeamLogStep('L');
        SV_LinkEntity(ent);
        g_aiPhysCurrent = &actor->physics;
        if (actor->physics.physicsActive)
            AIPhys_FootstepEvent(actor);
        AIPhys_FoliageSound(actor);
    }

    // Once a second per sentient a move (or a cache without a node) sends the
    // nearest node to be searched for again.
    Actor_SeamLogStep('N');
    if (Sentient_ShouldRepath(sentient, originChanged))
        Sentient_InvalidateNearestNode(sentient);
    Sentient_UpdateNodeBlocking(sentient);

    if (BG_ActorIsProne(&actor->prone, G_LevelTime()))
    {
        // Turning in place is enough to update the prone pose, whereas the relinking above asks
        // for a changed origin.
        if (moved)
            Actor_UpdateProne(actor, true);
    }
    else
    {
        actor->physics.prone = 0;
    }

    Actor_SeamLogStep('U');
    Actor_UpdateLookAt(actor);

    if (actor->delayeddeath && !DelayedDeathHeldBack(actor))
    {
        GameEntity *attacker = sentient->attacker;
        // Asks for one point more than the health left, so an actor kept alive at 1 health is hit
        // for 2.
        G_Damage(ent, attacker, attacker, nullptr, &ent->currentOrigin.x, ent->health + 1, 0, kModUnknown, -1,
                 kHitLocHead, 0, 0);
        if (!StillOwns(ent, actor))
            return;
    }

    if (actor->physics.physicsActive && !actor->ignoretriggers)
        G_TouchTriggers(ent);
    if (!StillOwns(ent, actor))
        return;

    if (result != ACTOR_THINK_FINISHED)
    {
        Actor_SeamLogStep('G');
        Actor_CheckGoalNotifies(actor);
        if (!StillOwns(ent, actor))
            return;
    }

    Actor_UpdateModelRecord(actor);

    // A successful change to a corpse falls through and schedules the entity's next think; a
    // failed one frees the entity and returns before nextthink could be written to it.
    if (result == ACTOR_THINK_FINISHED && !Actor_BecomeCorpse(ent))
    {
        G_FreeEntity(ent);
        return;
    }
    ent->nextthink = G_LevelTime() + ACTOR_THINK_MSEC;
}

bool Actor_IsAtGoalForNotify(Actor *actor)
{
    if (!Actor_IsInGoal(actor))
        return false;
    // Facing matters only when the script sets no orientation and the code orients by node;
    // otherwise being in the goal is enough.
    if (actor->scriptOrient.mode != 0 || actor->codeOrient.mode != kOrientModeNode)
        return true;
    const PathNode *node = actor->sentient->node;
    // The mask has bits 2 to 12 and 18 set, so a node of type 5 gives 32, matches, and needs no
    // facing check. Of the other types, only nodes with the face-angle flag go on to the 20 degree
    // test.
    if (!node || ((1 << node->type) & kCoverNodeMask) || !(node->spawnflags & kNodeFlagFaceAngle))
        return true;
    const Vec2 facing = Vec2{node->forward[0], node->forward[1]};
    const float nodeYaw = Vec2ToYaw(facing);
    return fabsf(Normalize180(actor->ent->currentAngles.y - nodeYaw)) <= 20.0f;
}

void Actor_CheckGoalNotifies(Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (Actor_IsAtGoalForNotify(actor))
        Scr_NotifyEntity(kInst, ent->s.number, 0, scr_const.goal, 0);
    // The goal notify goes out on each think spent at the goal, and the entity may be gone after
    // it.
    if (!StillOwns(ent, actor) || !actor->runToFlag)
        return;
    const Vec3 &at = ent->currentOrigin;
    const float dx = at.x - actor->runToPos.x;
    const float dy = at.y - actor->runToPos.y;
    if (fabsf(at.z - actor->runToPos.z) <= 80.0f && dx * dx + dy * dy <= 2.0f * 2.0f)
    {
        // Cleared before the notify, so arrival is reported once and a new run-to set during the
        // call is not wiped.
        actor->runToFlag = 0;
        Scr_NotifyEntity(kInst, ent->s.number, 0, scr_const.runto_arrived, 0);
    }
}

void Actor_UpdateModelRecord(Actor *actor)
{
    GameEntity *ent = actor->ent;
    ActorState &state = actor->state;
    ActorModelRecord &record = g_actorModelRecords[Actor_SlotNumber(actor)];
    char name[ACTOR_MODEL_NAME_SIZE];

    state.modelindex = ent->model;
    CopyNameIfChanged(record.modelName, ModelName(ent->model, name));
    for (int i = 0; i < ACTOR_ATTACHMENTS; ++i)
    {
        const int model = ent->attachModelNames[i];
        const ScrStringId tag = model ? ent->attachTagNames[i] : 0;
        state.attachModelIndex[i] = model;
        state.attachTagIndex[i] = tag ? G_TagIndex(StringOf(tag)) : 0;
        CopyNameIfChanged(record.attachModelNames[i], ModelName(model, name));
        CopyNameIfChanged(record.attachTagNames[i], StringOf(tag));
    }

    const TagLinkInfo *link = ent->tagInfo;
    const GameEntity *parent = link ? link->parent : nullptr;
    // A parent ruled out here is recorded as no link at all, and the else branch also clears what
    // an earlier link left behind.
    if (parent && !(parent->svFlags & 0x1) && parent->s.eType != 11)
    {
        state.attachedEntNum = parent->s.number;
        state.attachedTagIndex = link->name ? G_TagIndex(StringOf(link->name)) : 0;
        record.linkedEntNum = parent->s.number;
        record.linkTagIndex = link->index;
        CopyNameIfChanged(record.linkTagName, StringOf(link->name));
    }
    else
    {
        state.attachedEntNum = ACTOR_NONE_ENTNUM;
        state.attachedTagIndex = 0;
        record.linkedEntNum = ACTOR_NONE_ENTNUM;
        record.linkTagIndex = 0;
        CopyNameIfChanged(record.linkTagName, "");
    }

    const AnimScriptedState *scripted = static_cast<const AnimScriptedState *>(ent->scriptedAnim);
    state.animScriptedAnim = scripted ? scripted->anim : 0;
    state.animScriptedAnimTime = scripted ? scripted->startTime : 0;
    record.actorNum = Actor_SlotNumber(actor);
    record.entityNum = ent->s.number;
    record.scriptedAnim = state.animScriptedAnim;
    record.scriptedAnimTime = state.animScriptedAnimTime;
    ent->s.lerp.u.actor.index.actorNum = Actor_SlotNumber(actor);
}

void Actor_Touch(GameEntity *self, GameEntity *other, int touched)
{
    // The touch hook replaces the whole handler, including the check for an actor; stateTouch
    // replaces only the final dispatch to the state.
    if (g_actorThinkHooks.touch)
    {
        g_actorThinkHooks.touch(self, other, touched);
        return;
    }
    if (!self->actor)
        return;
    if (g_actorThinkHooks.stateTouch)
        g_actorThinkHooks.stateTouch(self->actor, other);
    else
        Actor_CallStateTouch(self->actor, other);
}
