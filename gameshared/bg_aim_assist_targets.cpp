// Aim targets: the client-game entities a frame offers to aim assist, nearest
// first, and the row of client-game services they are read through.
#include "gameshared/bg_aim_assist.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <emmintrin.h>

#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/gameshared.h"

namespace
{
struct AimTargetGlob
{
    // The frame's targets stay in the slot they arrive in, with their place
    // in the list nearest first, so that an insertion moves bytes, not
    // records. Two sets of slots: the frame's, and the published list's,
    // which the screen targets read by slot through clientSlots, so that
    // publishing copies no record.
    int targetCount;
    AimTargetSlot slots[2][AIM_TARGET_MAX];
    int gatherSet;                         // the set the frame's targets fill
    uint8_t ranks[AIM_TARGET_MAX];         // the places in the list by slot, once placed
    // Whether ranks holds the places: until the list is full each arrival
    // takes the next slot, so the slots are in the order of arrival and the
    // places are counted once, when the list is published or when a full
    // list must know its farthest entry, and kept from then on.
    bool placed;
    float keys[AIM_TARGET_MAX];            // the squared distances by slot
    int clientTargetCount;                 // the list published for the screen targets
    uint8_t clientSlots[AIM_TARGET_MAX];   // the slot of each place of the published list
    // The published list laid out in order, made when it is asked for.
    AimTarget clientTargets[AIM_TARGET_MAX];
    bool clientTargetsMade;
    // The view forward of the last call and its unit vector: the same for
    // every entity of a frame.
    Vec3 forwardIn;
    Vec3 forwardUnit;
    bool forwardKnown;
    // The local player's state of this frame, asked of the row at its first entity.
    const PlayerState *playerState;
    bool playerStateKnown;
    // The last time step of a target's velocity (0 before the first) and 1000 divided by it.
    int velocityStep;
    float velocityScale;
    // The entities that passed the facing test and wait for their sight, in
    // their order of arrival, all seen from one viewer past one entity:
    // their questions, and their records made ready where each goes if every
    // one before it is seen (Waiting).
    int waitingCount;
    Vec3 waitingStart;
    int waitingPass;
    AimSightQuery queries[AIM_SIGHT_BATCH_MAX];
    AimTargetSlot waiting[AIM_SIGHT_BATCH_MAX];
};
AimTargetGlob s_atGlob[AIM_LOCAL_CLIENT_COUNT];

const Dvar *s_sentientRadius;

const AimAssistClient *s_client;

// Entity flag of other entities that scripts mark as aim targets.
const int EF_AIM_ASSIST = 0x800;

bool ValidClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < AIM_LOCAL_CLIENT_COUNT;
}

bool TagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out)
{
    const AimAssistClient *client = AimAssist_GetClient();
    return tag && client->getTagPos(localClientNum, entIndex, tag, out);
}

bool IsSentient(const AimEntity &ent)
{
    return ent.kind == AIM_ENT_PLAYER || ent.kind == AIM_ENT_ACTOR;
}

bool SameVec3Bits(const Vec3 &a, const Vec3 &b)
{
    return memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// The unit view forward, normalised once for all the entities of a frame.
const Vec3 &UnitForward(AimTargetGlob &glob, const Vec3 &viewForward)
{
    if (!glob.forwardKnown || !SameVec3Bits(glob.forwardIn, viewForward))
    {
        glob.forwardIn = viewForward;
        Vec3NormalizeTo(viewForward, glob.forwardUnit);
        glob.forwardKnown = true;
    }
    return glob.forwardUnit;
}

// The squared distance to the viewer comes back in *distSqrOut once the facing test is reached.
bool IsTargetValid(int localClientNum, const PlayerState *ps, const AimEntity &ent, const Vec3 &viewOrigin,
                   const Vec3 &unitForward, float *distSqrOut)
{
    const AimAssistClient *client = AimAssist_GetClient();
    if (ent.kind == AIM_ENT_PLAYER)
    {
        // ent is the caller's copy: the client game's record of the local
        // player takes the place of the entity's.
        if (!ent.validClientInfo)
            return false;
        const AimEntity *self = client->getEntity(localClientNum, ps->clientNum);
        if (self && self->validClientInfo && self->team == ent.team)
            return false;
    }
    else if (ent.kind == AIM_ENT_ACTOR)
    {
        if (!ent.hostile)
            return false;
    }
    else if (!(ent.eFlags & EF_AIM_ASSIST))
    {
        return false;
    }
    Vec3 toViewer = Vec3Sub(viewOrigin, ent.origin);
    float distSqr = Vec3LengthSq(toViewer);
    *distSqrOut = distSqr;
    const bool near = distSqr <= 90000.0f;
    // Most entities lie plainly inside or outside the cone: the square of
    // the cosine, from the unnormalised dot product, is further from the
    // limit's square than the rounding of the normalised test can reach, and
    // decides without a square root or a division. Those close to the edge,
    // and distances whose squares could overflow or lose their precision,
    // take the normalised test itself.
    const float along = Vec3Dot(unitForward, toViewer);
    if (distSqr > 1e-6f && distSqr < 1e30f)
    {
        // The four limits of both sides of 300 units at once, and the side
        // picked from their answers, so that the answer waits on the
        // squared distance through one product and one comparison: which
        // side an entity lies on does not repeat from one entity to the next.
        // Lanes: wide beyond, wide within, narrow beyond, narrow within.
        const __m128 limits =
            _mm_mul_ps(_mm_setr_ps(0.9901f * 0.9901f, 0.8001f * 0.8001f, 0.9899f * 0.9899f, 0.7999f * 0.7999f),
                       _mm_set1_ps(distSqr));
        const __m128 alongSqr = _mm_set1_ps(along * along);
        const int above = _mm_movemask_ps(_mm_cmpgt_ps(alongSqr, limits));
        const int below = _mm_movemask_ps(_mm_cmplt_ps(alongSqr, limits)) >> 2;
        const int side = near ? 1 : 0;
        if (along < 0.0f && ((above >> side) & 1))
            return true;
        if (!(along < 0.0f) || ((below >> side) & 1))
            return false;
    }
    // Normalised as Vec3NormalizeTo does, from the squared length already at hand.
    float len = sqrtf(distSqr);
    Vec3 d = toViewer;
    if (len != 0.0f)
    {
        const float inv = 1.0f / len;
        d = Vec3{d.x * inv, d.y * inv, d.z * inv};
    }
    float dot = Vec3Dot(unitForward, d);
    return near ? dot < -0.8f : dot < -0.99f;
}

bool AimPoint(int localClientNum, int entIndex, const AimEntity &ent, Vec3 *out)
{
    if (IsSentient(ent))
    {
        if (ent.aimTagKnown)
        {
            *out = ent.aimTag;
            return true;
        }
        return TagPos(localClientNum, entIndex, AimAssist_GetClient()->aimTag, out);
    }
    Vec3 middle = Vec3Scale(Vec3Add(ent.mins, ent.maxs), 0.5f);
    *out = ent.origin;
    for (int axis = 0; axis < 3; ++axis)
        *out = Vec3Mad(*out, middle[axis], ent.axis[axis]);
    return true;
}

// A sentient's aim point is its aim tag, which the visibility test has just read.
void GetTargetBounds(const AimEntity &ent, const Vec3 &aimPoint, float *mins, float *maxs)
{
    if (IsSentient(ent))
    {
        float r = s_sentientRadius ? s_sentientRadius->current.value : 10.0f;
        const Vec3 &tag = aimPoint;
        mins[0] = -r;
        mins[1] = -r;
        mins[2] = 0.0f;
        maxs[0] = r;
        maxs[1] = r;
        maxs[2] = tag.z - ent.origin.z;
        return;
    }
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = ent.mins[k];
        maxs[k] = ent.maxs[k];
    }
}

// How many of the waiting entities have their records made ready in the
// slots they take if every entity before them is seen, from the list's next
// slot on, so that a seen one seldom moves; the others' wait apart, in
// waiting[]. The list does not change while entities wait, so this is the
// same when they are answered.
int WaitingInList(const AimTargetGlob &glob)
{
    return glob.placed ? 0 : AIM_TARGET_MAX - glob.targetCount;
}

// The target of an entity that passed the facing test, made ready in record
// for the list: distSqr is the squared distance between the entity's origin
// and the viewer, aimPoint where its sight trace goes.
void MakeTarget(AimTargetGlob &glob, AimTargetSlot &record, int entIndex, const AimEntity &ent, float distSqr,
                const Vec3 &aimPoint)
{
    AimTarget &target = record.target;
    target.entIndex = entIndex;
    target.worldDistSqr = distSqr;
    GetTargetBounds(ent, aimPoint, target.mins, target.maxs);
    Vec3 v = {0.0f, 0.0f, 0.0f};
    int dt = ent.snapTime - ent.prevSnapTime;
    if (dt > 0)
    {
        // The entities of one snapshot share their time step: its factor is
        // kept with the step it was divided from.
        if (dt != glob.velocityStep)
        {
            glob.velocityStep = dt;
            glob.velocityScale = 1000.0f / (float)dt;
        }
        v = Vec3Scale(Vec3Sub(ent.origin, ent.prevOrigin), glob.velocityScale);
    }
    target.velocity[0] = v.x;
    target.velocity[1] = v.y;
    target.velocity[2] = v.z;

    AimTargetPose &pose = record.pose;
    static_assert(offsetof(AimEntity, axis) == offsetof(AimEntity, origin) + sizeof(Vec3) &&
                      sizeof(Axis3) == 3 * sizeof(Vec3) && sizeof(Vec3) == 3 * sizeof(float),
                  "the origin and the axes lie side by side");
    memcpy(pose.placement, &ent.origin, sizeof(pose.placement));
    // An actor aims at its tag and any other entity at the middle of its
    // bounds, which is where its sight trace went, except for a player,
    // whose bounds reach from its feet up to the tag.
    if (ent.kind == AIM_ENT_PLAYER)
    {
        Vec3 middle = {(target.mins[0] + target.maxs[0]) * 0.5f, (target.mins[1] + target.maxs[1]) * 0.5f,
                       (target.mins[2] + target.maxs[2]) * 0.5f};
        Vec3 aim = ent.origin;
        for (int axis = 0; axis < 3; ++axis)
            aim = Vec3Mad(aim, middle[axis], ent.axis[axis]);
        pose.aimPos = aim;
    }
    else
    {
        pose.aimPos = aimPoint;
    }
}

// A seen entity's target, made ready apart, joins the list after every entry
// not farther away.
void EnterTarget(AimTargetGlob &glob, const AimTargetSlot &ready)
{
    const float distSqr = ready.target.worldDistSqr;
    int slot;
    if (!glob.placed && glob.targetCount < AIM_TARGET_MAX)
    {
        slot = glob.targetCount++;
    }
    else
    {
        if (!glob.placed)
        {
            AimSorted_Ranks(glob.keys, glob.targetCount, glob.ranks);
            glob.placed = true;
        }
        // Before the first entry farther away.
        const int position = AimSorted_Position(glob.keys, glob.targetCount, distSqr);
        if (position >= AIM_TARGET_MAX)
            return;
        // The list is full here (it is placed only once full): the farthest
        // drops out and leaves its slot.
        slot = AimSorted_LastSlot(glob.ranks);
        AimSorted_Enter(glob.ranks, AIM_TARGET_MAX, position, slot);
    }
    glob.keys[slot] = distSqr;
    AimTargetSlot &record = glob.slots[glob.gatherSet][slot];
    record = ready;
}

// The waiting entities leave unanswered, and the keys they left in the list's
// slots hold no number again.
void DropWaiting(AimTargetGlob &glob)
{
    const int inList = glob.waitingCount < WaitingInList(glob) ? glob.waitingCount : WaitingInList(glob);
    for (int slot = glob.targetCount; slot < glob.targetCount + inList; ++slot)
        glob.keys[slot] = __builtin_nanf("");
    glob.waitingCount = 0;
}

// The waiting entities' sight in one call of the row; the seen ones join the
// list in their order of arrival.
void AnswerWaiting(int localClientNum, AimTargetGlob &glob)
{
    const int count = glob.waitingCount;
    if (count == 0)
        return;
    float fractions[AIM_SIGHT_BATCH_MAX];
    AimAssist_GetClient()->sight(localClientNum, glob.waitingStart, glob.waitingPass, glob.queries, count, fractions);
    glob.waitingCount = 0;
    // Those made ready in the list's next slots, with their keys: the seen
    // ones close up in their order; the keys left behind hold no number
    // again. Seen, all of them stay where they are.
    const int inList = count < WaitingInList(glob) ? count : WaitingInList(glob);
    const int first = glob.targetCount;
    int seen = 0;
    for (int p = 0; p < inList; ++p)
        seen += fractions[p] > 0.0001f;
    if (seen != inList)
    {
        AimTargetSlot *slots = glob.slots[glob.gatherSet];
        float *keys = glob.keys;
        int to = first;
        for (int p = 0; p < inList; ++p)
        {
            if (!(fractions[p] > 0.0001f))
                continue;
            if (to != first + p)
            {
                slots[to] = slots[first + p];
                keys[to] = keys[first + p];
            }
            ++to;
        }
        for (int slot = to; slot < first + inList; ++slot)
            keys[slot] = __builtin_nanf("");
    }
    glob.targetCount = first + seen;
    // The others join the list one by one.
    for (int p = inList; p < count; ++p)
    {
        if (fractions[p] > 0.0001f)
            EnterTarget(glob, glob.waiting[p]);
    }
}

// Stand-in until the client game gives its row: no entities, clear sight, a 640 x 480 screen.
const AimEntity *StandInGetEntity(int, int)
{
    return nullptr;
}
bool StandInGetTagPos(int, int, const char *, Vec3 *)
{
    return false;
}
void StandInSight(int, const Vec3 &, int, const AimSightQuery *, int count, float *fractions)
{
    for (int i = 0; i < count; ++i)
        fractions[i] = 1.0f;
}
const PlayerState *StandInPlayerState(int)
{
    return nullptr;
}
void StandInScreenPlacement(int, float *scaleX, float *scaleY, float *realWidth, float *realHeight)
{
    *scaleX = 1.0f;
    *scaleY = 1.0f;
    *realWidth = 640.0f;
    *realHeight = 480.0f;
}
bool StandInGamepadInUse(int)
{
    return false;
}
const AimAssistClient s_standInClient = {
    StandInGetEntity,   StandInGetTagPos,       StandInSight,        StandInPlayerState,
    StandInScreenPlacement, StandInGamepadInUse, "j_head",
};
}   // namespace

void AimAssist_SetClient(const AimAssistClient *client)
{
    s_client = client;
    // Another row answers for another player state and its own entities.
    for (AimTargetGlob &glob : s_atGlob)
    {
        glob.playerStateKnown = false;
        DropWaiting(glob);
    }
}

const AimAssistClient *AimAssist_GetClient()
{
    return s_client ? s_client : &s_standInClient;
}

void AimTarget_Init(int localClientNum)
{
    s_sentientRadius = Dvar_RegisterFloat("aim_target_sentient_radius", 10.0f, 0.0f, 128.0f, 0x80,
                                          "The radius used to calculate target bounds for a sentient(actor or player)");
    if (ValidClient(localClientNum))
    {
        memset(&s_atGlob[localClientNum], 0, sizeof(s_atGlob[localClientNum]));
        AimSorted_ClearKeys(s_atGlob[localClientNum].keys);
    }
}

void AimTarget_ProcessEntity(int localClientNum, int entIndex, const Vec3 &viewOrigin, const Vec3 &viewForward)
{
    if (!ValidClient(localClientNum))
        return;
    const AimAssistClient *client = AimAssist_GetClient();
    AimTargetGlob &glob = s_atGlob[localClientNum];
    if (!glob.playerStateKnown)
    {
        glob.playerState = client->playerState(localClientNum);
        glob.playerStateKnown = true;
    }
    const PlayerState *ps = glob.playerState;
    if (!ps || (ps->otherFlags & 0x2))
        return;
    int type = ps->pm_type;
    if (!(type == PM_NORMAL || type == PM_NORMAL_LINKED || type == PM_LASTSTAND || type == PM_LASTSTAND_LINKED ||
          type > PM_DEAD_LINKED))
        return;
    // Read in place; a player's record is copied first, since the test of
    // its team reads the local player's record through the row again.
    const AimEntity *found = client->getEntity(localClientNum, entIndex);
    if (!found)
        return;
    AimEntity player;
    if (found->kind == AIM_ENT_PLAYER)
    {
        player = *found;
        found = &player;
    }
    const AimEntity &ent = *found;
    float distSqr;
    if (!IsTargetValid(localClientNum, ps, ent, viewOrigin, UnitForward(glob, viewForward), &distSqr))
        return;
    Vec3 aimPoint;
    if (!AimPoint(localClientNum, entIndex, ent, &aimPoint))
        return;
    // The questions of one call share the viewer: another one, or a full
    // batch, has those waiting answered first.
    const int pass = ps->clientNum;
    if (glob.waitingCount != 0 && (glob.waitingPass != pass || !SameVec3Bits(glob.waitingStart, viewOrigin)))
        AnswerWaiting(localClientNum, glob);
    const int p = glob.waitingCount++;
    if (p == 0)
    {
        glob.waitingStart = viewOrigin;
        glob.waitingPass = pass;
    }
    AimSightQuery &query = glob.queries[p];
    query.entIndex = entIndex;
    query.brushModel = ent.kind == AIM_ENT_BRUSHMODEL;
    query.end = aimPoint;
    AimTargetSlot *record = &glob.waiting[p];
    if (p < WaitingInList(glob))
    {
        const int slot = glob.targetCount + p;
        glob.keys[slot] = distSqr;
        record = &glob.slots[glob.gatherSet][slot];
    }
    MakeTarget(glob, *record, entIndex, ent, distSqr, aimPoint);
    if (glob.waitingCount == AIM_SIGHT_BATCH_MAX)
        AnswerWaiting(localClientNum, glob);
}

void AimTarget_UpdateClientList(int localClientNum)
{
    if (!ValidClient(localClientNum))
        return;
    AimTargetGlob &glob = s_atGlob[localClientNum];
    AnswerWaiting(localClientNum, glob);
    // Entities seldom change their order of distance from one frame to the
    // next: the last list's order of slots is kept when it still holds.
    const bool keptOrder = !glob.placed && glob.targetCount == glob.clientTargetCount &&
                           AimSorted_StillInOrder(glob.keys, glob.targetCount, glob.clientSlots);
    if (!keptOrder)
    {
        if (!glob.placed)
            AimSorted_Ranks(glob.keys, glob.targetCount, glob.ranks);
        for (int slot = 0; slot < glob.targetCount; ++slot)
            glob.clientSlots[glob.ranks[slot]] = (uint8_t)slot;
    }
    glob.placed = false;
    glob.gatherSet ^= 1;
    glob.clientTargetCount = glob.targetCount;
    glob.clientTargetsMade = false;
    glob.playerStateKnown = false;
    glob.targetCount = 0;
    AimSorted_ClearKeys(glob.keys);
}

int AimTarget_GetList(int localClientNum, const AimTarget **targets)
{
    if (!ValidClient(localClientNum))
    {
        *targets = nullptr;
        return 0;
    }
    AimTargetGlob &glob = s_atGlob[localClientNum];
    if (!glob.clientTargetsMade)
    {
        const AimTargetSlot *published = glob.slots[glob.gatherSet ^ 1];
        for (int place = 0; place < glob.clientTargetCount; ++place)
            glob.clientTargets[place] = published[glob.clientSlots[place]].target;
        glob.clientTargetsMade = true;
    }
    *targets = glob.clientTargets;
    return glob.clientTargetCount;
}

const AimTargetSlot *AimTarget_GetSlots(int localClientNum, const uint8_t **order)
{
    if (!ValidClient(localClientNum))
    {
        *order = nullptr;
        return nullptr;
    }
    const AimTargetGlob &glob = s_atGlob[localClientNum];
    *order = glob.clientSlots;
    return glob.slots[glob.gatherSet ^ 1];
}

int AimTarget_GetCount(int localClientNum)
{
    return ValidClient(localClientNum) ? s_atGlob[localClientNum].clientTargetCount : 0;
}

void AimTarget_GetTagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out)
{
    if (!TagPos(localClientNum, entIndex, tag, out))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "AimTarget_GetTagPos: Cannot find tag [%s] on entity\n", tag ? tag : "");
}
