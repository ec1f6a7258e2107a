// Which entities a client may see: visibility clusters, broadcast times,
// exclusion masks, fog distance and event culling; and which of them get
// their anim commands this frame.
#include "server/sv_snapshot_local.h"

void SV_CollectVisibleEntities(const Vec3 &, int, SnapshotEntityList *list)
{
    list->count = 0;
}

bool SV_EntityPassesAnimCulling(ServerClient *, const EntityState *, const Vec3 &, float, float)
{
    return true;
}

bool SV_EntityInFront(const Vec3 &, const float *, float, float)
{
    return true;
}
