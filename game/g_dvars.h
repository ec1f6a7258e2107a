// The server game's dvars: registered once, when a level first starts, and
// read through the handles kept here. Registering an existing dvar returns it
// with its current value, so a later registration never undoes a change.
#pragma once

#include "core/core.h"

// Handles of the dvars the game reads while it runs; each member bears the
// dvar's name.
struct GameDvars
{
    const Dvar *gamename;
    const Dvar *gamedate;
    const Dvar *sv_mapname;
    const Dvar *ui_campaign;
    const Dvar *compassMaxRange;
    const Dvar *g_reloading;
    const Dvar *g_player_maxhealth;
    const Dvar *player_damageMultiplier;
    const Dvar *player_radiusDamageMultiplier;
    const Dvar *player_meleeDamageMultiplier;
    const Dvar *player_maxGrenadeCatchHeight;
    const Dvar *player_throwbackInnerRadius;
    const Dvar *player_throwbackOuterRadius;
    const Dvar *g_minGrenadeDamageSpeed;
    const Dvar *g_speed;
    const Dvar *g_gravity;
    const Dvar *g_knockback;
    const Dvar *bullet_penetrationEnabled;
    const Dvar *credits_load;
    const Dvar *credits_frommenu;
    const Dvar *allow_zombies_german;
    const Dvar *g_playerRespawnTime;
    const Dvar *g_changelevel_time;
    const Dvar *g_friendlyNameDist;
    const Dvar *g_friendlyfireDist;
    const Dvar *g_useholdtime;
    const Dvar *player_deathInvulnerableTime;
    const Dvar *player_deathInvulnerableToMelee;
    const Dvar *player_deathInvulnerableToProjectile;
    const Dvar *hud_drawHUD;
    const Dvar *dynEnt_damageRadiusScale;
    const Dvar *quilletCheat;
    const Dvar *scr_dof_enable;
    const Dvar *sv_cheats;
    const Dvar *g_deathDelay;
    const Dvar *g_connectpaths;
    const Dvar *g_earthquakeEnable;
    const Dvar *g_enteqDelay;
    const Dvar *g_enteqEnable;
    const Dvar *g_enteqDist;
    const Dvar *g_gametype;
    const Dvar *sv_maxclients;
    const Dvar *g_synchronousClients;
    const Dvar *g_log;
    const Dvar *g_logSync;
    const Dvar *g_password;
    const Dvar *g_banIPs;
    const Dvar *dedicated;
    const Dvar *g_maxDroppedWeapons;
    const Dvar *g_inactivity;
    const Dvar *g_motd;
    const Dvar *g_playerCollisionEjectSpeed;
    const Dvar *g_dropForwardSpeed;
    const Dvar *g_dropUpSpeedBase;
    const Dvar *g_dropUpSpeedRand;
    const Dvar *g_dropHorzSpeedRand;
    const Dvar *g_clonePlayerMaxVelocity;
    const Dvar *voice_global;
    const Dvar *voice_localEcho;
    const Dvar *voice_deadChat;
    const Dvar *g_allowVote;
    const Dvar *g_deadChat;
    const Dvar *g_voiceChatTalkingDuration;
    const Dvar *g_TeamColor_MyTeam;
    const Dvar *g_smoothClients;
    const Dvar *g_antilag;
    const Dvar *g_oldVoting;
    const Dvar *g_voteAbstainWeight;
    const Dvar *g_compassShowEnemies;
    const Dvar *g_useholdspawndelay;
    const Dvar *g_redCrosshairs;
    const Dvar *g_mantleBlockTimeBuffer;
    const Dvar *g_listEntity;
    const Dvar *g_entinfo;
    const Dvar *g_entinfo_type;
    const Dvar *g_entinfo_AItext;
    const Dvar *g_entinfo_maxdist;
    const Dvar *g_entinfo_scale;
    const Dvar *g_drawEntBBoxes;
    const Dvar *g_dumpAnims;
    const Dvar *g_debugLocDamage;
    const Dvar *g_debugLocDamageEntity;
    const Dvar *g_ai;
    const Dvar *g_spawnai;
    const Dvar *ai_corpseCount;
    const Dvar *ai_debugEntIndex;
    const Dvar *ai_debugCoverEntityNum;
    const Dvar *g_debugaccuracy;
    const Dvar *melee_debug;
    const Dvar *radius_damage_debug;
    const Dvar *debug_triggers;
    const Dvar *g_debugDamage;
    const Dvar *g_debugBullets;
    const Dvar *g_drawGrenadeHints;
    const Dvar *g_no_script_spam;
    const Dvar *g_dumpAnimsNetwork;
    const Dvar *g_dumpAnimsCommands;
    const Dvar *g_dumpAnimsReduceSpam;
    const Dvar *g_aiEventDump;
    const Dvar *pickupPrints;
    // Read by every threat update (freeing an actor updates every other).
    const Dvar *ai_threatUpdateInterval;
    const Dvar *ai_showPotentialThreatDir;
};

extern GameDvars gdvar;

// Registers every game dvar in its block, resets the saved-game dvars
// (DVAR_SAVED) to their defaults and, with "sv_cheats" off, every
// cheat-protected dvar. Runs on a level's first start only, not on a restart.
void G_RegisterDvars();
// The server rules: client counts, logging, voting, dropped items and voice.
void G_RegisterServerRulesDvars();

// Stand-in: the weapons and turrets code registers these two blocks of its
// own dvars from inside the game's registration.
void G_RegisterWeaponDvars();
void G_RegisterFurtherWeaponDvars();
