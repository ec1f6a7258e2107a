// Entity debug information: boxes around entities ("g_drawEntBBoxes") and
// the text of the entities chosen by "g_entinfo", drawn into the client's
// server-side debug pools. Selecting modes pick the entity under the local
// client's crosshair and keep showing it for a while after the crosshair
// moves on.
#include <stdio.h>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "server/server.h"

namespace
{
// Values of g_entinfo. ENTINFO_ALL, ENTINFO_ALL_GOALS and ENTINFO_SCRIPT_MODELS walk the whole
// entity list; any other nonzero value, even one not named here, takes the crosshair selection
// path.
enum
{
    ENTINFO_OFF = 0,
    ENTINFO_ALL = 1,
    ENTINFO_SELECTED = 2,
    ENTINFO_SELECTED_INFO = 3,
    ENTINFO_ALL_GOALS = 4,
    ENTINFO_SELECTED_GOALS = 5,
    ENTINFO_SCRIPT_MODELS = 6,
    ENTINFO_SELECTED_ANIMTREE = 7,
};

// Values of g_entinfo_type. A value other than 1 or 2 filters nothing, both in the trace mask and
// in the list walk.
enum
{
    ENTINFO_TYPE_ALL = 0,
    ENTINFO_TYPE_AI = 1,
    ENTINFO_TYPE_VEHICLE = 2,
};

enum
{
    ENTINFO_MASK_AI = 0x4000,
    ENTINFO_MASK_VEHICLE = 0x800000,
    // Contains both masks above (0x4000 and 0x800000) plus the bits 0x2000 and 0x80.
    ENTINFO_MASK_ALL = 0x806080,
    ENTINFO_SELECTION_MSEC = 30000,   // a selection is shown this long after it was made
    ENTINFO_TEXT_CHARS = 256,
    SCRIPT_MODEL_HIDDEN_SVFLAGS = 0x81,   // not sent, or kept out of the network
    BBOX_SHOW_ORIGINS_DEPTH = 3,
    BBOX_SHOW_ORIGINS = 4,
    BBOX_VEHICLES_ONLY = 12,
};

constexpr float kTraceLength = 16000.0f;
constexpr float kTextScaleFactor = 1.5890048f;
// Distance at which text is drawn at exactly its base scale.
constexpr float kTextScaleDistance = 384.0f;
constexpr float kTextScaleShare = 0.75f;
constexpr float kOriginMarkHalfLength = 4.0f;
const float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const Vec3 kZero = {0, 0, 0};

// Level time at which the last entity was picked by the crosshair.
int g_entInfoSelectTime;

using EntInfoRoutineFn = void (*)(GameEntity *ent, const float *viewOrigin);

// Null when the handler index lies outside the table or its row has no routine, so callers test
// the result before calling it.
EntInfoRoutineFn EntInfoRoutine(const GameEntity *ent)
{
    if (ent->handler >= ENTITY_HANDLER_COUNT)
        return nullptr;
    return entityHandlers[ent->handler].entinfo;
}

int TraceMaskForType(int type)
{
    if (type == ENTINFO_TYPE_AI)
        return ENTINFO_MASK_AI;
    if (type == ENTINFO_TYPE_VEHICLE)
        return ENTINFO_MASK_VEHICLE;
    return ENTINFO_MASK_ALL;
}

// The entity a trace stopped at: dynamic entities count as the world.
int TraceHitEntityNumber(const TraceResult &tr)
{
    // The caller indexes g_entities with the result, so an id past the array is turned into
    // ENTITYNUM_NONE instead of being passed on.
    if (tr.hitType == CM_TRACE_HIT_ENTITY)
        return tr.hitId < MAX_GENTITIES ? (int)tr.hitId : (int)ENTITYNUM_NONE;
    if (tr.hitType == CM_TRACE_HIT_DYNENT_MODEL || tr.hitType == CM_TRACE_HIT_DYNENT_BRUSH)
        return ENTITYNUM_WORLD;
    return ENTITYNUM_NONE;
}

// The entity under the crosshair becomes the selection when it has
// information to show; anything else leaves the selection as it was.
void G_SelectEntityUnderCrosshair(const CgLocalView &view, int type)
{
    const Vec3 end = Vec3Mad(view.origin, kTraceLength, view.forward);
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    // Zero mins and maxs make this a thin ray, and the mask limits what it can stop at to the
    // chosen type.
    g_frameHooks.trace(&tr, view.origin, kZero, kZero, end, 0, TraceMaskForType(type));
    const int hit = TraceHitEntityNumber(tr);
    if (!EntInfoRoutine(&g_entities[hit]))
        return;
    Dvar_SetInt(gdvar.ai_debugEntIndex, hit, DVAR_SOURCE_INTERNAL);
    // Renewed by every call that finds the entity under the crosshair, so the 30 seconds count
    // from the last hit, not the first. A hit without a routine returns above and lets the earlier
    // selection run out.
    g_entInfoSelectTime = level.time;
}

void G_ShowSelectedEntity(const CgLocalView &view)
{
    const int selected = gdvar.ai_debugEntIndex->current.integer;
    // A selection time ahead of the level's clock was made in an earlier
    // level, whose clock ran further: it has expired too.
    const int sinceSelection = level.time - g_entInfoSelectTime;
    // With a selection made at 10000, level times 10000 to 39999 show it and 40000 no longer does.
    if (selected == -1 || sinceSelection < 0 || sinceSelection >= ENTINFO_SELECTION_MSEC)
        return;
    // The index may come from the console, and the entity may have gone
    // since it was picked.
    if (selected < 0 || selected >= MAX_GENTITIES)
        return;
    GameEntity *ent = &g_entities[selected];
    // The cover debug index follows a selected actor only if it is already above 0; at 0 or below
    // it is left alone.
    if (ent->actor && gdvar.ai_debugCoverEntityNum->current.integer > 0)
        Dvar_SetInt(gdvar.ai_debugCoverEntityNum, selected, DVAR_SOURCE_INTERNAL);
    const EntInfoRoutineFn entinfo = EntInfoRoutine(ent);
    if (ent->inUse && entinfo)
        entinfo(ent, &view.origin.x);
}

bool G_EntityShownInMode(const GameEntity *ent, int mode, int type)
{
    // This mode ignores the type filter. Either of the two flag bits is enough to hide a script
    // model.
    if (mode == ENTINFO_SCRIPT_MODELS)
        return ent->classname == scr_const.script_model && !(ent->svFlags & SCRIPT_MODEL_HIDDEN_SVFLAGS);
    if (type == ENTINFO_TYPE_AI)
        return ent->actor != nullptr;
    if (type == ENTINFO_TYPE_VEHICLE)
        return ent->vehicle != nullptr;
    return true;
}

void G_ShowAllEntities(const CgLocalView &view, int mode, int type)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || !ent->linked || !G_EntityShownInMode(ent, mode, type))
            continue;
        const EntInfoRoutineFn entinfo = EntInfoRoutine(ent);
        if (entinfo)
            entinfo(ent, &view.origin.x);
    }
}

// String id 0 means no string, so it yields the fallback and is never looked up.
const char *StringOr(ScrStringId id, const char *fallback)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : fallback;
}

// Draws a cross of three axis-aligned lines, each 8 units long and centred on the origin.
void G_DrawOriginMark(const Vec3 &origin, int depthTest)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Both ends start at the origin and are moved along one component, reached by index from
        // x; this relies on x, y and z lying next to each other in Vec3.
        Vec3 start = origin, end = origin;
        (&start.x)[axis] -= kOriginMarkHalfLength;
        (&end.x)[axis] += kOriginMarkHalfLength;
        G_DebugLine(start, end, kWhite, depthTest);
    }
}
}   // namespace

void G_ShowEntityInfo()
{
    if (!gdvar.g_entinfo || !gdvar.ai_debugEntIndex)
        return;
    const int mode = gdvar.g_entinfo->current.integer;
    if (mode == ENTINFO_OFF)
        return;
    const int type = gdvar.g_entinfo_type->current.integer;
    CgLocalView view;
    CG_GetLocalViewForEntInfo(&view);
    // The list modes return without tracing, so the stored selection and its time stay as they
    // are.
    if (mode == ENTINFO_ALL || mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SCRIPT_MODELS)
    {
        G_ShowAllEntities(view, mode, type);
        return;
    }
    // Selecting comes first so that a new pick is already drawn by this same call.
    G_SelectEntityUnderCrosshair(view, type);
    G_ShowSelectedEntity(view);
}

// Centres the text on the entity's world bounds and makes its scale grow with distance. The
// distance is measured to currentOrigin, which need not be that centre.
void G_EntInfoTextPlacement(Vec3 *textOrigin, const Vec3 &viewOrigin, float *scale, const GameEntity *ent,
                            float *distance)
{
    *textOrigin = Vec3Scale(Vec3Add(ent->absmin, ent->absmax), 0.5f);
    CgLocalView view;
    CG_GetLocalViewForEntInfo(&view);
    const float baseScale = gdvar.g_entinfo_scale->current.value * view.scale * kTextScaleFactor;
    *distance = Vec3Distance(viewOrigin, ent->currentOrigin);
    const float maxDistance = gdvar.g_entinfo_maxdist->current.value;
    // The limit applies only to modes below ENTINFO_SELECTED, and a maximum of 0 or less turns it
    // off. With a maximum of 1000 and an entity at 1920, mode 1 gives the base scale, while mode 2
    // gives 1920 / 384 = 5 times that.
    if (gdvar.g_entinfo->current.integer < ENTINFO_SELECTED && maxDistance > 0.0f && *distance > maxDistance)
        *scale = baseScale;
    else
        *scale = *distance * baseScale / kTextScaleDistance;
}

// Has the signature of EntInfoRoutineFn, so it can serve as a handler's entinfo routine. The
// distance is fetched only because the placement call returns it.
void G_EntInfoGeneric(GameEntity *ent, const float *viewOrigin)
{
    Vec3 textOrigin;
    float scale, distance;
    G_EntInfoTextPlacement(&textOrigin, Vec3Make(viewOrigin[0], viewOrigin[1], viewOrigin[2]), &scale, ent, &distance);
    // Only the yaw turns the box; pitch and roll are not shown.
    G_DebugBox(ent->currentOrigin, ent->mins, ent->maxs, ent->currentAngles.y, kMagenta, 1, 0);
    char text[ENTINFO_TEXT_CHARS];
    const int mode = gdvar.g_entinfo->current.integer;
    // The two goal modes print just the entity number. Longer text in the other modes is cut to
    // fit the buffer by snprintf.
    if (mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SELECTED_GOALS)
        snprintf(text, sizeof(text), "%i", ent->s.number);
    else
        snprintf(text, sizeof(text), "%i : %s : %i : %s", ent->s.number, StringOr(ent->targetname, "<noname>"),
                 ent->health, StringOr(ent->classname, "(null)"));
    G_AddDebugString(textOrigin, kGrey, kTextScaleShare * scale, text);
}

void G_AddDebugString(const Vec3 &origin, const float *colour, float scale, const char *text)
{
    if (!CL_InitDebugStrings())
        return;
    ClDebugStringPool *pool = CL_GetServerDebugStringPool();
    // The pool is marked used only when the string was really added; a failed add leaves the flag
    // unchanged.
    if (CL_AddDebugStringToPool(pool, origin, colour, scale, text, 0))
        pool->used = true;
}

void G_DrawEntityBBoxes()
{
    if (!gdvar.g_drawEntBBoxes)
        return;
    const int value = gdvar.g_drawEntBBoxes->current.integer;
    if (value <= 0)
        return;
    // The lowest bit of the value selects depth testing: 1 and 3 test, while 2, 4 and 12 do not.
    const int depthTest = value & 1;
    for (int i = 0; i < level.num_entities; ++i)
    {
        const GameEntity *ent = &g_entities[i];
        if (!ent->inUse)
            continue;
        bool boxes = true;
        // Values 3 and 4 mark the origin of every entity in use but keep the boxes for vehicles.
        // Value 12 draws vehicle boxes without marks, and other positive values box everything.
        if (value == BBOX_SHOW_ORIGINS_DEPTH || value == BBOX_SHOW_ORIGINS)
        {
            G_DrawOriginMark(ent->currentOrigin, depthTest);
            boxes = ent->s.eType == ET_VEHICLE;
        }
        else if (value == BBOX_VEHICLES_ONLY)
        {
            boxes = ent->s.eType == ET_VEHICLE;
        }
        if (!boxes)
            continue;
        // The local bounds are placed at the entity and turned by its yaw. The absolute bounds
        // below are already in world space, hence the zero origin and yaw.
        G_DebugBox(ent->currentOrigin, ent->mins, ent->maxs, ent->currentAngles.y, kWhite, depthTest, 0);
        G_DebugBox(kZero, ent->absmin, ent->absmax, 0.0f, kWhite, depthTest, 0);
    }
}
