// Aim targets: the client-game entities a frame offers to aim assist, nearest
// first, and the row of client-game services they are read through.
#include "gameshared/bg_aim_assist.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/gameshared.h"

namespace
{
struct AimTargetGlob
{
    // The frame's targets stay in the slot they arrive in; the order lists
    // the slots nearest first, so that an insertion moves bytes, not records.
    int targetCount;
    AimTarget targets[AIM_TARGET_MAX];
    uint8_t order[AIM_TARGET_MAX];
    float keys[AIM_TARGET_MAX];                // the squared distances by slot
    int clientTargetCount;   // the list published for the screen targets
    AimTarget clientTargets[AIM_TARGET_MAX];
    // The view forward of the last call and its unit vector: the same for
    // every entity of a frame.
    Vec3 forwardIn;
    Vec3 forwardUnit;
    bool forwardKnown;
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

// The unit view forward, normalised once for all the entities of a frame.
const Vec3 &UnitForward(AimTargetGlob &glob, const Vec3 &viewForward)
{
    if (!glob.forwardKnown || memcmp(&glob.forwardIn, &viewForward, sizeof(Vec3)) != 0)
    {
        glob.forwardIn = viewForward;
        Vec3NormalizeTo(viewForward, glob.forwardUnit);
        glob.forwardKnown = true;
    }
    return glob.forwardUnit;
}

bool IsTargetValid(int localClientNum, const PlayerState *ps, const AimEntity &ent, const Vec3 &viewOrigin,
                   const Vec3 &unitForward)
{
    const AimAssistClient *client = AimAssist_GetClient();
    if (ent.kind == AIM_ENT_PLAYER)
    {
        AimEntity self;
        AimEntity_Clear(&self);
        if (!ent.validClientInfo)
            return false;
        if (client->getEntity(localClientNum, ps->clientNum, &self) && self.validClientInfo && self.team == ent.team)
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
    // Normalised as Vec3NormalizeTo does, from the squared length already at hand.
    float len = sqrtf(distSqr);
    Vec3 d = toViewer;
    if (len != 0.0f)
    {
        const float inv = 1.0f / len;
        d = Vec3{d.x * inv, d.y * inv, d.z * inv};
    }
    float dot = Vec3Dot(unitForward, d);
    return distSqr <= 90000.0f ? dot < -0.8f : dot < -0.99f;
}

bool AimPoint(int localClientNum, const AimEntity &ent, Vec3 *out)
{
    if (IsSentient(ent))
        return TagPos(localClientNum, ent.entIndex, AimAssist_GetClient()->aimTag, out);
    Vec3 middle = Vec3Scale(Vec3Add(ent.mins, ent.maxs), 0.5f);
    *out = ent.origin;
    for (int axis = 0; axis < 3; ++axis)
        *out = Vec3Mad(*out, middle[axis], ent.axis[axis]);
    return true;
}

// The aim point comes back in *aim for the target's bounds.
bool IsTargetVisible(int localClientNum, const PlayerState *ps, const AimEntity &ent, const Vec3 &viewOrigin,
                     Vec3 *aimOut)
{
    const AimAssistClient *client = AimAssist_GetClient();
    Vec3 &aim = *aimOut;
    if (!AimPoint(localClientNum, ent, &aim))
        return false;
    AimTraceResult trace = {1.0f, AIM_ENTITY_NONE};
    client->trace(localClientNum, viewOrigin, aim, ps->clientNum, &trace);
    if (trace.fraction < 1.0f && trace.hitEntIndex != ent.entIndex)
    {
        if (ent.kind != AIM_ENT_BRUSHMODEL || !client->traceEntityModel(localClientNum, ent.entIndex, viewOrigin, aim))
            return false;
    }
    return client->visibility(localClientNum, viewOrigin, aim) > 0.0001f;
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

void CreateTarget(AimTargetGlob &glob, const AimEntity &ent, const Vec3 &viewOrigin, const Vec3 &aimPoint)
{
    const float distSqr = Vec3DistanceSq(ent.origin, viewOrigin);
    // Before the first entry farther away.
    int position = AimSorted_Position(glob.keys, glob.targetCount, distSqr);
    if (position >= AIM_TARGET_MAX)
        return;
    int slot;
    if (glob.targetCount == AIM_TARGET_MAX)
        slot = glob.order[AIM_TARGET_MAX - 1];   // the farthest drops out and leaves its slot
    else
        slot = glob.targetCount++;
    AimSorted_Insert(glob.order, position, slot);
    glob.keys[slot] = distSqr;

    AimTarget &target = glob.targets[slot];
    target = AimTarget{};
    target.entIndex = ent.entIndex;
    target.worldDistSqr = distSqr;
    GetTargetBounds(ent, aimPoint, target.mins, target.maxs);
    int dt = ent.snapTime - ent.prevSnapTime;
    if (dt > 0)
    {
        Vec3 v = Vec3Scale(Vec3Sub(ent.origin, ent.prevOrigin), 1000.0f / (float)dt);
        target.velocity[0] = v.x;
        target.velocity[1] = v.y;
        target.velocity[2] = v.z;
    }
}

// Stand-in until the client game gives its row: no entities, clear traces, no smoke, a 640 x 480 screen.
bool StandInGetEntity(int, int, AimEntity *)
{
    return false;
}
bool StandInGetTagPos(int, int, const char *, Vec3 *)
{
    return false;
}
void StandInTrace(int, const Vec3 &, const Vec3 &, int, AimTraceResult *out)
{
    out->fraction = 1.0f;
    out->hitEntIndex = AIM_ENTITY_NONE;
}
bool StandInTraceEntityModel(int, int, const Vec3 &, const Vec3 &)
{
    return false;
}
float StandInVisibility(int, const Vec3 &, const Vec3 &)
{
    return 1.0f;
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
    StandInGetEntity,  StandInGetTagPos,   StandInTrace,        StandInTraceEntityModel, StandInVisibility,
    StandInPlayerState, StandInScreenPlacement, StandInGamepadInUse, "j_head",
};
}   // namespace

void AimAssist_SetClient(const AimAssistClient *client)
{
    s_client = client;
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
    const PlayerState *ps = client->playerState(localClientNum);
    if (!ps || (ps->otherFlags & 0x2))
        return;
    int type = ps->pm_type;
    if (!(type == PM_NORMAL || type == PM_NORMAL_LINKED || type == PM_LASTSTAND || type == PM_LASTSTAND_LINKED ||
          type > PM_DEAD_LINKED))
        return;
    AimEntity ent;
    AimEntity_Clear(&ent);
    if (!client->getEntity(localClientNum, entIndex, &ent))
        return;
    ent.entIndex = entIndex;
    AimTargetGlob &glob = s_atGlob[localClientNum];
    if (!IsTargetValid(localClientNum, ps, ent, viewOrigin, UnitForward(glob, viewForward)))
        return;
    Vec3 aimPoint;
    if (!IsTargetVisible(localClientNum, ps, ent, viewOrigin, &aimPoint))
        return;
    CreateTarget(glob, ent, viewOrigin, aimPoint);
}

void AimTarget_UpdateClientList(int localClientNum)
{
    if (!ValidClient(localClientNum))
        return;
    AimTargetGlob &glob = s_atGlob[localClientNum];
    for (int i = 0; i < glob.targetCount; ++i)
        glob.clientTargets[i] = glob.targets[glob.order[i]];
    glob.clientTargetCount = glob.targetCount;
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
    *targets = s_atGlob[localClientNum].clientTargets;
    return s_atGlob[localClientNum].clientTargetCount;
}

void AimTarget_GetTagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out)
{
    if (!TagPos(localClientNum, entIndex, tag, out))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "AimTarget_GetTagPos: Cannot find tag [%s] on entity\n", tag ? tag : "");
}
