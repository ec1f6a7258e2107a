// The game skill: the player's health and damage scaling by "g_gameskill".
#pragma once

// Applies the skill level's player values; the game's dvar registration
// calls it last.
void SV_ApplyGameSkill();
