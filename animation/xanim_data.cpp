// Finding animation data by name: from the asset zones with fast files, else
// from the loose-file data table or the animation's file, with a copy of
// "void" standing in for a missing one.
#include "animation/xanim_data_local.h"

#include "core/core.h"
#include "database/database.h"
#include "script/script.h"

namespace
{
const char xanim_defaultName[] = "void";

XAnimParts *XAnim_FindOrLoadDefault(XAnimAllocFn alloc)
{
    XAnimParts *parts = (XAnimParts *)Hunk_FindDataForFile(xanim_defaultName, XANIM_FILE_DATA_PARTS);
    if (parts)
        return parts;
    parts = XAnimLoadFile(xanim_defaultName, alloc);
    if (!parts)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cannot find xanim '%s'.", xanim_defaultName);
    parts->name = Hunk_SetDataForFile(xanim_defaultName, XANIM_FILE_DATA_PARTS, parts, alloc);
    return parts;
}
} // namespace

XAnimParts *XAnimFindData(const char *name, XAnimAllocFn alloc)
{
    if (Dvar_GetBool("useFastFile"))
    {
        if (XAnimParts *parts = (XAnimParts *)DB_FindAssetHeader(ASSET_TYPE_XANIM, name).data)
            return parts;
    }
    XAnimParts *parts = (XAnimParts *)Hunk_FindDataForFile(name, XANIM_FILE_DATA_PARTS);
    if (parts)
        return parts;
    parts = XAnimLoadFile(name, alloc);
    if (!parts)
    {
        Com_PrintWarning(CON_CHANNEL_ANIM, "WARNING: Couldn't find xanim '%s', using default xanim '%s' instead\n",
                         name, xanim_defaultName);
        const XAnimParts *fallback = XAnim_FindOrLoadDefault(alloc);
        parts = (XAnimParts *)alloc(sizeof(XAnimParts));
        *parts = *fallback;
        parts->isDefault = 1;
    }
    parts->name = Hunk_SetDataForFile(name, XANIM_FILE_DATA_PARTS, parts, alloc);
    return parts;
}

// A default copy shares the names of "void", which releases them itself.
void XAnimReleaseNames(XAnimParts *parts)
{
    if (!parts || parts->isDefault)
        return;
    for (int b = 0; b < parts->numBones; ++b)
    {
        if (parts->names[b])
            Scr_ReleaseString(parts->names[b], 0);
        parts->names[b] = 0;
    }
    for (int i = 0; i < parts->notetrackCount; ++i)
    {
        if (parts->notetracks[i].name)
            Scr_ReleaseString(parts->notetracks[i].name, 0);
        parts->notetracks[i].name = 0;
    }
}
