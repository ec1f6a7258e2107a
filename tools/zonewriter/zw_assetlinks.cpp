// Zone writer: rule-4 fields given as the asset that follows, the alias slot
// of an asset written before, or nothing.
#include "tools/zonewriter/zw_local.h"

void ZW_SetLinkedAsset(ZwRec rec, uint32_t offset, const ZwLinkedAsset &link)
{
    if (!link.asset.node)
        return;
    if (link.earlier)
        ZW_AliasRef(rec, offset, link.asset);
    else
        ZW_AssetRef(rec, offset, link.asset, link.aliasSlot);
}
