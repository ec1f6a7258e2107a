// Damaged target config strings of a saved game for the seeded mutation test
// and the long fuzz runs: a level whose entities are partly in use, sample
// info strings for the 32 slots, one round of damage over them (cut texts,
// odd bytes, numbers out of range, repeated and missing keys), the restore
// through Target_RestoreFromConfigStrings and the check that the list it
// left is sound.
#pragma once

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "game/g_targets.h"
#include "server/server.h"
#include "tests/support/test_random.h"

namespace targetdamage
{
// Entities 0 to 99 and the world are in use, every third one of them not.
inline void PrepareEntities()
{
    memset(g_entities, 0, sizeof(g_entities));
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        g_entities[i].s.number = i;
        g_entities[i].inUse = (i < 100 && i % 3) || i == ENTITYNUM_WORLD;
    }
    level.num_entities = 100;
    memset(g_targets, 0, sizeof(g_targets));
    g_targetCount = 0;
}

inline std::string SampleSlot(int slot)
{
    char text[256];
    snprintf(text, sizeof(text), "\\ent\\%i\\offs\\%i %i %i\\mat\\%i\\offmat\\%i\\flags\\%i", 1 + slot * 3, slot, -slot,
             2 * slot, slot % 5, slot % 7 - 1, slot & 3);
    return text;
}

inline const char *const kInserts[] = {
    "\\ent\\",
    "\\ent\\1024",
    "\\ent\\-1",
    "\\ent\\1023",
    "\\ent\\1022",
    "\\ent\\3",
    "\\ent\\99999999999999999999",
    "\\ent\\4x",
    "\\ent\\ 4",
    "\\offs\\nan nan nan",
    "\\offs\\inf -inf 1e39",
    "\\offs\\1e-45",
    "\\offs\\",
    "\\mat\\-2147483649",
    "\\offmat\\4294967296",
    "\\flags\\-1",
    "\\flags\\2147483647",
    "\\",
    "\\\\",
    "\"",
    ";",
    " ",
    "\xff",
    "\x15",
    "%s%n",
};

inline std::string Damage(testrandom::Random &rng, std::string text)
{
    const int edits = 1 + (int)rng.Below(3);
    for (int e = 0; e < edits; ++e)
    {
        const size_t at = text.empty() ? 0 : rng.Below((uint32_t)text.size() + 1);
        switch (rng.Below(5))
        {
        case 0:   // cut
            text.resize(at);
            break;
        case 1:   // one odd byte
            if (at < text.size())
                text[at] = (char)(1 + rng.Below(255));
            break;
        case 2:   // an insert where it lands
        case 3:
            text.insert(at, kInserts[rng.Below(sizeof(kInserts) / sizeof(kInserts[0]))]);
            break;
        default:   // a long value
            text.insert(at, std::string(1 + rng.Below(900), (char)('0' + rng.Below(10))));
            break;
        }
    }
    if (text.size() >= SV_CONFIGSTRING_SIZE)
        text.resize(SV_CONFIGSTRING_SIZE - 1);
    return text;
}

// One round: each slot gets its sample, nothing, or a damaged sample; the
// list then restores from them. The config strings must exist (a map spawn).
inline void WriteRound(testrandom::Random &rng)
{
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        const uint32_t pick = rng.Below(4);
        const std::string text = pick == 0 ? "" : pick == 1 ? SampleSlot(slot) : Damage(rng, SampleSlot(slot));
        SV_SetConfigstring(CS_TARGETS + slot, text.c_str());
    }
    // What the list held before the load must not matter.
    g_targets[rng.Below(MAX_TARGETS)].entity = &g_entities[rng.Below(MAX_GENTITIES)];
    g_targetCount = (int)rng.Below(40);
}

// Empty when the restored list is sound, else what is wrong.
inline std::string Check()
{
    int used = 0;
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        const TargetRecord &target = g_targets[slot];
        char text[SV_CONFIGSTRING_SIZE];
        SV_GetConfigstring(CS_TARGETS + slot, text, sizeof(text));
        if (!target.entity)
        {
            if (text[0])
                return "free slot " + std::to_string(slot) + " keeps a config string";
            continue;
        }
        ++used;
        const ptrdiff_t entnum = target.entity - g_entities;
        if (entnum < 0 || entnum >= MAX_GENTITIES)
            return "slot " + std::to_string(slot) + " points outside the pool";
        if (!target.entity->inUse)
            return "slot " + std::to_string(slot) + " holds an entity not in use";
        if (!(target.entity->flags & FL_TARGET_LIST_REFERENCE))
            return "slot " + std::to_string(slot) + " holds an entity without the target flag";
        if (Target_FindSlot(target.entity) != slot)
            return "entity " + std::to_string(entnum) + " is listed twice";
        for (int i = 0; i < 3; ++i)
        {
            if (!isfinite(target.offset[i]))
                return "slot " + std::to_string(slot) + " has an offset that is not finite";
        }
        if (target.flags & ~(TARGET_FLAG_ATTACK_MODE_TOP | TARGET_FLAG_JAVELIN_ONLY))
            return "slot " + std::to_string(slot) + " has unknown flags";
    }
    if (used != g_targetCount)
        return "the count " + std::to_string(g_targetCount) + " differs from the " + std::to_string(used) +
               " slots in use";
    return "";
}
}   // namespace targetdamage
