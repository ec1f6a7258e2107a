// The event table: names, reaches and the notifies listeners receive.
#include "ai/ai_events_local.h"

#include <string.h>

#include "core/dvar.h"
#include "script/script.h"

namespace
{
// Rows 0, 1, 12, 13, 16, 17, 21, 22 and 24 are unused.
const AIEventDef kEvents[AI_EV_TYPE_COUNT] = {
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"footstep", "ai_eventDistFootstep", 0.0f},
    {"footsteplite", "ai_eventDistFootstepLite", 0.0f},
    {"new_enemy", "ai_eventDistNewEnemy", 0.0f},
    {"pain", "ai_eventDistPain", 0.0f},
    {"death", "ai_eventDistDeath", 0.0f},
    {"explosion", "ai_eventDistExplosion", 0.0f},
    {"grenade_ping", "ai_eventDistGrenadePing", 0.0f},
    {"projectile_ping", "ai_eventDistProjPing", 0.0f},
    {"gunshot", "ai_eventDistGunShot", 0.0f},
    {"silenced_shot", "ai_eventDistSilencedShot", 0.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"bullet", "ai_eventDistBullet", 45.0f},
    {"projectile_impact", "ai_eventDistProjImpact", 45.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"badplacearc", "ai_eventDistBadPlace", 0.0f},
    {"badplacelimitedarc", "ai_eventDistBadPlace", 0.0f},
    {"reallybadplacearc", "ai_eventDistBadPlace", 0.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"badplacevolume", "ai_eventDistBadPlace", 0.0f},
    {nullptr, nullptr, 0.0f},
};

struct DistDvar
{
    const Dvar *dvar;
    const char *name;
};
DistDvar s_distDvars[AI_EV_TYPE_COUNT];
}   // namespace

const AIEventDef *Actor_GetEventDef(int type)
{
    return type >= 0 && type < AI_EV_TYPE_COUNT ? &kEvents[type] : nullptr;
}

float Actor_GetEventDistance(int type)
{
    const AIEventDef *def = Actor_GetEventDef(type);
    if (!def || !def->distDvar)
        return 0.0f;
    // Every event reads its reach: each row keeps the dvar it found, checked
    // by name, since the dvar pool is emptied and refilled when dvars start
    // over. A registered dvar's name is its registrant's static text, so the
    // same pointer is the same name; an external one's is compared as text.
    DistDvar &cache = s_distDvars[type];
    const Dvar *dvar = cache.dvar;
    const bool same = dvar && dvar->name &&
                      ((dvar->name == cache.name && !(dvar->flags & DVAR_EXTERNAL)) ||
                       strcmp(dvar->name, def->distDvar) == 0);
    if (!same)
        dvar = Dvar_FindVar(def->distDvar);
    cache.dvar = dvar;
    cache.name = dvar ? dvar->name : nullptr;
    return dvar ? dvar->current.value : 0.0f;
}

uint16_t Actor_GetEventListenerNotify(int type)
{
    switch (type)
    {
    case AI_EV_EXPLOSION:
        return scr_const.explode;
    case AI_EV_GRENADE_PING:
    case AI_EV_PROJECTILE_PING:
        return scr_const.grenade_danger;
    case AI_EV_GUNSHOT:
        return scr_const.gunshot;
    case AI_EV_SILENCED_SHOT:
        return scr_const.silenced_shot;
    case AI_EV_BULLET:
        return scr_const.bulletwhizby;
    case AI_EV_PROJECTILE_IMPACT:
        return scr_const.projectile_impact;
    default:
        return 0;
    }
}

int Actor_FindEventForNotify(uint16_t notifyName)
{
    if (!notifyName)
        return -1;
    for (int type = 0; type < AI_EV_TYPE_COUNT; ++type)
        if (Actor_GetEventListenerNotify(type) == notifyName)
            return type;
    return -1;
}

uint32_t AIEvents_MaskForNotify(uint16_t notifyName)
{
    uint32_t mask = 0;
    if (!notifyName)
        return 0;
    for (int type = 0; type < AI_EV_TYPE_COUNT; ++type)
        if (Actor_GetEventListenerNotify(type) == notifyName)
            mask |= 1u << type;
    return mask;
}
