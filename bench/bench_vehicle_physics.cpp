// Sixteen physics jeeps (the test level's jeep definition's physics keys: a
// 1,500 body on four 14-unit wheels, all driven, steering up to 0.6 rad,
// the jeep model's body box) driving full throttle for two seconds across
// the floor of the physics benchmarks' level, each in its own lane, 50 ms
// server frames through the physics clock. (The level's heightfield is left
// aside: the collision map's traces, which the wheels use, find nothing of
// it.) Two figures against the 50 ms frame: the controller alone (every
// record's drive, steering, suspension and friction, timed through the
// physics step's vehicle hooks; aim: at most 0.01 of it) and the whole
// physics step with the controllers, the wheels' ground traces and the world
// step (aim: at most 0.2). And the same jeeps against the peer library's
// raycast vehicle in the same run (aim: ours at least 0.5x its speed): the
// same masses, box and inertia, the wheels at our wheels' anchors with their
// radius, spring and damper rates per unit of mass as ours, the engine force
// of our drive law, over the same ground, in the same sub-steps and solver
// budgets (bench/bench_phys_peer.h).
//
// Each side's own check before its figure counts: every value finite, every
// jeep upright (up z above 0.5), none under the ground, each moved forward
// at least kLeastTravel, and two wheels down in at least three frames of
// four. The distances both sides drove are reported beside the figures.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/bench_phys_level.h"
#include "bench/bench_phys_peer.h"
#include "bench/bench_stats.h"
#include "game/g_local.h"
#include "physics/phys/phys_world_local.h"
#include "tests/physics/phys_level_scene.h"
#include "vehicles/veh_nitrous_local.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kJeeps = 16;
constexpr int kFirstEntity = 200;
constexpr int kFrameMsec = 50;
constexpr double kFrameSeconds = 0.050;
constexpr int kFrames = 40;   // two seconds
constexpr int kRounds = 5;
constexpr double kControllerAim = 0.01;
constexpr double kStepAim = 0.2;
constexpr double kPeerAim = 0.5;
constexpr float kStartX = 200.0f;
constexpr float kLaneGap = 200.0f;
constexpr float kLeastTravel = 300.0f;
constexpr float kUnderGround = 4.0f;
constexpr float kGroundedShare = 0.75f;

// The jeep: its definition's physics keys and its model's wheel bones and body box.
constexpr float kWheelRadius = 14.0f;
constexpr float kBodyMass = 1500.0f;
constexpr float kSteerAngleMax = 0.6f;
const float kWheelBones[4][3] = {{40, 30, 14}, {40, -30, 14}, {-40, 30, 14}, {-40, -30, 14}};
const float kBoxMin[3] = {-56, -34, 10};
const float kBoxMax[3] = {56, 34, 40};

struct Outcome
{
    double seconds = 0.0;     // the frames' own time
    double controller = 0.0;  // of it, the controllers'
    int jeeps = 0;
    int upright = 0;
    int groundedFrames = 0;   // jeep frames with at least two wheels down
    int travelled = 0;
    float meanTravel = 0.0f;
    float deepest = -1e30f;   // under the ground, at the end
    bool finite = true;
};

std::string Check(const Outcome &o)
{
    if (o.jeeps != kJeeps)
        return "only " + std::to_string(o.jeeps) + " jeeps were made";
    if (!o.finite)
        return "a value is not finite";
    if (o.upright != kJeeps)
        return std::to_string(kJeeps - o.upright) + " jeeps turned over";
    if (o.deepest > kUnderGround)
        return "a jeep is " + std::to_string(o.deepest) + " under the ground";
    if (o.travelled != kJeeps)
        return std::to_string(kJeeps - o.travelled) + " jeeps drove less than " + std::to_string(kLeastTravel);
    if ((float)o.groundedFrames < kGroundedShare * (float)(kJeeps * kFrames))
        return "the jeeps had two wheels down in only " + std::to_string(o.groundedFrames) + " of " +
               std::to_string(kJeeps * kFrames) + " frames";
    return std::string();
}

// The floor's top is at 0; the heightfield lies west of x 0.
float GroundHeight(float x, float y)
{
    return physlevel::OverTerrain(x, y) ? physlevel::TerrainHeight(x, y) : 0.0f;
}

Vec3 StartOf(int i)
{
    const float y = -0.5f * kLaneGap * (float)(kJeeps - 1) + kLaneGap * (float)i;
    return Vec3{kStartX, y, GroundHeight(kStartX, y) + 12.0f};
}

// One jeep's end state, for the checks.
void Score(Outcome *o, int i, const float *origin, float upZ, bool finite)
{
    const Vec3 start = StartOf(i);
    const float travel = origin[0] - start.x;
    o->finite = o->finite && finite && isfinite(origin[0]) && isfinite(origin[1]) && isfinite(origin[2]);
    o->upright += upZ > 0.5f;
    o->travelled += travel >= kLeastTravel;
    o->meanTravel += travel / (float)kJeeps;
    o->deepest = fmaxf(o->deepest, GroundHeight(origin[0], origin[1]) - origin[2] - kWheelRadius);
}

// ---------------------------------------------------------------------------
// The level: the physics benchmarks' heightfield beside their floor tiles
// (none of the brush field's blocks), written at run time and loaded through
// the collision map's loader.

bool EnsureLevel()
{
    static bool tried = false;
    static bool g_levelLoaded = false;
    if (tried)
        return g_levelLoaded;
    tried = true;
    mapwriter::MapSource source = physlevel::BenchWorldSource();
    // Of the brush field only its floor, where the jeeps drive.
    source.world.brushes.resize(physlevel::kFloorTiles * physlevel::kFloorTiles);
    if (!benchlevel::LoadGeneratedLevel(source, "bench_vehicle_physics"))
        return false;
    g_levelLoaded = cm_clipMap.numBrushes == (int)source.world.brushes.size();
    if (!g_levelLoaded)
        return false;
    Dvar_SetInt(phys_msecstep, 0, DVAR_SOURCE_INTERNAL);
    CM_SetTraceThreadSlot(0);
    VehicleInfo &info = veh_infoTable.infos[0];
    info = VehicleInfo{};
    I_strncpyz(info.name, "bench_jeep_physics", (int)sizeof(info.name));
    info.type = VEH_WHEELS4;
    info.isNitrous = 1;
    info.rotRate = 120.0f;
    VEH_InitPhysicsParams(&info.nitrous);
    info.nitrous.steerAngleMax = kSteerAngleMax;
    info.nitrous.wheelRadius = kWheelRadius;
    info.nitrous.bodyMass = kBodyMass;
    info.nitrous.tractionType = VEH_TRACTION_ALL;
    // The model's body box: the benchmark loads no model to take it from.
    memcpy(info.nitrous.bboxMin, kBoxMin, sizeof(kBoxMin));
    memcpy(info.nitrous.bboxMax, kBoxMax, sizeof(kBoxMax));
    veh_infoTable.count = 1;
    return true;
}

// ---------------------------------------------------------------------------
// The engine's side

double g_controllerSeconds;

void TimedControllers(float dt)
{
    const Clock::time_point start = Clock::now();
    NitrousVeh_StepAll(dt);
    g_controllerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

const PhysVehicleHooks kTimedHooks = {TimedControllers, NitrousVeh_DebugDrawAll, NitrousVeh_TraceAllWheels};

NitrousVehicle *MakeJeep(int i)
{
    const int n = kFirstEntity + i;
    GameEntity &ent = g_entities[n];
    Vehicle *veh = &g_vehicles[i];
    memset(static_cast<void *>(veh), 0, sizeof(*veh));
    veh->entNum = n;
    veh->infoIndex = 0;
    ent.s.number = n;
    ent.currentOrigin = StartOf(i);
    ent.currentAngles = Vec3{0, 0, 0};
    ent.vehicle = veh;
    NitrousVehicle *record = NitrousVeh_Acquire(n);
    if (!record)
        return nullptr;
    NitrousVeh_InitServer(record, &ent, &veh_infoTable.infos[0].nitrous);
    // The wheel bones as the model would give them.
    for (int w = 0; w < 4; ++w)
        memcpy(record->wheelPose[w].m[3], kWheelBones[w], sizeof(kWheelBones[w]));
    veh->physVehicle = record;
    NitrousVeh_CreateBody(record);
    if (!record->body)
    {
        NitrousVeh_Free(record);
        veh->physVehicle = nullptr;
        return nullptr;
    }
    return record;
}

void FreeJeeps(std::vector<NitrousVehicle *> *jeeps)
{
    for (NitrousVehicle *record : *jeeps)
    {
        NitrousVeh_DestroyBody(record, 0);
        NitrousVeh_Free(record);
    }
    jeeps->clear();
    for (int i = 0; i < kJeeps; ++i)
        g_entities[kFirstEntity + i].vehicle = nullptr;
}

Outcome RunOurs()
{
    Outcome o;
    std::vector<NitrousVehicle *> jeeps;
    for (int i = 0; i < kJeeps; ++i)
        if (NitrousVehicle *record = MakeJeep(i))
            jeeps.push_back(record);
    o.jeeps = (int)jeeps.size();
    UserCmd throttle = {};
    throttle.buttons = NITROUS_BUTTON_THROTTLE;
    Phys_SetVehicleHooks(&kTimedHooks);
    g_controllerSeconds = 0.0;
    int time = physTime;
    for (int f = 0; f < kFrames; ++f)
    {
        for (int i = 0; i < o.jeeps; ++i)
            NitrousVeh_ServerSetUserCmd(0, kFirstEntity + i, &throttle);
        time += kFrameMsec;
        const Clock::time_point start = Clock::now();
        Phys_RunToTime(time);
        o.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        for (const NitrousVehicle *record : jeeps)
            o.groundedFrames += record->wheelsOnGround >= 2;
    }
    Phys_SetVehicleHooks(nullptr);
    o.controller = g_controllerSeconds;
    for (int i = 0; i < o.jeeps; ++i)
    {
        const VT_Body *body = jeeps[i]->body->body;
        bool finite = true;
        for (int k = 0; k < 3; ++k)
            finite = finite && isfinite(body->linearVelocity[k]) && isfinite(body->angularVelocity[k]);
        Score(&o, i, body->transform[3], body->transform[2][2], finite);
    }
    FreeJeeps(&jeeps);
    return o;
}

// What the peer is built from: our jeep's body and wheels as its record holds them.
struct JeepShape
{
    float comHeight = 0.0f;    // the body's centre of mass over the entity's origin
    float boxCentre[3] = {};   // in the body's frame
    float anchors[4][3] = {};  // the wheels' anchors in the body's frame
    float springPerMass[4] = {};
    float damperPerMass[4] = {};
    float friction = 0.0f;
    float engineForce = 0.0f;
    float maxSpeed = 0.0f;
};

bool ReadJeepShape(JeepShape *shape)
{
    std::vector<NitrousVehicle *> jeeps;
    NitrousVehicle *record = MakeJeep(0);
    if (!record)
        return false;
    jeeps.push_back(record);
    const VT_Body *body = record->body->body;
    shape->comHeight = body->transform[3][2] - StartOf(0).z;
    for (int k = 0; k < 3; ++k)
        shape->boxCentre[k] = record->body->geomOffset[3][k] + 0.5f * (kBoxMin[k] + kBoxMax[k]);
    bool wheels = true;
    for (int w = 0; w < 4; ++w)
    {
        const VT_WheelConstraint *wheel = record->wheel[w];
        wheels = wheels && wheel;
        if (!wheel)
            continue;
        memcpy(shape->anchors[w], wheel->anchor, sizeof(shape->anchors[w]));
        shape->springPerMass[w] = wheel->p[3] / kBodyMass;
        shape->damperPerMass[w] = wheel->p[4] / kBodyMass;
        shape->friction = wheel->p[1];
    }
    shape->engineForce = record->engineForce;
    shape->maxSpeed = record->maxSpeed;
    FreeJeeps(&jeeps);
    return wheels;
}

// ---------------------------------------------------------------------------
// The peer's side

struct PeerJeeps
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    benchpeer::EarlyStopSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    benchlevel::PeerLevel level{&world, 0.5f, 0.0f};   // the peer's own defaults
    btBoxShape box{btVector3(0.5f * (kBoxMax[0] - kBoxMin[0]), 0.5f * (kBoxMax[1] - kBoxMin[1]),
                             0.5f * (kBoxMax[2] - kBoxMin[2]))};
    btCompoundShape chassis;
    btDefaultVehicleRaycaster raycaster{&world};
    std::vector<btRigidBody *> bodies;
    std::vector<btRaycastVehicle *> vehicles;
    JeepShape shape;

    PeerJeeps(const JeepShape &jeep) : shape(jeep)
    {
        world.setGravity(btVector3(0, 0, -800.0f));
        benchpeer::EarlyStopSolver::SolveLikeOurs(&world.getSolverInfo(), PHYS_VELOCITY_ITERATIONS);
        btTransform boxAt(btQuaternion::getIdentity(),
                          btVector3(jeep.boxCentre[0], jeep.boxCentre[1], jeep.boxCentre[2]));
        chassis.addChildShape(boxAt, &box);
        btVector3 inertia;
        box.calculateLocalInertia(kBodyMass, inertia);
        btRaycastVehicle::btVehicleTuning tuning;
        for (int i = 0; i < kJeeps; ++i)
        {
            const Vec3 start = StartOf(i);
            btRigidBody::btRigidBodyConstructionInfo info(kBodyMass, nullptr, &chassis, inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), btVector3(start.x, start.y, start.z + jeep.comHeight));
            btRigidBody *body = new btRigidBody(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body);
            bodies.push_back(body);
            btRaycastVehicle *vehicle = new btRaycastVehicle(tuning, body, &raycaster);
            vehicle->setCoordinateSystem(1, 2, 0);
            world.addVehicle(vehicle);
            vehicles.push_back(vehicle);
            for (int w = 0; w < 4; ++w)
            {
                // Our wheel's ray runs a radius either side of its anchor:
                // the peer's starts a radius above it. Resting two radii long
                // it carries the box clear of the ground, as our wheels do.
                const float *a = jeep.anchors[w];
                btWheelInfo &wheel = vehicle->addWheel(btVector3(a[0], a[1], a[2] + kWheelRadius),
                                                       btVector3(0, 0, -1), btVector3(0, -1, 0), 2.0f * kWheelRadius,
                                                       kWheelRadius, tuning, w < 2);
                wheel.m_suspensionStiffness = jeep.springPerMass[w];
                wheel.m_wheelsDampingCompression = jeep.damperPerMass[w];
                wheel.m_wheelsDampingRelaxation = jeep.damperPerMass[w];
                wheel.m_frictionSlip = jeep.friction;
                wheel.m_maxSuspensionTravelCm = 100.0f * 2.0f * kWheelRadius;
                wheel.m_maxSuspensionForce = 1e9f;
                wheel.m_rollInfluence = 0.0f;
            }
        }
    }

    ~PeerJeeps()
    {
        for (btRaycastVehicle *v : vehicles)
        {
            world.removeVehicle(v);
            delete v;
        }
        for (btRigidBody *b : bodies)
        {
            world.removeRigidBody(b);
            delete b;
        }
    }

    PeerJeeps(const PeerJeeps &) = delete;
    PeerJeeps &operator=(const PeerJeeps &) = delete;

    // Our drive law at full throttle: 2.5 times the engine force at rest, down
    // to once it from 300 units/s, none past the top speed; shared by the four
    // driven wheels.
    void Drive()
    {
        for (btRaycastVehicle *v : vehicles)
        {
            const float speed = v->getCurrentSpeedKmHour() / 3.6f;   // the peer's units/s
            float force = shape.engineForce * (speed < 300.0f ? 2.5f - 1.5f * fmaxf(speed, 0.0f) / 300.0f : 1.0f);
            if (speed > shape.maxSpeed)
                force = 0.0f;
            for (int w = 0; w < 4; ++w)
                v->applyEngineForce(0.25f * force, w);
        }
    }
};

Outcome RunPeer(const JeepShape &shape, int subSteps)
{
    Outcome o;
    PeerJeeps peer(shape);
    o.jeeps = (int)peer.vehicles.size();
    const btScalar fixed = (btScalar)kFrameSeconds / (btScalar)subSteps;
    for (int f = 0; f < kFrames; ++f)
    {
        const Clock::time_point start = Clock::now();
        peer.Drive();
        peer.world.stepSimulation((btScalar)kFrameSeconds, subSteps, fixed);
        o.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        for (const btRaycastVehicle *v : peer.vehicles)
        {
            int down = 0;
            for (int w = 0; w < v->getNumWheels(); ++w)
                down += v->getWheelInfo(w).m_raycastInfo.m_isInContact;
            o.groundedFrames += down >= 2;
        }
    }
    for (int i = 0; i < o.jeeps; ++i)
    {
        const btRigidBody *body = peer.bodies[i];
        const btTransform &t = body->getWorldTransform();
        const float origin[3] = {(float)t.getOrigin().x(), (float)t.getOrigin().y(), (float)t.getOrigin().z()};
        const bool finite = isfinite((float)body->getLinearVelocity().length2()) &&
                            isfinite((float)body->getAngularVelocity().length2());
        Score(&o, i, origin, (float)t.getBasis().getColumn(2).z(), finite);
    }
    return o;
}

// Our world's sub-steps of a 50 ms step, as its clock cuts it.
int SubStepsOfAFrame()
{
    const float most = vt_lib.world ? vt_lib.world->maxSubStep : 0.0f;
    if (!(most > 0.0f))
        return 1;
    int n = (int)((float)kFrameSeconds / most);
    if (n < 1)
        n = 1;
    if ((float)kFrameSeconds / (float)n > most)
        ++n;
    return n;
}

void BM_PhysicsJeeps(benchmark::State &state)
{
    if (!EnsureLevel())
    {
        state.SkipWithError("the benchmark level did not load");
        return;
    }
    JeepShape shape;
    if (!ReadJeepShape(&shape))
    {
        state.SkipWithError("the physics jeep got no body or wheels");
        return;
    }
    const int subSteps = SubStepsOfAFrame();
    std::vector<double> controllerShares, stepShares, ratios;
    Outcome ours, peer;
    std::string failure;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            // The order alternates, so neither side always runs on a warm cache.
            if (round % 2)
                peer = RunPeer(shape, subSteps);
            ours = RunOurs();
            if (!(round % 2))
                peer = RunPeer(shape, subSteps);
            for (const Outcome *o : {&ours, &peer})
            {
                const std::string why = Check(*o);
                if (failure.empty() && !why.empty())
                    failure = (o == &ours ? "ours: " : "peer: ") + why;
            }
            controllerShares.push_back(ours.controller / kFrames / kFrameSeconds);
            stepShares.push_back(ours.seconds / kFrames / kFrameSeconds);
            ratios.push_back(peer.seconds / ours.seconds);
        }
    }
    const double controller = BenchMedian(controllerShares);
    const double step = BenchMedian(stepShares);
    const double ratio = BenchMedian(ratios);
    state.counters["controller/50ms"] = controller;
    state.counters["step/50ms"] = step;
    state.counters["ours_over_peer"] = ratio;
    state.counters["ours_travel"] = ours.meanTravel;
    state.counters["peer_travel"] = peer.meanTravel;
    state.counters["substeps"] = subSteps;
    char label[200];
    snprintf(label, sizeof(label), "controller vs %.2f: %s; step vs %.2f: %s; peer speed vs %.1fx: %s", kControllerAim,
             controller <= kControllerAim ? "aim met" : "NOT MET", kStepAim, step <= kStepAim ? "aim met" : "NOT MET",
             kPeerAim, ratio >= kPeerAim ? "aim met" : "NOT MET");
    state.SetLabel(label);
    // The figures are printed before a failed check is reported, so a run
    // that fails still shows what it measured.
    if (!failure.empty())
    {
        const std::string text = failure + " (" + label + "; controller " + std::to_string(controller) + ", step " +
                                 std::to_string(step) + ", ours/peer " + std::to_string(ratio) + ", travel " +
                                 std::to_string(ours.meanTravel) + " vs " + std::to_string(peer.meanTravel) + ")";
        state.SkipWithError(text.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRounds * kFrames * kJeeps);
}
BENCHMARK(BM_PhysicsJeeps)->Unit(benchmark::kMillisecond)->Iterations(1);
}   // namespace
