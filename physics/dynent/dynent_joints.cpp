// The joints of the map's constraints: made once both bodies are awake (the
// first prop to wake wakes its partner), and released when the damage of a
// prop passes the joint's break health.
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"

namespace
{
// Held in a constraint's joint while its partner's physics object is being
// made, so that the partner's own joint making leaves the constraint alone.
char dynent_jointBusy;

MapConstraint *ConstraintOfSlot(uint8_t slot)
{
    DynEntLists l = DynEnt_Lists();
    if (slot == DYNENT_CONSTRAINT_NONE || !l.constraintCount || !l.constraints || !*l.constraints ||
        slot >= *l.constraintCount)
        return nullptr;
    return &(*l.constraints)[slot];
}

DynEntClient *ClientOf(DynEntId id)
{
    int list;
    uint16_t index;
    DynEntLists l = DynEnt_Lists();
    if (!DynEnt_SplitId(id, &list, &index) || !l.clients || !l.clients[list])
        return nullptr;
    return &l.clients[list][index];
}

// Damage taken so far: 100 health in the definition and 70 left give 30. A definition with health
// below 1 counts as undamaged.
int DamageOf(const DynEntDef *def, const DynEntClient *client)
{
    return def->health < 1 ? 0 : def->health - client->health;
}

struct JointEnd
{
    VT_Body *body;
    float anchor[3];
    const DynEntDef *def;   // null for the world
};

// The dot product with each axis row undoes the rotation. Turned 90 degrees about z, the first two
// rows are (0, 1, 0) and (-1, 0, 0), so world (0, 1, 0) comes out as (1, 0, 0).
void DirectionInFrame(const Quat &rotation, const float *world, float *out)
{
    Axis3 axis;
    UnitQuatToAxis(rotation, axis);
    for (int r = 0; r < 3; ++r)
        out[r] = axis[r][0] * world[0] + axis[r][1] * world[1] + axis[r][2] * world[2];
}

// False when the end cannot take part now (partner not awake or broken off).
bool ResolveEnd(MapConstraint *c, int which, JointEnd *end)
{
    const MapConstraintEnd &e = c->ends[which];
    const Vec3 &point = which == 0 ? c->point1 : c->point2;
    if (e.attachKind != MAP_CONSTRAINT_ATTACH_DYNENT)
    {
        end->body = VT_GetWorldBody();
        end->def = nullptr;
        for (int k = 0; k < 3; ++k)
            end->anchor[k] = point[k];
        return end->body != nullptr;
    }
    // The range is tested before the cast, which could otherwise fold a bad id onto a valid one.
    if (e.id < 0 || e.id >= DYNENT_ID_NONE)
        return false;
    DynEntId id = (DynEntId)e.id;
    DynEntDef *def = DynEnt_GetDef(id);
    DynEntClient *client = ClientOf(id);
    if (!def || !client)
        return false;
    if (!client->physObj)
    {
        DynEntPose *pose = DynEnt_GetPose(id);
        c->joint = &dynent_jointBusy;
        PhysObj *made = pose ? DynEntCl_CreatePhysObj(def, client, pose) : nullptr;
        // The mark is cleared whether or not the object was made; left in place, it would make
        // DynEnt_CreateConstraints skip this constraint from then on.
        c->joint = nullptr;
        if (!made)
            return false;
    }
    // A joint that damage has broken must not come back when joints are next made. A break health
    // of 50 holds at damage 50 and refuses at 51, the same limit as in DynEntCl_BreakConstraints;
    // 0 sets no limit.
    if (c->breakHealth != 0 && DamageOf(def, client) > c->breakHealth)
        return false;
    PhysObj *obj = client->physObj;
    if (!obj->body)
        return false;
    end->body = obj->body;
    end->def = def;
    for (int k = 0; k < 3; ++k)
        end->anchor[k] = point[k] + obj->geomOffset[3][k];
    return true;
}

void *MakeJoint(const MapConstraint *c, JointEnd *a, JointEnd *b)
{
    switch (c->kind)
    {
    case MAP_CONSTRAINT_POINT:
    {
        VT_PointConstraint *point = VT_CreatePointConstraint(a->body, b->body, 1);
        if (point)
            VT_PointSetAnchors(point, a->anchor, b->anchor);
        return point;
    }
    case MAP_CONSTRAINT_DISTANCE:
    case MAP_CONSTRAINT_ROPE:
    {
        // The least distance is 0 and the greatest is length, so the ends may come together freely
        // but not part further than that.
        VT_DistanceConstraint *distance = VT_CreateDistanceConstraint(a->body, b->body, 1);
        if (distance)
            VT_DistanceSetup(distance, a->anchor, b->anchor, 0.0f, c->length);
        return distance;
    }
    case MAP_CONSTRAINT_HINGE:
    {
        VT_HingeConstraint *hinge = VT_CreateHingeConstraint(a->body, b->body, 1);
        if (!hinge)
            return nullptr;
        Axis3 axis;
        AnglesToAxis(c->angles, axis);
        float axisW[3] = {axis[0].x, axis[0].y, axis[0].z};
        float refW[3] = {axis[1].x, axis[1].y, axis[1].z};
        float axisA[3], refA[3], axisB[3], refB[3];
        const JointEnd *ends[2] = {a, b};
        float *axes[2] = {axisA, axisB}, *refs[2] = {refA, refB};
        for (int i = 0; i < 2; ++i)
        {
            if (ends[i]->def)
            {
                // The definition's rotation is used, not the current pose, so the hinge directions
                // do not depend on how far the prop has turned since.
                DirectionInFrame(ends[i]->def->rotation, axisW, axes[i]);
                DirectionInFrame(ends[i]->def->rotation, refW, refs[i]);
            }
            else
                for (int k = 0; k < 3; ++k)
                {
                    axes[i][k] = axisW[k];
                    refs[i][k] = refW[k];
                }
        }
        VT_HingeSetup(hinge, a->anchor, b->anchor, axisA, axisB, refA, refB, c->minAngleOrWidth * 0.017453292f,
                      c->maxAngle * 0.017453292f, c->damp);
        return hinge;
    }
    default:
        return nullptr;
    }
}

void DestroyJoint(MapConstraint *c)
{
    // The joint is an untyped pointer, so the cast for each kind must match what MakeJoint made
    // for it.
    switch (c->kind)
    {
    case MAP_CONSTRAINT_POINT:
        VT_DestroyPointConstraint((VT_PointConstraint *)c->joint);
        break;
    case MAP_CONSTRAINT_DISTANCE:
    case MAP_CONSTRAINT_ROPE:
        if (c->ropeIndex >= 0 && c->ropeIndex < CM_SCRIPT_ROPE_SLOTS)
        {
            // The rope's anchor is removed along with its joint, and setting ropeIndex to -1 keeps
            // it from being removed twice.
            Rope_RemoveAnchorAt(0, c->ropeIndex);
            c->ropeIndex = -1;
        }
        VT_DestroyDistanceConstraint((VT_DistanceConstraint *)c->joint);
        break;
    case MAP_CONSTRAINT_HINGE:
        VT_DestroyHingeConstraint((VT_HingeConstraint *)c->joint);
        break;
    default:
        break;
    }
    c->joint = nullptr;
}
}   // namespace

void DynEnt_CreateConstraints(DynEntDef *def)
{
    if (!def)
        return;
    for (uint8_t slot : def->constraints)
    {
        MapConstraint *c = ConstraintOfSlot(slot);
        if (!c || c->joint)
            continue;
        JointEnd a, b;
        // The joint is tested again after each end, since waking a prop can lead back into joint
        // making. Writing over a joint already set would lose the pointer that DestroyJoint
        // releases it by.
        if (!ResolveEnd(c, 0, &a) || c->joint || !ResolveEnd(c, 1, &b) || c->joint)
            continue;
        // The world goes second when the other end is a prop. Anchor and definition move with
        // their body, so the swap keeps each end whole. Two world ends are dropped by the next
        // test.
        if (a.body == VT_GetWorldBody())
        {
            JointEnd t = a;
            a = b;
            b = t;
        }
        if (a.body == b.body)
            continue;   // both ends on one body hold nothing
        c->joint = MakeJoint(c, &a, &b);
        // The joint stays null after a failure, so a later call tries again.
        if (!c->joint)
            Com_PrintWarning(CON_CHANNEL_PHYSICS, "Physics: Out of constraints for a map joint\n");
    }
}

void DynEntCl_BreakConstraints(DynEntClient *client, DynEntDef *def)
{
    if (!client || !def || def->health <= 0)
        return;
    int damage = def->health - client->health;
    if (damage == 0)
        return;
    for (uint8_t slot : def->constraints)
    {
        MapConstraint *c = ConstraintOfSlot(slot);
        // The busy mark is not a joint and must not be destroyed. Damage has to exceed the break
        // health: a joint of 30 holds at damage 30 and goes at 31.
        if (!c || !c->joint || c->joint == &dynent_jointBusy || c->breakHealth <= 0 || c->breakHealth >= damage)
            continue;
        DestroyJoint(c);
    }
}
