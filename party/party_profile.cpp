// Stand-in: a gamer profile is its loaded flag and mission globals; copies to and from dvars are counted.
#include "party/party.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Keeps one in-memory record per controller and moves its mission globals to and from the dvars
// "mg0" to "mg29". Both directions share one bounds-checked record lookup and one dvar lookup by
// name, so a bad controller copies nothing and a missing dvar is passed over. The test functions
// read and set the same records.
struct GamerProfileRecord
{
    bool loaded;
    int missionGlobals[MISSION_GLOBAL_MAX_DVARS];
};
GamerProfileRecord gamerProfiles[GAMER_PROFILE_CONTROLLERS];
GamerProfileCopyCounts gamerProfileCopies;

GamerProfileRecord *ProfileOf(int controllerIndex)
{
    if (controllerIndex < 0 || controllerIndex >= GAMER_PROFILE_CONTROLLERS)
        return nullptr;
    return &gamerProfiles[controllerIndex];
}

const Dvar *MissionGlobalDvar(int index)
{
    char name[16];
    snprintf(name, sizeof(name), "mg%d", index);
    return Dvar_FindVar(name);
}
}   // namespace

bool GamerProfile_IsLoaded(int controllerIndex)
{
    const GamerProfileRecord *profile = ProfileOf(controllerIndex);
    return profile && profile->loaded;
}

void GamerProfile_UpdateDvarsFromProfile(int controllerIndex)
{
    // Counted before the controller is checked, so a call that copies nothing still shows up in
    // the counts.
    ++gamerProfileCopies.toDvars;
    const GamerProfileRecord *profile = ProfileOf(controllerIndex);
    if (!profile)
        return;
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        if (const Dvar *dvar = MissionGlobalDvar(i))
            Dvar_SetInt(dvar, profile->missionGlobals[i], DVAR_SOURCE_INTERNAL);
    }
}

void GamerProfile_UpdateProfileFromDvars(int controllerIndex, int)
{
    ++gamerProfileCopies.fromDvars;
    GamerProfileRecord *profile = ProfileOf(controllerIndex);
    if (!profile)
        return;
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        // The integer member is read without a type check, so these dvars must hold integers. A
        // missing dvar leaves the stored global as it was.
        if (const Dvar *dvar = MissionGlobalDvar(i))
            profile->missionGlobals[i] = dvar->current.integer;
    }
}

void GamerProfile_SetLoadedForTest(int controllerIndex, bool loaded)
{
    if (GamerProfileRecord *profile = ProfileOf(controllerIndex))
        profile->loaded = loaded;
}

int GamerProfile_GetMissionGlobalForTest(int controllerIndex, int index)
{
    const GamerProfileRecord *profile = ProfileOf(controllerIndex);
    // A result of 0 can mean a stored zero, a bad controller or a bad index.
    if (!profile || index < 0 || index >= MISSION_GLOBAL_MAX_DVARS)
        return 0;
    return profile->missionGlobals[index];
}

GamerProfileCopyCounts GamerProfile_GetCopyCountsForTest()
{
    return gamerProfileCopies;
}

void GamerProfile_ResetForTest()
{
    // Clears loaded flags and globals alike; the dvars keep their values.
    memset(gamerProfiles, 0, sizeof(gamerProfiles));
    gamerProfileCopies = GamerProfileCopyCounts();
}
