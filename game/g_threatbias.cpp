// Threat-bias groups and the table of biases between them, and the level
// script builtins that name and set them.
#include "game/g_local.h"

#include <string.h>

#include "core/core.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
// Keeps a square table of biases between threat groups, with the group names in a parallel array,
// and lets level scripts create groups and fill the table. Builtins check the argument count, turn
// names into indexes and then read or write a cell, the first group named being the row. Names are
// script string ids on which the table holds its own reference, taken at creation and given back
// by the clear.
const int kInst = SCRIPTINSTANCE_SERVER;

// Group 0 is the default group and has no name.
ScrStringId g_threatGroupNames[THREAT_BIAS_GROUP_COUNT];
// Also the next free slot; starts at 1 because the default group always exists.
int g_threatGroupCount = 1;
int32_t g_threatBias[THREAT_BIAS_GROUP_COUNT][THREAT_BIAS_GROUP_COUNT];

bool ValidGroup(int group)
{
    return group >= 0 && group < g_threatGroupCount;
}

// Tests the table's capacity, not the groups in use, so a slot without a group yet can still be
// read and written.
bool InTable(int group)
{
    return group >= 0 && group < THREAT_BIAS_GROUP_COUNT;
}

// Exactly `count` arguments, else the usage text blaming the first.
bool CheckArgCount(unsigned count, const char *usage)
{
    if (Scr_GetNumParam(kInst) == count)
        return true;
    Scr_ParamError(0, kInst, usage);
    return false;
}

// The groups named by the first `count` arguments; the first unknown name
// is the script error.
bool GetGroups(unsigned count, int *groups)
{
    for (unsigned i = 0; i < count; ++i)
    {
        groups[i] = Actor_FindThreatBiasGroup(Scr_GetConstString(kInst, i));
        if (groups[i] < 0)
        {
            Scr_ParamErrorf(i, kInst, "Invalid threat bias group '%s'.\n", Scr_GetString(kInst, i));
            return false;
        }
    }
    return true;
}
}   // namespace

int Actor_FindThreatBiasGroup(ScrStringId name)
{
    if (!name)
        return -1;
    // Skips the default group, so scripts cannot reach it by name.
    for (int group = 1; group < g_threatGroupCount; ++group)
        if (g_threatGroupNames[group] == name)
            return group;
    return -1;
}

void Actor_CreateThreatBiasGroup(ScrStringId name)
{
    if (Actor_FindThreatBiasGroup(name) >= 0)
        return;
    if (g_threatGroupCount >= THREAT_BIAS_GROUP_COUNT)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "Too many threat groups, can't create '%s'\n", Scr_StringFromId(name, kInst));
        return;
    }
    // Keeps the name's id alive for as long as the table compares against it.
    Scr_AddRefToStringId(name, kInst);
    g_threatGroupNames[g_threatGroupCount++] = name;
}

void Actor_ClearThreatBiasGroups()
{
    for (ScrStringId &name : g_threatGroupNames)
    {
        if (name)
            Scr_ReleaseString(name, kInst);
        name = 0;
    }
    memset(g_threatBias, 0, sizeof(g_threatBias));
    g_threatGroupCount = 1;
}

// Resets like the clear but releases no names: references still held at that point would stay
// held.
void Actor_ForgetThreatBiasGroups()
{
    memset(g_threatGroupNames, 0, sizeof(g_threatGroupNames));
    memset(g_threatBias, 0, sizeof(g_threatBias));
    g_threatGroupCount = 1;
}

int Actor_GetThreatBiasGroupCount()
{
    return g_threatGroupCount;
}

ScrStringId Actor_GetThreatBiasGroupName(int group)
{
    // The default group and an index out of range both give 0.
    return ValidGroup(group) ? g_threatGroupNames[group] : 0;
}

int32_t Actor_GetThreatBias(int groupFor, int groupAgainst)
{
    if (!InTable(groupFor) || !InTable(groupAgainst))
        return 0;
    return g_threatBias[groupFor][groupAgainst];
}

void Actor_SetThreatBias(int groupFor, int groupAgainst, int32_t threat)
{
    if (InTable(groupFor) && InTable(groupAgainst))
        g_threatBias[groupFor][groupAgainst] = threat;
}

void GScr_CreateThreatBiasGroup()
{
    if (!CheckArgCount(1, "createthreatbiasgroup [name]"))
        return;
    Actor_CreateThreatBiasGroup(Scr_GetConstString(kInst, 0));
}

void GScr_ThreatBiasGroupExists()
{
    if (!CheckArgCount(1, "threatbiasgroupexists [name]"))
        return;
    Scr_AddInt(kInst, Actor_FindThreatBiasGroup(Scr_GetConstString(kInst, 0)) >= 0);
}

void GScr_GetThreatBias()
{
    int groups[2];
    // The count is checked first, so names are read only when both arguments are there.
    if (!CheckArgCount(2, "getthreatbias [group for] [group against]") || !GetGroups(2, groups))
        return;
    Scr_AddInt(kInst, g_threatBias[groups[0]][groups[1]]);
}

void GScr_SetThreatBias()
{
    int groups[2];
    if (!CheckArgCount(3, "setthreatbias [threatener] [threatened] [threat]") || !GetGroups(2, groups))
        return;
    // One direction only: a bias of 100 for a against b leaves b against a unchanged.
    g_threatBias[groups[0]][groups[1]] = Scr_GetInt(kInst, 2);
}

void GScr_SetThreatBiasAgainstAll()
{
    int group;
    if (!CheckArgCount(2, "setthreatbiasagainstall [group for] [threat]") || !GetGroups(1, &group))
        return;
    const int threat = Scr_GetInt(kInst, 1);
    // Fills the whole row, including the default group and slots not yet in use, so groups created
    // later start with this bias too.
    for (int32_t &entry : g_threatBias[group])
        entry = threat;
}

void GScr_SetIgnoreMeGroup()
{
    int groups[2];
    if (!CheckArgCount(2, "setignoremegroup [group for] [group ignoring]") || !GetGroups(2, groups))
        return;
    // An ordinary cell value: a later setthreatbias on the same pair replaces it.
    g_threatBias[groups[0]][groups[1]] = THREAT_BIAS_IGNORE;
}
