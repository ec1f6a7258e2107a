// The actor method that asks about suppression: whether a recent enemy line
// of fire still holds the actor in place.
#include "ai/ai.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

void ActorCmd_IsSuppressionWaiting(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Scr_AddInt(SCRIPTINSTANCE_SERVER, Actor_IsSuppressionWaiting(actor) ? 1 : 0);
}
