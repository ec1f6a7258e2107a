// The game dvars: every registered record against the table they are
// specified by, and what a second registration keeps and resets.
#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"

namespace
{
// One dvar as its table writes it: ranges "lo..hi" where "max", "min" and
// "min positive" stand for the extremes of the type, defaults as text.
struct GameDvarRow
{
    // The key for Dvar_FindVar, and the text that SCOPED_TRACE adds to a failure. The tests also
    // pick out special cases by it: "sv_cheats", "dedicated" and names that start with "vehanim_"
    // are treated differently, so a renamed dvar may need its comparison changed as well.
    const char *name;
    // One of eight words: bool, int, float, vec2, vec3, string, enum or color. ExpectRow chooses
    // by this word how value, min and max are read and which member of the record they are
    // compared with.
    const char *type;
    // The default, kept as text so that one table can hold every type. ExpectRow parses it by
    // type: "true" for a bool, digits for an int or an enum index, "(0.02, 0.014)" for a vec2, and
    // four numbers split by spaces for a color. It is compared with the reset value, not with the
    // current one.
    const char *value;
    // Rows of type int, float, vec2 and vec3 must give a range, because ExpectRow asserts that min
    // is set before it passes it to Limit, which cannot take null. The bool, string, enum and
    // color rows leave both ends null, and their branches never look at them.
    const char *min;   // null without a range
    // Given whenever min is given. "max" means INT_MAX in an int row and FLT_MAX in a float row,
    // so the same word has two values, depending on the type of the row.
    const char *max;
    // The complete set of flag bits the record must carry, compared for equality, so an extra bit
    // in the record fails as surely as a missing one. "sv_cheats" and "dedicated" are the
    // exceptions: for them only the bits listed here are looked at.
    unsigned flags;
    // Null where the dvar is registered without a description. The record must then hold null too,
    // since the comparison tells null from text.
    const char *description;
};

// In the order of the tables: game, server rules, debug, further debug, AI,
// vehicles and turrets.
// clang-format off
const GameDvarRow kGameDvars[] = {
    {"gamename", "string", "Varnhold: Ashmarch", nullptr, nullptr, 0x2044, "The name of the game"},
    {"gamedate", "string", "Oct 28 2009", nullptr, nullptr, 0x2040, "The date compiled"},
    {"sv_mapname", "string", "", nullptr, nullptr, 0x2044, "The current map name"},
    {"ui_campaign", "string", "american", nullptr, nullptr, 0x1000, "The current campaign"},
    {"compassMaxRange", "float", "3500", "0", "max", 0x1000, "The maximum range from the player that objects will show on the compass"},
    {"g_reloading", "int", "0", "0", "4", 0x40, "True if the game is reloading"},
    {"g_player_maxhealth", "int", "100", "10", "2000", 0x2000, "Player's maximum health"},
    {"player_damageMultiplier", "float", "1", "0", "1000", 0x3000, "Player damage is scaled by this amount; used by script for setting difficulty level"},
    {"player_radiusDamageMultiplier", "float", "1", "0", "1000", 0x3000, "Radius damage to the player is scaled by this amount; used by script for setting difficulty level"},
    {"player_meleeDamageMultiplier", "float", "1", "0", "1000", 0x3000, "Melee damage to the player is scaled by this amount; used by script for setting difficulty level"},
    {"player_maxGrenadeCatchHeight", "float", "80", "0", "200", 0x3080, "The maximum height difference from grenade to player viewheight at which the player can catch a grenade"},
    {"player_throwbackInnerRadius", "float", "72", "0", "max", 0x3080, "The radius to a live grenade player must be within initially to do a throwback"},
    {"player_throwbackOuterRadius", "float", "192", "0", "max", 0x3080, "The radius player is allow to throwback a grenade once the player has been in the inner radius"},
    {"g_minGrenadeDamageSpeed", "float", "400", "0", "max", 0x3080, "Minimum speed at which getting hit be a grenade will do damage (not the grenade explosion damage)"},
    {"g_speed", "int", "190", "min", "max", 0x3000, "Maximum player speed"},
    {"g_gravity", "float", "800", "1", "max", 0x2000, "Gravity in inches per second per second"},
    {"g_knockback", "float", "1000", "-max", "max", 0x2000, "Maximum player knockback"},
    {"bullet_penetrationEnabled", "bool", "true", nullptr, nullptr, 0x2080, "Enable/Disable bullet penetration."},
    {"credits_load", "bool", "false", nullptr, nullptr, 0x4000, "whether the credits are loading"},
    {"credits_frommenu", "bool", "false", nullptr, nullptr, 0x4000, "whether the credits were started from the main menu"},
    {"allow_zombies_german", "bool", "false", nullptr, nullptr, 0x4000, nullptr},
    {"g_playerRespawnTime", "int", "0", "0", "20000", 0x0, "Time for player to respawn in milliseconds"},
    {"g_changelevel_time", "float", "4", "0", "max", 0x2000, "Time for change level fade out"},
    {"g_friendlyNameDist", "float", "15000", "0", "15000", 0x3080, "Maximum distance at which a friendly name shows when the crosshairs is over them"},
    {"g_friendlyfireDist", "float", "175", "0", "15000", 0x3080, "Maximum distance at which the player channot shoot while the crosshair is over a friendly"},
    {"g_useholdtime", "int", "250", "0", "max", 0x2000, "The time to hold down the 'use' button to activate a 'use' command"},
    {"player_deathInvulnerableTime", "int", "1000", "0", "max", 0x3080, "The time that the player is invulnerable before dying"},
    {"player_deathInvulnerableToMelee", "bool", "false", nullptr, nullptr, 0x2080, "The player is invulnerable to melee attacks during death invulnerability"},
    {"player_deathInvulnerableToProjectile", "bool", "true", nullptr, nullptr, 0x2080, "The player is invulnerable to projectile attacks during death invulnerability"},
    {"hud_drawHUD", "bool", "true", nullptr, nullptr, 0x1000, "Draw the HUD. Controlled from non-UI script"},
    {"dynEnt_damageRadiusScale", "float", "1", "0", "1", 0x2180, "Scale applied to radius for radius damage"},
    {"quilletCheat", "bool", "false", nullptr, nullptr, 0x1080, nullptr},
    {"scr_dof_enable", "bool", "true", nullptr, nullptr, 0x3080, "enable dof"},
    {"sv_cheats", "bool", "false", nullptr, nullptr, 0x0, "Turn on cheats: do not access directly - access through CheatsOk for server demo"},
    {"g_deathDelay", "int", "4000", "0", "max", 0x1, "Delay a level restart on death"},
    {"g_connectpaths", "int", "0", "0", "2", 0x10, "Connect paths"},
    {"g_earthquakeEnable", "bool", "true", nullptr, nullptr, 0x80, "Enable camera shake"},
    {"g_enteqDelay", "int", "150", "0", "max", 0x80, "Minimum delay in (ms) beteewen entity eq updates"},
    {"g_enteqEnable", "bool", "false", nullptr, nullptr, 0x1080, "Enable entity eq"},
    {"g_enteqDist", "float", "4000", "0", "max", 0x80, "Entity's greater than this distance away will have eq enabled"},
    {"g_gametype", "string", "cmp", nullptr, nullptr, 0x24, "The current campaign"},
    {"sv_maxclients", "int", "4", "1", "4", 0x25, "The maximum number of clients that can connect to a server"},
    {"g_synchronousClients", "bool", "false", nullptr, nullptr, 0x8, "Call 'client think' exactly once for each server frame to make smooth demos"},
    {"g_log", "string", "games_mp.log", nullptr, nullptr, 0x1, "Log file name"},
    {"g_logSync", "bool", "false", nullptr, nullptr, 0x1, "Enable synchronous logging"},
    {"g_password", "string", "", nullptr, nullptr, 0x8000, "Password"},   // secret: dumps and lists hide it
    {"g_banIPs", "string", "", nullptr, nullptr, 0x1, "IP addresses to ban from playing"},
    {"dedicated", "enum", "0", nullptr, nullptr, 0x20, "Dedicated server"},
    {"g_maxDroppedWeapons", "int", "16", "2", "32", 0x0, "Maximum number of dropped weapons"},
    {"g_inactivity", "int", "0", "0", "max", 0x0, "Time delay before player is kicked for inactivity"},
    {"g_motd", "string", "", nullptr, nullptr, 0x0, "The message of the day"},
    {"g_playerCollisionEjectSpeed", "int", "25", "0", "32000", 0x1, "Speed at which to push intersecting players away from each other"},
    {"g_dropForwardSpeed", "float", "10", "0", "1000", 0x1, "Forward speed of a dropped item"},
    {"g_dropUpSpeedBase", "float", "10", "0", "1000", 0x1, "Base component of the initial vertical speed of a dropped item"},
    {"g_dropUpSpeedRand", "float", "5", "0", "1000", 0x1, "Random component of the initial vertical speed of a dropped item"},
    {"g_dropHorzSpeedRand", "float", "100", "0", "1000", 0x1, "Random component of the initial horizontal speed of a dropped item"},
    {"g_clonePlayerMaxVelocity", "float", "80", "0", "max", 0x1, "Maximum velocity in each axis of a cloned player\n(for death animations)"},
    {"voice_global", "bool", "false", nullptr, nullptr, 0x1, "Send voice messages to everybody"},
    {"voice_localEcho", "bool", "false", nullptr, nullptr, 0x1, "Echo voice chat back to the player"},
    {"voice_deadChat", "bool", "false", nullptr, nullptr, 0x1, "Allow dead players to talk to living players"},
    {"g_allowVote", "bool", "true", nullptr, nullptr, 0x0, "Enable voting on this server"},
    {"g_deadChat", "bool", "false", nullptr, nullptr, 0x1, "Allow dead players to chat with living players"},
    {"g_voiceChatTalkingDuration", "int", "500", "0", "10000", 0x1, "Time after the last talk packet was received that the player is considered by the\nserver to still be talking in milliseconds"},
    {"g_TeamColor_MyTeam", "color", "0.4 0.6 0.85 1", nullptr, nullptr, 0x100, "Player team color"},
    {"g_smoothClients", "bool", "true", nullptr, nullptr, 0x0, "Enable extrapolation between client states"},
    {"g_antilag", "bool", "true", nullptr, nullptr, 0x5, "Turn on antilag checks for weapon hits"},
    {"g_oldVoting", "bool", "true", nullptr, nullptr, 0x1, "Use old voting method"},
    {"g_voteAbstainWeight", "float", "0.5", "0", "1", 0x1, "How much an abstained vote counts as a 'no' vote"},
    {"g_compassShowEnemies", "bool", "false", nullptr, nullptr, 0x84, "Whether enemies are visible on the compass at all times"},
    {"g_useholdspawndelay", "int", "1", "0", "10", 0x81, "Time in milliseconds that the player is unable to 'use' after spawning"},
    {"g_redCrosshairs", "bool", "true", nullptr, nullptr, 0x21, "Whether red crosshairs are enabled"},
    {"g_mantleBlockTimeBuffer", "int", "500", "0", "60000", 0x80, "Time that the client think is delayed after mantling"},
    {"g_listEntity", "bool", "false", nullptr, nullptr, 0x0, "list all of the current entities"},
    {"g_entinfo", "enum", "0", nullptr, nullptr, 0x80, "Display entity information"},
    {"g_entinfo_type", "enum", "1", nullptr, nullptr, 0x80, "Type of entities to display information"},
    {"g_entinfo_AItext", "enum", "1", nullptr, nullptr, 0x80, "Type of text information for AI entinfo"},
    {"g_entinfo_maxdist", "float", "2048", "0", "max", 0x80, "Maximum distance of an entity from the camera at which to show entity information"},
    {"g_entinfo_scale", "float", "1", "0", "10", 0x80, "Scale of the entity information text"},
    {"g_drawEntBBoxes", "int", "0", "0", "20", 0x80, "Draw entity bounding boxes"},
    {"g_dumpAnims", "int", "-1", "-1", "1023", 0x80, "Write animation debug info for this entity"},
    {"g_debugLocDamage", "int", "0", "0", "2", 0x2080, "Turn on debugging information for locational damage (2 = show results of bullet trace pose only)"},
    {"g_debugLocDamageEntity", "int", "-1", "-1", "1023", 0x80, "Write animation commands debug info for this entity"},
    {"g_ai", "bool", "true", nullptr, nullptr, 0x2080, "Enable AI"},
    {"g_spawnai", "bool", "true", nullptr, nullptr, 0x20a0, "Enable AI spawning"},
    {"ai_corpseCount", "int", "5", "0", "32", 0x2001, "Maximum number of AI corpses"},
    {"ai_debugEntIndex", "int", "-1", "-1", "1023", 0x0, "Entity index of an entity to debug"},
    {"ai_debugCoverEntityNum", "int", "-1", "-1", "1023", 0x80, "Display debug info for cover"},
    {"g_debugaccuracy", "int", "0", "0", "1", 0x80, "If 1, display which accuracy files are being loaded."},
    {"melee_debug", "bool", "false", nullptr, nullptr, 0x80, "Turn on debug lines for melee traces"},
    {"radius_damage_debug", "bool", "false", nullptr, nullptr, 0x80, "Turn on debug lines for radius damage traces"},
    {"debug_triggers", "bool", "false", nullptr, nullptr, 0x4000, "Debug Triggers, prints out all the triggers the first time they are hit."},
    {"g_debugDamage", "bool", "false", nullptr, nullptr, 0x80, "Turn on debug information for damage"},
    {"g_debugBullets", "int", "0", "-3", "6", 0x80, "Turn on debug information for bullets"},
    {"g_drawGrenadeHints", "int", "0", "0", "max", 0x80, "Draw debug information for grenades"},
    {"g_no_script_spam", "bool", "false", nullptr, nullptr, 0x0, "Turn off script debugging information"},
    {"g_dumpAnimsNetwork", "int", "-1", "-1", "1023", 0x80, "Write animation commands debug info for this entity"},
    {"g_dumpAnimsCommands", "int", "-1", "-1", "1023", 0x80, "Write animation commands debug info for this entity"},
    {"g_dumpAnimsReduceSpam", "bool", "false", nullptr, nullptr, 0x80, "Reduce the amount of debug anim info that is produced."},
    {"g_aiEventDump", "int", "-1", "-1", "1023", 0x80, "Print AI events happening for this entity"},
    {"pickupPrints", "bool", "false", nullptr, nullptr, 0x80, "Print a message to the game window when picking up ammo, etc."},
    {"ai_noDodge", "bool", "false", nullptr, nullptr, 0x0, "AI won't dodge to the side"},
    {"ai_pathMomentum", "float", "0.78", "0", "0.9", 0x0, nullptr},
    {"ai_pathNegotiationOverlapCost", "float", "300", "0", "1000", 0x0, "The distance AI would travel around to avoid going to a negotiation being used. Multiplied by number of users of the negotiation"},
    {"ai_playerADS_LOSRange", "float", "150", "0", "500", 0x0, nullptr},
    {"ai_playerLOSRange", "float", "150", "0", "500", 0x0, nullptr},
    {"ai_playerLOSHalfWidth", "float", "15", "0", "100", 0x0, nullptr},
    {"ai_playerLOSMinTime", "int", "1500", "0", "max", 0x0, nullptr},
    {"ai_playerADSTargetTime", "int", "10000", "0", "max", 0x0, nullptr},
    {"ai_debugPlayerLOS", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_friendlySuppression", "bool", "true", nullptr, nullptr, 0x0, nullptr},
    {"ai_friendlySuppressionDist", "float", "128", "0", "2048", 0x0, "Max distance at which AI suppress teammates"},
    {"ai_friendlyFireBlockDuration", "int", "2000", "0", "max", 0x0, "Friendly fire movement block duration"},
    {"ai_playerNearAccuracy", "float", "0.5", "0", "1", 0x0, nullptr},
    {"ai_playerNearRange", "float", "800", "0", "max", 0x0, nullptr},
    {"ai_playerFarAccuracy", "float", "0.1", "0", "1", 0x0, nullptr},
    {"ai_playerFarRange", "float", "2000", "0", "max", 0x0, nullptr},
    {"ai_threatUpdateInterval", "int", "500", "0", "max", 0x0, nullptr},
    {"ai_foliageSeeThroughDist", "float", "128", "0", "max", 0x0, nullptr},
    {"ai_exposedSet2Probability", "int", "70", "0", "100", 0x0, nullptr},
    {"ai_coverScore_coverType", "float", "2", "0", "max", 0x80, nullptr},
    {"ai_coverScore_distance", "float", "16", "0", "max", 0x80, nullptr},
    {"ai_coverScore_engagement", "float", "4", "0", "max", 0x80, nullptr},
    {"ai_coverScore_nodeAngle", "float", "4", "0", "max", 0x80, nullptr},
    {"ai_coverScore_playerLos", "float", "8", "0", "max", 0x80, nullptr},
    {"ai_coverScore_priority", "float", "8", "0", "max", 0x80, nullptr},
    {"ai_coverScore_targetDir", "float", "4", "0", "max", 0x80, nullptr},
    {"ai_coverScore_visibility", "float", "8", "0", "max", 0x80, nullptr},
    {"ai_accuracyDistScale", "float", "1", "min positive", "max", 0x0, nullptr},
    {"g_playerTrailTime", "int", "500", "0", "max", 0x0, nullptr},
    {"ai_disableSpawn", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"debug_ai_supplement", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"g_banzai_max_target_distance", "float", "1000", "0", "10000", 0x0, nullptr},
    {"g_banzai_player_fov_buffer", "float", "0.2", "0", "1", 0x0, nullptr},
    {"g_banzai_flank_attack", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_meleeRange", "float", "64", "0", "1000", 0x0, nullptr},
    {"ai_meleeWidth", "float", "20", "0", "1000", 0x0, nullptr},
    {"ai_meleeHeight", "float", "10", "0", "1000", 0x0, nullptr},
    {"ai_maxAttackerCount", "int", "2", "0", "1000", 0x0, nullptr},
    {"ai_noPathToEnemyGiveupTime", "int", "6000", "0", "60000", 0x0, nullptr},
    {"ai_showNodes", "int", "0", "0", "4", 0x80, "Show AI navigation node debug information"},
    {"ai_showNodesDist", "float", "384", "0", "max", 0x80, "Maximum distance from the camera at which AI nodes are shown"},
    {"ai_showNearestNode", "int", "0", "0", "64", 0x80, "Show nodes closest to AI"},
    {"ai_showFriendlyChains", "int", "0", "0", "2", 0x80, nullptr},
    {"ai_showVisData", "int", "0", "0", "2", 0x80, "Display debug information for visibility data"},
    {"ai_showVisDataDist", "float", "1000", "0", "max", 0x80, "Maximum distance for visibility data debugging information to be shown"},
    {"ai_enableBadPlaces", "bool", "true", nullptr, nullptr, 0x0, "toggle badplaces system on/off"},
    {"ai_showBadPlaces", "bool", "false", nullptr, nullptr, 0x80, "Display debug information for 'bad places'"},
    {"ai_showDodge", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_debugMayMove", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_showPotentialThreatDir", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_moveOrientMode", "enum", "0", nullptr, nullptr, 0x0, nullptr},
    {"ai_showSuppression", "int", "-1", "-1", "1023", 0x80, "Draw the suppression planes for this entity"},
    {"ai_eventDistFootstep", "float", "512", "0", "max", 0x80, nullptr},
    {"ai_eventDistFootstepLite", "float", "256", "0", "max", 0x80, nullptr},
    {"ai_eventDistNewEnemy", "float", "1024", "0", "max", 0x80, nullptr},
    {"ai_eventDistPain", "float", "512", "0", "max", 0x80, nullptr},
    {"ai_eventDistDeath", "float", "1024", "0", "max", 0x80, nullptr},
    {"ai_eventDistExplosion", "float", "1024", "0", "max", 0x80, nullptr},
    {"ai_eventDistGrenadePing", "float", "512", "0", "max", 0x80, nullptr},
    {"ai_eventDistProjPing", "float", "128", "0", "max", 0x80, nullptr},
    {"ai_eventDistGunShot", "float", "2048", "0", "max", 0x80, nullptr},
    {"ai_eventDistSilencedShot", "float", "128", "0", "max", 0x80, nullptr},
    {"ai_eventDistBullet", "float", "96", "0", "max", 0x80, nullptr},
    {"ai_eventDistProjImpact", "float", "256", "0", "max", 0x80, nullptr},
    {"ai_eventDistBadPlace", "float", "256", "0", "max", 0x80, nullptr},
    {"ai_showPaths", "int", "0", "0", "2", 0x0, nullptr},
    {"ai_debugFindPath", "int", "0", "0", "5", 0x80, "Display AI 'find path' debugging information"},
    {"ai_debugFindPathDirect", "bool", "false", nullptr, nullptr, 0x80, "Display AI 'find direct path' debugging information"},
    {"ai_debugFindPathWidth", "float", "0", "-max", "max", 0x80, "Display paths with the given width"},
    {"ai_debugFindPathLock", "bool", "false", nullptr, nullptr, 0x80, "Find path lock"},
    {"ai_debugAnimDeltas", "int", "0", "0", "1023", 0x0, nullptr},
    {"ai_debugGrenadeFailSafe", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_debugGrenadeHintArc", "float", "150", "0", "180", 0x80, "Grenade hint arc in degrees"},
    {"ai_ShowCanshootChecks", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_badPathSpam", "bool", "false", nullptr, nullptr, 0x0, "Write debugging information for a bad AI paths"},
    {"ai_debugCoverSelection", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_showClaimedNode", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_debugThreatSelection", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_debugMeleeAttackSpots", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_debugAccuracy", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_accu_player_lateral_speed", "float", "250", "10", "10000", 0x0, nullptr},
    {"ai_debugClaimedNodes", "int", "0", "0", "64", 0x80, "Enable debugging information claimed status of nodes"},
    {"ai_showRegion", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"ai_showVolume", "int", "-1", "-1", "1023", 0x0, nullptr},
    {"ik_distanceCull", "bool", "true", nullptr, nullptr, 0x0, nullptr},
    {"ik_distanceCullDist", "float", "850", "0", "9999", 0x0, nullptr},
    {"vehHelicopterMaxSpeed", "float", "150", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxSpeedVertical", "float", "65", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxAccel", "float", "45", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxAccelVertical", "float", "30", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxYawRate", "float", "120", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxYawAccel", "float", "90", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxPitch", "float", "10", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterMaxRoll", "float", "35", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterLookaheadTime", "float", "1", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterHoverSpeedThreshold", "float", "400", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterRightStickDeadzone", "float", "0.3", "0.01", "1", 0x80, nullptr},
    {"vehHelicopterStrafeDeadzone", "float", "0.3", "0.01", "1", 0x80, nullptr},
    {"vehHelicopterScaleMovement", "bool", "true", nullptr, nullptr, 0x80, nullptr},
    {"vehHelicopterYawAltitudeControls", "enum", "0", nullptr, nullptr, 0x0, nullptr},
    {"vehHelicopterSoftCollisions", "bool", "false", nullptr, nullptr, 0x80, nullptr},
    {"vehHelicopterDecelerationFwd", "float", "0.5", "0", "max", 0x80, nullptr},
    {"vehHelicopterDecelerationSide", "float", "1", "0", "max", 0x80, nullptr},
    {"vehHelicopterInvertUpDown", "bool", "false", nullptr, nullptr, 0x80, nullptr},
    {"vehHelicopterYawOnLeftStick", "float", "5", "0", "max", 0x80, nullptr},
    {"vehHelicopterTiltSpeed", "float", "1.2", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromAcceleration", "float", "2", "0.01", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromDeceleration", "float", "2", "0", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromVelocity", "float", "1", "0", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromControllerAxes", "float", "0", "0", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromFwdAndYaw", "float", "0", "0", "max", 0x80, nullptr},
    {"vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", "float", "1", "0", "max", 0x80, nullptr},
    {"vehHelicopterJitterJerkyness", "float", "0.3", "0.0001", "max", 0x0, nullptr},
    {"vehHelicopterHeadSwayDontSwayTheTurret", "bool", "true", nullptr, nullptr, 0x0, nullptr},
    {"vehHelicopterTiltMomentum", "float", "0.4", "0.0001", "max", 0x80, nullptr},
    {"vehHudTargetSize", "float", "30", "0.01", "10000", 0x0, nullptr},
    {"vehHudTargetScreenEdgeClampBufferLeft", "float", "0", "-10000", "10000", 0x0, nullptr},
    {"vehHudTargetScreenEdgeClampBufferRight", "float", "0", "-10000", "10000", 0x0, nullptr},
    {"vehHudTargetScreenEdgeClampBufferTop", "float", "0", "-10000", "10000", 0x0, nullptr},
    {"vehHudTargetScreenEdgeClampBufferBottom", "float", "0", "-10000", "10000", 0x0, nullptr},
    {"turretPlayerAvoidScale", "float", "1.7", "0", "max", 0x0, "Auto turrets will try to avoid the player.  They will not choose a target that is within a cone around the player.  The diameter of the cone is the player's height, so the cone is smaller, the farther the player is from the turret.  Use this dvar to scale the cone size."},
    {"g_vehicleDrawPath", "string", "", nullptr, nullptr, 0x0, "Turn on debug information for vehicle paths"},
    {"g_vehicleDebug", "bool", "false", nullptr, nullptr, 0x0, nullptr},
    {"g_vehicleTexScrollScale", "float", "0", "0", "100", 0x0, nullptr},
    {"vehGunnerSplashDamage", "float", "0.1", "0", "max", 0x0, "Percentage of projectile and grenade splash damage that vehicle gunners take."},
    {"g_vehiclePlaneCurveTime", "float", "1.5", "0", "max", 0x0, nullptr},
};
// clang-format on

// The shared dvars, in their registration order: movement, view, weapons
// and shell shock, then jumping, mantling, vehicle animation and perks.
// clang-format off
const GameDvarRow kSharedDvars[] = {
    {"bg_viewKickScale", "float", "0.2", "0", "10", 0x80, "The scale to apply to the damage done to caluclate damage view kick"},
    {"bg_viewKickMax", "float", "90", "0", "90", 0x1080, "The maximum view kick"},
    {"bg_viewKickMin", "float", "5", "0", "90", 0x1080, "The minimum view kick"},
    {"bg_viewKickRandom", "float", "0.4", "0", "1", 0x1080, "The random direction scale view kick"},
    {"player_view_pitch_up", "float", "85", "-90", "90", 0x6080, "Maximum angle that the player can look up"},
    {"player_view_pitch_down", "float", "85", "-90", "90", 0x6080, "Maximum angle that the player can look down"},
    {"player_lean_shift_left", "float", "5", "0", "20", 0x2080, "Amount to shift the player 3rd person model when leaning left"},
    {"player_lean_shift_right", "float", "2.5", "0", "20", 0x2080, "Amount to shift the player 3rd person model when leaning right"},
    {"player_lean_shift_crouch_left", "float", "12.5", "0", "20", 0x2080, "Amount to shift the player 3rd person model when crouch leaning left"},
    {"player_lean_shift_crouch_right", "float", "2.5", "0", "20", 0x2080, "Amount to shift the player 3rd person model when crouch leaning right"},
    {"player_lean_rotate_left", "float", "1.25", "0", "3", 0x2080, "Amount to rotate the player 3rd person model when leaning left"},
    {"player_lean_rotate_right", "float", "1.25", "0", "3", 0x2080, "Amount to rotate the player 3rd person model when leaning right"},
    {"player_lean_rotate_crouch_left", "float", "1", "0", "3", 0x2080, "Amount to rotate the player 3rd person model when crouch leaning left"},
    {"player_lean_rotate_crouch_right", "float", "1", "0", "3", 0x2080, "Amount to rotate the player 3rd person model when crouch leaning right"},
    {"bg_ladder_yawcap", "float", "100", "0", "360", 0x2080, "The maximum angle that a player can look around while on a ladder"},
    {"bg_prone_yawcap", "float", "85", "0", "360", 0x2080, "The maximum angle that a player can look around quickly while prone"},
    {"bg_foliagesnd_minspeed", "float", "40", "0", "max", 0x2080, "The speed that a player must be going to make minimum noise while moving through foliage"},
    {"bg_foliagesnd_maxspeed", "float", "180", "0", "max", 0x2080, "The speed that a player must be going to make maximum noise while moving through foliage"},
    {"bg_foliagesnd_slowinterval", "int", "1500", "0", "max", 0x2080, "The time between each foliage sound when moving slowly"},
    {"bg_foliagesnd_fastinterval", "int", "500", "0", "max", 0x2080, "The time between each foliage sound when moving quickly"},
    {"bg_foliagesnd_resetinterval", "int", "500", "0", "max", 0x2080, "The time interval before foliage sounds are reset after the player has stopped moving"},
    {"scr_friendlyfire", "int", "0", "0", "max", 0x2008, "Friendly fire status"},
    {"bg_fallDamageMinHeight", "float", "200", "1", "max", 0x2088, "The height that a player will start to take minimum damage if they fall"},
    {"bg_fallDamageMaxHeight", "float", "350", "1", "max", 0x2088, "The height that a player will take maximum damage when falling"},
    {"inertiaMax", "float", "50", "0", "1000", 0x2080, "Maximum player inertia"},
    {"inertiaDebug", "bool", "false", nullptr, nullptr, 0x2080, "Show inertia debug information"},
    {"inertiaAngle", "float", "-1000", "-1000", "-1000", 0x2080, "The cosine of the angle at which inertia occurs"},
    {"friction", "float", "5.5", "0", "100", 0x2080, "Player friction"},
    {"stopspeed", "float", "100", "0", "1000", 0x2080, "The player deceleration"},
    {"cg_ufo_scaler", "float", "6", "0.001", "1000", 0x2080, "The speed at which ufo camera moves"},
    {"bg_swingSpeed", "float", "0.2", "0", "1", 0x80, "The rate at which the player's legs swing around when strafing(multi-player only)"},
    {"bg_legYawTolerance", "float", "20", "0", "180", 0x80, "The amount the player's leg yaw can differ from his torso before moving ta match"},
    {"bg_bobAmplitudeSprinting", "vec2", "(0.02, 0.014)", "0", "1", 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while sprinting"},
    {"bg_bobAmplitudeStanding", "vec2", "(0.007, 0.007)", "0", "1", 0x3080, "The multiplier to apply to the player's speed to get the bob amplitude while standing"},
    {"bg_bobAmplitudeDucked", "vec2", "(0.0075, 0.0075)", "0", "1", 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while ducking"},
    {"bg_bobAmplitudeProne", "vec2", "(0.02, 0.005)", "0", "1", 0x2080, "The multiplier to apply to the player's speed to get the bob amplitude while prone"},
    {"bg_bobMax", "float", "8", "0", "36", 0x2080, "The maximum allowed bob amplitude"},
    {"bg_aimSpreadMoveSpeedThreshold", "float", "11", "0", "300", 0x2080, "When player is moving faster than this speed, the aim spread will increase"},
    {"bg_maxGrenadeIndicatorSpeed", "float", "27", "0", "1000", 0x2080, "Maximum speed of grenade that will show up in indicator and can be thrown back."},
    {"player_breath_hold_time", "float", "4.5", "0", "30", 0x2080, "The maximum time a player can hold his breath"},
    {"player_breath_gasp_time", "float", "1", "0", "30", 0x2080, "The amount of time a player will gasp once they can breath again"},
    {"player_breath_fire_delay", "float", "0", "0", "30", 0x2080, "The amount of time subtracted from the player remaining breath time when a weapon is fired"},
    {"player_breath_gasp_scale", "float", "4.5", "0", "50", 0x2080, "Scale value to apply to the target waver during a gasp"},
    {"player_breath_hold_lerp", "float", "4", "0", "50", 0x2080, "The interpolation rate for the target waver amplitude when holding breath"},
    {"player_breath_gasp_lerp", "float", "6", "0", "50", 0x2080, "The interpolation rate for the target waver amplitude when gasping"},
    {"player_breath_snd_lerp", "float", "2", "0", "100", 0x2080, "The interpolation rate for the player hold breath sound"},
    {"player_breath_snd_delay", "float", "1", "0", "2", 0x2080, "The delay before playing the breathe in sound"},
    {"player_scopeExitOnDamage", "bool", "false", nullptr, nullptr, 0x2080, "Exit the scope if the player takes damage"},
    {"player_adsExitDelay", "int", "0", "0", "1000", 0x2080, "Delay before exiting aim down sight"},
    {"player_move_factor_on_torso", "float", "0", "0", "1", 0x80, "The contribution movement direction has on player torso direction(multi-player only)"},
    {"player_debugHealth", "bool", "false", nullptr, nullptr, 0x2080, "Turn on debugging info for player health"},
    {"player_sustainAmmo", "bool", "false", nullptr, nullptr, 0x1080, "Firing weapon will not decrease clip ammo."},
    {"player_clipSizeMultiplier", "float", "1", "0", "max", 0x2080, "Changes the clip size of weapons with more than one bullet in their clip."},
    {"player_lastStandBleedoutTime", "float", "30", "0", "max", 0x4000, "The time taken by the player to completely bleedout when in last stand."},
    {"player_lastStandHealthOverlayTime", "float", "8", "0", "max", 0x80, "The time at the end of last stand to apply health (red) overlay"},
    {"player_reviveTriggerRadius", "float", "64", "0", "256", 0x80, "The radius for the hint string and revive radius"},
    {"player_reviveXP", "int", "2", "0", "50", 0x80, "Amount of XP to award a player for reviving a team mate."},
    {"player_revivePlayerListCycleTime", "float", "2", "0", "max", 0x80, "The time for cycling through the list of players who are in last stand."},
    {"player_runbkThreshhold", "float", "60", "0", "50000", 0x2080, "The speed threshold before a player is considered to be running backwards"},
    {"player_runThreshhold", "float", "110", "0", "50000", 0x2080, "The speed threshold before a player is considered to be running forwards"},
    {"player_sprintThreshhold", "float", "185", "0", "50000", 0x2080, "The speed threshhold before a player is considered to be sprinting"},
    {"player_moveThreshhold", "float", "1", "1e-08", "20", 0x2080, "The speed at which the player is considered to be moving for the purposes of \nview model bob and multiplayer model movement"},
    {"player_footstepsThreshhold", "float", "60", "0", "50000", 0x2080, "The minimum speed at which the player makes loud footstep noises"},
    {"player_waterSpeedScale", "float", "0.5", "0", "20", 0x2080, "Water movement speed scalar.  The larger the value, the faster the movement."},
    {"player_strafeSpeedScale", "float", "0.8", "0", "20", 0x2080, "The scale applied to the player speed when strafing"},
    {"player_backSpeedScale", "float", "0.7", "0", "20", 0x2080, "The scale applied to the player speed when moving backwards"},
    {"player_strafeAnimCosAngle", "float", "0.5", "0", "1", 0x2080, "Cosine of the angle which player starts using strafe animations"},
    {"player_spectateSpeedScale", "float", "1", "0", "20", 0x2080, "The scale applied to the player speed when spectating"},
    {"player_sprintForwardMinimum", "int", "105", "0", "255", 0x2000, "The minimum forward deflection required to maintain a sprint"},
    {"player_sprintSpeedScale", "float", "1.5", "0", "5", 0x2080, "The scale applied to the player speed when sprinting"},
    {"player_sprintUnlimited", "bool", "false", nullptr, nullptr, 0x2080, "Whether players can sprint forever or not"},
    {"player_sprintTime", "float", "4", "0", "12.8", 0x2080, "The base length of time a player can sprint"},
    {"player_sprintMinTime", "float", "1", "0", "12.8", 0x2080, "The minimum sprint time needed in order to start sprinting"},
    {"player_sprintRechargePause", "float", "0", "0", "9000", 0x2080, "The length of time the meter will pause before starting to recharge after a player sprints"},
    {"player_sprintStrafeSpeedScale", "float", "0.667", "0", "5000", 0x2080, "The speed at which you can strafe while sprinting"},
    {"player_sprintCameraBob", "float", "0.5", "0", "2", 0x2080, "The speed the camera bobs while you sprint"},
    {"player_turnAnims", "bool", "false", nullptr, nullptr, 0x2080, "Use animations to turn a player's model in multiplayer"},
    {"player_bayonetLaunchProof", "bool", "true", nullptr, nullptr, 0x80, "Adds extra code to check for bayonet launching, preventing related exploits."},
    {"player_bayonetLaunchDebugging", "bool", "false", nullptr, nullptr, 0x80, "Simulates bayonet charge without requiring an enemy to do so."},
    {"player_bayonetLaunchZCap", "float", "300", "0", "500", 0x80, "Max Z velocity during bayonet charge."},
    {"player_dmgtimer_timePerPoint", "float", "100", "0", "max", 0x180, "The time in milliseconds that the player is slowed down per point of damage"},
    {"player_dmgtimer_maxTime", "float", "750", "0", "max", 0x180, "The maximum time that the player is slowed due to damage"},
    {"player_dmgtimer_minScale", "float", "0", "0", "1", 0x180, "The minimum scale value to slow the player by when damaged"},
    {"player_dmgtimer_stumbleTime", "int", "500", "0", "2000", 0x180, "Maximum time to play stumble animations"},
    {"player_dmgtimer_flinchTime", "int", "500", "0", "2000", 0x180, "Maximum time to play flinch animations"},
    {"bg_shock_soundLoop", "string", "shellshock_loop", nullptr, nullptr, 0x80, "Shellshock loop alias"},
    {"bg_shock_soundLoopSilent", "string", "shellshock_loop_silent", nullptr, nullptr, 0x80, "The sound that gets blended with the shellshock loop alias"},
    {"bg_shock_soundEnd", "string", "shellshock_end", nullptr, nullptr, 0x80, "Shellshock end sound alias"},
    {"bg_shock_soundEndAbort", "string", "shellshock_end_abort", nullptr, nullptr, 0x80, "Shellshock aborted end sound alias"},
    {"bg_shock_screenType", "enum", "blurred", nullptr, nullptr, 0x80, "Shell shock screen effect type"},
    {"bg_shock_screenBlurBlendTime", "float", "0.4", "0.001", "10", 0x80, "The amount of time in seconds for the shellshock effect to blend"},
    {"bg_shock_screenBlurBlendFadeTime", "float", "1", "0.001", "1000", 0x80, "The amount of time in seconds for the shellshock effect to fade"},
    {"bg_shock_screenFlashWhiteFadeTime", "float", "0", "0", "1000", 0x80, "In seconds, how soon from the end of the effect to start blending out the whiteout layer."},
    {"bg_shock_screenFlashShotFadeTime", "float", "0", "0", "1000", 0x80, "In seconds, how soon from the end of the effect to start blending out the screengrab layer."},
    {"bg_shock_viewKickPeriod", "float", "0.75", "0.001", "1000", 0x80, "The period of the shellshock view kick effect"},
    {"bg_shock_viewKickRadius", "float", "0.05", "0", "1", 0x80, "Shell shock kick radius"},
    {"bg_shock_viewKickFadeTime", "float", "3", "0.001", "1000", 0x80, "The time for the shellshock kick effect to fade"},
    {"bg_shock_sound", "bool", "true", nullptr, nullptr, 0x80, "Play shell shock sound"},
    {"bg_shock_soundFadeInTime", "float", "0.25", "0.001", "1000", 0x80, "Shell shock sound fade in time in seconds"},
    {"bg_shock_soundFadeOutTime", "float", "2.5", "0.001", "1000", 0x80, "Shell shock sound fade out time in seconds"},
    {"bg_shock_soundLoopFadeTime", "float", "1.5", "0.001", "1000", 0x80, "Shell shock sound loop fade time in seconds"},
    {"bg_shock_soundLoopEndDelay", "float", "-3", "-10", "1000", 0x80, "Sound loop end offset time from the end of the shellshock in seconds"},
    {"bg_shock_soundRoomType", "string", "default", nullptr, nullptr, 0x80, "sound room"},
    {"bg_shock_soundDryLevel", "float", "1", "0", "1", 0x80, "Shell shock sound dry level"},
    {"bg_shock_soundWetLevel", "float", "0.5", "0", "1", 0x80, "Shell shock sound wet level"},
    {"bg_shock_soundModEndDelay", "float", "2", "-1000", "1000", 0x80, "The delay from the end of the shell shock to the end of the sound modification"},
    {"bg_shock_lookControl", "bool", "true", nullptr, nullptr, 0x80, "Alter player control during shellshock"},
    {"bg_shock_lookControl_maxpitchspeed", "float", "90", "0", "max", 0x80, "Maximum pitch movement rate while shellshocked in degrees per second"},
    {"bg_shock_lookControl_maxyawspeed", "float", "90", "0", "max", 0x80, "Maximum yaw movement rate while shell shocked in degrees per second"},
    {"bg_shock_lookControl_mousesensitivityscale", "float", "0.5", "0", "2", 0x80, "Sensitivity scale to apply to a shellshocked player"},
    {"bg_shock_lookControl_fadeTime", "float", "2", "0.001", "1000", 0x80, "The time for the shellshock player control to fade in seconds"},
    {"bg_shock_movement", "bool", "true", nullptr, nullptr, 0x80, "Affect player's movement speed during shellshock"},
    {"player_meleeRange", "float", "64", "0", "1000", 0x80, "The maximum range of the player's melee attack"},
    {"player_meleeWidth", "float", "10", "0", "1000", 0x80, "The width of the player's melee attack"},
    {"player_meleeHeight", "float", "10", "0", "1000", 0x80, "The height of the player's melee attack"},
    {"player_meleeChargeFriction", "float", "1200", "1", "5000", 0x80, "Friction used during melee charge"},
    {"player_bayonetRange", "float", "85", "0", "1000", 0x80, "The maximum range of the player's bayonet attack"},
    {"player_bayonetTargetDist", "int", "65", "0", "1000", 0x80, "The distance to the enemy the player's will stop charging"},
    {"player_burstFireCooldown", "float", "0.2", "0", "60", 0x80, "Seconds after a burst fire before weapons can be fired again."},
    {"player_swimTime", "float", "16", "0", "5000", 0x80, "Set the max time the player can swim underwater before taking damage."},
    {"player_swimDamage", "int", "15", "0", "5000", 0x80, "Damage the player will take each interval while out of breath in deep water."},
    {"player_swimDamagerInterval", "float", "1", "0", "5000", 0x80, "Interval in which damage will be dealt while out of breath under water."},
    {"bullet_penetrationMinFxDist", "float", "30", "0", "1024", 0x80, "Min distance a penetrated bullet must travel before it'll trigger the effects"},
    {"cg_cinematicFullscreen", "bool", "true", nullptr, nullptr, 0x1000, "Draw ingame cinematics full screen"},
    {"cg_debugMounting", "int", "0", "0", "3", 0x80, "Render debug lines that show where mountable weapons are trying to be placed"},
    {"player_AimBlend_Back_Low", "vec3", "(0.2, 0.4, 0.5)", "-1", "1", 0x0, "3rd person player view aim blend - lower back"},
    {"player_AimBlend_Back_Mid", "vec3", "(0.3, 0.4, 0.5)", "-1", "1", 0x0, "3rd person player view aim blend - mid back"},
    {"player_AimBlend_Back_Up", "vec3", "(0.5, 0.2, -0.6)", "-1", "1", 0x0, "3rd person player view aim blend - upper back"},
    {"player_AimBlend_Neck", "vec3", "(0.3, 0.3, 0)", "-1", "1", 0x0, "3rd person player view aim blend - neck"},
    {"player_AimBlend_Head", "vec3", "(0, 0, 0)", "-1", "1", 0x0, "3rd person player view aim blend - head"},
    {"player_AimBlend_Shoulder", "vec3", "(1, 1, 1)", "-1", "1", 0x0, "3rd person player view aim blend - shoulder"},
    {"dog_MeleeDamage", "int", "150", "1", "10000", 0x1000, "Controls the damage done when dogs attack."},
    {"vehControlMode", "int", "1", "0", "1", 0x0, "Changes the vehicle controls and camera mode"},
    {"vehLockTurretToPlayerView", "bool", "false", nullptr, nullptr, 0x80, "Locks the turret angles to the player angles and sets the players rotation speed to the turrets rotRate"},
    {"vehicle_perk_boost_duration_seconds", "float", "0.74", "0", "max", 0x0, "Vehicle perk boost duration in seconds."},
    {"bg_disableWeaponPlantingInWater", "bool", "true", nullptr, nullptr, 0x0, "Disables being able to plant mines in the water."},
    {"bg_plantInWaterDepth", "float", "5", "0", "1024", 0x0, "Min distance a penetrated bullet must travel before it'll trigger the effects"},
    {"bg_bugfixStandingButLooksCrouched", "int", "2", "0", "2", 0x0, "Fix for bug where the player could be standing but other players see crouched/prone"},
    {"vehanim_enable", "bool", "true", nullptr, nullptr, 0x2080, "Enable player vehicle anims"},
    {"vehanim_debug", "bool", "false", nullptr, nullptr, 0x2080, "Show debug information for vehicle anims"},
    {"jump_height", "float", "39", "0", "1000", 0x2180, "The maximum height of a player's jump"},
    {"jump_stepSize", "float", "18", "0", "64", 0x2180, "The maximum step up to the top of a jump arc"},
    {"jump_slowdownEnable", "bool", "false", nullptr, nullptr, 0x2180, "Slow player movement after jumping"},
    {"jump_ladderPushVel", "float", "128", "0", "1024", 0x2180, "The velocity of a jump off of a ladder"},
    {"jump_spreadAdd", "float", "64", "0", "512", 0x2180, "The amount of spread scale to add as a side effect of jumping"},
    {"player_push_enabled", "bool", "false", nullptr, nullptr, 0x80, "pushes a player 1 inch along the trace normal if startsolid flag is set"},
    {"mantle_enable", "bool", "true", nullptr, nullptr, 0x2080, "Enable player mantling"},
    {"mantle_debug", "bool", "false", nullptr, nullptr, 0x2080, "Show debug information for mantling"},
    {"mantle_check_range", "float", "20", "0", "128", 0x2080, "The minimum distance from a player to a mantle surface to allow a mantle"},
    {"mantle_check_radius", "float", "0.1", "0", "15", 0x2080, "The player radius to test against while mantling"},
    {"mantle_check_angle", "float", "60", "0", "180", 0x2080, "The minimum angle from the player to a mantle surface to allow a mantle"},
    {"mantle_view_yawcap", "float", "60", "0", "180", 0x2080, "The angle at which to restrict a sideways turn while mantling"},
    {"vehicle_push_during_mantle", "bool", "true", nullptr, nullptr, 0x2080, "Enable player mantling"},
    {"perk_weapSpreadMultiplier", "float", "0.65", "0", "1", 0x80, "Percentage of weapon spread to use"},
    {"perk_weapReloadMultiplier", "float", "0.5", "0", "1", 0x80, "Percentage of weapon reload time to use"},
    {"perk_weapRateMultiplier", "float", "0.75", "0", "1", 0x80, "Percentage of weapon firing rate to use"},
    {"perk_extraBreath", "float", "5", "0", "max", 0x80, "Number of extra seconds a player can hold his breath"},
    {"perk_bulletPenetrationMultiplier", "float", "2", "0", "30", 0x80, "Multiplier for extra bullet penetration"},
    {"perk_grenadeDeath", "string", "frag_grenade_short_mp", nullptr, nullptr, 0x80, "Name of the grenade weapon to drop"},
    {"perk_sprintMultiplier", "float", "2", "0", "max", 0x80, "Multiplier for player_sprinttime"},
    {"perk_grenadeTossBackTimer", "int", "2500", "0", "6000", 0x80, "Minimum timer for a grenade.  If the time left is less than this it will be bumped up.  Tossback Perk"},
    {"perk_turretRotSpeedMultiplier", "float", "1.25", "0", "max", 0x80, "Multipler for greased bearings perk."},
    {"perk_overheatReduction", "float", "0.7", "0", "max", 0x80, "Multiplier for turret overheat rates (water cooler perk)."},
    {"perk_vehicleReloadReduction", "float", "0.7", "0", "max", 0x80, "Multiplier for vehicle reload reduction (ordinance perk)."},
    {"perk_altMeleeLerpTime", "float", "40", "10", "100", 0x4000, "the amount of time to take when lerping to a stab with alt melee"},
    {"perk_altMeleeDamage", "int", "200", "0", "10000", 0x4000, "the amount of damage that the alt melee perk does"},
};
// clang-format on

constexpr int kGameRows = 40, kRulesRows = 32;

// Turns one end of a range, as the table writes it, into a number. The result is a double because
// that holds each int and each float exactly, so one function serves both types and the caller
// narrows the result when it needs a float. The text must not be null. isInt matters for "max"
// alone; the other words each belong to one type in the tables.
double Limit(const char *text, bool isInt)
{
    // "max" is the one word shared by int and float rows. For "g_useholdtime" it gives 2147483647
    // with a 32-bit int, for "g_gravity" FLT_MAX. A wrong isInt would therefore compare the record
    // with the limit of the other type.
    if (!strcmp(text, "max"))
        return isInt ? (double)INT_MAX : (double)FLT_MAX;
    // Used by float rows only, such as "g_knockback", whose range runs from -FLT_MAX to FLT_MAX.
    // The lower end has to be written as a negated FLT_MAX because FLT_MIN is a small positive
    // number.
    if (!strcmp(text, "-max"))
        return -(double)FLT_MAX;
    // Used by the int row "g_speed", which accepts the whole range of int. For ints the lower end
    // has its own constant, and it is not the negated INT_MAX but one below it.
    if (!strcmp(text, "min"))
        return (double)INT_MIN;
    // FLT_MIN is the smallest positive normalized float. As the lower end for
    // "ai_accuracyDistScale" it keeps out zero and negative values while allowing practically any
    // positive scale.
    if (!strcmp(text, "min positive"))
        return (double)FLT_MIN;
    // Everything else is a plain number. strtod also reads signs and exponents, so "-10000" and
    // the "1e-08" of "player_moveThreshhold" need no handling of their own. Text that is no number
    // reads as 0, so a new word for a limit has to be added above this line.
    return strtod(text, nullptr);
}

// Compares one table row with the record registered under its name: flags and description first,
// then by type the default and, where there is one, the range. The dvars must have been registered
// before, which the fixture does. It returns void because the ASSERT macros leave the function
// with a plain return.
void ExpectRow(const GameDvarRow &row)
{
    // Adds the dvar's name to each failure reported until this function returns. The checks below
    // are shared by several hundred rows, so without it a message would give the line but not the
    // row.
    SCOPED_TRACE(row.name);
    const Dvar *dvar = Dvar_FindVar(row.name);
    // A missing dvar ends the check of this row here, before the pointer is used. The assertion
    // leaves only ExpectRow, not the test, so the loop in the caller goes on and one run can
    // report several missing names.
    ASSERT_NE(nullptr, dvar);
    // "sv_cheats" belongs to the dvar system, which creates it first with
    // protection flags of its own; the game's registration adds its flags.
    // A dedicated server makes "dedicated" read-only besides.
    if (!strcmp(row.name, "sv_cheats") || !strcmp(row.name, "dedicated"))
        EXPECT_EQ(row.flags, dvar->flags & row.flags);
    else
        EXPECT_EQ(row.flags, dvar->flags);
    // EXPECT_STREQ accepts two null pointers as equal and reports null against text as a
    // difference. A row without a description, such as "quilletCheat", therefore requires that the
    // record has none either.
    EXPECT_STREQ(row.description, dvar->description);
    // Copied into a std::string so that the comparisons below compare the characters. With the
    // bare const char pointers, == would compare addresses.
    const std::string type = row.type;
    if (type == "bool")
    {
        // The type is checked in each branch before the union-like reset and domain members are
        // read, so a dvar registered as another type shows up as a type mismatch next to the odd
        // values that follow from it.
        EXPECT_EQ(DVAR_TYPE_BOOL, dvar->type);
        // strcmp gives 0 for equal text, so the negation is true exactly for "true"; any other
        // text in the row expects a default of false.
        EXPECT_EQ(!strcmp(row.value, "true"), dvar->reset.enabled);
    }
    else if (type == "int")
    {
        EXPECT_EQ(DVAR_TYPE_INT, dvar->type);
        // The reset value is the registered default. It is compared rather than the current value,
        // which may have been changed since, so the check depends on the registration alone.
        EXPECT_EQ(atoi(row.value), dvar->reset.integer);
        // Each int row must state its range. This stops the row before Limit would hand a null
        // pointer to strcmp.
        ASSERT_NE(nullptr, row.min);
        // Both sides are compared as doubles. An int converts to double without loss, so the
        // extremes are compared exactly: INT_MAX stays 2147483647, where a float would round it to
        // 2147483648.
        EXPECT_EQ(Limit(row.min, true), (double)dvar->domain.integer.min);
        EXPECT_EQ(Limit(row.max, true), (double)dvar->domain.integer.max);
    }
    else if (type == "float")
    {
        EXPECT_EQ(DVAR_TYPE_FLOAT, dvar->type);
        // The default is narrowed to float and compared with a tolerance of a few units in the
        // last place, because a decimal such as "0.78" has no exact binary form and may have been
        // rounded on a different path in the registration.
        EXPECT_FLOAT_EQ((float)strtod(row.value, nullptr), dvar->reset.value);
        ASSERT_NE(nullptr, row.min);
        // The limit is narrowed to float before an exact comparison. Left as a double, the text
        // "0.01" would differ from the float nearest to 0.01 and the check would fail. FLT_MAX and
        // FLT_MIN pass through the double and back unchanged.
        EXPECT_EQ((float)Limit(row.min, false), dvar->domain.value.min);
        EXPECT_EQ((float)Limit(row.max, false), dvar->domain.value.max);
    }
    else if (type == "vec2" || type == "vec3")
    {
        // vec2 and vec3 share this branch. The count picks the expected type constant and sets how
        // many components are read from the text and from the record.
        const int count = type == "vec2" ? 2 : 3;
        EXPECT_EQ(count == 2 ? DVAR_TYPE_VEC2 : DVAR_TYPE_VEC3, dvar->type);
        // Walks through text such as "(0.02, 0.014)". The bracket has to be skipped by hand
        // because strtod would stop at it and read nothing.
        const char *p = row.value + 1;   // past "("
        for (int i = 0; i < count; ++i)
        {
            char *end = nullptr;
            // strtod leaves end on the character after the number. For "(0.02, 0.014)" the first
            // pass reads 0.02 and stops at the comma; the second starts at the space, which strtod
            // skips, and reads 0.014.
            EXPECT_FLOAT_EQ((float)strtod(p, &end), dvar->reset.vector[i]) << "component " << i;
            // After the last component this steps over the closing bracket to the end of the
            // string, where the loop is over and nothing more is read. The text must therefore
            // keep exactly one character between a number and the next, apart from spaces.
            p = end + 1;   // past ","
        }
        ASSERT_NE(nullptr, row.min);
        // A vector has one range for all its components, kept in the same domain member as that of
        // a float. Each "player_AimBlend" row thus gives -1 and 1 once for its three numbers.
        EXPECT_EQ((float)Limit(row.min, false), dvar->domain.value.min);
        EXPECT_EQ((float)Limit(row.max, false), dvar->domain.value.max);
    }
    else if (type == "string")
    {
        EXPECT_EQ(DVAR_TYPE_STRING, dvar->type);
        // Compares the characters, not the pointers, so it does not matter whether the dvar system
        // keeps its own copy of the default or the registered literal.
        EXPECT_STREQ(row.value, dvar->reset.string);
    }
    else if (type == "enum")
    {
        EXPECT_EQ(DVAR_TYPE_ENUM, dvar->type);
        // An enum's default is stored as an index into its list of names, and the tables mostly
        // write that index. atoi gives 0 for text that does not begin with a number, so the
        // "blurred" of "bg_shock_screenType" expects index 0.
        EXPECT_EQ(atoi(row.value), dvar->reset.integer);
        // The default index must lie inside the list of names. With stringCount names the valid
        // indices run from 0 to stringCount - 1, so an index equal to the count already fails.
        EXPECT_LT(dvar->reset.integer, dvar->domain.enumeration.stringCount);
    }
    else if (type == "color")
    {
        EXPECT_EQ(DVAR_TYPE_COLOR, dvar->type);
        // Color text has no brackets or commas, unlike the vectors, so reading starts at the first
        // character and strtod skips the spaces between the numbers.
        const char *p = row.value;
        for (int i = 0; i < 4; ++i)
        {
            char *end = nullptr;
            const double component = strtod(p, &end);
            // Goes on directly at the end of the number just read. Adding one, as the vector
            // branch does, is not needed here, because the only separator is white space.
            p = end;
            // A color record keeps each component as a whole number from 0 to 255, while the row
            // writes fractions. For "0.4 0.6 0.85 1" the expected bytes are 102, 153, 217 and 255:
            // 0.85 * 255 is 216.75, which rounds to 217, whereas cutting off the fraction would
            // give 216. Both sides are cast to int so that a failure prints numbers rather than
            // characters.
            EXPECT_EQ((int)lround(component * 255.0), (int)dvar->reset.color[i]) << "component " << i;
        }
    }
    else
    {
        // Keeps a mistyped type word from passing unnoticed: without this branch such a row would
        // be accepted after its flags and description alone. A new dvar type needs its own branch
        // above.
        ADD_FAILURE() << "unknown type " << row.type;
    }
}

// Gives each test a dvar table that holds only what the dvar system and the game have registered.
// GoogleTest builds a new fixture and runs SetUp before each TEST_F, so the tests below may change
// values and flags without disturbing one another.
class GameDvarTest : public ::testing::Test
{
protected:
    // The three calls depend on their order: the old table is dropped, an empty one is set up, and
    // the game fills it. Handles in gdvar that were taken before this point are replaced by the
    // registration, so a test must not keep a Dvar pointer from before SetUp.
    void SetUp() override
    {
        // The order of the records shows only in a table that the game
        // fills first, as at start-up.
        Dvar_Shutdown();
        // This must come before the game's registration, which needs a working table. It also
        // brings "sv_cheats" into being ahead of the game's dvars, which is why the order test
        // leaves that name out.
        Dvar_Init();
        // Fills the table and the handles in gdvar. It covers the game, debug, AI, server rules
        // and shared dvars, so the tests need no further registration call to look up any name of
        // the two tables.
        G_RegisterDvars();
    }
};

// Goes through kGameDvars and compares each row with its record. The order of the rows plays no
// part here; the next test deals with that.
TEST_F(GameDvarTest, EveryGameDvarIsRegisteredAsItsTableGivesIt)
{
    // Holds std::string copies so that two rows with the same text count as equal even if their
    // literals have different addresses.
    std::set<std::string> names;
    for (const GameDvarRow &row : kGameDvars)
    {
        ExpectRow(row);
        // insert returns a pair whose second member is false when the name was already there. A
        // doubled row would otherwise pass twice through ExpectRow without a sign, and the total
        // below would only say that the number is off, not which name caused it.
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " is listed twice";
    }
    // The total is the 40 rows of the game block, the 32 of the server rules and the 154 for
    // debug, AI, vehicles and turrets. It catches a row lost from the table, which the loop alone
    // cannot see. Adding or removing a dvar means changing this number and, for the first two
    // blocks, kGameRows or kRulesRows as well.
    EXPECT_EQ(226u, names.size());
}

// The records of a table are taken one after the other as the dvars are
// first registered, so their places give the registration order: the game
// block, the debug and AI block, then the server rules.
TEST_F(GameDvarTest, TheBlocksAreRegisteredInTheirOrder)
{
    // Taken from the array itself, so rows added to the last block are included in the order check
    // without another constant. It is cast to int to match the loop counters and the two block
    // sizes.
    const int count = (int)(sizeof(kGameDvars) / sizeof(kGameDvars[0]));
    // Pointers into kGameDvars, put in the order in which the game registers the rows. The table
    // itself has the server rules second, the registration has them last, so the rows cannot be
    // compared in table order.
    std::vector<const GameDvarRow *> order;
    for (int i = 0; i < kGameRows; ++i)
        order.push_back(&kGameDvars[i]);
    // Starts at index 72, which is "g_listEntity", the first debug row, and runs to the end of the
    // table. If a row is added to one of the first two blocks without raising its constant, this
    // start slips into the wrong block and the comparison below fails at a seam.
    for (int i = kGameRows + kRulesRows; i < count; ++i)
        order.push_back(&kGameDvars[i]);
    // The server rules, indices 40 to 71, from "g_gametype" to "g_mantleBlockTimeBuffer". They are
    // appended last because their records are expected after those of the whole debug and AI
    // block.
    for (int i = kGameRows; i < kGameRows + kRulesRows; ++i)
        order.push_back(&kGameDvars[i]);
    // Compares neighbours only, which is enough, since a chain of pairs that each rise is rising
    // as a whole. It starts at 1 so that i - 1 is valid. "sv_cheats" stands in the middle of the
    // game block and so belongs to two pairs, and both are passed over.
    for (size_t i = 1; i < order.size(); ++i)
    {
        // "sv_cheats" is the dvar system's own, created before any game dvar.
        if (!strcmp(order[i]->name, "sv_cheats") || !strcmp(order[i - 1]->name, "sv_cheats"))
            continue;
        // The comparison is between the addresses of the records, not their contents. It works
        // because the records come one after the other from a single table, so a lower address
        // means an earlier registration. At the seams this asks for "g_enteqDist" before
        // "g_listEntity", and for "g_vehiclePlaneCurveTime" before "g_gametype". Gaps are allowed,
        // so other dvars may be registered in between.
        EXPECT_LT(Dvar_FindVar(order[i - 1]->name), Dvar_FindVar(order[i]->name))
            << order[i - 1]->name << " before " << order[i]->name;
    }
}

// Game code reaches its dvars through the gdvar handles, while the console and scripts go by name.
// Both ways have to end at the same record, otherwise a value set by one would not be seen by the
// other.
TEST_F(GameDvarTest, HandlesAreTheRegisteredRecords)
{
    // Pointers are compared, so an equal copy of the record would not do. The handles checked here
    // are a sample from the three blocks: "g_gravity" and "gamename" from the game,
    // "g_mantleBlockTimeBuffer" and "dedicated" from the server rules, "pickupPrints" from debug.
    EXPECT_EQ(Dvar_FindVar("g_gravity"), gdvar.g_gravity);
    EXPECT_EQ(Dvar_FindVar("gamename"), gdvar.gamename);
    EXPECT_EQ(Dvar_FindVar("g_mantleBlockTimeBuffer"), gdvar.g_mantleBlockTimeBuffer);
    EXPECT_EQ(Dvar_FindVar("pickupPrints"), gdvar.pickupPrints);
    EXPECT_EQ(Dvar_FindVar("dedicated"), gdvar.dedicated);
}

// The game's registration registers the shared dvars too, between
// "dynEnt_damageRadiusScale" and the rest of the game block.
TEST_F(GameDvarTest, TheSharedDvarsAreRegisteredAsTheirTablesGiveThem)
{
    // Checks kSharedDvars for doubled names only within itself; the names of kGameDvars are held
    // in a separate set in their own test.
    std::set<std::string> names;
    // The lower fence of the shared block. Each record found in the loop must lie above the one
    // before it, and the first, "bg_viewKickScale", above this last dvar that the game registers
    // ahead of the shared ones.
    const Dvar *previous = Dvar_FindVar("dynEnt_damageRadiusScale");
    for (const GameDvarRow &row : kSharedDvars)
    {
        ExpectRow(row);
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " is listed twice";
        // vehanim_enable and vehanim_debug come after the mantle dvars.
        if (strncmp(row.name, "vehanim_", 8))
        {
            // strncmp gives 0 for names that begin with "vehanim_", so only the other rows take
            // part in the chain. The two vehicle animation rows stand before "jump_height" in the
            // table, yet their records come later; taking them into previous would make the check
            // of "jump_height" fail. Their place is checked after the loop.
            EXPECT_LT(previous, Dvar_FindVar(row.name)) << row.name;
            // Moves the fence up to this record, so the next row is measured against its direct
            // predecessor. When the loop ends, it rests on the last row of the table,
            // "perk_altMeleeDamage".
            previous = Dvar_FindVar(row.name);
        }
    }
    // Counts the distinct names, including the two that the order check passes over. It has to be
    // changed together with kSharedDvars when a shared dvar is added or removed.
    EXPECT_EQ(166u, names.size());
    // "vehicle_push_during_mantle" is the last of the mantle rows. Together with the next check
    // this puts the vehicle animation dvars between the mantle and the perk dvars.
    EXPECT_LT(Dvar_FindVar("vehicle_push_during_mantle"), Dvar_FindVar("vehanim_enable"));
    // "perk_weapSpreadMultiplier" is the first of the perk rows, so this is the upper bound for
    // the vehicle animation dvars that the loop left out.
    EXPECT_LT(Dvar_FindVar("vehanim_debug"), Dvar_FindVar("perk_weapSpreadMultiplier"));
    // The upper fence: after the last shared dvar the game block goes on with "quilletCheat". In
    // kGameDvars that row follows "dynEnt_damageRadiusScale" directly, and the order test for the
    // blocks still holds because it allows records in between.
    EXPECT_LT(previous, Dvar_FindVar("quilletCheat"));
    // The domain of "inertiaAngle" holds one value.
    Dvar_SetBool(sv_cheats, true);
    // Both ends of the range are -1000, so 0 lies outside it. Cheats are switched on first because
    // the dvar carries the cheat flag; what holds the value back here is the domain and not the
    // cheat protection.
    Dvar_SetFloatByName("inertiaAngle", 0.0f);
    // The current value is read this time, not the default, since the point is what the attempt to
    // set it has left behind. Whether the value is refused or moved into the range, -1000 is the
    // only result possible.
    EXPECT_FLOAT_EQ(-1000.0f, Dvar_FindVar("inertiaAngle")->current.value);
    Dvar_SetBool(sv_cheats, false);
}

// The flags of "dedicated" depend on its value at the time of registration: a listen server may
// change it, a dedicated one may not. The test registers once in each state and compares the
// flags.
TEST_F(GameDvarTest, ADedicatedServerKeepsDedicatedReadOnly)
{
    // SetUp has registered the dvar with whatever value this process starts with. The check below
    // describes a listen server, value 0, and is left out if the process already runs as a
    // dedicated one.
    if (gdvar.dedicated->current.integer == 0)
    {
        // Compares the complete flags, so it also shows that DVAR_READ_ONLY is absent. ExpectRow
        // cannot show this, because for "dedicated" it looks only at the bits given in the row.
        EXPECT_EQ(DVAR_LATCHED, gdvar.dedicated->flags) << "a listen server may change it";
    }
    // Sets the value from inside the program rather than from the console. It has to be done
    // before the next registration, which decides by the current value whether to make the dvar
    // read-only.
    Dvar_SetInt(gdvar.dedicated, 1, DVAR_SOURCE_INTERNAL);
    // The dvar is latched, so the test makes sure that the internal source has changed the current
    // value at once. If it had not, the checks after it would be about a listen server, and the
    // test stops here instead.
    ASSERT_EQ(1, gdvar.dedicated->current.integer);
    // Registering the server rules alone is enough, since "dedicated" belongs to that block. The
    // record exists already, so this adds to its flags and keeps the value of 1.
    G_RegisterServerRulesDvars();
    // The latched flag from the first registration must still be there beside the read-only one,
    // hence the comparison with both together.
    EXPECT_EQ(DVAR_READ_ONLY | DVAR_LATCHED, gdvar.dedicated->flags);
    // Uses the console as the source and the name of the mode instead of its number, as someone at
    // the console would enter it. The read-only flag is expected to stop this source, although the
    // internal one was let through above.
    Dvar_SetFromStringByName("dedicated", "listen server", DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(1, gdvar.dedicated->current.integer) << "the console cannot change it back";
}

// A later start registers again: a changed value stays unless the dvar is a
// saved-game dvar; with cheats off a cheat-protected one returns to default.
TEST_F(GameDvarTest, ASecondRegistrationKeepsValuesButResetsSavedAndCheatDvars)
{
    // Must come before the changes below, since "ai_showNodes" and "g_entinfo_maxdist" are
    // cheat-protected, and must still be on at the first registration for their values to be kept.
    Dvar_SetBool(sv_cheats, true);
    // Each new value lies inside the range of its dvar and differs from the default, so that
    // keeping and resetting can be told apart afterwards. Here 600 replaces 800, and the range
    // begins at 1.
    Dvar_SetFloat(gdvar.g_gravity, 600.0f, DVAR_SOURCE_INTERNAL);           // 0x2000
    Dvar_SetInt(gdvar.g_maxDroppedWeapons, 20, DVAR_SOURCE_INTERNAL);       // no flags
    // Goes by name, as there may be no need for a handle in a test that only checks the value. The
    // row allows 0 to 4 and has 0 as its default, so 3 is valid and recognisable.
    Dvar_SetIntByName("ai_showNodes", 3);                                   // AI list
    // Flags 0x3000 are the 0x2000 of "g_gravity" plus the 0x1000 of the two dvars after it. As
    // gravity keeps its value and this one does not, the pair shows that 0x1000 is the bit that
    // brings the default back.
    Dvar_SetInt(gdvar.g_speed, 250, DVAR_SOURCE_INTERNAL);                  // 0x3000
    Dvar_SetFloat(gdvar.compassMaxRange, 100.0f, DVAR_SOURCE_INTERNAL);     // 0x1000
    Dvar_SetString(gdvar.ui_campaign, "british");                           // 0x1000
    Dvar_SetFloat(gdvar.g_entinfo_maxdist, 100.0f, DVAR_SOURCE_INTERNAL);   // 0x80

    // The first round, with the records already present and cheats on. No Dvar_Shutdown comes
    // before it, unlike in SetUp; that call would drop the changed values and leave nothing to
    // compare.
    G_RegisterDvars();
    // The first three checks are for values that stay: one with the flag 0x2000, one without flags
    // and one that is cheat-protected while cheats are on.
    EXPECT_FLOAT_EQ(600.0f, gdvar.g_gravity->current.value);
    EXPECT_EQ(20, gdvar.g_maxDroppedWeapons->current.integer);
    EXPECT_EQ(3, Dvar_GetInt("ai_showNodes"));
    // From 250 back to the 190 of its row. This and the next two checks cover the saved-game dvars
    // as an int, a float and a string, which go back to their defaults even though cheats are on.
    EXPECT_EQ(190, gdvar.g_speed->current.integer);
    EXPECT_FLOAT_EQ(3500.0f, gdvar.compassMaxRange->current.value);
    EXPECT_STREQ("american", gdvar.ui_campaign->current.string);
    EXPECT_FLOAT_EQ(100.0f, gdvar.g_entinfo_maxdist->current.value) << "cheats on: kept";

    // The second round. Between the two registrations nothing but "sv_cheats" changes, so a value
    // that goes back now does so because cheats are off.
    Dvar_SetBool(sv_cheats, false);
    G_RegisterDvars();
    // The same dvar kept its 100 in the first round. Now it is back at the 2048 of its row.
    EXPECT_FLOAT_EQ(2048.0f, gdvar.g_entinfo_maxdist->current.value) << "cheats off: reset";
    // Turning cheats off touches only the protected dvars: the values without that flag live
    // through this registration as well.
    EXPECT_FLOAT_EQ(600.0f, gdvar.g_gravity->current.value);
    EXPECT_EQ(20, gdvar.g_maxDroppedWeapons->current.integer);

    // The values that outlast both registrations are put back by hand. The fixture has no
    // TearDown, so they would otherwise stay in the table until something sets it up again, and a
    // test outside this fixture could meet a gravity of 600.
    Dvar_Reset(gdvar.g_gravity, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(gdvar.g_maxDroppedWeapons, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(Dvar_FindVar("ai_showNodes"), DVAR_SOURCE_INTERNAL);
}

// A cheat-protected dvar changed while cheats were on returns to its default
// when the level starts with them off: the game's own and those of every
// other subsystem, which the game does not register.
TEST_F(GameDvarTest, CheatDvarsResetWhenCheatsAreOff)
{
    // Stands in for a dvar of another part of the program: default 3, range 0 to 10. The handle is
    // used again after both registrations, which works because neither of them drops the table, so
    // the record stays where it is.
    const Dvar *other = Dvar_RegisterInt("t_other_cheat", 3, 0, 10, DVAR_CHEAT_PROTECTED, "another subsystem's");
    // Has to be on before the three changes below, as all three dvars are cheat-protected.
    Dvar_SetBool(sv_cheats, true);
    // Within the range of -1 to 1023 and different from the default of -1. The two values after it
    // are chosen the same way: 4 within -3 to 6, and 9 within 0 to 10.
    Dvar_SetIntByName("ai_showSuppression", 7);
    Dvar_SetInt(gdvar.g_debugBullets, 4, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(other, 9, DVAR_SOURCE_INTERNAL);
    G_RegisterDvars();
    // The counterpart to the last check of the test. It shows that a registration alone does not
    // reset the dvar, so the later return to 3 is due to cheats being off.
    EXPECT_EQ(9, other->current.integer) << "cheats on: kept";
    Dvar_SetBool(sv_cheats, false);
    // The registration is what carries out the reset at the start of a level, so the values are
    // looked at only after it and not directly after the switch above.
    G_RegisterDvars();
    // Back at the defaults of the rows, -1 and 0, from 7 and 4.
    EXPECT_EQ(-1, Dvar_GetInt("ai_showSuppression"));
    EXPECT_EQ(0, gdvar.g_debugBullets->current.integer);
    EXPECT_EQ(3, other->current.integer);
}

// An enum dvar can be set from text in two ways, by one of its names or by the number of one. The
// test tries both and then text that is neither.
TEST_F(GameDvarTest, EntInfoTakesItsEightNamesOrTheirNumbers)
{
    // "g_entinfo" is cheat-protected, so cheats are on while the test sets it and go off again at
    // the end, after the dvar has been reset.
    Dvar_SetBool(sv_cheats, true);
    const Dvar *entinfo = gdvar.g_entinfo;
    // Asserted rather than expected because the index 7 and the bound of 8 used below both rest on
    // this count. If a name is added to the list, they have to change with it.
    ASSERT_EQ(8, entinfo->domain.enumeration.stringCount);
    Dvar_SetFromString(entinfo, "selected ent / animation tree", DVAR_SOURCE_INTERNAL);
    // Eight names have the indices 0 to 7, so this one must be the last in the list. The current
    // value is the index, not the text.
    EXPECT_EQ(7, entinfo->current.integer);
    // Digits are taken as an index when they name a valid one, so "3" chooses the fourth name.
    Dvar_SetFromString(entinfo, "3", DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(3, entinfo->current.integer);
    // Anything else is refused; the dvar system leaves a value of the domain.
    for (const char *bad : {"8", "-1", "no such mode"})
    {
        // The three texts cover the cases next to the valid ones: "8" is one past the last index,
        // "-1" one before the first, and the third is neither a name nor a number. Each is tried
        // on whatever value the one before it has left.
        Dvar_SetFromString(entinfo, bad, DVAR_SOURCE_INTERNAL);
        // Only the bounds are checked, not a particular value, so the test does not depend on
        // whether the dvar system keeps the old value or falls back to the default. What matters
        // is that the index can still be used to look up a name.
        EXPECT_GE(entinfo->current.integer, 0) << bad;
        EXPECT_LT(entinfo->current.integer, 8) << bad;
    }
    // Puts back the default while cheats are still on, then the switch itself, so that neither
    // change is left for tests outside this fixture.
    Dvar_Reset(entinfo, DVAR_SOURCE_INTERNAL);
    Dvar_SetBool(sv_cheats, false);
}
}   // namespace
