// The physics clock and step: the world runs up to the client time in fixed
// or variable steps, each under the physics step lock with the library's
// per-sub-step collision callback; the library's profiling hooks.
#include "physics/phys/phys_world_local.h"

#include "core/core.h"
#include "vehicles/vehicles.h"

PhysProfile phys_profile;

PhysCollidePassFn phys_collidePass = VT_Collide;

namespace
{
const PhysVehicleHooks phys_vehicleModel = {NitrousVeh_StepAll, NitrousVeh_DebugDrawAll, NitrousVeh_TraceAllWheels};
PhysVehicleHooks phys_vehicles = phys_vehicleModel;
bool phys_clockProfileReset;

// "debug_trace": of its views, the world geometry gathered around the local
// player (3) is drawn; the others draw nothing here.
void DebugTrace()
{
    Phys_DebugTraceDraw();
}

int SettingInt(const Dvar *dvar)
{
    return dvar ? dvar->current.integer : 0;
}
}   // namespace

void Phys_SetVehicleHooks(const PhysVehicleHooks *hooks)
{
    phys_vehicles = hooks ? *hooks : phys_vehicleModel;
}

void Phys_ProfileBegin(int section)
{
    if (section < 0 || section >= PHYS_PROFILE_SECTION_COUNT)
        return;
    PhysProfileSection *s = &phys_profile.sections[section];
    s->start = VT_GetTicks();
    ++s->calls;
}

uint64_t Phys_ProfileEnd(int section)
{
    if (section < 0 || section >= PHYS_PROFILE_SECTION_COUNT)
        return 0;
    PhysProfileSection *s = &phys_profile.sections[section];
    uint64_t spent = VT_GetTicks() - s->start;
    s->ticks += spent;
    return spent;
}

void Phys_ProfileEndHook(int section)
{
    Phys_ProfileEnd(section);
}

void Phys_RunToTime(int time)
{
    phys_profile.clock.start = VT_GetTicks();
    ++phys_profile.clock.calls;
    Phys_UpdateEntityBodies();

    int increment = SettingInt(phys_msecstep);
    if (increment <= 0)
    {
        int64_t delta = (int64_t)time - physTime;
        physPrevTime = physTime;
        if (delta != 0)
        {
            // Time going back still steps forward by the shortest step.
            if (delta >= PHYS_MAX_STEP_MSEC)
                delta = PHYS_MAX_STEP_MSEC;
            else if (delta <= 1)
                delta = 1;
            Phys_Step((float)delta * 0.001f);
            physTime = time;
        }
    }
    else if (physTime < time)
    {
        // The clock runs ahead of the client by up to one increment; a frame
        // behind by several takes them in one longer step.
        physPrevTime = physTime;
        int64_t n = ((int64_t)time - physTime) / increment + 1;
        int64_t advance = n * increment;
        Phys_Step((float)advance * 0.001f);
        physTime = (int)(physTime + advance);
    }

    if (increment > 0 && physTime > physPrevTime)
    {
        float f = (float)((double)((int64_t)time - physPrevTime) / (double)((int64_t)physTime - physPrevTime));
        if (f >= 1.0f)
            f = 1.0f;
        else if (f <= 0.0f)
            f = 0.0f;
        physFraction = f;
    }
    else
    {
        physFraction = 1.0f;
    }

    phys_profile.clock.ticks += VT_GetTicks() - phys_profile.clock.start;
}

void Phys_Step(float seconds)
{
    if (SettingInt(debug_trace) > 0)
        DebugTrace();
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);

    VT_ProfileBegin(0);
    Phys_PreStepAll(seconds);
    VT_ProfileEnd(0);

    // Simulation time past the longest step is lost; the clock is not held.
    if (seconds > PHYS_MAX_STEP_SECONDS)
        seconds = PHYS_MAX_STEP_SECONDS;

    VT_SetIslandBuffer((void **)Phys_GetScratch(), PHYS_SCRATCH_BYTES);
    phys_vehicles.stepAll(seconds);
    VT_StepWorld(seconds);
    phys_vehicles.drawAll();
    VT_ClearIslandBuffer();

    VT_AgePairCache();
    Phys_DrawMapConstraints();
    Phys_ProcessDestructibleActivations();

    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
}

// Profile a busy scene from its start: the first busy moment of the run
// resets the clock's record, later ones keep counting.
void Phys_ResetClockProfileOnce()
{
    if (phys_clockProfileReset)
        return;
    phys_clockProfileReset = true;
    phys_profile.clock = PhysProfileSection{};
    for (uint64_t &counter : phys_profile.clockCounters)
        counter = 0;
}

void Phys_RearmClockProfileReset()
{
    phys_clockProfileReset = false;
}

void Phys_CollisionCallback()
{
    if (Phys_ObjCount(PHYS_OBJ_KIND_GENERAL) > 9 || Phys_ObjCount(PHYS_OBJ_KIND_PIECES) > 3)
        Phys_ResetClockProfileOnce();
    phys_collidePass(Phys_GetScratch(), PHYS_SCRATCH_BYTES);
    // The wheels trace against the world the pass has just settled.
    Phys_TraceAllWheels();
    Phys_PlayImpacts();
}

// The wheels' ground traces: every physics vehicle traces its own wheels;
// then, with "phys_drawcontacts" set, every contact of the world is drawn.
void Phys_TraceAllWheels()
{
    phys_vehicles.traceWheels();
    Phys_DrawAllContacts();
}
