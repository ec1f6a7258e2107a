// The behaviour-state machine: requests are queued and merged with the queue,
// the queued stack shows what the stack will be, and the queue is applied at
// the start of the actor's next think iteration.
#include "ai/ai_states.h"

#include "ai/ai_state_seams.h"

namespace
{
enum MergeResult
{
    MERGE_KEEP = -1,
    MERGE_CANCEL = 0,
    // 1..3: the two become one transition of that kind with the last one's state
};

// Row: kind of the second-last queued transition; column: kind of the last.
// A push then a set is a set; a pop then a push is a set; a push then a pop
// cancel out.
const int kMergeTable[AI_TRANSITION_KINDS][AI_TRANSITION_KINDS] = {
    {MERGE_KEEP, MERGE_KEEP, MERGE_KEEP, MERGE_KEEP},
    {MERGE_KEEP, AI_TRANSITION_SET, MERGE_KEEP, AI_TRANSITION_POP},
    {MERGE_KEEP, AI_TRANSITION_SET, MERGE_KEEP, MERGE_CANCEL},
    {MERGE_KEEP, MERGE_KEEP, AI_TRANSITION_SET, MERGE_KEEP},
};

// Push rules of the states that are pushed (7 to 10), as state bit masks.
struct PushRule
{
    int state;
    unsigned refusedBy;   // refused while the queued stack holds one of these at level 1 or above
    unsigned popsFirst;   // popped first, from the lowest level holding one of these
};
constexpr unsigned Bit(int state) { return 1u << state; }
const PushRule kPushRules[] = {
    {AIS_PAIN, Bit(AIS_ANIMSCRIPTED) | Bit(AIS_NEGOTIATION), Bit(AIS_PAIN) | Bit(AIS_ANIMCUSTOM)},
    {AIS_ANIMSCRIPTED, 0, Bit(AIS_PAIN) | Bit(AIS_ANIMSCRIPTED) | Bit(AIS_ANIMCUSTOM) | Bit(AIS_NEGOTIATION)},
    {AIS_ANIMCUSTOM, Bit(AIS_NEGOTIATION),
     Bit(AIS_PAIN) | Bit(AIS_ANIMSCRIPTED) | Bit(AIS_ANIMCUSTOM) | Bit(AIS_NEGOTIATION)},
    {AIS_NEGOTIATION, Bit(AIS_ANIMSCRIPTED),
     Bit(AIS_PAIN) | Bit(AIS_ANIMSCRIPTED) | Bit(AIS_ANIMCUSTOM) | Bit(AIS_NEGOTIATION)},
};

const ActorStateHandlers *s_stateTables[AI_STATE_SPECIES_COUNT] = {g_humanStateTable, g_dogStateTable};
const ActorStateHandlers *const kBuiltInTables[AI_STATE_SPECIES_COUNT] = {g_humanStateTable, g_dogStateTable};

const PushRule *FindPushRule(int state)
{
    for (const PushRule &rule : kPushRules)
        if (rule.state == state)
            return &rule;
    return nullptr;
}

bool InStateMask(unsigned mask, int state) { return state >= 0 && state < AIS_COUNT && (mask & Bit(state)); }

int SpeciesOf(const Actor *actor) { return actor->type == AI_STATE_SPECIES_DOG ? AI_STATE_SPECIES_DOG : AI_STATE_SPECIES_HUMAN; }

const ActorStateHandlers &RowOf(const Actor *actor, int state) { return Actor_GetStateRow(actor, state); }

// Warnings name the actor by its entity.
int EntityNumber(const Actor *actor) { return actor->ent ? actor->ent->s.number : -1; }

int TopState(const Actor *actor) { return Actor_GetCurrentState(actor); }

bool CallStart(Actor *actor, int state, int arg)
{
    const ActorStateHandlers &row = RowOf(actor, state);
    return row.start && row.start(actor, arg);
}
void CallFinish(Actor *actor, int state, int arg)
{
    if (const auto finish = RowOf(actor, state).finish)
        finish(actor, arg);
}
void CallSuspend(Actor *actor, int state, int arg)
{
    if (const auto suspend = RowOf(actor, state).suspend)
        suspend(actor, arg);
}
bool CallResume(Actor *actor, int state, int arg)
{
    const ActorStateHandlers &row = RowOf(actor, state);
    return row.resume && row.resume(actor, arg);
}

// The top entry becomes the state; the bottom one takes its start time.
void SetTop(Actor *actor, int state)
{
    actor->stateStack[actor->stateLevel] = state;
    if (actor->stateLevel == 0)
        actor->stateStartTime = G_LevelTime();
}

void StartExposedAtTop(Actor *actor)
{
    SetTop(actor, AIS_EXPOSED);
    CallStart(actor, AIS_EXPOSED, AIS_EXPOSED);
}

void MergeTransitions(Actor *actor)
{
    while (actor->transitionCount >= 2)
    {
        if (!actor->physics.physicsActive)
        {
            // Dead: only the first queued transition (the death set) stays.
            actor->transitionCount = 1;
            return;
        }
        ActorStateTransition &prev = actor->transitions[actor->transitionCount - 2];
        const ActorStateTransition &last = actor->transitions[actor->transitionCount - 1];
        const int prevKind = prev.kind >= 0 && prev.kind < AI_TRANSITION_KINDS ? prev.kind : 0;
        const int lastKind = last.kind >= 0 && last.kind < AI_TRANSITION_KINDS ? last.kind : 0;
        const int merged = kMergeTable[prevKind][lastKind];
        if (merged == MERGE_KEEP)
            return;
        if (merged == MERGE_CANCEL)
        {
            actor->transitionCount -= 2;
            continue;
        }
        prev = ActorStateTransition{merged, last.state};
        --actor->transitionCount;
    }
}

bool QueueTransition(Actor *actor, int kind, int state) { return Actor_QueueTransition(actor, kind, state); }

// A damaged (restored) queue starts over rather than being written past:
// a count or queued level outside the record's arrays is reset.
void NormalizeQueue(Actor *actor)
{
    if (actor->transitionCount < 0 || actor->transitionCount > ACTOR_MAX_TRANSITIONS)
        actor->transitionCount = 0;
    if (actor->queuedLevel < 0 || actor->queuedLevel >= ACTOR_STATE_STACK)
        actor->queuedLevel = 0;
}

void ClearMoveRequests(Actor *actor)
{
    actor->requestarrivalnotify = 0;
    actor->runToFlag = 0;
}

bool QueuePop(Actor *actor)
{
    NormalizeQueue(actor);
    // The bottom state is replaced, never popped: a pop with nothing above it is ignored.
    if (actor->queuedLevel == 0)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "actor entity %d: pop of the bottom behaviour state ignored\n",
                         EntityNumber(actor));
        return false;
    }
    if (!QueueTransition(actor, AI_TRANSITION_POP, AIS_NONE))
        return false;
    --actor->queuedLevel;
    return true;
}

void ApplySet(Actor *actor, int state)
{
    CallFinish(actor, TopState(actor), state);
    SetTop(actor, state);
    if (!CallStart(actor, state, state))
        StartExposedAtTop(actor);
}

void ApplyPush(Actor *actor, int state)
{
    if (actor->stateLevel + 1 >= ACTOR_STATE_STACK)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "actor entity %d: behaviour-state stack full, push of state %d dropped\n",
                         EntityNumber(actor), state);
        return;
    }
    CallSuspend(actor, TopState(actor), state);
    ++actor->stateLevel;
    SetTop(actor, state);
    if (!CallStart(actor, state, state))
        Actor_PopToResumable(actor);
}

void ApplyPop(Actor *actor)
{
    if (actor->stateLevel <= 0)
        return;
    CallFinish(actor, TopState(actor), actor->stateStack[actor->stateLevel - 1]);
    Actor_PopToResumable(actor);
}
}   // namespace

bool Actor_QueueTransition(Actor *actor, int kind, int state)
{
    if (kind < AI_TRANSITION_SET || kind > AI_TRANSITION_POP)
        return false;
    int &count = actor->transitionCount;
    if (count < 0 || count > ACTOR_MAX_TRANSITIONS)
        count = 0;   // a damaged count queues from the start rather than writing past the queue
    if (!actor->physics.physicsActive && count >= 1)
    {
        count = 1;
        return false;
    }
    if (count == ACTOR_MAX_TRANSITIONS)
    {
        ActorStateTransition &last = actor->transitions[count - 1];
        const int lastKind = last.kind >= 0 && last.kind < AI_TRANSITION_KINDS ? last.kind : 0;
        const int merged = kMergeTable[lastKind][kind];
        if (merged == MERGE_KEEP)
        {
            Com_PrintWarning(CON_CHANNEL_AI,
                             "actor entity %d: state request dropped, %d transitions already queued this frame\n",
                             EntityNumber(actor), ACTOR_MAX_TRANSITIONS);
            return false;
        }
        // Merge the request into the last entry as if it had been appended.
        if (merged == MERGE_CANCEL)
            --count;
        else
            last = ActorStateTransition{merged, state};
        MergeTransitions(actor);
        return true;
    }
    actor->transitions[count++] = ActorStateTransition{kind, state};
    MergeTransitions(actor);
    return true;
}

const ActorStateHandlers &Actor_GetStateRow(const Actor *actor, int state)
{
    static const ActorStateHandlers kEmpty = {};
    if (state <= AIS_NONE || state >= AIS_COUNT)
        return kEmpty;
    return s_stateTables[SpeciesOf(actor)][state];
}

const ActorStateHandlers *Actor_GetStateTable(int species)
{
    return s_stateTables[species == AI_STATE_SPECIES_DOG ? AI_STATE_SPECIES_DOG : AI_STATE_SPECIES_HUMAN];
}

const ActorStateHandlers *Actor_SwapStateTable(int species, const ActorStateHandlers *table)
{
    const int s = species == AI_STATE_SPECIES_DOG ? AI_STATE_SPECIES_DOG : AI_STATE_SPECIES_HUMAN;
    const ActorStateHandlers *previous = s_stateTables[s];
    s_stateTables[s] = table ? table : kBuiltInTables[s];
    return previous;
}

int Actor_GetCurrentState(const Actor *actor)
{
    if (actor->stateLevel < 0 || actor->stateLevel >= ACTOR_STATE_STACK)
        return AIS_NONE;
    return actor->stateStack[actor->stateLevel];
}

void Actor_SetState(Actor *actor, int state)
{
    NormalizeQueue(actor);
    if (!QueueTransition(actor, AI_TRANSITION_SET, state))
        return;
    actor->queuedStack[actor->queuedLevel] = state;
    ClearMoveRequests(actor);
}

int Actor_PushState(Actor *actor, int state)
{
    NormalizeQueue(actor);
    const PushRule *rule = FindPushRule(state);
    if (!rule)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "actor entity %d: behaviour state %d cannot be pushed\n", EntityNumber(actor),
                         state);
        return 0;
    }
    for (int level = 1; level <= actor->queuedLevel; ++level)
        if (InStateMask(rule->refusedBy, actor->queuedStack[level]))
            return 0;
    for (int level = 1; level <= actor->queuedLevel; ++level)
    {
        if (!InStateMask(rule->popsFirst, actor->queuedStack[level]))
            continue;
        while (actor->queuedLevel >= level)
            if (!QueuePop(actor))
                return 0;
        break;
    }
    if (actor->queuedLevel + 1 >= ACTOR_STATE_STACK)
        return 0;
    if (!QueueTransition(actor, AI_TRANSITION_PUSH, state))
        return 0;
    ++actor->queuedLevel;
    actor->queuedStack[actor->queuedLevel] = state;
    ClearMoveRequests(actor);
    return 1;
}

void Actor_PopState(Actor *actor) { QueuePop(actor); }

void Actor_EnterDeathState(Actor *actor)
{
    if (actor->stateLevel >= ACTOR_STATE_STACK)
        actor->stateLevel = ACTOR_STATE_STACK - 1;
    while (actor->stateLevel > 0)
    {
        CallFinish(actor, TopState(actor), AIS_DEATH);
        --actor->stateLevel;
    }
    if (actor->stateLevel < 0)
        actor->stateLevel = 0;
    actor->queuedLevel = 0;
    actor->transitionCount = 0;
    Actor_SetState(actor, AIS_DEATH);
}

void Actor_ApplyTransitions(Actor *actor)
{
    // Handlers run below may make requests of their own; the queue being
    // applied is taken first, and what they queue is discarded with it.
    ActorStateTransition queue[ACTOR_MAX_TRANSITIONS];
    int count = actor->transitionCount;
    if (count < 0 || count > ACTOR_MAX_TRANSITIONS)
        count = 0;
    for (int i = 0; i < count; ++i)
        queue[i] = actor->transitions[i];
    if (actor->stateLevel < 0 || actor->stateLevel >= ACTOR_STATE_STACK)
        actor->stateLevel = 0;
    for (int i = 0; i < count; ++i)
    {
        switch (queue[i].kind)
        {
        case AI_TRANSITION_SET:
            ApplySet(actor, queue[i].state);
            break;
        case AI_TRANSITION_PUSH:
            ApplyPush(actor, queue[i].state);
            break;
        case AI_TRANSITION_POP:
            ApplyPop(actor);
            break;
        default:
            break;
        }
    }
    actor->transitionCount = 0;
    for (int level = 0; level <= actor->stateLevel; ++level)
        actor->queuedStack[level] = actor->stateStack[level];
    actor->queuedLevel = actor->stateLevel;
}

void Actor_PopToResumable(Actor *actor)
{
    bool bottomFailed = false;
    while (actor->stateLevel > 0)
    {
        const int above = actor->stateStack[actor->stateLevel];
        --actor->stateLevel;
        const int state = actor->stateStack[actor->stateLevel];
        if (CallResume(actor, state, above))
            return;
        CallFinish(actor, state, actor->stateLevel > 0 ? actor->stateStack[actor->stateLevel - 1] : AIS_EXPOSED);
        bottomFailed = actor->stateLevel == 0;
    }
    if (bottomFailed)
        StartExposedAtTop(actor);
}

bool Actor_CallStateStart(Actor *actor, int state) { return CallStart(actor, state, state); }

int Actor_CallStateThink(Actor *actor)
{
    if (const auto think = RowOf(actor, TopState(actor)).think)
        return think(actor);
    return ACTOR_THINK_DONE;
}

void Actor_CallStateTouch(Actor *actor, GameEntity *other)
{
    if (const auto touch = RowOf(actor, TopState(actor)).touch)
        touch(actor, other);
}

void Actor_CallStatePain(Actor *actor, GameEntity *attacker, int damage, const Vec3 &point, int mod,
                         const Vec3 &dir, int hitLoc)
{
    if (const auto pain = RowOf(actor, TopState(actor)).pain)
        pain(actor, attacker, damage, point, mod, dir, hitLoc);
}
