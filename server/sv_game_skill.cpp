// The game skill's player values.
#include "core/core.h"
#include "server/server.h"

namespace
{
struct SkillValues
{
    const char *healthDvar;   // the player's health at this skill; damage is scaled to it
    int deathInvulnerableTime;
};
// By "g_gameskill"; any value past the table is the last.
const SkillValues kSkills[] = {
    {"player_healthEasy", 4000},
    {"player_healthMedium", 1000},
    {"player_healthHard", 100},
    {"player_healthFu", 100},
};
}   // namespace

void SV_ApplyGameSkill()
{
    // Called by the game's dvar registration too, which may run before the
    // server registered the skill's dvars: nothing to scale then.
    if (!Dvar_FindVar("g_gameskill") || !Dvar_FindVar("player_damageMultiplier"))
        return;
    Dvar_SetIntByName("g_player_maxhealth", 100);
    int skill = Dvar_GetInt("g_gameskill");
    if (skill < 0 || skill > 3)
        skill = 3;
    const SkillValues &values = kSkills[skill];
    const int health = Dvar_FindVar(values.healthDvar) ? Dvar_GetInt(values.healthDvar) : 0;
    if (health > 0)
        Dvar_SetFloatByName("player_damageMultiplier", 100.0f / (float)health);
    Dvar_SetIntByName("player_deathInvulnerableTime", values.deathInvulnerableTime);
}
