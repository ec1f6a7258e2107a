// The game skill: the console commands that choose the skill level and the
// player values that follow from it.
// Stand-in: applying the skill's health and damage scaling belongs to the
// game services; until then the player keeps the registered values.
#include "server/sv_local.h"

namespace
{
void SV_SetDifficulty(int skill)
{
    Dvar_SetIntByName("g_gameskill", skill);
    SV_ApplyGameSkill();
}
}   // namespace

void SV_ApplyGameSkill() {}

void SV_DifficultyEasy_f()
{
    SV_SetDifficulty(0);
}

void SV_DifficultyMedium_f()
{
    SV_SetDifficulty(1);
}

void SV_DifficultyHard_f()
{
    SV_SetDifficulty(2);
}

void SV_DifficultyFu_f()
{
    SV_SetDifficulty(3);
}
