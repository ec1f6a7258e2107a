// Which entities a client may see: visibility clusters, broadcast times,
// exclusion masks, fog distance and event culling; and which of them get
// their anim commands this frame.
#include "server/sv_snapshot_local.h"

#include <float.h>
#include <math.h>

namespace
{
// Events that only matter near the player: with a large previous message
// the far ones are left out.
const int sv_cullableEvents[] = {
    EV_SOUND_ALIAS,
    EV_SOUND_ALIAS_AS_MASTER,
    EV_SOUND_BATTLECHAT_ALIAS,
    EV_FIRE_WEAPON,
    EV_MELEE_HIT,
    EV_MELEE_MISS,
    EV_BULLET_TRACER,
    EV_BULLET_HIT,
    EV_BULLET_HIT_CLIENT_SMALL,
    EV_BULLET_HIT_CLIENT_LARGE,
    EV_DESTRUCTIBLE_BULLET_HIT,
    EV_DESTRUCTIBLE_EXPLOSION_HIT,
    EV_GRENADE_BOUNCE,
    EV_PLAY_FX,
    EV_PHYS_EXPLOSION_SPHERE,
    EV_PHYS_EXPLOSION_CYLINDER,
    EV_PHYS_EXPLOSION_JOLT,
    EV_PHYS_LAUNCH,
    EV_CREATE_DYNENT,
    EV_BLOOD_IMPACTS,
    EV_TANNING,
    EV_SETWETNESS,
    EV_EARTHQUAKE,
    EV_START_CAMERA_TWEEN,
    EV_DESTRUCTIBLE_DISABLE_PIECES,
};

// Left squared to spare a root, so it must be compared with squared limits.
float SV_DistanceSq(const Vec3 &a, const float *b)
{
    const float dx = b[0] - a.x;
    const float dy = b[1] - a.y;
    const float dz = b[2] - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// Squared distance from a point to a box: per axis 0 inside, else the gap
// to the nearer face.
float SV_DistanceToBoundsSq(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs)
{
    float total = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] >= mins[axis] && point[axis] <= maxs[axis])
            continue;
        const float low = point[axis] - mins[axis];
        const float high = point[axis] - maxs[axis];
        const float lowSq = low * low;
        const float highSq = high * high;
        // For a box from 10 to 20 and a point at 4, the gaps are -6 and -16; the smaller square,
        // 36, is added.
        total += lowSq < highSq ? lowSq : highSq;
    }
    return total;
}

bool SV_ClusterVisible(const uint8_t *row, int rowBytes, int cluster)
{
    // A negative cluster or one past the end of the row counts as not visible, which also keeps
    // the read inside the row.
    if (cluster < 0 || (cluster >> 3) >= rowBytes)
        return false;
    // One bit per cluster, lowest bit first: cluster 19 is bit 3 of byte 2.
    return (row[cluster >> 3] & (1 << (cluster & 7))) != 0;
}

bool SV_EntityInVisibleCluster(const SvEntity *svEnt, const uint8_t *row, int rowBytes)
{
    // The count is clamped so that the loop stays within the array.
    const int count = svEnt->numClusters < SV_MAX_ENTITY_CLUSTERS ? svEnt->numClusters : SV_MAX_ENTITY_CLUSTERS;
    for (int i = 0; i < count; ++i)
        if (SV_ClusterVisible(row, rowBytes, svEnt->clusters[i]))
            return true;
    // A full cluster list names its last cluster: the clusters between the
    // last one listed and it may hold the entity too.
    if (!svEnt->lastCluster || count <= 0)
        return false;
    // With 40 as the last one listed and 45 as lastCluster, 40 to 45 are tested; repeating 40
    // changes nothing.
    for (int c = svEnt->clusters[count - 1]; c <= svEnt->lastCluster; ++c)
        if (SV_ClusterVisible(row, rowBytes, c))
            return true;
    return false;
}

bool SV_ListEntity(SnapshotEntityList *list, int number)
{
    // False means the list is full and the number was not stored; the collecting loop then stops.
    if (list->count >= SV_SNAPSHOT_MAX_LIST)
        return false;
    list->numbers[list->count++] = number;
    return true;
}
}   // namespace

bool SV_IsCullableEvent(int eType)
{
    // An event entity carries its event number on top of ET_EVENTS, so ordinary entity types below
    // that never match.
    for (int event : sv_cullableEvents)
        if (eType == ET_EVENTS + event)
            return true;
    return false;
}

bool SV_EntityInFront(const Vec3 &viewOrigin, const float *position, float yawCos, float yawSin)
{
    float dx = position[0] - viewOrigin.x;
    float dy = position[1] - viewOrigin.y;
    float length = sqrtf(dx * dx + dy * dy);
    // A position straight above or below the viewer would divide by zero; with 1 the result is 0
    // and it counts as not in front.
    if (length == 0.0f)
        length = 1.0f;
    // The dot product of two flat unit vectors is the cosine of the angle between them: above 0.5
    // means less than 60 degrees from the view yaw. Height plays no part.
    return (dx / length) * yawCos + (dy / length) * yawSin > 0.5f;
}

// Also stores the entity's squared distance for this client, so a call has an effect even when its
// result is false.
bool SV_EntityPassesAnimCulling(ServerClient *cl, const EntityState *es, const Vec3 &viewOrigin, float yawCos,
                                float yawSin)
{
    const int num = es->number;
    if (es->lerp.u.anonymous.data[8])
    {
        cl->entityDistSq[num] = 0.0f;
        return true;
    }
    const float distSq = SV_DistanceSq(viewOrigin, es->lerp.pos.trBase);
    cl->entityDistSq[num] = distSq;
    const bool inFront = SV_EntityInFront(viewOrigin, es->lerp.pos.trBase, yawCos, yawSin);
    // Mixing the entity number with the message number spreads the updates over messages. Entity 5
    // clears the mask of 3 at messages 1, 5 and 9, that of 7 at 5 and 13, and that of 15 at 5 and
    // 21.
    const int s = num ^ cl->netchan.outgoingSequence;
    if (distSq < SV_CULL_NEAR_SQ)
        return true;
    if (distSq < SV_CULL_MID_SQ && inFront && !(s & 3))
        return true;
    if (distSq < SV_CULL_FAR_SQ && inFront && !(s & 7))
        return true;
    // What lies behind the viewer or beyond the far limit passes in one message out of 16. An
    // entity in front within the far limit has had its turn in the tests above.
    return !(distSq < SV_CULL_FAR_SQ && inFront) && !(s & 15);
}

// Appends entity numbers in rising order. clientNum is the entity left out, and it also picks the
// slot whose last message size and mask bit are tested. A view point in no cluster adds nothing.
void SV_CollectVisibleEntities(const Vec3 &viewOrigin, int clientNum, SnapshotEntityList *list)
{
    const int cluster = CM_LeafCluster(CM_PointLeafnum(viewOrigin));
    if (cluster < 0)
        return;
    const CmClusterVis vis = CM_ClusterVisData();
    const uint8_t *row = vis.base;
    // Rows lie one after another, rowBytes apart; without vis data the pointer stays at the base
    // row whatever the cluster.
    if (row && vis.vised)
        row += (size_t)cluster * vis.rowBytes;
    const bool useVis = row && SV_DvarIsSet("sv_useVIS");
    const float cullDistSq = levelFogCullDistSq;
    // FLT_MAX stands for no fog limit.
    const bool fogCulls = cullDistSq != FLT_MAX;

    const int slot = clientNum;
    const ServerClient *cl = SV_ClientSlot(slot);
    // Events are culled after a large message, never for the in-process client.
    bool cullEvents = false;
    if (cl && !SV_IsLoopbackClient(cl))
    {
        const ClientSnapshotFrame &last =
            cl->frames[(cl->netchan.outgoingSequence - 1) & (SV_SNAPSHOT_FRAME_COUNT - 1)];
        // The size is the compressed one that the send path stored in the previous message's
        // frame.
        cullEvents = last.messageSize > SV_EVENT_CULL_MESSAGE_SIZE;
    }

    const int count = SV_GetGameEntityCount();
    for (int num = 0; num < count; ++num)
    {
        GameEntity *ent = SV_GentityNum(num);
        if (!ent->linked || num == clientNum)
            continue;
        if (cullEvents && (ent->eventFlags & EVENTFLAG_FREE_AFTER_EVENT) && SV_IsCullableEvent(ent->s.eType) &&
            SV_DistanceSq(viewOrigin, &ent->s.lerp.pos.trBase[0]) > SV_CULL_NEAR_SQ)
            continue;
        bool checkVisibility = true;
        if (ent->broadcastTime)
        {
            // A negative time never runs out. A time of 5000 still holds at server time 5000 but
            // not at 5050; while it holds, the mask, cluster and fog tests are skipped.
            if (ent->broadcastTime < 0 || ent->broadcastTime >= SV_GetServerTime())
            {
                if (!SV_ListEntity(list, num))
                    return;
                continue;
            }
            // Its time has passed: from now on it is an entity like any other.
            ent->broadcastTime = 0;
            checkVisibility = false;
        }
        if (checkVisibility)
        {
            if (ent->svFlags & SVF_NOCLIENT)
                continue;
            // A set bit hides the entity from that slot: slot 35 is bit 3 of word 1. The range
            // check keeps the index within two words.
            if ((unsigned)slot < 64 && (ent->clientMask[slot >> 5] & (1u << (slot & 31))))
                continue;
        }
        // Either flag exempts the entity from the cluster and the fog test alike, and without vis
        // data neither is made.
        if (!(ent->svFlags & (SVF_BROADCAST | SVF_NOCLUSTERS)) && useVis)
        {
            if (!SV_EntityInVisibleCluster(SV_SvEntityForNum(num), row, vis.rowBytes))
                continue;
            // Measured to the nearest point of the box, so a large entity stays while any part of
            // its bounds is within the fog distance.
            if (fogCulls && SV_DistanceToBoundsSq(viewOrigin, ent->absmin, ent->absmax) > cullDistSq)
                continue;
        }
        // Once the list is full, entities with higher numbers are left out.
        if (!SV_ListEntity(list, num))
            return;
    }
}
