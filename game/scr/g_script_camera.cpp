// Script cameras: spawning takes one of the 16 records, the camera methods
// fill it, the hold puts the first player's view behind a camera, and the
// client game's view reads the current record every frame.
#include "game/scr/g_script_camera.h"

#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "script/script.h"

namespace
{
// Keeps a mode and its operand for the camera's position and for its look, and resolves them into
// an origin and axis only when the view is built. The setters find the record by entity number, so
// the camera must have been spawned first. Entities, tags and curves are stored as numbers and
// looked up again for every view, which lets the camera follow moving targets. The last point
// found is written back to the record, so a failed lookup holds the view still.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    FL_LINKTO_ENABLED = 0x800,
};

// A record's tag goes with its reference.
void DropLookTag(ScriptCamera *camera)
{
    // Zero means no reference is held, so clearing the field makes a second drop harmless.
    if (camera->lookTag)
        Scr_ReleaseString((ScrStringId)camera->lookTag, kInst);
    camera->lookTag = 0;
}

// Does not return null: a missing record ends in Com_Error, which is why the setters use the
// result unchecked.
ScriptCamera *RecordOf(GameEntity *camera)
{
    return ScriptCamera_ForEntity(camera->s.number);
}

Vec3 ToVec3(const float v[3])
{
    return Vec3{v[0], v[1], v[2]};
}

void Store(float out[3], const Vec3 &v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Turns the line from origin to point into angles and then an axis, so the view's origin must be
// final before this is called.
void LookAt(const Vec3 &point, const Vec3 &origin, Axis3 *axis)
{
    Vec3 angles;
    Vec3ToAngles(Vec3Sub(point, origin), angles);
    AnglesToAxis(angles, *axis);
}

// The point along a running curve at its client position; false when it is not running.
bool CurvePoint(int curve, Vec3 *out)
{
    if (!Curve_IsRunning(curve))
        return false;
    const ScriptCurve &c = g_scriptCurves[curve];
    // 25 units along a curve of 100 gives 0.25. A curve without length reads its start instead of
    // dividing by zero.
    const float fraction = c.totalLength > 0.0f ? c.clientPosition / c.totalLength : 0.0f;
    *out = Curve_EvaluateAtFraction(curve, fraction);
    return true;
}

void ViewAxis(int localClientNum, ScriptCamera *camera, ScriptCameraView *view)
{
    Vec3 point;
    // The entity, tag and curve modes refresh lookPoint when their lookup succeeds, then aim at
    // whatever it holds.
    switch (camera->lookMode)
    {
    case SCRIPT_CAMERA_LOOK_ENTITY:
    {
        Vec3 angles;
        // An entity the client game does not have leaves the last point.
        if (CG_GetScriptCameraEntityPlacement(localClientNum, camera->lookEntity, &point, &angles))
            Store(camera->lookPoint, point);
        LookAt(ToVec3(camera->lookPoint), view->origin, &view->axis);
        return;
    }
    case SCRIPT_CAMERA_LOOK_TAG:
        if (CG_GetScriptCameraEntityTagPos(localClientNum, camera->lookEntity, (ScrStringId)camera->lookTag, &point))
            Store(camera->lookPoint, point);
        LookAt(ToVec3(camera->lookPoint), view->origin, &view->axis);
        return;
    // lookVector is a world position here but a bare direction in the direction mode, so the mode
    // and the vector must be set together.
    case SCRIPT_CAMERA_LOOK_POINT:
        LookAt(ToVec3(camera->lookVector), view->origin, &view->axis);
        return;
    case SCRIPT_CAMERA_LOOK_CURVE:
        if (CurvePoint(camera->lookCurve, &point))
            Store(camera->lookPoint, point);
        LookAt(ToVec3(camera->lookPoint), view->origin, &view->axis);
        return;
    // Needs no origin: the view keeps this heading wherever the camera moves.
    case SCRIPT_CAMERA_LOOK_DIRECTION:
    {
        Vec3 angles;
        Vec3ToAngles(ToVec3(camera->lookVector), angles);
        AnglesToAxis(angles, view->axis);
        return;
    }
    default:
    {
        Vec3 origin, angles;
        // The camera entity's own angles are used; if it cannot be placed, the axis the caller
        // passed in stays.
        if (CG_GetScriptCameraEntityPlacement(localClientNum, camera->entityNum, &origin, &angles))
            AnglesToAxis(angles, view->axis);
        return;
    }
    }
}
}   // namespace

ScriptCamera *ScriptCamera_ForEntity(int entityNum)
{
    for (ScriptCamera &camera : g_scriptCameras)
    {
        if (camera.entityNum == entityNum)
            return &camera;
    }
    // ERR_DROP leaves through the error handler, so no return value follows.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unable to find camera associated with entity number: %d\n", entityNum);
}

void ScriptCamera_ReleaseRecord(int entityNum)
{
    ScriptCamera *camera = ScriptCamera_ForEntity(entityNum);
    DropLookTag(camera);
    // This number marks the record as free for the next spawn, so the tag reference is given up
    // before it.
    camera->entityNum = ENTITYNUM_NONE;
}

void SP_script_camera(GameEntity *ent)
{
    for (ScriptCamera &camera : g_scriptCameras)
    {
        if (camera.entityNum != ENTITYNUM_NONE)
            continue;
        camera.entityNum = ent->s.number;
        // Resets both modes, so a reused record starts from its own entity's place and angles and
        // not from the previous camera's targets.
        camera.lookMode = SCRIPT_CAMERA_LOOK_OWN_ANGLES;
        camera.positionMode = SCRIPT_CAMERA_POSITION_ENTITY;
        camera.lookTag = 0;   // a free record's tag went with it
        ent->flags |= FL_LINKTO_ENABLED;
        return;
    }
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hit max script_camera count [%d]\n", (int)SCRIPT_CAMERA_COUNT);
}

void ScriptCamera_SetPositionCurve(GameEntity *camera, int curve)
{
    ScriptCamera *record = RecordOf(camera);
    record->positionMode = SCRIPT_CAMERA_POSITION_CURVE;
    // Only the index is kept. Until the curve runs, the view stays at the record's stored
    // curvePosition.
    record->positionCurve = curve;
}

void ScriptCamera_SetLookAtCurve(GameEntity *camera, int curve)
{
    ScriptCamera *record = RecordOf(camera);
    record->lookMode = SCRIPT_CAMERA_LOOK_CURVE;
    record->lookCurve = curve;
}

void ScriptCamera_SetLookAtOrigin(GameEntity *camera, const Vec3 &point)
{
    ScriptCamera *record = RecordOf(camera);
    record->lookMode = SCRIPT_CAMERA_LOOK_POINT;
    Store(record->lookVector, point);
}

void ScriptCamera_SetLookAtDirection(GameEntity *camera, const Vec3 &direction)
{
    ScriptCamera *record = RecordOf(camera);
    record->lookMode = SCRIPT_CAMERA_LOOK_DIRECTION;
    Store(record->lookVector, direction);
}

// A tag held from an earlier tag look is not dropped here; it stays referenced until the next tag
// look or the record's release.
void ScriptCamera_SetLookAtEntity(GameEntity *camera, int entityNum)
{
    ScriptCamera *record = RecordOf(camera);
    record->lookMode = SCRIPT_CAMERA_LOOK_ENTITY;
    record->lookEntity = entityNum;
}

void ScriptCamera_SetLookAtEntityTag(GameEntity *camera, int entityNum, ScrStringId tag)
{
    ScriptCamera *record = RecordOf(camera);
    // With a single reference on the same tag, adding first goes 1, 2, 1; dropping first would
    // reach 0 and could free the string before it is stored again. A zero tag takes no reference.
    if (tag)
        Scr_AddRefToStringId(tag, kInst);   // first: the tag may be the one the record holds
    DropLookTag(record);
    record->lookMode = SCRIPT_CAMERA_LOOK_TAG;
    record->lookEntity = entityNum;
    record->lookTag = tag;
}

void ScriptCamera_TakeHold(GameEntity *player, int hideHud, int cameraFlag, int cameraViewFlag)
{
    Dvar_SetBoolByName("cg_drawHUD", !hideHud);
    // The HUD switch above applies whichever player is passed; the test guards only the client
    // fields below.
    if (player->s.number != 0 || !player->client)
        return;
    GameClient *client = player->client;
    if (cameraFlag)
        client->ps.otherFlags |= OTHERFLAG_SCRIPT_CAMERA;
    else
        client->ps.otherFlags &= ~OTHERFLAG_SCRIPT_CAMERA;
    // Stored as 0 or 1, so a script value of 4 becomes 1.
    client->scriptCameraView = cameraViewFlag != 0;
}

// Unlike taking the hold, this does not test for client 0, so it clears the fields of whichever
// player has a client. The HUD is switched on whatever its state was before the hold.
void ScriptCamera_ReleaseHold(GameEntity *player)
{
    Dvar_SetBoolByName("cg_drawHUD", true);
    if (!player->client)
        return;
    player->client->ps.otherFlags &= ~OTHERFLAG_SCRIPT_CAMERA;
    player->client->scriptCameraView = 0;
}

bool CG_IsScriptCameraActive(int localClientNum)
{
    return localClientNum == 0 && CG_GetCurrentScriptCamera(localClientNum) != nullptr;
}

void CG_ScriptCameraView(int localClientNum, ScriptCameraView *view)
{
    if (localClientNum != 0)
        return;
    ScriptCamera *camera = CG_GetCurrentScriptCamera(localClientNum);
    if (!camera)
        return;
    view->thirdPerson = camera->thirdPerson;
    // When the curve stops, curvePosition still holds the last point reached, so the camera rests
    // there instead of jumping back to its entity.
    if (camera->positionMode == SCRIPT_CAMERA_POSITION_CURVE)
    {
        Vec3 point;
        if (CurvePoint(camera->positionCurve, &point))
            Store(camera->curvePosition, point);
        view->origin = ToVec3(camera->curvePosition);
    }
    else
    {
        Vec3 origin, angles;
        // On failure the origin the caller supplied is kept. The angles are ignored here; ViewAxis
        // asks for them again if its mode needs them.
        if (CG_GetScriptCameraEntityPlacement(localClientNum, camera->entityNum, &origin, &angles))
            view->origin = origin;
    }
    // Must come after the origin is set, because the look modes that aim at a point measure from
    // view->origin.
    ViewAxis(localClientNum, camera, view);
}
