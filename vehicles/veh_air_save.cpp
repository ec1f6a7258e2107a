// The script curves in saved games, written whole: plane flights are among
// them, and a loaded plane goes on along its curve.
#include "vehicles/veh_air_local.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"

// The saved block is the records' own bytes.
static_assert(sizeof(CurveNode) == 36, "CurveNode layout");
// A field that moves across one of these offsets stops the build, where it would otherwise shift
// the bytes that saves are read back into.
static_assert(offsetof(ScriptCurve, notifyEntNum) == 3600, "ScriptCurve layout");
static_assert(offsetof(ScriptCurve, nodeCount) == 3616, "ScriptCurve layout");
static_assert(offsetof(ScriptCurve, curveType) == 3624, "ScriptCurve layout");
static_assert(offsetof(ScriptCurve, stopped) == 3653, "ScriptCurve layout");
static_assert(offsetof(ScriptCurve, curveIndex) == 3664, "ScriptCurve layout");
static_assert(sizeof(ScriptCurve) == 3668, "ScriptCurve layout");

namespace
{
// The false it returns is the loader's own result, so a caller can report and leave in one
// statement.
bool RefuseCurves(MemoryFile *file, const char *message)
{
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s\n", message);
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", message);
    return false;
}

// The byte is copied out because a bool holding anything but 0 or 1 is undefined to read as a
// bool, and a test on it could be optimised away.
bool IsBool(const bool &b)
{
    uint8_t byte;
    memcpy(&byte, &b, 1);
    return byte <= 1;
}

bool Finite(const float *values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!isfinite(values[i]))
            return false;
    }
    return true;
}

// ENTITYNUM_NONE passes too: it stands for no entity, and SavedEntity turns it into null.
bool EntityNumber(int num)
{
    return num >= 0 && num <= ENTITYNUM_NONE;
}

// Why a saved record cannot be a curve of that slot; null when it can.
const char *CurveFault(const ScriptCurve &c, int slot)
{
    // Records are written in slot order, so the fourth one read must carry index 3.
    if (c.curveIndex != slot)
        return "names another slot";
    // This bound must hold before the node loop below uses the count to index nodes.
    if (c.nodeCount < 0 || c.nodeCount > CURVE_MAX_NODES)
        return "has a bad node count";
    if (c.curveType < CURVE_TYPE_ROUNDED || c.curveType > CURVE_TYPE_BSPLINE)
        return "has a bad type";
    if (!EntityNumber(c.notifyEntNum) || !EntityNumber(c.cameraEntNum))
        return "names a bad entity";
    if (!IsBool(c.notifyLevel) || !IsBool(c.inUse) || !IsBool(c.drawDebug) || !IsBool(c.useDebugColor) ||
        !IsBool(c.stopped))
        return "is damaged";
    const float scalars[] = {c.speed, c.totalLength, c.clientPosition, c.serverPosition};
    // NaN compares false with everything, so the test for a negative length alone would let it
    // through.
    if (!Finite(scalars, 4) || !Finite(c.debugColor, 4) || c.totalLength < 0.0f)
        return "has a bad length";
    for (int n = 0; n < c.nodeCount; ++n)
    {
        const CurveNode &node = c.nodes[n];
        if (!IsBool(node.passed) || !Finite(node.pos, 3) || !Finite(node.tangent, 3) ||
            !isfinite(node.segmentLength) || !isfinite(node.distance) || node.segmentLength < 0.0f)
            return "has a bad node";
    }
    return nullptr;
}

GameEntity *SavedEntity(int num)
{
    // Negative numbers were refused by CurveFault. The entities must be loaded before the curves,
    // since inUse is read here.
    return num < ENTITYNUM_NONE && g_entities[num].inUse ? &g_entities[num] : nullptr;
}
}   // namespace

void VEH_SaveCurves(MemoryFile *file)
{
    // Free slots are written too, so the block has a fixed size and needs no count.
    for (const ScriptCurve &c : g_scriptCurves)
        MemFile_AppendBytes(file, (int)sizeof(ScriptCurve), &c);
}

bool VEH_LoadCurves(MemoryFile *file)
{
    // Every record is read and checked here before a live slot changes, so a refusal leaves the
    // current curves as they were.
    static ScriptCurve loaded[SCRIPT_CURVE_COUNT];
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
    {
        MemFile_ReadData(file, (int)sizeof(ScriptCurve), &loaded[i]);
        if (file->hasError)
            return RefuseCurves(file, "The saved script curves are cut short");
        if (const char *fault = CurveFault(loaded[i], i))
            return RefuseCurves(file, va("The saved script curve %i %s", i, fault));
    }
    // The notify and camera entities are held by handle: they are taken
    // again from the loaded entities.
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
    {
        // Freeing comes before the copy, which overwrites what the slot held.
        Curve_Free(i);
        memcpy(&g_scriptCurves[i], &loaded[i], sizeof(ScriptCurve));
        const bool toLevel = loaded[i].notifyLevel;
        Curve_SetNotifyEnt(i, SavedEntity(loaded[i].notifyEntNum), toLevel);
        Curve_SetCameraEnt(i, SavedEntity(loaded[i].cameraEntNum));
    }
    return true;
}
