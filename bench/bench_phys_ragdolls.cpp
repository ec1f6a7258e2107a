// Fifteen ragdolls of the game folder's human definition (main/ragdoll.cfg:
// fourteen capsules, thirteen joints, eight self-collision pairs) dropped in
// a crossed stack onto a floor and stepped through the engine's own ragdoll
// path: the records, the bodies built from the character's skeleton in its
// start pose, then each 16 ms frame the physics clock and Ragdoll_UpdateAll,
// until every ragdoll has come to rest and let its bodies go.
//
// The peer library does the same in the same program: the same capsules
// (radius, length, mass, inertia, friction, start transform, all taken from
// our bodies as built), cone-twist constraints for the swivels (the twist
// about the first limit axis within its limits, a round cone of the
// narrowest further limit, as our swivel's cones are all centred on that
// axis) and hinge constraints for the hinges (each body's own first axis as
// its reference, the same limits), at the same pivots; the same
// self-collision pairs (no other two bodies of one ragdoll meet), gravity
// (800), drag, step (0.016 s), passes of sweeps (the engine's velocity iterations,
// the library's position ones, each with our early stop: bench/bench_phys_peer.h),
// contacts of several points (the
// peer's multipoint iterations: a capsule lying on the floor touches along
// a line, where one point a query let the peer's bottom capsules sink up to
// 5 units into the floor at one end under the pile) and rest rule: a body
// rests after half a second below a linear and an angular speed of 11.9, and
// a ragdoll with more than three quarters of its bodies resting for more
// than 250 ms is done and its bodies leave the world. Hinge friction is the
// same angular bound (the step times the frame's ragdoll damping); the
// swivels' friction has no counterpart in the peer's cone-twist and is left
// out there. The world's joint pool holds 176 joints and fifteen humans want
// 195: the last two ragdolls are built short of joints ("loose"), and the
// peer gets exactly the joints we got.
//
// Steps per second are timed over the first 128 steps (the drop, the landing
// and the pile's first settling), while all fifteen ragdolls are live on
// both sides; the rest of the run is stepped untimed for the check. The check
// both sides meet: no ragdoll done inside the timed window, every fully
// jointed ragdoll done by rest within 15 s, no capsule more than 2 units into
// the floor at the end, every joint's pivots within 4 units of each other at
// its ragdoll's last step, every value finite, and the pile's height (its
// highest capsule point at the end) between a lying human's and the height
// of the stack it was dropped as. Figures that differ by design, reported
// and not compared: frames_to_rest (the step the last fully jointed ragdoll
// was done), height, lowest, deepest (the lowest capsule point seen: the
// landings dip in; ours sweeps the bodies to their first contact, the peer
// does not), joint_gap (the widest a joint opened in the landings),
// rest_joint_gap and loose_at_rest (free capsules roll on for far longer on
// the peer's side).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/bench_model_files.h"
#include "bench/bench_phys_peer.h"
#include "bench/bench_sampler.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "tests/ragdoll/ragdoll_human.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
constexpr int kRagdolls = 15;
constexpr int kFirstEntity = 100;
constexpr int kFrameMsec = 16;
constexpr float kStep = kFrameMsec * 0.001f;
constexpr int kMaxFrames = 15000 / kFrameMsec;
// The timed window: the drop, the landing and the pile's first settling,
// while every ragdoll is live on both sides (the first comes to rest after
// about 2.2 s on ours, 2.4 s on the peer's).
constexpr int kTimedFrames = 128;
constexpr float kGravity = 800.0f;
// Our drag ("phys_dragLinear" 0.03, "phys_dragAngular" 0.5) slows the speeds
// by those rates per second; the peer's damping d keeps (1 - d) of them.
const float kDragLinear = 1.0f - expf(-0.03f);
const float kDragAngular = 1.0f - expf(-0.5f);
constexpr float kRestSpeed = 11.9f;
constexpr float kRestTime = 0.5f;
constexpr float kRestShare = 0.75f;
constexpr int kRestMsec = 250;
constexpr float kDampScale = 0.04f;    // "phys_ragdoll_joint_damp_scale"
constexpr int kJointLerpMsec = 3000;   // "ragdoll_jointlerp_time"
constexpr float kStackStep = 20.0f;    // height between the dropped ragdolls
// How far a capsule may end below the floor: the peer's bottom ragdolls rest
// up to about 0.8 into it under the others (ours about 0); one that went
// through would be its whole thickness or more below.
constexpr float kFloorTolerance = 2.0f;
// How far a joint's pivots may stand apart at the ragdoll's last step: limbs
// jammed in the pile hold theirs up to about 1.7 (ours) and 2.7 (the peer's)
// apart; a joint open by the thinnest capsule's width has come undone.
constexpr float kRestJointGap = 4.0f;
// A lying human is at least its chest's thickness high; a pile is lower than
// the stack it was dropped as (its top capsule at 17 above the last origin).
constexpr float kLowestPile = 12.0f;
constexpr float kHighestPile = (kRagdolls - 1) * kStackStep + 17.0f;

// One capsule as built, in the world.
struct CapsuleLayout
{
    int ragdoll, bone;
    btTransform transform;   // the body's: the capsule's centre, its axis along x
    float radius, halfLength, mass, friction;
    btVector3 inertia;
};

struct JointLayout
{
    int type;                              // RAGDOLL_JOINT_HINGE or RAGDOLL_JOINT_SWIVEL
    int child, parent;                     // capsule indices
    btTransform frame;                     // world: origin at the pivot; swivels: x along the twist axis
    btTransform parentFrame, childFrame;   // hinges: z along the axis, each body's own reference in x
    float lower, upper;                    // hinge angles, or the swivel's twist
    float cone;                            // swivel: the cone's half angle
    float friction;                        // the definition's friction of the damping ramp
};

struct Layout
{
    std::vector<CapsuleLayout> capsules;
    std::vector<JointLayout> joints;
    std::vector<std::pair<int, int>> selfPairs;   // bone indices within one ragdoll
    int jointsWanted = 0;
    bool complete[kRagdolls] = {};   // every joint of the ragdoll made
    bool ok = false;
    std::string error;
};

struct Outcome
{
    int frames = 0;                  // steps until the last ragdoll was done (kMaxFrames + 1: never)
    int doneFrame[kRagdolls] = {};   // the step each ragdoll was done at (0: never)
    int steps = 0;                   // steps timed
    int joints = 0;
    float height = 0.0f;
    float lowest = 0.0f;    // the lowest capsule point at the end
    float deepest = 0.0f;   // the lowest capsule point seen
    float gap = 0.0f;       // the widest a joint's two pivots came apart
    float restGap = 0.0f;   // the widest at each ragdoll's last step
    bool finite = true;
    double seconds = 0.0;
};

Layout g_layout;
Outcome g_ours, g_peer;

// ---------------------------------------------------------------------------
// The engine's side

std::vector<uint8_t> g_bsp;
XModel *g_human;
bool g_started;
std::string g_startError;

Material *StandInMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

void *HunkAlloc(int size)
{
    return Hunk_AllocLow(size);
}

std::string RunConfig(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string("cannot read ") + path;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.compare(0, 2, "//") == 0)
            continue;
        Cmd_ExecuteString(0, 0, line.c_str());
    }
    return std::string();
}

// Once per process: settings, the definition from the game folder, a floor
// level and the character model.
bool Start()
{
    if (g_started)
        return g_startError.empty();
    g_started = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(benchmodel::Discard);
    Dvar_Init();
    Com_InitDvars();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(64 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Cmd_Init();
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
    Phys_Init();
    g_startError = RunConfig(VRN_GAME_DIR "/main/ragdoll.cfg");
    if (!g_startError.empty())
        return false;
    if (ragdollDefs[1].boneCount != RAGDOLL_MAX_BONES)
    {
        g_startError = "the game folder's definition has " + std::to_string(ragdollDefs[1].boneCount) + " bones";
        return false;
    }
    // Rest is the only end: a ragdoll that runs out of life fails the check.
    Dvar_SetInt(ragdoll_max_life, 60000, DVAR_SOURCE_INTERNAL);

    mapwriter::WorldLayout level;
    level.materials = {{"floor", 5u << 20, 1}};
    const float mins[3] = {-1024, -1024, -64}, maxs[3] = {1024, 1024, 0};
    level.brushes.push_back(mapwriter::BoxBrush(mins, maxs, 0));
    g_bsp = mapwriter::WorldMapFile(mapwriter::BuildWorld(level));
    Com_AdoptBsp("maps/bench_phys_ragdolls.d3dbsp", g_bsp.data(), (uint32_t)g_bsp.size(), false);
    int checksum = 0;
    CM_LoadMap("bench_phys_ragdolls", &checksum);

    XModel_SetFileHooks(benchmodel::ReadFile, benchmodel::FreeFile);
    XModel_SetMaterialHook(StandInMaterial);
    mw::PartsFile parts = ragdolltest::HumanParts();
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    modeltest::AddModelFiles(&benchmodel::g_files, "ragdoll_human", modeltest::SimpleModel("ragdoll_human", parts),
                             parts, surfs);
    g_human = XModelLoad("ragdoll_human", HunkAlloc, HunkAlloc);
    if (!g_human || XModelBad(g_human))
    {
        g_startError = "the character model did not load";
        return false;
    }
    Com_InitDObjs();
    return true;
}

// Ragdoll k lies on its back, turned 47 degrees more than the one below it.
Vec3 DropOrigin(int k)
{
    return Vec3{(k & 1) ? 6.0f : -6.0f, (k & 2) ? 6.0f : -6.0f, (float)k * kStackStep};
}

float DropYaw(int k)
{
    return fmodf(47.0f * (float)k, 360.0f);
}

struct OursRun
{
    int handles[kRagdolls] = {};
    float lowest[kRagdolls], highest[kRagdolls], gap[kRagdolls];
};

// The capsule of a bone in the world: its two end centres.
void CapsuleEnds(const RagdollBody *r, int i, Vec3 *a, Vec3 *b, float *radius)
{
    const RagdollBone &bone = r->bones[i];
    Axis3 axis;
    Vec3 origin;
    Phys_ObjGetTransform(bone.obj, axis, origin);
    float half = 0.5f * bone.length + (i == 3 ? 2.0f : 0.0f);
    Vec3 centre;
    for (int j = 0; j < 3; ++j)
        centre[j] = origin[j] + bone.capsuleCentre.x * axis[0][j] + bone.capsuleCentre.y * axis[1][j] +
                    bone.capsuleCentre.z * axis[2][j];
    for (int j = 0; j < 3; ++j)
    {
        (*a)[j] = centre[j] - half * axis[0][j];
        (*b)[j] = centre[j] + half * axis[0][j];
    }
    *radius = ragdollDefs[1].bones[i].radius;
}

// How far apart a joint's two pivots are.
float JointGap(const VT_JointConstraint *joint)
{
    float gap[3];
    const VT_Body *a = joint->header.bodyA, *b = joint->header.bodyB;
    for (int j = 0; j < 3; ++j)
    {
        float pa = a->transform[3][j], pb = b->transform[3][j];
        for (int i = 0; i < 3; ++i)
        {
            pa += joint->anchorA[i] * a->transform[i][j];
            pb += joint->anchorB[i] * b->transform[i][j];
        }
        gap[j] = pa - pb;
    }
    return sqrtf(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]);
}

// Each simulating ragdoll's lowest and highest capsule point, kept once it
// is done, and its joints' widest gap; the lowest point of all of them.
float MeasureOurs(OursRun *run, bool *finite, float *gap)
{
    float deepest = 1e30f;
    for (int k = 0; k < kRagdolls; ++k)
    {
        const RagdollBody *r = Ragdoll_Get(run->handles[k]);
        if (r && r->state == RAGDOLL_STATE_SIMULATING)
        {
            run->lowest[k] = 1e30f;
            run->highest[k] = -1e30f;
            for (int i = 0; i < r->boneCount; ++i)
            {
                if (!r->bones[i].obj)
                    continue;
                Vec3 a, b;
                float radius;
                CapsuleEnds(r, i, &a, &b, &radius);
                run->lowest[k] = fminf(run->lowest[k], fminf(a.z, b.z) - radius);
                run->highest[k] = fmaxf(run->highest[k], fmaxf(a.z, b.z) + radius);
                *finite = *finite && isfinite(a.x + a.y + a.z + b.x + b.y + b.z);
            }
            run->gap[k] = 0.0f;
            for (const RagdollJointSlot &slot : r->joints)
            {
                if (slot.joint)
                    run->gap[k] = fmaxf(run->gap[k], JointGap(slot.joint));
            }
            *gap = fmaxf(*gap, run->gap[k]);
        }
        deepest = fminf(deepest, run->lowest[k]);
    }
    return deepest;
}

void ReleaseOurs(OursRun *run)
{
    for (int k = 0; k < kRagdolls; ++k)
    {
        if (run->handles[k])
            Ragdoll_Release(run->handles[k]);
        Com_ClientDObjFree(kFirstEntity + k);
    }
}

// The transform of a body as the peer takes it (its matrix takes the frame's
// axes as its columns).
btTransform TransformOf(const VT_Transform &t)
{
    btMatrix3x3 basis(t[0][0], t[1][0], t[2][0], t[0][1], t[1][1], t[2][1], t[0][2], t[1][2], t[2][2]);
    return btTransform(basis, btVector3(t[3][0], t[3][1], t[3][2]));
}

btVector3 PlaneSpace(const btVector3 &a)
{
    btVector3 p, q;
    btPlaneSpace1(a, p, q);
    return p;
}

// A frame whose first column (x) or third (z) is the axis, the reference
// made perpendicular to it in the other column.
btMatrix3x3 FrameAbout(const btVector3 &axis, const btVector3 &reference, bool axisInZ)
{
    btVector3 a = axis.normalized();
    btVector3 r = reference - a * a.dot(reference);
    if (r.length2() < 1e-8f)
        r = PlaneSpace(a);
    r.normalize();
    btVector3 third = a.cross(r);
    if (axisInZ)   // x = reference, y = axis × reference, z = axis
        return btMatrix3x3(r.x(), third.x(), a.x(), r.y(), third.y(), a.y(), r.z(), third.z(), a.z());
    // x = axis, y = reference, z = axis × reference
    return btMatrix3x3(a.x(), r.x(), third.x(), a.y(), r.y(), third.y(), a.z(), r.z(), third.z());
}

// What the peer builds from: our capsules and joints as they stand before
// the first step.
void TakeLayout(const OursRun &run, Layout *layout)
{
    *layout = Layout{};
    const RagdollDef &def = ragdollDefs[1];
    for (int p = 0; p < def.pairCount; ++p)
        layout->selfPairs.push_back({def.pairs[p].bones[0], def.pairs[p].bones[1]});
    for (int k = 0; k < kRagdolls; ++k)
    {
        const RagdollBody *r = Ragdoll_Get(run.handles[k]);
        int index[RAGDOLL_MAX_BONES];
        for (int i = 0; i < r->boneCount; ++i)
        {
            index[i] = -1;
            const RagdollBone &bone = r->bones[i];
            if (!bone.obj)
                continue;
            const VT_Body *body = bone.obj->body;
            // The body stands at the capsule's centre.
            const float *offset = bone.obj->geomOffset[3];
            float off = fabsf(bone.capsuleCentre.x + offset[0]) + fabsf(bone.capsuleCentre.y + offset[1]) +
                        fabsf(bone.capsuleCentre.z + offset[2]);
            if (off > 1e-3f)
            {
                layout->error = "a capsule is off its body's centre by " + std::to_string(off);
                return;
            }
            CapsuleLayout c;
            c.ragdoll = k;
            c.bone = i;
            c.transform = TransformOf(body->transform);
            c.radius = def.bones[i].radius;
            c.halfLength = 0.5f * bone.length + (i == 3 ? 2.0f : 0.0f);
            c.mass = 1.0f / body->invMass;
            c.friction = bone.obj->friction;
            c.inertia = btVector3(1.0f / body->invInertia[0], 1.0f / body->invInertia[1], 1.0f / body->invInertia[2]);
            index[i] = (int)layout->capsules.size();
            layout->capsules.push_back(c);
        }
        layout->complete[k] = true;
        for (int j = 0; j < r->jointCount; ++j)
        {
            const RagdollJointDef &jd = def.joints[j];
            if (jd.type == RAGDOLL_JOINT_NONE)
                continue;
            ++layout->jointsWanted;
            const VT_JointConstraint *joint = r->joints[j].joint;
            layout->complete[k] = layout->complete[k] && joint;
            if (!joint)
                continue;
            int b = jd.bone, parent = r->bones[b].parent;
            JointLayout jl = {};
            jl.type = jd.type;
            jl.child = index[b];
            jl.parent = index[parent];
            jl.friction = jd.type == RAGDOLL_JOINT_HINGE ? jd.friction[0] : fmaxf(jd.friction[0], jd.friction[1]);
            const btTransform &child = layout->capsules[jl.child].transform;
            const btTransform &par = layout->capsules[jl.parent].transform;
            btVector3 pivot = child * btVector3(joint->anchorA[0], joint->anchorA[1], joint->anchorA[2]);
            btVector3 axis = child.getBasis() * btVector3(joint->axisA[0], joint->axisA[1], joint->axisA[2]);
            jl.frame = btTransform(btMatrix3x3::getIdentity(), pivot);
            if (jd.type == RAGDOLL_JOINT_HINGE)
            {
                // Each body's own x is its reference; the angle is the
                // child's about the axis from the parent's.
                jl.parentFrame = btTransform(FrameAbout(axis, par.getBasis().getColumn(0), true), pivot);
                jl.childFrame = btTransform(FrameAbout(axis, child.getBasis().getColumn(0), true), pivot);
                jl.lower = jd.minAngle[0];
                jl.upper = jd.maxAngle[0];
            }
            else
            {
                btVector3 reference =
                    child.getBasis() * btVector3(joint->referenceA[0], joint->referenceA[1], joint->referenceA[2]);
                jl.frame = btTransform(FrameAbout(axis, reference, false), pivot);
                const float swing = 1.2f;
                jl.lower = fmaxf(jd.minAngle[0], -swing);
                jl.upper = fminf(jd.maxAngle[0], swing);
                jl.cone = SIMD_PI;
                int count = jd.limitCount > RAGDOLL_MAX_LIMITS ? RAGDOLL_MAX_LIMITS : jd.limitCount;
                for (int l = 1; l < count; ++l)
                    jl.cone = fminf(jl.cone, 0.5f * (jd.maxAngle[l] - jd.minAngle[l]));
            }
            layout->joints.push_back(jl);
        }
    }
    layout->ok = true;
}

// Steps a side until every ragdoll is done or the frames run out, timing the
// first kTimedFrames steps alone; each step's deepest capsule point is kept.
template <typename StepFn, typename MeasureFn, typename DoneFn>
void Drive(Outcome *o, StepFn step, MeasureFn measure, DoneFn isDone)
{
    std::chrono::steady_clock::duration spent{};
    int done = 0;
    for (o->frames = 0; o->frames < kMaxFrames && done < kRagdolls;)
    {
        auto before = std::chrono::steady_clock::now();
        step();
        if (o->frames < kTimedFrames)
        {
            spent += std::chrono::steady_clock::now() - before;
            ++o->steps;
        }
        ++o->frames;
        o->deepest = fminf(o->deepest, measure(&o->finite, &o->gap));
        done = 0;
        for (int k = 0; k < kRagdolls; ++k)
        {
            if (!o->doneFrame[k] && isDone(k))
                o->doneFrame[k] = o->frames;
            done += o->doneFrame[k] != 0;
        }
    }
    o->seconds = std::chrono::duration<double>(spent).count();
    if (done < kRagdolls)
        o->frames = kMaxFrames + 1;
}

// The engine's run: create, capture, build, then step and update until every
// ragdoll is done. With layout, our bodies as built are taken for the peer.
Outcome RunOurs(Layout *layout)
{
    Outcome o;
    Phys_Init();
    Ragdoll_ClearRecords();
    CG_ResetPhysEntities();
    R_ResetStandInWater();
    Com_RandomSeed(1234);
    OursRun run;
    for (int k = 0; k < kRagdolls; ++k)
    {
        int entity = kFirstEntity + k;
        XModel *models[1] = {g_human};
        Com_ClientDObjCreate(entity, models, 1, nullptr, 0);
        centity *ent = CG_GetEntity(0, entity);
        ent->origin = DropOrigin(k);
        ent->angles = Vec3{0.0f, DropYaw(k), 0.0f};
        run.handles[k] = Ragdoll_Create(entity);
        run.lowest[k] = run.highest[k] = run.gap[k] = 0.0f;
    }
    // Two frames capture the pose; the second builds the bodies.
    Ragdoll_UpdateAll(kFrameMsec);
    Phys_RunToTime(physTime + kFrameMsec);
    Ragdoll_UpdateAll(kFrameMsec);
    for (int k = 0; k < kRagdolls; ++k)
    {
        const RagdollBody *r = Ragdoll_Get(run.handles[k]);
        if (!r || r->state != RAGDOLL_STATE_SIMULATING)
        {
            o.finite = false;
            ReleaseOurs(&run);
            if (layout)
                layout->error = "ragdoll " + std::to_string(k) + " is not simulating";
            return o;
        }
        for (const RagdollJointSlot &slot : r->joints)
            o.joints += slot.joint != nullptr;
    }
    if (layout)
        TakeLayout(run, layout);
    o.deepest = MeasureOurs(&run, &o.finite, &o.gap);

    Drive(
        &o,
        []()
        {
            Phys_RunToTime(physTime + kFrameMsec);
            Ragdoll_UpdateAll(kFrameMsec);
        },
        [&](bool *finite, float *gap) { return MeasureOurs(&run, finite, gap); },
        [&](int k) { return Ragdoll_Get(run.handles[k])->state == RAGDOLL_STATE_DONE; });
    o.lowest = 1e30f;
    o.height = -1e30f;
    for (int k = 0; k < kRagdolls; ++k)
    {
        o.lowest = fminf(o.lowest, run.lowest[k]);
        o.height = fmaxf(o.height, run.highest[k]);
        o.restGap = fmaxf(o.restGap, run.gap[k]);
    }
    ReleaseOurs(&run);
    return o;
}

std::string Check(const Outcome &o)
{
    if (!o.finite)
        return "a value is not finite";
    for (int k = 0; k < kRagdolls; ++k)
    {
        if (o.doneFrame[k] && o.doneFrame[k] <= kTimedFrames)
            return "ragdoll " + std::to_string(k) + " was done inside the timed window";
        if (g_layout.complete[k] && !o.doneFrame[k])
            return "ragdoll " + std::to_string(k) + " not at rest after 15 s";
    }
    if (o.restGap > kRestJointGap)
        return "a resting ragdoll's joint is " + std::to_string(o.restGap) + " apart";
    if (o.lowest < -kFloorTolerance)
        return "a capsule is " + std::to_string(-o.lowest) + " into the floor";
    if (o.height < kLowestPile || o.height > kHighestPile)
        return "the pile's height " + std::to_string(o.height) + " is outside " + std::to_string(kLowestPile) + " to " +
               std::to_string(kHighestPile);
    return std::string();
}

// Steps per second of each side's last run, 0 before it.
double g_oursRate, g_peerRate;

void Report(benchmark::State &state, const Outcome &o, double *rate)
{
    int loose = 0, looseAtRest = 0, lastJointed = 0, firstDone = 0;
    for (int k = 0; k < kRagdolls; ++k)
    {
        if (o.doneFrame[k] && (!firstDone || o.doneFrame[k] < firstDone))
            firstDone = o.doneFrame[k];
        if (g_layout.complete[k])
        {
            lastJointed = o.doneFrame[k] > lastJointed ? o.doneFrame[k] : lastJointed;
            continue;
        }
        ++loose;
        looseAtRest += o.doneFrame[k] != 0;
    }
    state.counters["ragdolls"] = kRagdolls;
    state.counters["joints"] = o.joints;
    state.counters["joints_wanted"] = g_layout.jointsWanted;
    // Ragdolls the joint pool left short of joints, and how many of them
    // came to rest: free capsules roll on far longer on the peer's side.
    state.counters["loose"] = loose;
    state.counters["loose_at_rest"] = looseAtRest;
    state.counters["frames_to_rest"] = lastJointed;
    // The first ragdoll done: after the timed window on both sides.
    state.counters["first_done"] = firstDone;
    if (getenv("VRN_RAGDOLL_DONE"))
    {
        for (int k = 0; k < kRagdolls; ++k)
            printf("ragdoll %d done at %d\n", k, o.doneFrame[k]);
    }
    state.counters["height"] = o.height;
    state.counters["lowest"] = o.lowest;
    state.counters["deepest"] = o.deepest;
    state.counters["joint_gap"] = o.gap;
    state.counters["rest_joint_gap"] = o.restGap;
    *rate = o.seconds > 0.0 ? o.steps / o.seconds : 0.0;
    state.counters["steps_per_s"] = *rate;
    if (g_oursRate > 0.0 && g_peerRate > 0.0)
        state.counters["ours_vs_peer"] = g_oursRate / g_peerRate;
    std::string failure = Check(o);
    if (!failure.empty())
    {
        failure += " (height " + std::to_string(o.height) + ", lowest " + std::to_string(o.lowest) + ")";
        state.SkipWithError(failure.c_str());
    }
}

// The layout for the peer comes from a run of ours, once.
bool EnsureLayout(benchmark::State &state)
{
    if (!Start())
    {
        state.SkipWithError(g_startError.c_str());
        return false;
    }
    if (!g_layout.ok && g_layout.error.empty())
        RunOurs(&g_layout);
    if (!g_layout.ok)
    {
        state.SkipWithError(("no layout: " + g_layout.error).c_str());
        return false;
    }
    return true;
}

void BM_RagdollPileOurs(benchmark::State &state)
{
    if (!EnsureLayout(state))
        return;
    for (auto _ : state)
        g_ours = RunOurs(nullptr);
    Report(state, g_ours, &g_oursRate);
}

// ---------------------------------------------------------------------------
// The peer's side

// Bodies of one ragdoll meet only as its self-collision pairs; bodies of
// different ragdolls and the floor always.
struct RagdollFilter : btOverlapFilterCallback
{
    const Layout *layout = nullptr;

    bool needBroadphaseCollision(btBroadphaseProxy *a, btBroadphaseProxy *b) const override
    {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const btCollisionObject *oa = (const btCollisionObject *)a->m_clientObject;
        const btCollisionObject *ob = (const btCollisionObject *)b->m_clientObject;
        int ia = oa->getUserIndex(), ib = ob->getUserIndex();
        if (ia < 0 || ib < 0)
            return true;
        const CapsuleLayout &ca = layout->capsules[ia], &cb = layout->capsules[ib];
        if (ca.ragdoll != cb.ragdoll)
            return true;
        for (const auto &pair : layout->selfPairs)
        {
            if ((pair.first == ca.bone && pair.second == cb.bone) || (pair.first == cb.bone && pair.second == ca.bone))
                return true;
        }
        return false;
    }
};

struct PeerRagdolls
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    benchpeer::EarlyStopSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(1024.0f, 1024.0f, 32.0f)};
    btRigidBody *floor = nullptr;
    RagdollFilter filter;
    std::vector<btCapsuleShapeX *> shapes;
    std::vector<btRigidBody *> bodies;
    std::vector<btTypedConstraint *> constraints;
    std::vector<int> constraintRagdoll;
    std::vector<std::pair<btVector3, btVector3>> pivots;   // in the parent's and the child's frame
    std::vector<btHingeConstraint *> hinges;
    std::vector<float> hingeFriction;
    std::vector<int> hingeRagdoll;
    int restMsec[kRagdolls] = {};
    int lifeMsec = 0;
    bool done[kRagdolls] = {};

    explicit PeerRagdolls(const Layout &layout)
    {
        gDeactivationTime = kRestTime;
        world.setGravity(btVector3(0, 0, -kGravity));
        benchpeer::EarlyStopSolver::SolveLikeOurs(&world.getSolverInfo(), PHYS_VELOCITY_ITERATIONS);
        // A capsule lying on the floor or on another touches along a line,
        // where our manifolds hold both ends; the peer's convex pairs make
        // one point a query, and its own way to several is its multipoint
        // iterations (without them a capsule under the pile, held at one
        // end, sank up to 5 units into the floor at the other).
        configuration.setConvexConvexMultipointIterations();
        filter.layout = &layout;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, &floorShape);
        floorInfo.m_startWorldTransform = btTransform(btMatrix3x3::getIdentity(), btVector3(0, 0, -32.0f));
        floorInfo.m_friction = 1.0f;
        floorInfo.m_restitution = 0.0f;
        floor = new btRigidBody(floorInfo);
        floor->setUserIndex(-1);
        world.addRigidBody(floor);
        for (size_t i = 0; i < layout.capsules.size(); ++i)
        {
            const CapsuleLayout &c = layout.capsules[i];
            btCapsuleShapeX *shape = new btCapsuleShapeX(c.radius, 2.0f * c.halfLength);
            shapes.push_back(shape);
            btRigidBody::btRigidBodyConstructionInfo info(c.mass, nullptr, shape, c.inertia);
            info.m_startWorldTransform = c.transform;
            info.m_friction = c.friction;
            info.m_restitution = 0.0f;
            info.m_linearDamping = kDragLinear;
            info.m_angularDamping = kDragAngular;
            info.m_linearSleepingThreshold = kRestSpeed;
            info.m_angularSleepingThreshold = kRestSpeed;
            btRigidBody *body = new btRigidBody(info);
            body->setUserIndex((int)i);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        for (const JointLayout &j : layout.joints)
        {
            btRigidBody *parent = bodies[j.parent], *child = bodies[j.child];
            btTransform parentInv = parent->getWorldTransform().inverse();
            btTransform childInv = child->getWorldTransform().inverse();
            btTypedConstraint *constraint;
            if (j.type == RAGDOLL_JOINT_HINGE)
            {
                btHingeConstraint *hinge =
                    new btHingeConstraint(*parent, *child, parentInv * j.parentFrame, childInv * j.childFrame);
                hinge->setLimit(j.lower, j.upper);
                hinges.push_back(hinge);
                hingeFriction.push_back(j.friction);
                hingeRagdoll.push_back(layout.capsules[j.child].ragdoll);
                constraint = hinge;
            }
            else
            {
                // The twist is centred on the middle of its limits.
                float middle = 0.5f * (j.lower + j.upper);
                btTransform turned = j.frame * btTransform(btQuaternion(btVector3(1, 0, 0), middle));
                btConeTwistConstraint *cone =
                    new btConeTwistConstraint(*parent, *child, parentInv * turned, childInv * j.frame);
                cone->setLimit(j.cone, j.cone, 0.5f * (j.upper - j.lower));
                constraint = cone;
            }
            world.addConstraint(constraint, false);
            constraints.push_back(constraint);
            pivots.push_back({parentInv * j.frame.getOrigin(), childInv * j.frame.getOrigin()});
            constraintRagdoll.push_back(layout.capsules[j.child].ragdoll);
        }
        SetFriction();
    }

    ~PeerRagdolls()
    {
        for (btTypedConstraint *c : constraints)
        {
            if (c)
            {
                world.removeConstraint(c);
                delete c;
            }
        }
        for (btRigidBody *b : bodies)
        {
            if (b)
            {
                world.removeRigidBody(b);
                delete b;
            }
        }
        for (btCapsuleShapeX *s : shapes)
            delete s;
        world.removeRigidBody(floor);
        delete floor;
    }

    // The hinges' friction ramps from 1x to 2x over the joint lerp time.
    void SetFriction()
    {
        float ramp = 1.0f + fminf((float)lifeMsec / (float)kJointLerpMsec, 1.0f);
        for (size_t h = 0; h < hinges.size(); ++h)
        {
            if (!done[hingeRagdoll[h]])
                hinges[h]->enableAngularMotor(true, 0.0f, kStep * hingeFriction[h] * ramp * kDampScale);
        }
    }

    bool Resting(const btRigidBody *b) const
    {
        return b->getActivationState() == ISLAND_SLEEPING || b->getDeactivationTime() >= kRestTime;
    }

    // A ragdoll with more than three quarters of its bodies resting for more
    // than 250 ms is done: its joints and bodies leave the world.
    void Finish(int k, const Layout &layout)
    {
        done[k] = true;
        for (size_t c = 0; c < constraints.size(); ++c)
        {
            if (constraints[c] && constraintRagdoll[c] == k)
            {
                world.removeConstraint(constraints[c]);
                delete constraints[c];
                constraints[c] = nullptr;
            }
        }
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            if (bodies[i] && layout.capsules[i].ragdoll == k)
            {
                world.removeRigidBody(bodies[i]);
                delete bodies[i];
                bodies[i] = nullptr;
            }
        }
    }

    void Frame(const Layout &layout)
    {
        world.stepSimulation(kStep, 1, kStep);
        lifeMsec += kFrameMsec;
        int count[kRagdolls] = {}, resting[kRagdolls] = {};
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            if (!bodies[i])
                continue;
            int k = layout.capsules[i].ragdoll;
            ++count[k];
            resting[k] += Resting(bodies[i]);
        }
        for (int k = 0; k < kRagdolls; ++k)
        {
            if (done[k])
                continue;
            if ((float)resting[k] > kRestShare * (float)count[k])
            {
                restMsec[k] += kFrameMsec;
                if (restMsec[k] > kRestMsec)
                    Finish(k, layout);
            }
            else
            {
                restMsec[k] = 0;
            }
        }
        SetFriction();
    }

    // Each live ragdoll's lowest and highest capsule point, kept once it is
    // done; the lowest of all.
    float Measure(const Layout &layout, float *lowest, float *highest, float *gaps, bool *finite, float *gap) const
    {
        bool live[kRagdolls] = {};
        for (size_t c = 0; c < constraints.size(); ++c)
        {
            if (!constraints[c])
                continue;
            int k = constraintRagdoll[c];
            if (!live[k])
                gaps[k] = 0.0f;
            live[k] = true;
            btVector3 a = constraints[c]->getRigidBodyA().getWorldTransform() * pivots[c].first;
            btVector3 b = constraints[c]->getRigidBodyB().getWorldTransform() * pivots[c].second;
            gaps[k] = fmaxf(gaps[k], (float)(a - b).length());
            *gap = fmaxf(*gap, gaps[k]);
        }
        float deepest = 1e30f;
        bool seen[kRagdolls] = {};
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            if (!bodies[i])
                continue;
            const CapsuleLayout &c = layout.capsules[i];
            if (!seen[c.ragdoll])
            {
                seen[c.ragdoll] = true;
                lowest[c.ragdoll] = 1e30f;
                highest[c.ragdoll] = -1e30f;
            }
            const btTransform &t = bodies[i]->getWorldTransform();
            btVector3 a = t * btVector3(-c.halfLength, 0, 0), b = t * btVector3(c.halfLength, 0, 0);
            lowest[c.ragdoll] = fminf(lowest[c.ragdoll], fminf((float)a.z(), (float)b.z()) - c.radius);
            highest[c.ragdoll] = fmaxf(highest[c.ragdoll], fmaxf((float)a.z(), (float)b.z()) + c.radius);
            *finite = *finite && isfinite((float)(a.x() + a.y() + a.z() + b.x() + b.y() + b.z()));
        }
        for (int k = 0; k < kRagdolls; ++k)
            deepest = fminf(deepest, lowest[k]);
        return deepest;
    }
};

Outcome RunPeer(const Layout &layout)
{
    Outcome o;
    PeerRagdolls peer(layout);
    o.joints = (int)peer.constraints.size();
    float lowest[kRagdolls] = {}, highest[kRagdolls] = {}, gaps[kRagdolls] = {};
    o.deepest = peer.Measure(layout, lowest, highest, gaps, &o.finite, &o.gap);
    Drive(
        &o, [&]() { peer.Frame(layout); },
        [&](bool *finite, float *gap) { return peer.Measure(layout, lowest, highest, gaps, finite, gap); },
        [&](int k) { return peer.done[k]; });
    o.lowest = 1e30f;
    o.height = -1e30f;
    for (int k = 0; k < kRagdolls; ++k)
    {
        o.lowest = fminf(o.lowest, lowest[k]);
        o.height = fmaxf(o.height, highest[k]);
        o.restGap = fmaxf(o.restGap, gaps[k]);
    }
    return o;
}

void BM_RagdollPilePeer(benchmark::State &state)
{
    if (!EnsureLayout(state))
        return;
    for (auto _ : state)
        g_peer = RunPeer(g_layout);
    Report(state, g_peer, &g_peerRate);
}

BENCHMARK(BM_RagdollPileOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RagdollPilePeer)->Unit(benchmark::kMillisecond)->UseRealTime();
}   // namespace
