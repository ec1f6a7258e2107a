// The game skill: the player's health and damage scaling by "g_gameskill",
// and the console commands that choose the skill.
#include "server/sv_local.h"

namespace
{
struct SkillValues
{
    const char *healthDvar;
    int deathInvulnerableTime;
};
const SkillValues kSkills[] = {
    {"player_healthEasy", 4000},
    {"player_healthMedium", 1000},
    {"player_healthHard", 100},
    {"player_healthFu", 100},
};

void SV_SetDifficulty(int skill)
{
    Dvar_SetIntByName("g_gameskill", skill);
    SV_ApplyGameSkill();
}
}   // namespace

void SV_ApplyGameSkill()
{
    if (!Dvar_FindVar("g_gameskill") || !Dvar_FindVar("g_player_maxhealth"))
        return;
    Dvar_SetIntByName("g_player_maxhealth", 100);
    int skill = Dvar_GetInt("g_gameskill");
    if (skill < 0 || skill > 3)
        skill = 3;
    const SkillValues &values = kSkills[skill];
    const int health = Dvar_FindVar(values.healthDvar) ? Dvar_GetInt(values.healthDvar) : 0;
    if (health > 0 && Dvar_FindVar("player_damageMultiplier"))
        Dvar_SetFloatByName("player_damageMultiplier", 100.0f / (float)health);
    if (Dvar_FindVar("player_deathInvulnerableTime"))
        Dvar_SetIntByName("player_deathInvulnerableTime", values.deathInvulnerableTime);
}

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
