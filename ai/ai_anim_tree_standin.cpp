// Stand-in until actors animate: the trees and kinds are looked up in a table the tests fill.
#include "ai/ai.h"

#include <string.h>

#include "game/game.h"

ActorAnimTreeStandin g_actorAnimTreeStandin;

namespace
{
bool InTable(const GameEntity *ent)
{
    return ent->s.number >= 0 && ent->s.number < AI_STANDIN_ENTITIES;
}
}   // namespace

XAnimTree *Actor_GetAnimTree(const GameEntity *ent)
{
    return InTable(ent) ? g_actorAnimTreeStandin.actorTree[ent->s.number] : nullptr;
}

bool Actor_IsHumanKind(const GameEntity *ent)
{
    return InTable(ent) && !g_actorAnimTreeStandin.nonHuman[ent->s.number];
}

XAnimTree *Actor_GetCorpseSlotAnimTree(const GameEntity *corpse)
{
    return InTable(corpse) ? g_actorAnimTreeStandin.corpseTree[corpse->s.number] : nullptr;
}

void Actor_ResetAnimTreeStandin()
{
    memset(&g_actorAnimTreeStandin, 0, sizeof(g_actorAnimTreeStandin));
}
