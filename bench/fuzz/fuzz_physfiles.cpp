// Long runs of damaged physics preset and constraint files through the real
// load path (the file system, the readers and the file-data table):
//   fuzz_physfiles [seed [count]]. Each case damages the sample preset or
// constraints file once (see tests/support/phys_file_damage.h), writes it as
// a loose file and loads it by name. A case that neither loads a sound record
// nor is refused with its message ends the run; so does a crash or hang.
// What loads is put to use on the test level's floor: crates of a preset
// slide, land on each other, are shot and blown up as the game pushes them;
// the constraints of a file join two stacked crates, which are kicked. After
// a second of simulation every body must be finite and of sane magnitude
// (bench/fuzz/fuzz_bodies.h), or the run ends.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/fuzz/fuzz_bodies.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "animation/xmodel_local.h"
#include "bench/fuzz/fuzz_watch.h"
#include "collision/collision.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tests/support/phys_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

namespace
{
std::string g_console;

void Capture(const char *text)
{
    g_console += text;
}

// The console text since the last call, colour codes removed.
std::string TakeConsole()
{
    std::string text;
    for (size_t i = 0; i < g_console.size(); ++i)
    {
        if (g_console[i] == '^' && i + 1 < g_console.size() && g_console[i + 1] >= '0' && g_console[i + 1] <= '9')
            ++i;
        else
            text += g_console[i];
    }
    g_console.clear();
    return text;
}

// The test level's collision map, without its props (their models are no
// files of this program); loaded again after every hunk reset.
std::string g_bsp;

bool LoadLevel()
{
    CM_ClearCollisionMapRecord();
    CM_SetDynEntLoader(nullptr);
    bool loaded = fuzzlevel::LoadTestLevelMap(&g_bsp);
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    return loaded;
}

constexpr int kSurfaceWood = 21;
constexpr float kHalf = 16.0f;   // a 32-unit crate
// An open stretch of the level's floor, east of the ramp.
constexpr float kFloorX = 300.0f, kFloorY = 40.0f;

PhysObj *Crate(const PhysPreset &preset, const Vec3 &origin, const Vec3 &velocity)
{
    const float half[3] = {kHalf, kHalf, kHalf}, centre[3] = {0.0f, 0.0f, 0.0f};
    phys_gjk_geom *geom = Phys_CreateBoxGeom(half, centre, 0x20000u, kSurfaceWood, 0);
    if (!geom)
        return nullptr;
    const Axis3 axis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    PhysObj *obj = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, velocity, &preset, origin, axis, geom, -1);
    // The preset's gravity, as a prop's body falls.
    if (obj && obj->body)
        obj->body->gravityReference[2] = -800.0f * preset.gravityScale;
    return obj;
}

// Crates of the preset put through what the game does with one: one slides
// along the floor with the pieces' upward throw, one lands on it, one is shot
// (its push spread by the preset's fraction) and one blown up.
void UsePreset(const PhysPreset &p, std::vector<PhysObj *> *objs)
{
    objs->push_back(Crate(p, {kFloorX, kFloorY, kHalf + 0.5f}, {300.0f, 0.0f, p.piecesUpwardVelocity}));
    objs->push_back(Crate(p, {kFloorX, kFloorY, 3.0f * kHalf + 8.0f}, {0.0f, 0.0f, 0.0f}));
    PhysObj *shot = Crate(p, {kFloorX, kFloorY - 80.0f, kHalf + 0.5f}, {0.0f, 0.0f, 0.0f});
    PhysObj *blown = Crate(p, {kFloorX + 80.0f, kFloorY - 80.0f, kHalf + 0.5f}, {0.0f, 0.0f, 0.0f});
    objs->push_back(shot);
    objs->push_back(blown);
    if (shot)
    {
        const Vec3 dir = {1.0f, 0.0f, 0.0f}, random = {-0.3f, 0.8f, 0.5f};
        Vec3 push;
        for (int k = 0; k < 3; ++k)
            push[k] = dir[k] + (random[k] - dir[k]) * p.piecesSpreadFraction;
        const Vec3 hit = {kFloorX - kHalf, kFloorY - 80.0f + 4.0f, kHalf + 6.0f};
        Phys_ObjBulletImpact(shot, push, hit, 1000.0f, p.bulletForceScale);
    }
    if (blown)
    {
        const float force = 12500.0f * p.explosiveForceScale;
        const Vec3 impulse = {0.6f * force, 0.0f, 0.8f * force};
        const Vec3 at = {kFloorX + 80.0f + 3.0f, kFloorY - 80.0f - 2.0f, kHalf + 1.0f};
        Phys_ObjApplyImpulse(impulse, at, blown);
    }
}

// Two stacked crates joined by every constraint of the set as a jointed
// model's bodies are, then kicked; the joints made are given back in joints.
struct Joint
{
    int type;
    void *joint;
};

void UseConstraints(const PhysConstraints &set, std::vector<PhysObj *> *objs, std::vector<Joint> *joints)
{
    PhysPreset crate = {};
    crate.name = "fuzz_crate";
    crate.mass = 0.2f;
    crate.friction = 0.7f;
    crate.bounce = 0.2f;
    crate.gravityScale = 1.0f;
    PhysObj *a = Crate(crate, {kFloorX, kFloorY, kHalf + 0.5f}, {0.0f, 0.0f, 0.0f});
    PhysObj *b = Crate(crate, {kFloorX, kFloorY, 3.0f * kHalf + 1.0f}, {40.0f, -20.0f, 60.0f});
    objs->push_back(a);
    objs->push_back(b);
    if (!a || !b)
        return;
    const VT_Transform &frame = a->geomOffset;
    for (int i = 0; i < set.count && i < PHYS_MAX_CONSTRAINTS; ++i)
    {
        const PhysConstraint &c = set.data[i];
        float pivot[3];
        for (int j = 0; j < 3; ++j)
            pivot[j] = c.offset[0] * frame[0][j] + c.offset[1] * frame[1][j] + c.offset[2] * frame[2][j] + frame[3][j];
        void *made = nullptr;
        if (c.type == PHYS_CONSTRAINT_POINT)
            made = Phys_CreatePointConstraint(b->body, a->body, pivot);
        else if (c.type == PHYS_CONSTRAINT_HINGE)
            made = Phys_CreateHingeConstraint(b->body, a->body, pivot, frame[2], frame[1], c.damp,
                                              c.minAngle * 0.017453292f, c.maxAngle * 0.017453292f);
        else if (c.type == PHYS_CONSTRAINT_ACTUATOR)
            made = Phys_CreateActuatorConstraint(a->body, b->body, c.power);
        if (made)
            joints->push_back({c.type, made});
    }
}

void Clear(std::vector<PhysObj *> *objs, std::vector<Joint> *joints)
{
    for (const Joint &j : *joints)
    {
        if (j.type == PHYS_CONSTRAINT_POINT)
            VT_DestroyPointConstraint((VT_PointConstraint *)j.joint);
        else if (j.type == PHYS_CONSTRAINT_HINGE)
            VT_DestroyHingeConstraint((VT_HingeConstraint *)j.joint);
        else
            VT_DestroyActuatorConstraint((VT_ActuatorConstraint *)j.joint);
    }
    joints->clear();
    for (PhysObj *obj : *objs)
        if (obj)
            Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
    objs->clear();
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitDvars();
    Dvar_SetBool(useFastFile, false);
    Sys_SetConsoleCapture(Capture);
    fuzzfs::StartFileSystem("fuzz_physfiles", {"physic", "physconstraints"});
    Com_InitHunkMemoryOfSize(16 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    Phys_Init();
    if (!LoadLevel())
        return 2;
    const std::string samples[2] = {physdamage::SamplePreset(), physdamage::SampleConstraints()};
    const size_t headers[2] = {strlen("PHYSIC"), strlen("PHYSCONSTRAINTS")};
    long loaded = 0, refused = 0, dropped = 0;
    std::vector<PhysObj *> objs;
    std::vector<Joint> joints;
    fuzzwatch::Start(seed);
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        fuzzwatch::g_progress = i;
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "preset or constraints file");
        // A level of 64 cases: names repeat only after the table is cleared.
        if (i % 64 == 0 && i > 0)
        {
            Hunk_ShutdownMemory();
            if (!LoadLevel())
                return 2;
        }
        const bool constraints = rng() % 2 == 1;
        const std::string name = "f" + std::to_string(i % 64);
        const std::string bytes = physdamage::Damage(rng, samples[constraints], headers[constraints]);
        const std::string path =
            fuzzfs::Root() + "\\base\\main_shared\\" + (constraints ? "physconstraints\\" : "physic\\") + name;
        if (!testfiles::WriteWholeFile(path, bytes))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        TakeConsole();
        physdamage::Outcome outcome = physdamage::Load(constraints, name.c_str());
        std::string problem = physdamage::Check(constraints, name, outcome, TakeConsole());
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        if (!outcome.returned)
        {
            ++dropped;
            continue;
        }
        if (!outcome.record)
        {
            ++refused;
            continue;
        }
        ++loaded;
        if (constraints)
            UseConstraints(*(const PhysConstraints *)outcome.record, &objs, &joints);
        else
            UsePreset(*(const PhysPreset *)outcome.record, &objs);
        problem = fuzzbodies::SimulateAndCheck();
        Clear(&objs, &joints);
        TakeConsole();
        if (!problem.empty())
        {
            printf("seed %u case %ld: after a second, %s\n%s\n", seed, i, problem.c_str(), bytes.c_str());
            return 1;
        }
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused, %ld ended the level\n", seed, count, loaded, refused, dropped);
    return 0;
}
