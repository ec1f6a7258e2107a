// Script cameras: the 16 records that cut-scene scripts fill (where the camera
// is and what it looks at), the hold that puts the first player's view behind
// a camera, and the view the client game builds from the current record.
#pragma once

#include "core/core.h"
#include "game/game.h"

struct GameEntity;

// Saved with the level and read by the client game in the same process.
static_assert(sizeof(ScriptCamera) == 68, "ScriptCamera layout");

enum
{
    SCRIPT_CAMERA_LOOK_OWN_ANGLES = 0,
    SCRIPT_CAMERA_LOOK_ENTITY = 1,
    SCRIPT_CAMERA_LOOK_TAG = 2,
    SCRIPT_CAMERA_LOOK_POINT = 3,
    SCRIPT_CAMERA_LOOK_CURVE = 4,
    SCRIPT_CAMERA_LOOK_DIRECTION = 5,

    SCRIPT_CAMERA_POSITION_ENTITY = 0,
    SCRIPT_CAMERA_POSITION_CURVE = 1,

    OTHERFLAG_SCRIPT_CAMERA = 0x1,   // otherFlags of a player whose view a script camera holds
};

// The record of the camera entity; without one the level ends ("Unable to
// find camera associated with entity number: %d\n").
ScriptCamera *ScriptCamera_ForEntity(int entityNum);
// Freeing a camera entity gives its record back (and the tag it looked at).
void ScriptCamera_ReleaseRecord(int entityNum);

void ScriptCamera_SetPositionCurve(GameEntity *camera, int curve);
void ScriptCamera_SetLookAtCurve(GameEntity *camera, int curve);
void ScriptCamera_SetLookAtOrigin(GameEntity *camera, const Vec3 &point);
void ScriptCamera_SetLookAtDirection(GameEntity *camera, const Vec3 &direction);
void ScriptCamera_SetLookAtEntity(GameEntity *camera, int entityNum);
// The record holds its own reference to the tag.
void ScriptCamera_SetLookAtEntityTag(GameEntity *camera, int entityNum, ScrStringId tag);

// "cg_drawHUD" becomes the opposite of hideHud; for client 0 only, the
// player-state bit follows cameraFlag and the client's camera-view flag
// cameraViewFlag.
void ScriptCamera_TakeHold(GameEntity *player, int hideHud, int cameraFlag, int cameraViewFlag);
// The HUD comes back and the player state's bit and camera-view flag clear.
void ScriptCamera_ReleaseHold(GameEntity *player);

// The view parameters a camera writes.
struct ScriptCameraView
{
    Vec3 origin;
    Axis3 axis;        // forward, left, up
    int thirdPerson;   // the client's third-person flag
};

// Whether the first local client looks through a camera; other local clients never do.
bool CG_IsScriptCameraActive(int localClientNum);
// The first local client's view from its current camera record: position
// from the camera entity or its curve, axis by the look mode. Other local
// clients and a client without a camera leave the view as it is.
void CG_ScriptCameraView(int localClientNum, ScriptCameraView *view);

// ---------------------------------------------------------------------------
// What the view asks of the client game and of the script curves
// (g_script_camera_seams.cpp until they exist).

// The record the local client looks through, or null.
ScriptCamera *CG_GetCurrentScriptCamera(int localClientNum);
// The client-game position and angles of an entity; false when the client
// game has no such entity (numbers 1024 and above are its own entities).
bool CG_GetScriptCameraEntityPlacement(int localClientNum, int entityNum, Vec3 *origin, Vec3 *angles);
// The world position of a tag of an entity's display object; false when the
// entity has no display object or the object has no such tag.
bool CG_GetScriptCameraEntityTagPos(int localClientNum, int entityNum, ScrStringId tag, Vec3 *out);
// Whether the curve is in use and advancing; out-of-range indexes are not.
bool Curve_IsRunning(int curve);
