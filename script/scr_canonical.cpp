// Canonical script strings. Canonical ids give each name that compiled
// code or a field table uses a compact number per instance, in order of
// first request while scripts load. The constant strings are the fixed
// texts that game and client-game code compare by id (notify names, tags,
// classes, teams, means of death, seats, client states), interned once per
// level in the server instance under the constant-string user flag.
#include "script/scr_local.h"

#include <string.h>

#include "core/core.h"

// Turns script names into small numbers and fills a table of fixed string ids. Scr_GetCanonicalId
// goes from text to string id to number; a name without a number is interned and passed to
// Scr_AddCanonicalId, which hands over the reference and counts up. Scr_ClearCanonicalIds starts
// the numbering afresh, so numbers taken before it must not be mixed with later ones. The fixed
// strings take a separate path: Scr_CreateConstStrings interns the text array into scr_const by
// position.
ScrConstStrings scr_const;

namespace
{
// Canonical id of every string id of an instance, 0 for none yet.
uint16_t scr_canonicalIds[SCRIPTINSTANCE_COUNT][65536];
// The last number given out: the first name gets 1, which leaves 0 free to mean none.
unsigned scr_canonicalCount[SCRIPTINSTANCE_COUNT];

// The position of a text decides which 16-bit slot of scr_const receives its id, so the order has
// to match the fields of ScrConstStrings. Repeated texts such as "active", "tag_player" and
// "tag_detach" have to stay: each fills a slot of its own, and removing one would shift all later
// ids. A new text needs a matching field and a higher SCR_CONST_STRING_COUNT; an array with too
// few texts still compiles and ends in null pointers.
const char *const scr_constStringTexts[SCR_CONST_STRING_COUNT] = {
    "", "active", "j_spine4", "j_helmet", "j_head", "all", "allies", "axis", "bad_path", "begin_firing",
    "unknown_location", "cancel_location", "confirm_location", "regroup_location", "defend_location",
    "clear_squadcommand", "squadleader_changed", "squad_disbanded", "deployed_turret", "crouch",
    "current", "damage", "dead", "death", "disconnect", "death_or_disconnect", "detonate", "direct",
    "dlight", "done", "empty", "end_firing", "enter_vehicle", "entity", "exit_vehicle", "change_seat",
    "vehicle_death", "explode", "failed", "free", "fraction", "goal", "goal_changed", "goal_yaw",
    "grenade", "grenade danger", "grenade_fire", "grenade_launcher_fire", "grenade_pullback",
    "info_notnull", "invisible", "key1", "key2", "killanimscript", "left", "left_tread", "light",
    "movedone", "noclass", "none", "normal", "player", "position", "projectile_impact", "prone", "right",
    "right_tread", "tank_armor", "reload", "reload_start", "rocket", "rotatedone", "script_brushmodel",
    "script_model", "script_origin", "snd_enveffectsprio_level", "snd_enveffectsprio_shellshock",
    "snd_busvolprio_holdbreath", "snd_busvolprio_pain", "snd_busvolprio_shellshock", "stand",
    "suppression", "suppression_end", "surfacetype", "tag_aim", "tag_aim_animated", "tag_brass",
    "tag_butt", "tag_clip", "tag_flash", "tag_flash_11", "tag_flash_2", "tag_flash_22", "tag_flash_3",
    "tag_fx", "tag_inhand", "tag_knife_attach", "tag_knife_fx", "tag_bayonet", "tag_laser", "tag_origin",
    "tag_weapon", "tag_player", "tag_camera", "tag_weapon_right", "tag_gasmask", "tag_gasmask2",
    "tag_sync", "tag_wake", "target_script_trigger", "tempEntity", "top", "touch", "trigger",
    "trigger_use", "trigger_use_touch", "trigger_damage", "trigger_lookat", "trigger_radius",
    "truck_cam", "weapon_change_on_turret", "weapon_change", "weapon_change_complete", "weapon_fired",
    "weapon_pvp_attack", "worldspawn", "flashbang", "flash", "smoke", "night_vision_on",
    "night_vision_off", "back_low", "back_mid", "back_up", "head", "j_mainroot", "neck", "pelvis",
    "j_head", "MOD_UNKNOWN", "MOD_PISTOL_BULLET", "MOD_RIFLE_BULLET", "MOD_GRENADE",
    "MOD_GRENADE_SPLASH", "MOD_PROJECTILE", "MOD_PROJECTILE_SPLASH", "MOD_MELEE", "MOD_BAYONET",
    "MOD_HEAD_SHOT", "MOD_CRUSH", "MOD_TELEFRAG", "MOD_FALLING", "MOD_SUICIDE", "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE", "MOD_IMPACT", "MOD_BURNED", "MOD_HIT_BY_OBJECT", "MOD_DROWN", "script_vehicle",
    "script_vehicle_collision", "script_vehicle_collmap", "script_vehicle_corpse", "turret_fire",
    "turret_on_target", "turret_not_on_target", "turret_on_vistarget", "turret_no_vis",
    "turret_rotate_stopped", "turret_deactivate", "turretstatechange", "turretownerchange",
    "reached_end_node", "reached_wait_node", "reached_wait_speed", "near_goal", "veh_collision",
    "veh_predictedcollision", "script_camera", "begin", "curve_nodehit", "curve_start", "curve_end",
    "tag_enter_driver", "tag_enter_gunner1", "tag_enter_gunner2", "tag_enter_gunner3",
    "tag_enter_gunner4", "tag_enter_passenger", "tag_enter_passenger2", "tag_enter_passenger3",
    "tag_enter_passenger4", "tag_player", "tag_passenger", "tag_passenger2", "tag_passenger3",
    "tag_passenger4", "tag_gunner1", "tag_gunner2", "tag_gunner3", "tag_gunner4", "tag_gunner_barrel1",
    "tag_gunner_barrel2", "tag_gunner_barrel3", "tag_gunner_barrel4", "tag_gunner_turret1",
    "tag_gunner_turret2", "tag_gunner_turret3", "tag_gunner_turret4", "tag_flash_gunner1",
    "tag_flash_gunner2", "tag_flash_gunner3", "tag_flash_gunner4", "tag_flash_gunner1a",
    "tag_flash_gunner2a", "tag_flash_gunner3a", "tag_flash_gunner4a", "tag_gunner_brass1",
    "tag_gunner_hands1", "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
    "tag_wheel_back_right", "tag_wheel_middle_left", "tag_wheel_middle_right", "vampire_health_regen",
    "vampire_kill", "morphine_shot", "morphine_revive", "freelook", "intermission", "playing",
    "spectator", "action_notify_attack", "action_notify_melee", "action_notify_use_reload", "always",
    "auto_ai", "auto_nonai", "back_left", "back_right", "begin_custom_anim", "bullethit", "count",
    "corner_approach", "damage_notdone", "deathplant", "front_left", "front_right", "tag_inhand",
    "high_priority", "info_player_deathmatch", "infinite energy", "low_priority", "manual", "manual_ai",
    "max time", "menuresponse", "middle_left", "middle_right", "min energy", "min time", "neutral",
    "never", "pickup", "receiver", "sound_blend", "tag_wingtipl", "tag_wingtipr", "tag_wingmidl",
    "tag_wingmidr", "tag_prop", "tag_end", "tag_tailtop", "tag_tailbottom", "tag_detach",
    "tag_passenger", "tag_enter_back", "tag_detach", "tag_popout", "tag_body", "tag_turret",
    "tag_turret_base", "tag_barrel", "tag_weapon_left", "human", "<custom>", "angle deltas",
    "bulletwhizby", "dog", "enemy", "enemy_visible", "face angle", "face current", "face default",
    "face direction", "face enemy", "face enemy or motion", "face goal", "face motion", "face point",
    "gravity", "groundEntChanged", "gunshot", "obstacle", "movemode", "node out of range",
    "node_relinquished", "node_taken", "node_not_safe", "noclip", "nogravity", "nophysics", "pain",
    "run", "runto_arrived", "silenced_shot", "spawned", "start_move", "stop", "stop_soon", "tag_eye",
    "walk", "world", "zonly_physics", "j_ankle_le", "j_ankle_ri", "j_ball_le", "j_ball_ri", "j_palm_le",
    "j_palm_ri", "broken", "destructible", "snapacknowledged", "disconnected", "cinematic",
    "uicinematic", "logo", "connecting", "challenging", "connected", "sendingstats", "loading", "primed",
    "active", "map_restart", "orientdone",
};
} // namespace

void Scr_ClearCanonicalIds(int inst)
{
    // Table and counter are reset together. With only the counter at 0, old entries would share
    // numbers with new names; with only the table cleared, the numbers would go on climbing
    // towards the limit.
    memset(scr_canonicalIds[inst], 0, sizeof(scr_canonicalIds[inst]));
    scr_canonicalCount[inst] = 0;
}

// A plain lookup: a string that was never numbered gives 0 and gets no number here.
unsigned Scr_GetCanonicalIdOfString(int inst, ScrStringId id)
{
    return scr_canonicalIds[inst][id];
}

// Takes over a reference that the caller holds on id, even when the name has its number already. A
// second call for the same id returns the same number.
unsigned Scr_AddCanonicalId(int inst, ScrStringId id)
{
    Scr_TransferRefToUser(id, SCR_STRING_USER_LOADING, inst);
    uint16_t &slot = scr_canonicalIds[inst][id];
    if (!slot)
    {
        // The counter is 16 bits wide: a loading phase that names more than
        // 65,535 distinct names cannot be compiled.
        if (scr_canonicalCount[inst] >= 0xFFFF)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "exceeded maximum number of canonical script names");
        // Counts up before storing: with 41 names numbered, the next gets 42. The check above lets
        // 65,535 be given out and stops before the 16-bit slot would wrap to 0.
        slot = (uint16_t)++scr_canonicalCount[inst];
    }
    return slot;
}

unsigned Scr_GetCanonicalId(const char *text, int inst)
{
    // The length includes the terminating zero, so "abc" is looked up with 4.
    int length = (int)strlen(text) + 1;
    ScrStringId id = Scr_FindStringOfLength(inst, text, length);
    // A name that already has a number returns here without interning, so no further reference is
    // taken. A string that exists without a number still goes on to the interning below, since
    // Scr_AddCanonicalId needs a reference to hand over.
    if (id && scr_canonicalIds[inst][id])
        return scr_canonicalIds[inst][id];
    return Scr_AddCanonicalId(inst, Scr_InternStringOfLength(inst, text, 0, length));
}

void Scr_CreateConstStrings()
{
    // The struct is written as a plain array of 16-bit ids, so slot 3 receives the id of
    // "j_helmet". This relies on ScrConstStrings being made up of 16-bit fields alone, with room
    // for SCR_CONST_STRING_COUNT of them.
    uint16_t *slots = reinterpret_cast<uint16_t *>(&scr_const);
    for (int i = 0; i < SCR_CONST_STRING_COUNT; ++i)
        slots[i] = Scr_InternConstString(scr_constStringTexts[i], SCRIPTINSTANCE_SERVER);
}

// A negative slot, or one at or past SCR_CONST_STRING_COUNT, gives null, so callers have to test
// the result before using it as text.
const char *Scr_GetConstStringText(int slot)
{
    return slot >= 0 && slot < SCR_CONST_STRING_COUNT ? scr_constStringTexts[slot] : nullptr;
}
