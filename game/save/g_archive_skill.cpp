// The difficulty of a saved game in segment 2: the game skill and the
// player's damage multiplier as whole numbers, after three level words.
#include "game/save/g_archive_local.h"

#include "core/core.h"
#include "core/dvar.h"

namespace
{
const char kSkill[] = "g_gameskill";
const char kDamage[] = "player_damageMultiplier";

// The dvar's value as the block stores it: a whole number.
int32_t StoredValue(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return 0;
    return dvar->type == DVAR_TYPE_FLOAT ? (int32_t)dvar->current.value : dvar->current.integer;
}

bool WithinDomain(const Dvar *dvar, int32_t value)
{
    if (dvar->type == DVAR_TYPE_FLOAT)
        return (float)value >= dvar->domain.value.min && (float)value <= dvar->domain.value.max;
    return value >= dvar->domain.integer.min && value <= dvar->domain.integer.max;
}
} // namespace

void G_WriteDifficulty(MemoryFile *file)
{
    // Stand-in: the level keeps no values for the block's three level words yet; they are written as 0.
    const float levelValues[2] = {0.0f, 0.0f};
    MemFile_AppendBytes(file, (int)sizeof(levelValues), levelValues);
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, StoredValue(kSkill));
    MemFile_AppendInt(file, StoredValue(kDamage));
}

void G_ReadDifficulty(MemoryFile *file)
{
    float levelValues[2];
    MemFile_ReadData(file, (int)sizeof(levelValues), levelValues);
    MemFile_ReadInt(file);
    const int32_t skill = MemFile_ReadInt(file);
    const int32_t damage = MemFile_ReadInt(file);
    Archive_CheckFile(file, "a cut-short block");
    const Dvar *skillDvar = Dvar_FindVar(kSkill);
    const Dvar *damageDvar = Dvar_FindVar(kDamage);
    if ((skillDvar && !WithinDomain(skillDvar, skill)) || (damageDvar && !WithinDomain(damageDvar, damage)))
        Archive_Refuse("a difficulty outside its dvar's range");
    if (skillDvar)
        Dvar_SetInt(skillDvar, skill, DVAR_SOURCE_INTERNAL);
    // The multiplier's exact value travels with the saved dvars, read just
    // before: a whole number that agrees with it must not cut its fraction.
    if (damageDvar && StoredValue(kDamage) != damage)
        Dvar_SetInt(damageDvar, damage, DVAR_SOURCE_INTERNAL);
}
