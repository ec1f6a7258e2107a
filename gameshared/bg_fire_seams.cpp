// What the fire manager asks of its neighbours. The shared game generator,
// the timed radius damage, the AI's bad places, the wind and the world's
// collision are real; the client game, world renderer, effects and sound answer through recording
// stand-ins until those subsystems are built.
#include <string.h>

#include "ai/ai.h"
#include "collision/collision.h"
#include "core/core.h"
#include "effects/effects.h"
#include "game/game.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/bg_wind.h"

FireStandIns fireStandIns;

namespace
{
void FireMgr_RecordCall(int kind, const Vec3 &origin, float value, int number)
{
    FireStandIns *s = &fireStandIns;
    if (s->callCount < FIRE_STANDIN_LOG)
        s->calls[s->callCount++] = FireStandInCall{kind, origin, value, number};
}

// A distinct address per effect name while the effects are not built.
struct FireEffectToken
{
    char name[64];
};
FireEffectToken fireEffectTokens[FIRE_EFFECT_COUNT + 1];
}   // namespace

void FireMgr_ClearStandIns()
{
    memset(&fireStandIns, 0, sizeof(fireStandIns));
}

int FireMgr_CountCalls(int kind)
{
    int count = 0;
    for (int i = 0; i < fireStandIns.callCount; ++i)
        count += fireStandIns.calls[i].kind == kind;
    return count;
}

int FireMgr_Random()
{
    return G_RandomDraw();
}

void FireMgr_AddDamage(const Vec3 &origin)
{
    G_AddTimedRadiusDamage(origin, 24.0f, Dvar_FindVar("fire_world_damage")->current.integer,
                           Dvar_FindVar("fire_world_damage_rate")->current.value,
                           Dvar_FindVar("fire_world_damage_duration")->current.value, FIRE_MEANS_OF_DEATH);
    FireMgr_RecordCall(FIRE_CALL_DAMAGE, origin, 24.0f, FIRE_MEANS_OF_DEATH);
}

bool FireMgr_TraceGround(const Vec3 &start, const Vec3 &end, Vec3 *hit)
{
    if (fireStandIns.hasGround)
    {
        float z = fireStandIns.groundZ;
        if (z > start.z || z < end.z)
            return false;
        *hit = Vec3{start.x, start.y, z};
        return true;
    }
    if (!CM_IsCollisionMapInUse())
        return false;
    // The trace only lowers the fraction it is given: it starts clear.
    TraceResult result;
    CM_ClearTraceResult(&result);
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    CM_BoxTrace(&result, start, end, zero, zero, 0, 1);   // solid world
    if (result.fraction >= 1.0f)
        return false;
    *hit = Vec3{start.x + (end.x - start.x) * result.fraction, start.y + (end.y - start.y) * result.fraction,
                start.z + (end.z - start.z) * result.fraction};
    return true;
}

// Stand-in: the client game's time and view, handed over by its frame (and set by tests).
int FireMgr_Time()
{
    return fireStandIns.time;
}

void FireMgr_SetClientFrame(int time, bool hasView, const Vec3 &view)
{
    fireStandIns.time = time;
    fireStandIns.hasView = hasView;
    fireStandIns.view = view;
}

bool FireMgr_ViewOrigin(int, Vec3 *origin)
{
    *origin = fireStandIns.view;
    return fireStandIns.hasView;
}

Vec3 FireMgr_WindVector(int channel)
{
    return Wind_GetChannelVector(channel & 15);
}

// Stand-in: effect definitions by name, present unless a test marks them missing.
EffectDef *FireMgr_FindEffect(const char *name)
{
    if (EffectDef *effect = FX_FindOrLoadEffectDef(name))
        return effect;
    for (int i = 0; i < FIRE_EFFECT_COUNT; ++i)
    {
        char expected[64];
        Com_sprintf(expected, sizeof(expected), "misc/fx_fire_manager%d", i + 1);
        if (!strcmp(name, expected))
        {
            if (fireStandIns.missingEffects & (1u << i))
                return nullptr;
            Com_sprintf(fireEffectTokens[i].name, sizeof(fireEffectTokens[i].name), "%s", name);
            return (EffectDef *)&fireEffectTokens[i];
        }
    }
    Com_sprintf(fireEffectTokens[FIRE_EFFECT_COUNT].name, sizeof(fireEffectTokens[0].name), "%s", name);
    return (EffectDef *)&fireEffectTokens[FIRE_EFFECT_COUNT];
}

void FireMgr_PlayEffect(EffectDef *effect, const Vec3 &origin, int time)
{
    Axis3 axis = {};
    axis[0] = Vec3{0.0f, 0.0f, 1.0f};   // forward straight up
    axis[1] = Vec3{0.0f, 1.0f, 0.0f};
    axis[2] = Vec3{-1.0f, 0.0f, 0.0f};
    FX_PlayEffectAt(effect, origin, axis, time);
    int number = -1;
    for (int i = 0; i <= FIRE_EFFECT_COUNT; ++i)
        number = (void *)effect == (void *)&fireEffectTokens[i] ? i : number;
    FireMgr_RecordCall(FIRE_CALL_EFFECT, origin, 0.0f, number);
}

// Stand-in: the world renderer's scorch marks and static-surface burn values are recorded.
void FireMgr_AddScorchMark(const Vec3 &origin, float size)
{
    FireMgr_RecordCall(FIRE_CALL_SCORCH, origin, size, 0);
}

void FireMgr_CharWorld(const Vec3 &origin, bool fullValue)
{
    FireMgr_RecordCall(FIRE_CALL_CHAR, origin, 180.0f, fullValue);
}

void FireMgr_DrawSubCell(const Vec3 &point, bool burned)
{
    FireMgr_RecordCall(FIRE_CALL_DEBUG_DRAW, point, 0.0f, burned);
}

// A burning circle that actors keep out of, laid at the AI's next update.
void FireMgr_QueueFireBadPlace(const Vec3 &ground)
{
    BadPlaceArc arc = {};
    arc.origin = ground;
    arc.radius = FIRE_BADPLACE_RADIUS;
    arc.halfHeight = FIRE_BADPLACE_HALF_HEIGHT;
    arc.angle0 = 0.0f;
    arc.angle1 = 360.0f;
    Badplace_QueueFire(&arc);
    FireMgr_RecordCall(FIRE_CALL_BADPLACE, ground, arc.radius, (int)arc.halfHeight);
}

// Stand-in: the client game's sound entities and the sound system are recorded.
int FireMgr_AllocSoundEntity(int)
{
    return 900 + fireStandIns.nextSoundEntity++;
}

void FireMgr_PlaceSound(int entity, const Vec3 &origin, const char *alias, float volume)
{
    FireMgr_RecordCall(FIRE_CALL_SOUND, origin, volume, entity * 4 + (alias[strlen(alias) - 1] - '0'));
}

void FireMgr_StopSound(int entity)
{
    FireMgr_RecordCall(FIRE_CALL_SOUND_STOP, Vec3{0.0f, 0.0f, 0.0f}, 0.0f, entity);
}
