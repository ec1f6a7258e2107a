// The server game's dvars, registered in four blocks in a fixed order: the
// game's own, debugging and AI, the weapons' second block and the server
// rules. The shared movement and weapon dvars and the weapons' first block
// are registered from inside the blocks, where their order puts them.
#include "game/game.h"
#include "game/weapon/g_turret.h"

#include <float.h>
#include <limits.h>

#include "core/core.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

// Registers the server game's dvars and keeps the handles through which game code reads them. A
// table row holds a name, type, flags, default, limits, an optional list of names, a description
// and the address of the field that receives the handle; rows with a null address leave no handle
// here. G_RegisterDvars takes the tables in order, calls the shared and weapon registration
// between them, then resets saved and cheat dvars and applies the skill. A field may be
// dereferenced only after its own table has been registered, which is what ties the later steps to
// the earlier ones.
GameDvars gdvar;

namespace
{
// The integer value of "dedicated" is a position in this list: 0 is the listen server, 1 the LAN
// server and 2 the internet server. Code tests the number and not the text:
// G_RegisterServerRulesDvars and the console's "say" command both take any non-zero value as
// dedicated. The listen server therefore has to stay first, and further kinds of dedicated server
// can follow it. The closing null marks the end, since the table row passes the list without a
// count.
const char *s_dedicatedNames[] = {"listen server", "dedicated LAN server", "dedicated internet server", nullptr};
// The value of "g_entinfo" is a position here, from 0, "off", which is the default, to 7,
// "selected ent / animation tree". A name put in the middle would shift the meaning of every
// number after it, for code that reads the integer as well as for values already typed or stored.
// A new mode therefore belongs just before the closing null. The row's limits are both 0 because
// the list and not the limits sets the range of an enum.
const char *s_entInfoNames[] = {"off",
                                "all ents / draw lines / draw info",
                                "selected ent / draw lines / draw info",
                                "selected ent / draw info",
                                "all ents / draw goal lines and radii",
                                "selected ent / draw goal lines and radii",
                                "script models considered for network",
                                "selected ent / animation tree",
                                nullptr};
// Positions for "g_entinfo_type". Its row has the default 1, so the choice at the start is "AI
// only" and not the first name, "all". Changing the order here would change that default without
// any change in the table. The list must keep its closing null, as no count goes with it.
const char *s_entInfoTypeNames[] = {"all", "AI only", "vehicle only", nullptr};
// Positions for "g_entinfo_AItext": 0 is "all", 1 "brief", 2 "combat", 3 "movement" and 4 "state".
// The default in the row is 1, so "brief" is what an untouched dvar gives. As with the other
// lists, the order is part of the meaning and the null has to stay last.
const char *s_entInfoAiTextNames[] = {"all", "brief", "combat", "movement", "state", nullptr};
// 0 leaves the orientation to the move; the others force an orient mode.
const char *s_moveOrientModeNames[] = {
    "off", "face angle", "face motion", "face enemy", "face enemy or motion", "face reacquire", "face goal", nullptr};
// Positions for "vehHelicopterYawAltitudeControls", whose default 0 puts altitude and yaw both on
// the thumbstick; 1 moves yaw to the bumper buttons and 2 moves altitude there. The whole sentence
// is the name of the value, and the runs of blanks inside it belong to the string, so tidying the
// spacing changes the name. The row has a null handle, so no field of gdvar gives this choice.
const char *s_yawAltitudeControlNames[] = {"Altitude and yaw are both controlled by the thumbstick",
                                           "Altitude: thumbstick         Yaw: bumper buttons",
                                           "Altitude: bumper buttons     Yaw: thumbstick", nullptr};

// The game's own dvars, to "dynEnt_damageRadiusScale"; the shared dvars follow.
// clang-format off
const BgDvarDef s_gameDvars[] = {
    {"gamename", DVAR_TYPE_STRING, 0x2044, {0}, 0, 0, "Varnhold: Ashmarch", nullptr, "The name of the game", &gdvar.gamename},
    {"gamedate", DVAR_TYPE_STRING, 0x2040, {0}, 0, 0, "Oct 28 2009", nullptr, "The date compiled", &gdvar.gamedate},
    {"sv_mapname", DVAR_TYPE_STRING, 0x2044, {0}, 0, 0, "", nullptr, "The current map name", &gdvar.sv_mapname},
    {"ui_campaign", DVAR_TYPE_STRING, 0x1000, {0}, 0, 0, "american", nullptr, "The current campaign", &gdvar.ui_campaign},
    {"compassMaxRange", DVAR_TYPE_FLOAT, 0x1000, {3500}, 0, FLT_MAX, nullptr, nullptr, "The maximum range from the player that objects will show on the compass", &gdvar.compassMaxRange},
    {"g_reloading", DVAR_TYPE_INT, 0x40, {0}, 0, 4, nullptr, nullptr, "True if the game is reloading", &gdvar.g_reloading},
    {"g_player_maxhealth", DVAR_TYPE_INT, 0x2000, {100}, 10, 2000, nullptr, nullptr, "Player's maximum health", &gdvar.g_player_maxhealth},
    {"player_damageMultiplier", DVAR_TYPE_FLOAT, 0x3000, {1}, 0, 1000, nullptr, nullptr, "Player damage is scaled by this amount; used by script for setting difficulty level", &gdvar.player_damageMultiplier},
    {"player_radiusDamageMultiplier", DVAR_TYPE_FLOAT, 0x3000, {1}, 0, 1000, nullptr, nullptr, "Radius damage to the player is scaled by this amount; used by script for setting difficulty level", &gdvar.player_radiusDamageMultiplier},
    {"player_meleeDamageMultiplier", DVAR_TYPE_FLOAT, 0x3000, {1}, 0, 1000, nullptr, nullptr, "Melee damage to the player is scaled by this amount; used by script for setting difficulty level", &gdvar.player_meleeDamageMultiplier},
    {"player_maxGrenadeCatchHeight", DVAR_TYPE_FLOAT, 0x3080, {80}, 0, 200, nullptr, nullptr, "The maximum height difference from grenade to player viewheight at which the player can catch a grenade", &gdvar.player_maxGrenadeCatchHeight},
    {"player_throwbackInnerRadius", DVAR_TYPE_FLOAT, 0x3080, {72}, 0, FLT_MAX, nullptr, nullptr, "The radius to a live grenade player must be within initially to do a throwback", &gdvar.player_throwbackInnerRadius},
    {"player_throwbackOuterRadius", DVAR_TYPE_FLOAT, 0x3080, {192}, 0, FLT_MAX, nullptr, nullptr, "The radius player is allow to throwback a grenade once the player has been in the inner radius", &gdvar.player_throwbackOuterRadius},
    {"g_minGrenadeDamageSpeed", DVAR_TYPE_FLOAT, 0x3080, {400}, 0, FLT_MAX, nullptr, nullptr, "Minimum speed at which getting hit be a grenade will do damage (not the grenade explosion damage)", &gdvar.g_minGrenadeDamageSpeed},
    {"g_speed", DVAR_TYPE_INT, 0x3000, {190}, INT_MIN, INT_MAX, nullptr, nullptr, "Maximum player speed", &gdvar.g_speed},
    {"g_gravity", DVAR_TYPE_FLOAT, 0x2000, {800}, 1, FLT_MAX, nullptr, nullptr, "Gravity in inches per second per second", &gdvar.g_gravity},
    {"g_knockback", DVAR_TYPE_FLOAT, 0x2000, {1000}, -FLT_MAX, FLT_MAX, nullptr, nullptr, "Maximum player knockback", &gdvar.g_knockback},
    {"bullet_penetrationEnabled", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "Enable/Disable bullet penetration.", &gdvar.bullet_penetrationEnabled},
    {"credits_load", DVAR_TYPE_BOOL, 0x4000, {0}, 0, 0, nullptr, nullptr, "whether the credits are loading", &gdvar.credits_load},
    {"credits_frommenu", DVAR_TYPE_BOOL, 0x4000, {0}, 0, 0, nullptr, nullptr, "whether the credits were started from the main menu", &gdvar.credits_frommenu},
    {"allow_zombies_german", DVAR_TYPE_BOOL, 0x4000, {0}, 0, 0, nullptr, nullptr, nullptr, &gdvar.allow_zombies_german},
    {"g_playerRespawnTime", DVAR_TYPE_INT, 0x0, {0}, 0, 20000, nullptr, nullptr, "Time for player to respawn in milliseconds", &gdvar.g_playerRespawnTime},
    {"g_changelevel_time", DVAR_TYPE_FLOAT, 0x2000, {4}, 0, FLT_MAX, nullptr, nullptr, "Time for change level fade out", &gdvar.g_changelevel_time},
    {"g_friendlyNameDist", DVAR_TYPE_FLOAT, 0x3080, {15000}, 0, 15000, nullptr, nullptr, "Maximum distance at which a friendly name shows when the crosshairs is over them", &gdvar.g_friendlyNameDist},
    {"g_friendlyfireDist", DVAR_TYPE_FLOAT, 0x3080, {175}, 0, 15000, nullptr, nullptr, "Maximum distance at which the player channot shoot while the crosshair is over a friendly", &gdvar.g_friendlyfireDist},
    {"g_useholdtime", DVAR_TYPE_INT, 0x2000, {250}, 0, INT_MAX, nullptr, nullptr, "The time to hold down the 'use' button to activate a 'use' command", &gdvar.g_useholdtime},
    {"player_deathInvulnerableTime", DVAR_TYPE_INT, 0x3080, {1000}, 0, INT_MAX, nullptr, nullptr, "The time that the player is invulnerable before dying", &gdvar.player_deathInvulnerableTime},
    {"player_deathInvulnerableToMelee", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "The player is invulnerable to melee attacks during death invulnerability", &gdvar.player_deathInvulnerableToMelee},
    {"player_deathInvulnerableToProjectile", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "The player is invulnerable to projectile attacks during death invulnerability", &gdvar.player_deathInvulnerableToProjectile},
    {"hud_drawHUD", DVAR_TYPE_BOOL, 0x1000, {1}, 0, 0, nullptr, nullptr, "Draw the HUD. Controlled from non-UI script", &gdvar.hud_drawHUD},
    {"dynEnt_damageRadiusScale", DVAR_TYPE_FLOAT, 0x2180, {1}, 0, 1, nullptr, nullptr, "Scale applied to radius for radius damage", &gdvar.dynEnt_damageRadiusScale},
};
// clang-format on

// The rest of the game's own dvars.
// clang-format off
const BgDvarDef s_gameDvarsLate[] = {
    {"quilletCheat", DVAR_TYPE_BOOL, 0x1080, {0}, 0, 0, nullptr, nullptr, nullptr, &gdvar.quilletCheat},
    {"scr_dof_enable", DVAR_TYPE_BOOL, 0x3080, {1}, 0, 0, nullptr, nullptr, "enable dof", &gdvar.scr_dof_enable},
    {"sv_cheats", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, "Turn on cheats: do not access directly - access through CheatsOk for server demo", &gdvar.sv_cheats},
    {"g_deathDelay", DVAR_TYPE_INT, 0x1, {4000}, 0, INT_MAX, nullptr, nullptr, "Delay a level restart on death", &gdvar.g_deathDelay},
    {"g_connectpaths", DVAR_TYPE_INT, DVAR_WRITE_PROTECTED, {0}, 0, 2, nullptr, nullptr, "Connect paths", &gdvar.g_connectpaths},
    {"g_earthquakeEnable", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Enable camera shake", &gdvar.g_earthquakeEnable},
    {"g_enteqDelay", DVAR_TYPE_INT, 0x80, {150}, 0, INT_MAX, nullptr, nullptr, "Minimum delay in (ms) beteewen entity eq updates", &gdvar.g_enteqDelay},
    {"g_enteqEnable", DVAR_TYPE_BOOL, 0x1080, {0}, 0, 0, nullptr, nullptr, "Enable entity eq", &gdvar.g_enteqEnable},
    {"g_enteqDist", DVAR_TYPE_FLOAT, 0x80, {4000}, 0, FLT_MAX, nullptr, nullptr, "Entity's greater than this distance away will have eq enabled", &gdvar.g_enteqDist},
};
// clang-format on

// Debugging and AI, to "ai_noPathToEnemyGiveupTime"; the weapons' first block
// follows.
// clang-format off
const BgDvarDef s_debugDvars[] = {
    {"g_listEntity", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, "list all of the current entities", &gdvar.g_listEntity},
    {"g_entinfo", DVAR_TYPE_ENUM, 0x80, {0}, 0, 0, nullptr, s_entInfoNames, "Display entity information", &gdvar.g_entinfo},
    {"g_entinfo_type", DVAR_TYPE_ENUM, 0x80, {1}, 0, 0, nullptr, s_entInfoTypeNames, "Type of entities to display information", &gdvar.g_entinfo_type},
    {"g_entinfo_AItext", DVAR_TYPE_ENUM, 0x80, {1}, 0, 0, nullptr, s_entInfoAiTextNames, "Type of text information for AI entinfo", &gdvar.g_entinfo_AItext},
    {"g_entinfo_maxdist", DVAR_TYPE_FLOAT, 0x80, {2048}, 0, FLT_MAX, nullptr, nullptr, "Maximum distance of an entity from the camera at which to show entity information", &gdvar.g_entinfo_maxdist},
    {"g_entinfo_scale", DVAR_TYPE_FLOAT, 0x80, {1}, 0, 10, nullptr, nullptr, "Scale of the entity information text", &gdvar.g_entinfo_scale},
    {"g_drawEntBBoxes", DVAR_TYPE_INT, 0x80, {0}, 0, 20, nullptr, nullptr, "Draw entity bounding boxes", &gdvar.g_drawEntBBoxes},
    {"g_dumpAnims", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Write animation debug info for this entity", &gdvar.g_dumpAnims},
    {"g_debugLocDamage", DVAR_TYPE_INT, 0x2080, {0}, 0, 2, nullptr, nullptr, "Turn on debugging information for locational damage (2 = show results of bullet trace pose only)", &gdvar.g_debugLocDamage},
    {"g_debugLocDamageEntity", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Write animation commands debug info for this entity", &gdvar.g_debugLocDamageEntity},
    {"g_ai", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "Enable AI", &gdvar.g_ai},
    {"g_spawnai", DVAR_TYPE_BOOL, 0x20a0, {1}, 0, 0, nullptr, nullptr, "Enable AI spawning", &gdvar.g_spawnai},
    {"ai_corpseCount", DVAR_TYPE_INT, 0x2001, {5}, 0, 32, nullptr, nullptr, "Maximum number of AI corpses", &gdvar.ai_corpseCount},
    {"ai_debugEntIndex", DVAR_TYPE_INT, 0x0, {-1}, -1, 1023, nullptr, nullptr, "Entity index of an entity to debug", &gdvar.ai_debugEntIndex},
    {"ai_debugCoverEntityNum", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Display debug info for cover", &gdvar.ai_debugCoverEntityNum},
    {"g_debugaccuracy", DVAR_TYPE_INT, 0x80, {0}, 0, 1, nullptr, nullptr, "If 1, display which accuracy files are being loaded.", &gdvar.g_debugaccuracy},
    {"melee_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debug lines for melee traces", &gdvar.melee_debug},
    {"radius_damage_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debug lines for radius damage traces", &gdvar.radius_damage_debug},
    {"debug_triggers", DVAR_TYPE_BOOL, 0x4000, {0}, 0, 0, nullptr, nullptr, "Debug Triggers, prints out all the triggers the first time they are hit.", &gdvar.debug_triggers},
    {"g_debugDamage", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debug information for damage", &gdvar.g_debugDamage},
    {"g_debugBullets", DVAR_TYPE_INT, 0x80, {0}, -3, 6, nullptr, nullptr, "Turn on debug information for bullets", &gdvar.g_debugBullets},
    {"g_drawGrenadeHints", DVAR_TYPE_INT, 0x80, {0}, 0, INT_MAX, nullptr, nullptr, "Draw debug information for grenades", &gdvar.g_drawGrenadeHints},
    {"g_no_script_spam", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, "Turn off script debugging information", &gdvar.g_no_script_spam},
    {"g_dumpAnimsNetwork", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Write animation commands debug info for this entity", &gdvar.g_dumpAnimsNetwork},
    {"g_dumpAnimsCommands", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Write animation commands debug info for this entity", &gdvar.g_dumpAnimsCommands},
    {"g_dumpAnimsReduceSpam", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Reduce the amount of debug anim info that is produced.", &gdvar.g_dumpAnimsReduceSpam},
    {"g_aiEventDump", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Print AI events happening for this entity", &gdvar.g_aiEventDump},
    {"pickupPrints", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Print a message to the game window when picking up ammo, etc.", &gdvar.pickupPrints},
    {"ai_noDodge", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, "AI won't dodge to the side", nullptr},
    {"ai_pathMomentum", DVAR_TYPE_FLOAT, 0x0, {0.78f}, 0, 0.9f, nullptr, nullptr, nullptr, nullptr},
    {"ai_pathNegotiationOverlapCost", DVAR_TYPE_FLOAT, 0x0, {300}, 0, 1000, nullptr, nullptr, "The distance AI would travel around to avoid going to a negotiation being used. Multiplied by number of users of the negotiation", nullptr},
    {"ai_playerADS_LOSRange", DVAR_TYPE_FLOAT, 0x0, {150}, 0, 500, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerLOSRange", DVAR_TYPE_FLOAT, 0x0, {150}, 0, 500, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerLOSHalfWidth", DVAR_TYPE_FLOAT, 0x0, {15}, 0, 100, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerLOSMinTime", DVAR_TYPE_INT, 0x0, {1500}, 0, INT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerADSTargetTime", DVAR_TYPE_INT, 0x0, {10000}, 0, INT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugPlayerLOS", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_friendlySuppression", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_friendlySuppressionDist", DVAR_TYPE_FLOAT, 0x0, {128}, 0, 2048, nullptr, nullptr, "Max distance at which AI suppress teammates", nullptr},
    {"ai_friendlyFireBlockDuration", DVAR_TYPE_INT, 0x0, {2000}, 0, INT_MAX, nullptr, nullptr, "Friendly fire movement block duration", nullptr},
    {"ai_playerNearAccuracy", DVAR_TYPE_FLOAT, 0x0, {0.5f}, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerNearRange", DVAR_TYPE_FLOAT, 0x0, {800}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerFarAccuracy", DVAR_TYPE_FLOAT, 0x0, {0.1f}, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {"ai_playerFarRange", DVAR_TYPE_FLOAT, 0x0, {2000}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_threatUpdateInterval", DVAR_TYPE_INT, 0x0, {500}, 0, INT_MAX, nullptr, nullptr, nullptr, &gdvar.ai_threatUpdateInterval},
    {"ai_foliageSeeThroughDist", DVAR_TYPE_FLOAT, 0x0, {128}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_exposedSet2Probability", DVAR_TYPE_INT, 0x0, {70}, 0, 100, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_coverType", DVAR_TYPE_FLOAT, 0x80, {2}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_distance", DVAR_TYPE_FLOAT, 0x80, {16}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_engagement", DVAR_TYPE_FLOAT, 0x80, {4}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_nodeAngle", DVAR_TYPE_FLOAT, 0x80, {4}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_playerLos", DVAR_TYPE_FLOAT, 0x80, {8}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_priority", DVAR_TYPE_FLOAT, 0x80, {8}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_targetDir", DVAR_TYPE_FLOAT, 0x80, {4}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_coverScore_visibility", DVAR_TYPE_FLOAT, 0x80, {8}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_accuracyDistScale", DVAR_TYPE_FLOAT, 0x0, {1}, FLT_MIN, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"g_playerTrailTime", DVAR_TYPE_INT, 0x0, {500}, 0, INT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_disableSpawn", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"debug_ai_supplement", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"g_banzai_max_target_distance", DVAR_TYPE_FLOAT, 0x0, {1000}, 0, 10000, nullptr, nullptr, nullptr, nullptr},
    {"g_banzai_player_fov_buffer", DVAR_TYPE_FLOAT, 0x0, {0.2f}, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {"g_banzai_flank_attack", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_meleeRange", DVAR_TYPE_FLOAT, 0x0, {64}, 0, 1000, nullptr, nullptr, nullptr, nullptr},
    {"ai_meleeWidth", DVAR_TYPE_FLOAT, 0x0, {20}, 0, 1000, nullptr, nullptr, nullptr, nullptr},
    {"ai_meleeHeight", DVAR_TYPE_FLOAT, 0x0, {10}, 0, 1000, nullptr, nullptr, nullptr, nullptr},
    {"ai_maxAttackerCount", DVAR_TYPE_INT, 0x0, {2}, 0, 1000, nullptr, nullptr, nullptr, nullptr},
    {"ai_noPathToEnemyGiveupTime", DVAR_TYPE_INT, 0x0, {6000}, 0, 60000, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

// The rest of the AI dvars, then vehicles and turrets.
// clang-format off
const BgDvarDef s_debugDvarsLate[] = {
    {"ai_showNodes", DVAR_TYPE_INT, 0x80, {0}, 0, 4, nullptr, nullptr, "Show AI navigation node debug information", nullptr},
    {"ai_showNodesDist", DVAR_TYPE_FLOAT, 0x80, {384}, 0, FLT_MAX, nullptr, nullptr, "Maximum distance from the camera at which AI nodes are shown", nullptr},
    {"ai_showNearestNode", DVAR_TYPE_INT, 0x80, {0}, 0, 64, nullptr, nullptr, "Show nodes closest to AI", nullptr},
    {"ai_showFriendlyChains", DVAR_TYPE_INT, 0x80, {0}, 0, 2, nullptr, nullptr, nullptr, nullptr},
    {"ai_showVisData", DVAR_TYPE_INT, 0x80, {0}, 0, 2, nullptr, nullptr, "Display debug information for visibility data", nullptr},
    {"ai_showVisDataDist", DVAR_TYPE_FLOAT, 0x80, {1000}, 0, FLT_MAX, nullptr, nullptr, "Maximum distance for visibility data debugging information to be shown", nullptr},
    {"ai_enableBadPlaces", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, "toggle badplaces system on/off", nullptr},
    {"ai_showBadPlaces", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Display debug information for 'bad places'", nullptr},
    {"ai_showDodge", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugMayMove", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_showPotentialThreatDir", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, &gdvar.ai_showPotentialThreatDir},
    {"ai_moveOrientMode", DVAR_TYPE_ENUM, 0x0, {0}, 0, 0, nullptr, s_moveOrientModeNames, nullptr, nullptr},
    {"ai_showSuppression", DVAR_TYPE_INT, 0x80, {-1}, -1, 1023, nullptr, nullptr, "Draw the suppression planes for this entity", nullptr},
    {"ai_eventDistFootstep", DVAR_TYPE_FLOAT, 0x80, {512}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistFootstepLite", DVAR_TYPE_FLOAT, 0x80, {256}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistNewEnemy", DVAR_TYPE_FLOAT, 0x80, {1024}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistPain", DVAR_TYPE_FLOAT, 0x80, {512}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistDeath", DVAR_TYPE_FLOAT, 0x80, {1024}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistExplosion", DVAR_TYPE_FLOAT, 0x80, {1024}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistGrenadePing", DVAR_TYPE_FLOAT, 0x80, {512}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistProjPing", DVAR_TYPE_FLOAT, 0x80, {128}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistGunShot", DVAR_TYPE_FLOAT, 0x80, {2048}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistSilencedShot", DVAR_TYPE_FLOAT, 0x80, {128}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistBullet", DVAR_TYPE_FLOAT, 0x80, {96}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistProjImpact", DVAR_TYPE_FLOAT, 0x80, {256}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_eventDistBadPlace", DVAR_TYPE_FLOAT, 0x80, {256}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"ai_showPaths", DVAR_TYPE_INT, 0x0, {0}, 0, 2, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugFindPath", DVAR_TYPE_INT, 0x80, {0}, 0, 5, nullptr, nullptr, "Display AI 'find path' debugging information", nullptr},
    {"ai_debugFindPathDirect", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Display AI 'find direct path' debugging information", nullptr},
    {"ai_debugFindPathWidth", DVAR_TYPE_FLOAT, 0x80, {0}, -FLT_MAX, FLT_MAX, nullptr, nullptr, "Display paths with the given width", nullptr},
    {"ai_debugFindPathLock", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Find path lock", nullptr},
    {"ai_debugAnimDeltas", DVAR_TYPE_INT, 0x0, {0}, 0, 1023, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugGrenadeFailSafe", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugGrenadeHintArc", DVAR_TYPE_FLOAT, 0x80, {150}, 0, 180, nullptr, nullptr, "Grenade hint arc in degrees", nullptr},
    {"ai_ShowCanshootChecks", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_badPathSpam", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, "Write debugging information for a bad AI paths", nullptr},
    {"ai_debugCoverSelection", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_showClaimedNode", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugThreatSelection", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugMeleeAttackSpots", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugAccuracy", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_accu_player_lateral_speed", DVAR_TYPE_FLOAT, 0x0, {250}, 10, 10000, nullptr, nullptr, nullptr, nullptr},
    {"ai_debugClaimedNodes", DVAR_TYPE_INT, 0x80, {0}, 0, 64, nullptr, nullptr, "Enable debugging information claimed status of nodes", nullptr},
    {"ai_showRegion", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ai_showVolume", DVAR_TYPE_INT, 0x0, {-1}, -1, 1023, nullptr, nullptr, nullptr, nullptr},
    {"ik_distanceCull", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"ik_distanceCullDist", DVAR_TYPE_FLOAT, 0x0, {850}, 0, 9999, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxSpeed", DVAR_TYPE_FLOAT, 0x80, {150}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxSpeedVertical", DVAR_TYPE_FLOAT, 0x80, {65}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxAccel", DVAR_TYPE_FLOAT, 0x80, {45}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxAccelVertical", DVAR_TYPE_FLOAT, 0x80, {30}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxYawRate", DVAR_TYPE_FLOAT, 0x80, {120}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxYawAccel", DVAR_TYPE_FLOAT, 0x80, {90}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxPitch", DVAR_TYPE_FLOAT, 0x80, {10}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterMaxRoll", DVAR_TYPE_FLOAT, 0x80, {35}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterLookaheadTime", DVAR_TYPE_FLOAT, 0x80, {1}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterHoverSpeedThreshold", DVAR_TYPE_FLOAT, 0x80, {400}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterRightStickDeadzone", DVAR_TYPE_FLOAT, 0x80, {0.3f}, 0.01f, 1, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterStrafeDeadzone", DVAR_TYPE_FLOAT, 0x80, {0.3f}, 0.01f, 1, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterScaleMovement", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterYawAltitudeControls", DVAR_TYPE_ENUM, 0x0, {0}, 0, 0, nullptr, s_yawAltitudeControlNames, nullptr, nullptr},
    {"vehHelicopterSoftCollisions", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterDecelerationFwd", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterDecelerationSide", DVAR_TYPE_FLOAT, 0x80, {1}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterInvertUpDown", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterYawOnLeftStick", DVAR_TYPE_FLOAT, 0x80, {5}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltSpeed", DVAR_TYPE_FLOAT, 0x80, {1.2f}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromAcceleration", DVAR_TYPE_FLOAT, 0x80, {2}, 0.01f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromDeceleration", DVAR_TYPE_FLOAT, 0x80, {2}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromVelocity", DVAR_TYPE_FLOAT, 0x80, {1}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromControllerAxes", DVAR_TYPE_FLOAT, 0x80, {0}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromFwdAndYaw", DVAR_TYPE_FLOAT, 0x80, {0}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", DVAR_TYPE_FLOAT, 0x80, {1}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterJitterJerkyness", DVAR_TYPE_FLOAT, 0x0, {0.3f}, 0.0001f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterHeadSwayDontSwayTheTurret", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"vehHelicopterTiltMomentum", DVAR_TYPE_FLOAT, 0x80, {0.4f}, 0.0001f, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
    {"vehHudTargetSize", DVAR_TYPE_FLOAT, 0x0, {30}, 0.01f, 10000, nullptr, nullptr, nullptr, nullptr},
    {"vehHudTargetScreenEdgeClampBufferLeft", DVAR_TYPE_FLOAT, 0x0, {0}, -10000, 10000, nullptr, nullptr, nullptr, nullptr},
    {"vehHudTargetScreenEdgeClampBufferRight", DVAR_TYPE_FLOAT, 0x0, {0}, -10000, 10000, nullptr, nullptr, nullptr, nullptr},
    {"vehHudTargetScreenEdgeClampBufferTop", DVAR_TYPE_FLOAT, 0x0, {0}, -10000, 10000, nullptr, nullptr, nullptr, nullptr},
    {"vehHudTargetScreenEdgeClampBufferBottom", DVAR_TYPE_FLOAT, 0x0, {0}, -10000, 10000, nullptr, nullptr, nullptr, nullptr},
    {"turretPlayerAvoidScale", DVAR_TYPE_FLOAT, 0x0, {1.7f}, 0, FLT_MAX, nullptr, nullptr, "Auto turrets will try to avoid the player.  They will not choose a target that is within a cone around the player.  The diameter of the cone is the player's height, so the cone is smaller, the farther the player is from the turret.  Use this dvar to scale the cone size.", &turretDvars.turretPlayerAvoidScale},
    {"g_vehicleDrawPath", DVAR_TYPE_STRING, 0x0, {0}, 0, 0, "", nullptr, "Turn on debug information for vehicle paths", nullptr},
    {"g_vehicleDebug", DVAR_TYPE_BOOL, 0x0, {0}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {"g_vehicleTexScrollScale", DVAR_TYPE_FLOAT, 0x0, {0}, 0, 100, nullptr, nullptr, nullptr, nullptr},
    {"vehGunnerSplashDamage", DVAR_TYPE_FLOAT, 0x0, {0.1f}, 0, FLT_MAX, nullptr, nullptr, "Percentage of projectile and grenade splash damage that vehicle gunners take.", nullptr},
    {"g_vehiclePlaneCurveTime", DVAR_TYPE_FLOAT, 0x0, {1.5f}, 0, FLT_MAX, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

// clang-format off
const BgDvarDef s_serverRulesDvars[] = {
    {"g_gametype", DVAR_TYPE_STRING, 0x24, {0}, 0, 0, "cmp", nullptr, "The current campaign", &gdvar.g_gametype},
    {"sv_maxclients", DVAR_TYPE_INT, 0x25, {4}, 1, 4, nullptr, nullptr, "The maximum number of clients that can connect to a server", &gdvar.sv_maxclients},
    {"g_synchronousClients", DVAR_TYPE_BOOL, 0x8, {0}, 0, 0, nullptr, nullptr, "Call 'client think' exactly once for each server frame to make smooth demos", &gdvar.g_synchronousClients},
    {"g_log", DVAR_TYPE_STRING, 0x1, {0}, 0, 0, "games_mp.log", nullptr, "Log file name", &gdvar.g_log},
    {"g_logSync", DVAR_TYPE_BOOL, 0x1, {0}, 0, 0, nullptr, nullptr, "Enable synchronous logging", &gdvar.g_logSync},
    {"g_password", DVAR_TYPE_STRING, DVAR_SECRET, {0}, 0, 0, "", nullptr, "Password", &gdvar.g_password},
    {"g_banIPs", DVAR_TYPE_STRING, 0x1, {0}, 0, 0, "", nullptr, "IP addresses to ban from playing", &gdvar.g_banIPs},
    {"dedicated", DVAR_TYPE_ENUM, 0x20, {0}, 0, 0, nullptr, s_dedicatedNames, "Dedicated server", &gdvar.dedicated},
    {"g_maxDroppedWeapons", DVAR_TYPE_INT, 0x0, {16}, 2, 32, nullptr, nullptr, "Maximum number of dropped weapons", &gdvar.g_maxDroppedWeapons},
    {"g_inactivity", DVAR_TYPE_INT, 0x0, {0}, 0, INT_MAX, nullptr, nullptr, "Time delay before player is kicked for inactivity", &gdvar.g_inactivity},
    {"g_motd", DVAR_TYPE_STRING, 0x0, {0}, 0, 0, "", nullptr, "The message of the day", &gdvar.g_motd},
    {"g_playerCollisionEjectSpeed", DVAR_TYPE_INT, 0x1, {25}, 0, 32000, nullptr, nullptr, "Speed at which to push intersecting players away from each other", &gdvar.g_playerCollisionEjectSpeed},
    {"g_dropForwardSpeed", DVAR_TYPE_FLOAT, 0x1, {10}, 0, 1000, nullptr, nullptr, "Forward speed of a dropped item", &gdvar.g_dropForwardSpeed},
    {"g_dropUpSpeedBase", DVAR_TYPE_FLOAT, 0x1, {10}, 0, 1000, nullptr, nullptr, "Base component of the initial vertical speed of a dropped item", &gdvar.g_dropUpSpeedBase},
    {"g_dropUpSpeedRand", DVAR_TYPE_FLOAT, 0x1, {5}, 0, 1000, nullptr, nullptr, "Random component of the initial vertical speed of a dropped item", &gdvar.g_dropUpSpeedRand},
    {"g_dropHorzSpeedRand", DVAR_TYPE_FLOAT, 0x1, {100}, 0, 1000, nullptr, nullptr, "Random component of the initial horizontal speed of a dropped item", &gdvar.g_dropHorzSpeedRand},
    {"g_clonePlayerMaxVelocity", DVAR_TYPE_FLOAT, 0x1, {80}, 0, FLT_MAX, nullptr, nullptr, "Maximum velocity in each axis of a cloned player\n(for death animations)", &gdvar.g_clonePlayerMaxVelocity},
    {"voice_global", DVAR_TYPE_BOOL, 0x1, {0}, 0, 0, nullptr, nullptr, "Send voice messages to everybody", &gdvar.voice_global},
    {"voice_localEcho", DVAR_TYPE_BOOL, 0x1, {0}, 0, 0, nullptr, nullptr, "Echo voice chat back to the player", &gdvar.voice_localEcho},
    {"voice_deadChat", DVAR_TYPE_BOOL, 0x1, {0}, 0, 0, nullptr, nullptr, "Allow dead players to talk to living players", &gdvar.voice_deadChat},
    {"g_allowVote", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, "Enable voting on this server", &gdvar.g_allowVote},
    {"g_deadChat", DVAR_TYPE_BOOL, 0x1, {0}, 0, 0, nullptr, nullptr, "Allow dead players to chat with living players", &gdvar.g_deadChat},
    {"g_voiceChatTalkingDuration", DVAR_TYPE_INT, 0x1, {500}, 0, 10000, nullptr, nullptr, "Time after the last talk packet was received that the player is considered by the\nserver to still be talking in milliseconds", &gdvar.g_voiceChatTalkingDuration},
    {"g_TeamColor_MyTeam", DVAR_TYPE_COLOR, 0x100, {0.4f, 0.6f, 0.85f, 1}, 0, 0, nullptr, nullptr, "Player team color", &gdvar.g_TeamColor_MyTeam},
    {"g_smoothClients", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, "Enable extrapolation between client states", &gdvar.g_smoothClients},
    {"g_antilag", DVAR_TYPE_BOOL, 0x5, {1}, 0, 0, nullptr, nullptr, "Turn on antilag checks for weapon hits", &gdvar.g_antilag},
    {"g_oldVoting", DVAR_TYPE_BOOL, 0x1, {1}, 0, 0, nullptr, nullptr, "Use old voting method", &gdvar.g_oldVoting},
    {"g_voteAbstainWeight", DVAR_TYPE_FLOAT, 0x1, {0.5f}, 0, 1, nullptr, nullptr, "How much an abstained vote counts as a 'no' vote", &gdvar.g_voteAbstainWeight},
    {"g_compassShowEnemies", DVAR_TYPE_BOOL, 0x84, {0}, 0, 0, nullptr, nullptr, "Whether enemies are visible on the compass at all times", &gdvar.g_compassShowEnemies},
    {"g_useholdspawndelay", DVAR_TYPE_INT, 0x81, {1}, 0, 10, nullptr, nullptr, "Time in milliseconds that the player is unable to 'use' after spawning", &gdvar.g_useholdspawndelay},
    {"g_redCrosshairs", DVAR_TYPE_BOOL, 0x21, {1}, 0, 0, nullptr, nullptr, "Whether red crosshairs are enabled", &gdvar.g_redCrosshairs},
    {"g_mantleBlockTimeBuffer", DVAR_TYPE_INT, 0x80, {500}, 0, 60000, nullptr, nullptr, "Time that the client think is delayed after mantling", &gdvar.g_mantleBlockTimeBuffer},
};
// clang-format on

}   // namespace

// Registers the server rules and then, for a dedicated server, registers "dedicated" once more as
// read-only. The value has to be known before that choice can be made, which is why the row cannot
// simply carry the read-only flag in the table: a listen server keeps the dvar as the table
// describes it. The function needs none of the registrations that G_RegisterDvars makes before it,
// because the one handle it reads is filled by its own first step.
void G_RegisterServerRulesDvars()
{
    // Must come before the test below, which dereferences gdvar.dedicated, a handle this call
    // fills. The default in the row is 0, the listen server, so the block below is entered only
    // when the dvar holds another value by now. The table goes in by name, without a count and
    // without an end row, so the size comes from the array's type; a row can be added to the table
    // without any change here.
    BG_RegisterDvarDefs(s_serverRulesDvars);
    // A dedicated server cannot be turned back into a listen server.
    if (gdvar.dedicated->current.integer != 0)
    {
        // The table is searched for the row instead of being indexed by a fixed number, so rows
        // can be added or moved without breaking this step. With the value 2, the internet server,
        // the loop passes over "g_gametype" and the other rows and registers just the "dedicated"
        // row again. With the value 0 the loop is not reached and nothing is registered twice.
        for (const BgDvarDef &def : s_serverRulesDvars)
        {
            // Compares addresses: def.handle points at the gdvar field that a row fills, not at
            // the dvar itself. In this table no two rows share a field, so exactly one row
            // matches. If the "dedicated" row were given a null handle, nothing would match here,
            // and the test above would have no handle to read either. Using the same row again
            // keeps the name, type, default and list of names identical in both registrations.
            if (def.handle == &gdvar.dedicated)
                BG_RegisterDvarDef(def, DVAR_READ_ONLY);
        }
    }
}

// Runs in three stages that cannot trade places: registration fills the handles, the resets bring
// saved and cheat dvars back to their defaults, and the skill is applied to the result. Within the
// first stage the split tables fix the order: game, shared, rest of the game, debugging and AI,
// weapons, rest of the AI with vehicles and turrets, further weapons, server rules. A new dvar
// goes into the table at whose place it should appear, and a field it fills is ready only after
// that table's call.
void G_RegisterDvars()
{
    // Fills the fields from gdvar.gamename to gdvar.dynEnt_damageRadiusScale. Numeric rows carry
    // real limits, such as 10 to 2000 around the default 100 for "g_player_maxhealth", or 1 as the
    // lowest "g_gravity", which rules out zero and negative gravity. String and bool rows give 0
    // for both, and a string's default stands in its own column after the limits. "sv_cheats" is
    // not in this table, so its handle cannot be relied on yet.
    BG_RegisterDvarDefs(s_gameDvars);
    // The shared dvars are registered here and not before or after the whole game block; this call
    // is the reason why the game's own dvars are split over two tables. Joining s_gameDvars and
    // s_gameDvarsLate would shift the shared ones against "quilletCheat" and the rows that follow
    // it. Anything this call reads from gdvar has to come from the table above it.
    BG_RegisterDvars();
    // Supplies gdvar.sv_cheats, which the cheat test near the end of this function dereferences,
    // so this table has to be registered before that point. Its row has the default 0, so unless
    // something has switched cheats on, that test ends in a reset of the cheat-protected dvars.
    BG_RegisterDvarDefs(s_gameDvarsLate);

    // Includes "ai_corpseCount", default 5 and limits 0 to 32, which G_FreeCorpsesForSkinning
    // looks up by name every time it runs, so that function depends on this table. Rows that take
    // an entity number, such as "g_dumpAnims", run from -1 to 1023 and start at -1, which is no
    // index into the entities. From "ai_noDodge" on, most rows pass a null handle: the dvar
    // exists, but no gdvar field leads to it. "ai_threatUpdateInterval" is an exception among
    // them.
    BG_RegisterDvarDefs(s_debugDvars);
    // Stands between "ai_noPathToEnemyGiveupTime", the last row of the table before, and
    // "ai_showNodes", the first row of the table after. The AI dvars are divided at this point for
    // its sake, so an AI dvar that must come before the weapons' first block goes at the end of
    // s_debugDvars and one that must follow it at the start of s_debugDvarsLate.
    G_RegisterWeaponDvars();
    // Has one row that fills a field outside gdvar: "turretPlayerAvoidScale" writes its handle to
    // turretDvars, so turret code that reads it depends on this call. The lower limits differ on
    // purpose-sensitive lines: "vehHelicopterMaxSpeed" and the other helicopter maxima stop at
    // 0.01 and cannot be set to zero, while "vehHelicopterDecelerationFwd" and several tilt rows
    // accept 0. Keep that difference when a row is copied to make a new one.
    BG_RegisterDvarDefs(s_debugDvarsLate);

    // The weapons' second block follows the turret and vehicle rows and precedes the server rules.
    // It is a separate function from G_RegisterWeaponDvars because the two blocks have a whole
    // table between them; calling both together would move one of them past the AI and vehicle
    // dvars.
    G_RegisterFurtherWeaponDvars();
    // The last registration. After it the gdvar fields named in the tables are filled,
    // gdvar.dedicated included, and on a dedicated server that dvar has been registered as
    // read-only. The resets below come after this call so that they also reach the dvars
    // registered here; a table added later in the function would miss them.
    G_RegisterServerRulesDvars();

    // Saved-game dvars start every level from their defaults; so do the
    // cheat-protected ones while cheats are off.
    Dvar_ResetDvars(DVAR_SAVED, DVAR_SOURCE_INTERNAL);
    // Reads the handle that s_gameDvarsLate filled. The test comes after the reset of the saved
    // dvars, so it sees the value that "sv_cheats" has once that reset is done. With cheats on,
    // the cheat-protected dvars keep what was set, for example a debugging view chosen before a
    // level restart; with cheats off they are put back on each run of this function.
    if (!gdvar.sv_cheats->current.enabled)
        Dvar_ResetCheatDvars();

    // Comes last so that neither reset can undo what it sets. If it ran before them, a saved or
    // cheat-protected dvar that it changed would return to its default at once and the level would
    // start without that part of the skill. It also finds the dvars of all the blocks above
    // registered, whichever of them it needs.
    SV_ApplyGameSkill();
}
