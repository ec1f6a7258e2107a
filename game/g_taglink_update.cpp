// Linked entities follow their tag: offsets, placement, and linked players
// moved with collision.
#include "game/g_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/spawn/g_simple_spawns.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
// Keeps linked entities at their parent's tag and works out the offset they hang at. A link holds
// a local axis and origin: the offset code multiplies the world placement by the inverse of the
// tag's matrix, and placement multiplies the local matrix by the tag again, so both must use the
// same tag and product order. Plain entities are put in place outright and relinked. Players are
// instead swept towards the target with collision, and their view follows the tag. A memo per
// entity slot lets repeated offset calls with unchanged inputs skip the sums.
enum
{
    SLIDE_MAX_TRACES = 5,
    EF_VEHICLE_SEAT = 0x4000,   // eFlags of a player in a vehicle seat
};
// Cosine between two unit normals: above it they lie within about 8 degrees and count as one
// plane.
constexpr float SLIDE_SAME_PLANE = 0.99f;
// A velocity whose dot product with a normal reaches this counts as leaving that plane and is not
// clipped by it.
constexpr float SLIDE_ENTER_PLANE = 0.1f;
constexpr float SLIDE_OVERBOUNCE = 1.001f;
constexpr float STEP_HEIGHT = 18.0f;
// The z of a unit normal; slopes steeper than about 45 degrees fall below it.
constexpr float STEP_MIN_WALK_NORMAL = 0.7f;

void AxisToMatrix(const Axis3 &axis, const Vec3 &origin, Matrix43 *out)
{
    for (int i = 0; i < 3; ++i)
        out->row[i] = axis[i];
    out->row[3] = origin;
}

void MatrixAxis(const Matrix43 &m, Axis3 *axis)
{
    for (int i = 0; i < 3; ++i)
        (*axis)[i] = m.row[i];
}

// The child's world placement: its link offset carried by the tag.
void LinkedPlacement(GameEntity *ent, Matrix43 *out)
{
    const TagLinkInfo *link = ent->tagInfo;
    Matrix43 tag;
    G_GetTagLinkMatrix(ent, &tag);
    Matrix43 local;
    AxisToMatrix(link->axis, link->origin, &local);
    MatrixMultiply43(local, tag, *out);
}

// Takes out the part of the velocity along the normal, overshooting slightly so the result points
// off the plane. With a unit normal, a part of -10 gives a backoff of -10.01 and leaves +0.01; a
// part of +10 gives about 9.99 and also leaves +0.01. Multiplying in both cases would turn the
// second into -0.01, back into the plane.
Vec3 ClipVelocity(const Vec3 &in, const Vec3 &normal)
{
    float backoff = Vec3Dot(in, normal);
    backoff = backoff < 0.0f ? backoff * SLIDE_OVERBOUNCE : backoff / SLIDE_OVERBOUNCE;
    return Vec3Sub(in, Vec3Scale(normal, backoff));
}

void Trace(TraceResult *trace, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
           int passEntityNum, int mask)
{
    g_frameHooks.trace(trace, start, mins, maxs, end, passEntityNum, mask);
}

Vec3 TraceEnd(const TraceResult &trace, const Vec3 &start, const Vec3 &end)
{
    return Vec3Lerp(start, end, trace.fraction);
}
}   // namespace

// Without a link the entity stands in for its own parent, so the result is its own placement. A
// negative bone index uses the parent's current angles and origin and needs no skeleton.
void G_GetTagLinkMatrix(GameEntity *ent, Matrix43 *out)
{
    const TagLinkInfo *link = ent->tagInfo;
    GameEntity *parent = link ? link->parent : ent;
    if (link && link->index >= 0)
    {
        G_DObjGetWorldBoneMatrix(parent, link->index, out);
        return;
    }
    Axis3 axis;
    AnglesToAxis(parent->currentAngles, axis);
    AxisToMatrix(axis, parent->currentOrigin, out);
}

int G_EntLinkToWithOffset(GameEntity *child, GameEntity *parent, ScrStringId tagName, const Vec3 &originOffset,
                          const Vec3 &anglesOffset)
{
    if (!G_EntLinkTo(child, parent, tagName))
        return 0;
    // Written only after the link succeeded, since tagInfo is dereferenced here; replaces whatever
    // placement the link started with.
    child->tagInfo->origin = originOffset;
    AnglesToAxis(anglesOffset, child->tagInfo->axis);
    return 1;
}

namespace
{
// The last link offset worked out for each entity, with all it came from: a
// gunner re-aims its offset every frame while its gun's parent and its own
// angles mostly hold still, and the offset is mostly trigonometry. The key
// is compared bit for bit, so a kept offset is the one the sums would give.
// The tag's pose counts only for a link to a bone, the origins only for a
// full offset: those parts are compared only then (the key says which).
struct LinkOffsetKey
{
    const GameEntity *parent;
    int index;
    int onlyRotation;
    int hasBone;
    Vec3 parentAngles, angles;   // the entity's angles
};
// Compared as words: every field is 4-byte, so there is no padding to clear.
static_assert(sizeof(LinkOffsetKey) == 40, "LinkOffsetKey has no padding");
struct LinkOffsetMemo
{
    LinkOffsetKey key;
    BoneMatrix bone;                // the tag's pose in the parent
    Vec3 parentOrigin, entOrigin;   // the entity's origin
    Axis3 axis;
    Vec3 origin;
    bool valid;
};
LinkOffsetMemo g_linkOffsetMemo[MAX_GENTITIES];

void CalcTagLinkOffset(GameEntity *ent, bool onlyRotation)
{
    TagLinkInfo *link = ent->tagInfo;
    Matrix43 tag;
    G_GetTagLinkMatrix(ent, &tag);
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    if (onlyRotation)
    {
        // Each row of the entity's axis in the tag's rows.
        Axis3 tagAxis;
        MatrixAxis(tag, &tagAxis);
        // For a tag with perpendicular unit rows the transpose is the inverse, and these dot
        // products are that multiplication. The link origin stays as it was.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                link->axis[i][j] = Vec3Dot(axis[i], tagAxis[j]);
        return;
    }
    Matrix43 inverse;
    // Placement is local times tag, so local is world times the tag's inverse. An unturned tag at
    // x 100 and an entity at x 130 give a link origin of x 30, which placement turns back into
    // 130.
    MatrixInverseOrthogonal43(tag, inverse);
    Matrix43 world;
    AxisToMatrix(axis, ent->currentOrigin, &world);
    Matrix43 local;
    MatrixMultiply43(world, inverse, local);
    MatrixAxis(local, &link->axis);
    link->origin = local.row[3];
}
}   // namespace

void G_CalcTagLinkOffset(GameEntity *ent, bool onlyRotation)
{
    TagLinkInfo *link = ent->tagInfo;
    if (!link)
        return;
    const int slot = ent->s.number;
    // The memo is indexed by entity number, so an entity that is not the pool's own entry under
    // that number is worked out directly and never touches another's memo.
    if (slot < 0 || slot >= MAX_GENTITIES || &g_entities[slot] != ent)
    {
        CalcTagLinkOffset(ent, onlyRotation);
        return;
    }
    GameEntity *parent = link->parent;
    LinkOffsetKey key;
    key.parent = parent;
    key.index = link->index;
    key.onlyRotation = onlyRotation;
    // Poses the parent's bone as the tag matrix would.
    const BoneMatrix *bone = link->index >= 0 ? G_DObjGetLocalBoneMatrix(parent, link->index) : nullptr;
    key.hasBone = bone != nullptr;
    key.parentAngles = parent->currentAngles;
    key.angles = ent->currentAngles;
    LinkOffsetMemo &memo = g_linkOffsetMemo[slot];
    // Bitwise comparison tells 0.0 from -0.0, which merely costs a fresh calculation. A changed
    // bone pose has to miss here even when the parent's angles held still, or the child would keep
    // an offset made for the old pose.
    if (memo.valid && Com_SameBits(memo.key, key) && (!bone || Com_SameBits(memo.bone, *bone)) &&
        (onlyRotation ||
         (Com_SameBits(memo.parentOrigin, parent->currentOrigin) && Com_SameBits(memo.entOrigin, ent->currentOrigin))))
    {
        link->axis = memo.axis;
        // The rotation-only calculation never writes the link origin, so a hit must leave it alone
        // too.
        if (!onlyRotation)
            link->origin = memo.origin;
        return;
    }
    // Invalid until every field is in place, so a calculation that does not return cannot leave
    // new poses paired with an old key.
    memo.valid = false;
    memo.bone = bone ? *bone : BoneMatrix{};
    memo.parentOrigin = parent->currentOrigin;
    memo.entOrigin = ent->currentOrigin;
    CalcTagLinkOffset(ent, onlyRotation);
    memo.key = key;
    memo.axis = link->axis;
    memo.origin = link->origin;
    memo.valid = true;
}

void G_PlaceLinkedEntity(GameEntity *ent, int mode)
{
    if (!ent->tagInfo)
        return;
    Matrix43 world;
    LinkedPlacement(ent, &world);
    ent->currentOrigin = world.row[3];
    if (mode == 0)
    {
        Axis3 axis;
        MatrixAxis(world, &axis);
        AxisToAngles(axis, ent->currentAngles);
    }
    else if (mode == 1)
    {
        // Yaw of the placement's first row, brought from -180..180 into 0..360: a row along -y
        // gives -90, stored as 270. Pitch and roll keep their values.
        float yaw = atan2f(world.row[0].y, world.row[0].x) * COM_RAD2DEG;
        if (yaw < 0.0f)
            yaw += 360.0f;
        ent->currentAngles[1] = yaw;
    }
}

void G_UpdateTagLinkedEntity(GameEntity *ent)
{
    if (!ent->tagInfo)
        return;
    // Has to come first: the trajectory bases below are copied from the origin and angles it
    // writes.
    G_PlaceLinkedEntity(ent, 0);
    // Interpolated by the clients between the placements of two frames.
    Trajectory *trajectories[2] = {&ent->s.lerp.pos, &ent->s.lerp.apos};
    const Vec3 *values[2] = {&ent->currentOrigin, &ent->currentAngles};
    for (int t = 0; t < 2; ++t)
    {
        trajectories[t]->trType = TR_INTERPOLATE;
        trajectories[t]->trTime = 0;
        trajectories[t]->trDuration = 0;
        for (int i = 0; i < 3; ++i)
            trajectories[t]->trBase[i] = (*values[t])[i];
    }
    SV_LinkEntity(ent);
}

bool G_SlideMoveLinked(Vec3 *origin, Vec3 *velocity, const Vec3 &mins, const Vec3 &maxs, int passEntityNum, int mask)
{
    // The last trace leaves the loop before storing its plane, so at most four entries are filled.
    Vec3 planes[SLIDE_MAX_TRACES];
    int numPlanes = 0;
    float timeLeft = 1.0f;
    for (int bump = 0; bump < SLIDE_MAX_TRACES; ++bump)
    {
        const Vec3 end = Vec3Mad(*origin, timeLeft, *velocity);
        TraceResult trace;
        Trace(&trace, *origin, mins, maxs, end, passEntityNum, mask);
        // Stuck from the outset: the origin stays where it is and only the vertical part of the
        // velocity is dropped.
        if (trace.startsolid)
        {
            (*velocity)[2] = 0.0f;
            return true;
        }
        if (trace.fraction > 0.0f)
            *origin = TraceEnd(trace, *origin, end);
        // The rest of the way was free. The move counts as unobstructed only when the very first
        // trace got through.
        if (trace.fraction == 1.0f)
            return bump != 0;
        // The share of the displacement still to go: a stop at 0.25 leaves 0.75, and a stop
        // halfway through that leaves 0.375.
        timeLeft -= timeLeft * trace.fraction;
        if (bump == SLIDE_MAX_TRACES - 1)
            break;

        int kept = 0;
        for (; kept < numPlanes; ++kept)
        {
            if (Vec3Dot(trace.normal, planes[kept]) > SLIDE_SAME_PLANE)
                break;
        }
        if (kept < numPlanes)
        {
            // The same plane again: nudge off it rather than clip twice.
            *velocity = Vec3Add(trace.normal, *velocity);
            continue;
        }
        planes[numPlanes++] = trace.normal;

        // Only the first plane the velocity runs into is handled, as its clipped result is checked
        // against all the others before the loop ends. When none is entered, the velocity goes
        // unchanged into the next trace.
        for (int i = 0; i < numPlanes; ++i)
        {
            if (Vec3Dot(*velocity, planes[i]) >= SLIDE_ENTER_PLANE)
                continue;
            Vec3 clip = ClipVelocity(*velocity, planes[i]);
            for (int j = 0; j < numPlanes; ++j)
            {
                if (j == i || Vec3Dot(clip, planes[j]) >= SLIDE_ENTER_PLANE)
                    continue;
                clip = ClipVelocity(clip, planes[j]);
                // Walls at right angles pass here: (-5, -5, 0) is clipped to about (0.005, -5, 0),
                // then (0.005, 0.005, 0), which leaves both. Only when the second clip pushes back
                // into the first plane is the crease needed.
                if (Vec3Dot(clip, planes[i]) >= 0.0f)
                    continue;
                // Into both planes: along their crease.
                Vec3 dir = Vec3Cross(planes[i], planes[j]);
                Vec3Normalize(dir);
                // Projects the unclipped velocity. The sign of the cross product does not matter,
                // since the same vector both measures and scales.
                clip = Vec3Scale(dir, Vec3Dot(dir, *velocity));
                for (int k = 0; k < numPlanes; ++k)
                {
                    if (k == i || k == j || Vec3Dot(clip, planes[k]) >= SLIDE_ENTER_PLANE)
                        continue;
                    // A third plane closes the corner.
                    *velocity = {0.0f, 0.0f, 0.0f};
                    return true;
                }
            }
            *velocity = clip;
            break;
        }
    }
    *velocity = {0.0f, 0.0f, 0.0f};
    return true;
}

void G_StepSlideMoveLinked(Vec3 *origin, Vec3 *velocity, const Vec3 &mins, const Vec3 &maxs, int passEntityNum,
                           int mask)
{
    // The first slide overwrites both, and the step attempt starts over from here with the full
    // displacement.
    const Vec3 startOrigin = *origin;
    const Vec3 startVelocity = *velocity;
    if (!G_SlideMoveLinked(origin, velocity, mins, maxs, passEntityNum, mask))
        return;

    TraceResult trace;
    Vec3 end = {startOrigin.x, startOrigin.y, startOrigin.z - STEP_HEIGHT};
    Trace(&trace, startOrigin, mins, maxs, end, passEntityNum, mask);
    // Without walkable ground within the step height below the start, the plain slide's result
    // stands.
    if (trace.fraction == 1.0f || trace.normal.z < STEP_MIN_WALK_NORMAL)
        return;

    end = {startOrigin.x, startOrigin.y, startOrigin.z + STEP_HEIGHT};
    Trace(&trace, startOrigin, mins, maxs, end, passEntityNum, mask);
    if (trace.startsolid || trace.allsolid)
        return;
    Vec3 raised = TraceEnd(trace, startOrigin, end);
    // A low ceiling shortens the lift, and the drop afterwards must match it: blocked after 10
    // units, the box is lowered by 10, not 18.
    const float stepSize = raised.z - startOrigin.z;
    Vec3 raisedVelocity = startVelocity;
    G_SlideMoveLinked(&raised, &raisedVelocity, mins, maxs, passEntityNum, mask);

    end = {raised.x, raised.y, raised.z - stepSize};
    Trace(&trace, raised, mins, maxs, end, passEntityNum, mask);
    if (!trace.allsolid)
        raised = TraceEnd(trace, raised, end);
    if (trace.fraction < 1.0f)
        raisedVelocity = ClipVelocity(raisedVelocity, trace.normal);
    *origin = raised;
    *velocity = raisedVelocity;
}

void G_UpdateTagLinkedPlayer(GameEntity *ent)
{
    GameClient *client = ent->client;
    TagLinkInfo *link = ent->tagInfo;
    if (!client || !link)
        return;
    PlayerState *ps = &client->ps;
    if ((ps->eFlags & EF_VEHICLE_SEAT) && ps->vehiclePos)
        return;   // the vehicle places its riders

    Matrix43 tag;
    G_GetTagLinkMatrix(ent, &tag);
    Axis3 tagAxis;
    MatrixAxis(tag, &tagAxis);
    Vec3 tagAngles;
    AxisToAngles(tagAxis, tagAngles);

    // Kept in both views, so that a view set free later turns from here.
    Quat rotation;
    AxisToQuat(tagAxis, rotation);
    if (!(ps->pm_flags & PMF_LINKED_FREE_LOOK))
    {
        // Free view: the view keeps its place relative to the turning tag.
        if (client->linkTagRotationValid)
        {
            Axis3 lastAxis;
            QuatToAxis(client->linkTagRotation, lastAxis);
            Axis3 lastInverse;
            MatrixTranspose(lastAxis, lastInverse);
            const Vec3 view = {ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]};
            Axis3 viewAxis;
            AnglesToAxis(view, viewAxis);
            Axis3 relative, turned;
            // Undoes the tag's last rotation, then applies the present one: a view at yaw 30 with
            // the tag turning from 0 to 10 ends at yaw 40.
            MatrixMultiply(viewAxis, lastInverse, relative);
            MatrixMultiply(relative, tagAxis, turned);
            Vec3 angles;
            AxisToAngles(turned, angles);
            // Keeps the player's own roll, so a tilting tag does not roll the view.
            if (client->linkLevelView)
                angles[2] = ps->viewangles[2];
            const float newView[3] = {angles[0], angles[1], angles[2]};
            G_SetClientViewAngles(ent, newView);
        }
        G_SetViewAngleClampFromLink(ps, client->linkArcs, tagAngles);
    }
    else
    {
        const float locked[3] = {tagAngles[0], tagAngles[1], tagAngles[2]};
        G_SetClientViewAngles(ent, locked);
    }
    client->linkTagRotation = rotation;
    client->linkTagRotationValid = 1;

    Vec3 origin = {ps->origin[0], ps->origin[1], ps->origin[2]};
    const Vec3 target = MatrixTransformVector43(link->origin, tag);
    Vec3 move = Vec3Sub(target, origin);
    // Passes the parent's number so the traces ignore what the player hangs on. The move starts
    // from the player's actual origin, so distance lost to an obstacle is part of the next call's
    // displacement.
    G_StepSlideMoveLinked(&origin, &move, ent->mins, ent->maxs, link->parent->s.number, ent->clipmask);
    for (int i = 0; i < 3; ++i)
        ps->origin[i] = origin[i];
}
