// The ragdoll settings. Several exist for the console and configuration
// files only: nothing reads "ragdoll_debug", "ragdoll_fps",
// "ragdoll_bullet_upbias", "ragdoll_jitter_scale",
// "ragdoll_self_collision_scale" or "ragdoll_dump_anims".
#include "physics/physics.h"

#include "core/core.h"

// Registers the ragdoll settings and keeps the returned pointers for the rest of the ragdoll code.
// They are null until Ragdoll_RegisterDvars has run: Ragdoll_SettingInt and Ragdoll_SettingFloat
// then give the caller's fallback, and Ragdoll_UpdateAll treats a null ragdoll_enable as switched
// off.
const Dvar *ragdoll_enable;
const Dvar *ragdoll_debug;
const Dvar *ragdoll_fps;
const Dvar *ragdoll_max_life;
// Compared with the number of ragdolls building or simulating, both on creation and on entering
// the simulation.
const Dvar *ragdoll_max_simulating;
const Dvar *ragdoll_explode_force;
const Dvar *ragdoll_explode_upbias;
const Dvar *ragdoll_bullet_force;
const Dvar *ragdoll_bullet_upbias;
const Dvar *ragdoll_baselerp_time;
const Dvar *ragdoll_jointlerp_time;
const Dvar *ragdoll_rotvel_scale;
const Dvar *ragdoll_jitter_scale;
const Dvar *ragdoll_self_collision_scale;
const Dvar *ragdoll_dump_anims;

// The numeric settings are given as default, least and greatest value, then the flags and the help
// text.
void Ragdoll_RegisterDvars()
{
    // The largest 32-bit int, which leaves a setting practically without an upper limit.
    const int kMaxInt = 2147483647;
    ragdoll_enable = Dvar_RegisterBool("ragdoll_enable", true, 0, "Turn on ragdoll death animations");
    ragdoll_debug =
        Dvar_RegisterInt("ragdoll_debug", 0, 0, kMaxInt, DVAR_CHEAT_PROTECTED, "Draw ragdoll debug info (bitflags)");
    ragdoll_fps = Dvar_RegisterInt("ragdoll_fps", 20, 0, 100, DVAR_CHEAT_PROTECTED, "Ragdoll update frames per second");
    // In milliseconds, so the default is 9 seconds.
    ragdoll_max_life = Dvar_RegisterInt("ragdoll_max_life", 9000, 0, kMaxInt, DVAR_CHEAT_PROTECTED,
                                        "Max lifetime of a ragdoll system in msec");
    // The default equals the fallback in MaxSimulating; change both together, or the limit will
    // differ before and after registration. At 0, Ragdoll_Create refuses each request.
    ragdoll_max_simulating = Dvar_RegisterInt("ragdoll_max_simulating", 16, 0, 32, DVAR_ARCHIVE,
                                              "Max number of simultaneous active ragdolls");
    ragdoll_explode_force = Dvar_RegisterFloat("ragdoll_explode_force", 18000.0f, 0.0f, 60000.0f, DVAR_CHEAT_PROTECTED,
                                               "Explosive force applied to ragdolls");
    ragdoll_explode_upbias = Dvar_RegisterFloat("ragdoll_explode_upbias", 0.8f, 0.0f, 2.0f, DVAR_CHEAT_PROTECTED,
                                                "Upwards bias applied to ragdoll explosion effects");
    // The default is repeated as the fallback in Ragdoll_QueuePush, which multiplies the push
    // vector by this value and, for hit location 0, divides it by the bone count.
    ragdoll_bullet_force = Dvar_RegisterFloat("ragdoll_bullet_force", 500.0f, 0.0f, 10000.0f, DVAR_CHEAT_PROTECTED,
                                              "Bullet force applied to ragdolls");
    ragdoll_bullet_upbias = Dvar_RegisterFloat("ragdoll_bullet_upbias", 0.5f, 0.0f, 10000.0f, DVAR_CHEAT_PROTECTED,
                                               "Upward bias applied to ragdoll bullet effects");
    // The range starts at 100 ms, so the time cannot be set to 0; the same holds for the joint
    // time below.
    ragdoll_baselerp_time = Dvar_RegisterInt("ragdoll_baselerp_time", 1000, 100, 6000, DVAR_CHEAT_PROTECTED,
                                             "Default time ragdoll baselerp bones take to reach the base pose");
    ragdoll_jointlerp_time = Dvar_RegisterInt("ragdoll_jointlerp_time", 3000, 100, 6000, DVAR_CHEAT_PROTECTED,
                                              "Default time taken to lerp down ragdoll joint friction");
    ragdoll_rotvel_scale = Dvar_RegisterFloat("ragdoll_rotvel_scale", 1.0f, 0.0f, 2000.0f, DVAR_CHEAT_PROTECTED,
                                              "Ragdoll rotational velocity estimate scale");
    ragdoll_jitter_scale = Dvar_RegisterFloat("ragdoll_jitter_scale", 1.0f, 0.0f, 10.0f, DVAR_CHEAT_PROTECTED,
                                              "Scale up or down the effect of physics jitter on ragdolls");
    ragdoll_self_collision_scale = Dvar_RegisterFloat(
        "ragdoll_self_collision_scale", 1.2f, 0.1f, 10.0f, DVAR_CHEAT_PROTECTED,
        "Scale the size of the collision capsules used to prevent ragdoll limbs from interpenetrating");
    ragdoll_dump_anims = Dvar_RegisterBool("ragdoll_dump_anims", false, 0, "Dump animation data when ragdoll fails");
}
