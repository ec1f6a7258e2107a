// The target list: up to 32 entities that clients mark on screen and that
// lock-on weapons aim at, mirrored in one info-string config string per slot.
#pragma once

#include "core/core.h"

struct GameEntity;

enum
{
    MAX_TARGETS = 32,
    CS_TARGETS = 301,                     // one info string per slot, "" for a free slot
    CS_OFFSCREEN_MATERIALS = 2818,        // + player number: the key "material"
    CS_OFFSCREEN_DOWN_MATERIALS = 2822,   // + player number: the key "material"
    TARGET_FLAG_ATTACK_MODE_TOP = 0x1,    // cleared by the "direct" mode
    TARGET_FLAG_JAVELIN_ONLY = 0x2,
};

struct TargetRecord
{
    GameEntity *entity;           // null for a free slot
    Vec3 offset;                  // added to the entity's currentOrigin
    int materialIndex;            // drawn on screen; -1 none
    int offscreenMaterialIndex;   // drawn while off screen; -1 none
    int flags;
};
static_assert(sizeof(TargetRecord) == 28, "TargetRecord layout");

extern TargetRecord g_targets[MAX_TARGETS];
extern int g_targetCount;

// A level start: every slot loses its entity, the count is 0 and every
// target config string is empty.
void Target_Init();
// Empties every used slot as Target_Remove does.
void Target_ClearAll();
// Takes the entity out of the list; false when it was not listed.
bool Target_Remove(GameEntity *ent);
// Rebuilds the list from the target config strings of a saved game.
void Target_RestoreFromConfigStrings();
// The slot of a listed entity, -1 for none or an entity not in the list.
int Target_FindSlot(const GameEntity *ent);
// Rewrites the slot's config string from its record.
void Target_WriteConfigString(int slot);

// The listed entity's offset; false (and a zero offset) for none or an
// entity not in the list.
bool Target_GetOffset(const GameEntity *ent, Vec3 *offset);
// Flag 0x1 of the entity's target record (an attack-mode target); 0 for none
// or an entity not in the list.
int Target_GetAttackModeFlag(const GameEntity *ent);
