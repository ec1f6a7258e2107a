// Stand-in: weapon firing from a move and the entity links, recorded until they exist.
#include "game/g_local.h"
#include "game/g_taglink.h"

GamePmoveStandins g_pmoveStandins = {0, -1, 0, -1, 0, -1, -1, 0, 1, 0, -1};

namespace
{
// One link record per child, as the links pool will hand them out.
TagLinkInfo standinLinks[MAX_GENTITIES];
}   // namespace

void G_ResetPmoveStandins()
{
    g_pmoveStandins = GamePmoveStandins{0, -1, 0, -1, 0, -1, -1, 0, 1, 0, -1};
}

void G_CalcClientWeaponFire(GameEntity *player)
{
    ++g_pmoveStandins.fireCalcs;
    g_pmoveStandins.lastFirePlayer = player->s.number;
}

int G_GetPlayerActiveWeapon(const PlayerState *ps, int)
{
    ++g_pmoveStandins.activeWeaponCalls;
    if (g_pmoveStandins.activeWeaponAnswer >= 0)
        return g_pmoveStandins.activeWeaponAnswer;
    return (ps->weapFlags & 0x2) ? ps->offHandIndex : ps->weapon;
}

int G_EntLinkTo(GameEntity *child, GameEntity *parent, unsigned tagName)
{
    ++g_pmoveStandins.linkCalls;
    g_pmoveStandins.lastLinkChild = child->s.number;
    g_pmoveStandins.lastLinkParent = parent->s.number;
    g_pmoveStandins.lastLinkTag = tagName;
    if (!g_pmoveStandins.linkAnswer)
        return 0;
    TagLinkInfo *link = &standinLinks[child->s.number & (MAX_GENTITIES - 1)];
    link->parent = parent;
    link->name = (ScrStringId)tagName;
    link->index = tagName ? 0 : -1;
    child->tagInfo = link;
    return 1;
}

void G_SetLinkedEntityStateOffsets(GameEntity *ent)
{
    ++g_pmoveStandins.stateOffsetCalls;
    g_pmoveStandins.lastStateOffsetEnt = ent->s.number;
}
