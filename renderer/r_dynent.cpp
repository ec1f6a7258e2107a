// Stand-in until the world renderer exists: dynamic-entity links, inline-model bounds and scene models are recorded.
#include <map>
#include <utility>

#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

namespace
{
// Link, unlink and scene-add calls write to one process-wide record, which R_GetDynEntUnlinkLog
// exposes. Moved brush bounds go to a separate map keyed by inline model, and one clear call
// resets both.
RDynEntUnlinkLog r_dynEntUnlinkLog;
std::map<int, std::pair<Vec3, Vec3>> r_inlineWorldBounds;
}   // namespace

void R_UnlinkDynEntFromCells(int index, int list)
{
    ++r_dynEntUnlinkLog.cellUnlinks;
    r_dynEntUnlinkLog.lastIndex = index;
    r_dynEntUnlinkLog.lastList = list;
}

// Takes list before index, the reverse of R_UnlinkDynEntFromCells; both are ints, so swapped
// arguments still compile.
void R_UnlinkDynEntFromPrimaryLights(int list, int index)
{
    ++r_dynEntUnlinkLog.lightUnlinks;
    r_dynEntUnlinkLog.lastIndex = index;
    r_dynEntUnlinkLog.lastList = list;
}

void R_LinkDynEnt(int list, int index, const Vec3 &mins, const Vec3 &maxs)
{
    RDynEntUnlinkLog &r = r_dynEntUnlinkLog;
    ++r.links;
    r.lastLinkList = list;
    r.lastLinkIndex = index;
    r.lastLinkMins = mins;
    r.lastLinkMaxs = maxs;
}

// Index 0 is refused too: with three inline models only 1 and 2 succeed. On false the outputs stay
// untouched.
bool R_GetInlineModelBounds(int inlineModel, Vec3 *mins, Vec3 *maxs)
{
    // Without a world of its own the renderer's inline models are the collision map's.
    if (inlineModel <= 0 || inlineModel >= CM_NumInlineModels())
        return false;
    CM_ModelBounds((unsigned)inlineModel, &mins->x, &maxs->x);
    return true;
}

void R_SetInlineModelWorldBounds(int inlineModel, const Vec3 &mins, const Vec3 &maxs)
{
    r_inlineWorldBounds[inlineModel] = {mins, maxs};
}

// Fails until R_SetInlineModelWorldBounds has stored this index; it does not fall back to the
// local bounds.
bool R_GetInlineModelWorldBounds(int inlineModel, Vec3 *mins, Vec3 *maxs)
{
    auto found = r_inlineWorldBounds.find(inlineModel);
    if (found == r_inlineWorldBounds.end())
        return false;
    *mins = found->second.first;
    *maxs = found->second.second;
    return true;
}

void R_AddXModelToScene(const XModel *model, const Quat &rotation, const Vec3 &origin, float scale)
{
    RDynEntUnlinkLog &r = r_dynEntUnlinkLog;
    if (r.sceneModels < R_DYNENT_SCENE_RECORD_MAX)
        r.scene[r.sceneModels] = RDynEntSceneModel{model, rotation, origin, scale};
    // Counts past the array's end: after 130 calls it reads 130 while scene holds 128, so readers
    // must clamp it.
    ++r.sceneModels;
}

bool R_IsGeneratingReflectionProbes()
{
    return Dvar_GetBool("r_reflectionProbeGenerate");
}

void R_AddDynEntsToScene()
{
    DynEntCl_Update(0);
    DynEntPieces_AddToScene();
}

// Points at the live record, so later calls show through it and a clear resets it in place.
const RDynEntUnlinkLog *R_GetDynEntUnlinkLog()
{
    return &r_dynEntUnlinkLog;
}

void R_ClearDynEntUnlinkLog()
{
    r_dynEntUnlinkLog = RDynEntUnlinkLog();
    r_inlineWorldBounds.clear();
}
