// Burning props: a fire trail that follows the prop, at most 16 at once,
// each popping its prop into physics once at its own moment between 2 and
// 7.5 seconds; fires go out after 5 seconds while more than four burn, and
// after 20 seconds otherwise.
#include <stdint.h>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "effects/effects.h"
#include "physics/physics.h"

namespace
{
constexpr const char *kFireTrail = "destructibles/fx_dest_fire_trail_sm";
constexpr int kPopHealth = -50;
constexpr int kShortBurnMsec = 5000;
constexpr int kLongBurnMsec = 20000;
constexpr int kLongBurnMaxCount = 4;
constexpr int kMaxBurnTime = 30000;

struct DynEntBurning
{
    DynEntId id;
    EffectHandle effect;
};

DynEntBurning dynent_burning[DYNENT_MAX_BURNING];
int dynent_burningCount;
const EffectDef *dynent_fireTrail;

struct Entry
{
    DynEntDef *def;
    DynEntPose *pose;
    DynEntClient *client;
};

bool EntryOf(DynEntId id, Entry *e)
{
    int list;
    uint16_t index;
    DynEntLists l = DynEnt_Lists();
    if (!l.counts || !DynEnt_SplitId(id, &list, &index) || !l.defs[list] || !l.poses[list] || !l.clients[list])
        return false;
    *e = Entry{&l.defs[list][index], &l.poses[list][index], &l.clients[list][index]};
    return true;
}

void ClearFlag(DynEntId id)
{
    Entry e;
    if (EntryOf(id, &e))
        e.client->flags &= (uint16_t)~DYNENT_CL_BURNING;
}

// The last entry moves into the removed one's place.
void RemoveAt(int i)
{
    ClearFlag(dynent_burning[i].id);
    dynent_burning[i] = dynent_burning[--dynent_burningCount];
    // The last fire is out and no handle of a fire is held any more: the
    // effects' records of them go, or they would add up over a long level.
    if (!dynent_burningCount)
        FX_ForgetEndedDynEntEffects();
}

// Only a prop still standing in the world pops into physics.
void Pop(const Entry &e)
{
    if (!e.client->physObj && (e.client->flags & DYNENT_CL_ACTIVE) && (e.client->flags & DYNENT_CL_SOLID))
        DynEntCl_CreatePhysObj(e.def, e.client, e.pose);
}
}   // namespace

void DynEntCl_SetBurning(int list, uint16_t index, bool on)
{
    DynEntId id = DynEnt_MakeId(list, index);
    Entry e;
    if (!EntryOf(id, &e))
        return;
    if (!on)
    {
        for (int i = 0; i < dynent_burningCount;)
        {
            if (dynent_burning[i].id != id)
            {
                ++i;
                continue;
            }
            FX_DestroyEffect(FX_EffectFromHandle(dynent_burning[i].effect));
            RemoveAt(i);
        }
        e.client->flags &= (uint16_t)~DYNENT_CL_BURNING;
        return;
    }
    if (e.client->flags & DYNENT_CL_BURNING)
    {
        if (e.client->health < kPopHealth)
            Pop(e);
        return;
    }
    if (e.client->physObj && e.client->physObj->waterState > 0)
        return;
    if (!dynent_fireTrail)
        dynent_fireTrail = FX_FindDynEntEffect(kFireTrail);
    EffectHandle effect = FX_PlayEffectOnDynEnt(id, dynent_fireTrail, CG_GetImpactView()->time);
    if (!effect)
        return;
    e.client->flags |= DYNENT_CL_BURNING;
    if (dynent_burningCount < DYNENT_MAX_BURNING)
    {
        dynent_burning[dynent_burningCount++] = DynEntBurning{id, effect};
        return;
    }
    // Full: the first fire makes way.
    FX_DestroyEffect(FX_EffectFromHandle(dynent_burning[0].effect));
    ClearFlag(dynent_burning[0].id);
    dynent_burning[0] = DynEntBurning{id, effect};
}

void DynEntCl_UpdateBurning(int)
{
    for (int i = 0; i < dynent_burningCount;)
    {
        DynEntBurning &burning = dynent_burning[i];
        FxEffect *effect = FX_EffectFromHandle(burning.effect);
        Entry e;
        if (!effect || !EntryOf(burning.id, &e))
        {
            RemoveAt(i);
            continue;
        }
        int age = FX_EffectElapsedMsec(effect);
        int moment = (int)(((int64_t)burning.id * 54321) % 5000);
        if (age >= moment + 2001 && age <= moment + 2499)
            Pop(e);
        int capped = age < kMaxBurnTime ? age : kMaxBurnTime;
        if (capped > e.client->burnTime)
            e.client->burnTime = (uint16_t)capped;
        if (age <= kShortBurnMsec || (dynent_burningCount <= kLongBurnMaxCount && age <= kLongBurnMsec))
        {
            ++i;
            continue;
        }
        FX_DestroyEffect(effect);
        RemoveAt(i);
    }
}

int DynEntCl_BurningCount()
{
    return dynent_burningCount;
}

void DynEntCl_ClearBurning()
{
    while (dynent_burningCount > 0)
    {
        FX_DestroyEffect(FX_EffectFromHandle(dynent_burning[dynent_burningCount - 1].effect));
        RemoveAt(dynent_burningCount - 1);
    }
    // The level's fires are out and no handle of them is held: their records
    // go, or they would add up over every fire of a long session.
    FX_ForgetEndedDynEntEffects();
}
