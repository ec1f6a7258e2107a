// Entity methods that ride one entity on another (linkto, unlink and the
// player links with their view arcs), the ground reference and move-speed
// scale of players, and the camera methods that fill a script camera's
// record and put the first player's view behind it.
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/scr/g_script_camera.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Joins entities to parents and players to moving views. A link method checks its caller, reads
// the parent and optional arguments, makes the link through G_EntLinkTo or G_EntLinkToWithOffset,
// and then has the linked entity's state offsets set. Player links also write the view settings in
// GameClient and its player state, which ScrCmd_Unlink partly resets. The camera methods pass
// curves, points, directions or entities to the ScriptCamera functions, while playerlinktocamera
// takes a hold on the player that unlinking can release. An ordinary entity needs enableLinkTo
// before linkTo accepts it.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kEntityClass = 0;   // the script object class of entities

enum
{
    // Set by ScrCmd_EnableLinkTo and demanded by ScrCmd_LinkTo; the player links do not look at
    // it.
    FL_LINKTO_ENABLED = 0x800,
    LINKFLAG_DELTA = 0x1,        // the link keeps the player's view relative to where it was
    LINKFLAG_TAG_ANGLES = 0x2,   // the view follows the tag's angles
};

// Both the default and the upper limit of an arc: 180 degrees to either side is the full circle.
constexpr float kDefaultArc = 180.0f;

// Used in error texts; an unset classname gives an empty string rather than a lookup of id 0.
const char *ClassnameOf(const GameEntity *ent)
{
    return ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
}

const char *TypeNameOf(const GameEntity *ent)
{
    // Temp entities are recognised by classname before eType is looked up. The first test keeps an
    // unset classname from matching.
    if (ent->classname && ent->classname == scr_const.tempEntity)
        return "TEMP_ENTITY";
    const char *name = BG_GetEntityTypeName(ent->s.eType);
    return name ? name : "";
}

// The tag argument at index when it is present and defined, lower-cased; the
// empty tag is no tag (0).
ScrStringId TagParam(unsigned index)
{
    // An undefined argument counts as absent, so a script can leave the tag out and still pass the
    // arguments after it.
    if (Scr_GetNumParam(kInst) <= index || Scr_GetType(kInst, index) == SCR_TYPE_UNDEFINED)
        return 0;
    const ScrStringId tag = Scr_GetConstLowercaseString(kInst, index);
    return tag && Scr_StringFromId(tag, kInst)[0] ? tag : 0;
}

float FloatParamOr(unsigned index, float fallback)
{
    // The fallback covers a missing argument only; one that is present, even if undefined, is read
    // as a float.
    return Scr_GetNumParam(kInst) > index ? Scr_GetFloat(kInst, index) : fallback;
}

int IntParamOr(unsigned index, int fallback)
{
    return Scr_GetNumParam(kInst) > index ? Scr_GetInt(kInst, index) : fallback;
}

Vec3 VectorParam(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return Vec3{v[0], v[1], v[2]};
}

// The calling entity when it has a client; null after the error.
GameEntity *LinkPlayerForRef(scr_entref_t entref, const char *message)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // A null entity skips the error and is returned as it is, so callers need just one null test.
    if (ent && !ent->client)
    {
        Scr_ObjectError(kInst, message);
        return nullptr;
    }
    return ent;
}

// The calling entity when it is a script camera; null after the error.
GameEntity *CameraForRef(scr_entref_t entref, const char *message)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // The same pattern as LinkPlayerForRef: null passes through, and a wrong classname raises the
    // caller's message.
    if (ent && ent->classname != scr_const.script_camera)
    {
        Scr_Error(kInst, message, false);
        return nullptr;
    }
    return ent;
}

void ModelName(int modelIndex, char *buffer, int size)
{
    SV_GetConfigstring(CS_MODELS + modelIndex, buffer, size);
}

// Why linking to the parent failed, most telling first.
void LinkToError(GameEntity *parent, ScrStringId tag)
{
    // Called after a link has failed, to find a reason by testing again. A missing DObj is split
    // into "no model" and "invalid model", then the tag is checked, and the general message is
    // left for any other cause.
    char model[256];
    const DObj *obj = Com_GetServerDObj(parent->s.number);
    if (!obj)
    {
        if (!parent->model)
        {
            Scr_Error(kInst, "failed to link entity since parent has no model", false);
            return;
        }
        ModelName(parent->model, model, sizeof(model));
        Scr_Errorf(kInst, false, "failed to link entity since parent model '%s' is invalid", model);
        return;
    }
    // Tag 0 means the parent itself, so there is no bone to look for.
    if (tag && SV_DObjGetBoneIndex(parent, tag) < 0)
    {
        // The dvar pointer is tested before its value is read.
        if (developer && developer->current.integer)
            DObjDumpInfo(obj);
        ModelName(parent->model, model, sizeof(model));
        Scr_Errorf(kInst, false, "failed to link entity since tag '%s' does not exist in parent model '%s'",
                   Scr_StringFromId(tag, kInst), model);
        return;
    }
    Scr_Error(kInst, "failed to link entity", false);
}

// The world angles of the tag (or the parent itself) the player hangs at.
void TagWorldAngles(GameEntity *ent, Vec3 *angles)
{
    // Takes the matrix from the entity's current link, so the link must exist before this is
    // called.
    Matrix43 tag;
    G_GetTagLinkMatrix(ent, &tag);
    Axis3 axis;
    for (int i = 0; i < 3; ++i)
        axis[i] = tag.row[i];
    AxisToAngles(axis, *angles);
}

// playerlinkto and playerlinktodelta: the arguments, the link and the view
// that follows it.
void PlayerLinkTo(scr_entref_t entref, bool delta)
{
    // Arguments by index: 0 parent, 1 tag, 2 view fraction, 3 to 6 the arcs, 7 whether the view
    // follows the tag's angles. All but the parent are optional.
    GameEntity *ent = LinkPlayerForRef(entref, "not a player entity");
    if (!ent)
        return;
    GameEntity *parent = Scr_GetEntity(0);
    if (!parent)
        return;
    GameClient *client = ent->client;
    PlayerState *ps = &client->ps;

    const ScrStringId tag = TagParam(1);
    const float viewFraction = FloatParamOr(2, 0.0f);
    float arcs[4];   // right, left, top, bottom
    for (int i = 0; i < 4; ++i)
    {
        // Each arc is held to 0..180: -10 becomes 0 and 200 becomes 180.
        const float arc = FloatParamOr(3 + (unsigned)i, kDefaultArc);
        arcs[i] = arc < 0.0f ? 0.0f : arc > kDefaultArc ? kDefaultArc : arc;
    }
    // The clamp reads lower and upper pitch, then lower and upper yaw.
    client->linkArcs[0] = -arcs[2];
    // The lower limits are stored negated, so each pair encloses 0. Right 30, left 40, top 20 and
    // bottom 10 give the limits -20, 10, -30, 40.
    client->linkArcs[1] = arcs[3];
    client->linkArcs[2] = -arcs[0];
    client->linkArcs[3] = arcs[1];
    if (IntParamOr(7, 0))
        ps->linkFlags |= LINKFLAG_TAG_ANGLES;
    else
        ps->linkFlags &= ~LINKFLAG_TAG_ANGLES;

    // This and the next lines replace what ScrCmd_PlayerLinkToAbsolute may have set earlier: its
    // fraction of 1, linkState[1] and the free-look flag.
    client->linkViewFraction = viewFraction;
    client->linkState[0] = 0;
    client->linkState[1] = 0;
    ps->pm_flags &= ~PMF_LINKED_FREE_LOOK;
    if (delta)
    {
        ps->linkFlags |= LINKFLAG_DELTA;
        parent->svFlags &= ~SVF_NOCLIENT;   // the clients need the parent to place the view
    }
    else
    {
        ps->linkFlags &= ~LINKFLAG_DELTA;
    }

    if (!G_EntLinkTo(ent, parent, tag))
    {
        Scr_Error(kInst, "failed to link entity", false);
        return;
    }
    // Both calls work on the link just made, so they cannot move above G_EntLinkTo.
    G_CalcTagLinkOffset(ent, false);
    G_SetLinkedEntityStateOffsets(ent);

    Vec3 tagAngles;
    TagWorldAngles(ent, &tagAngles);
    // Needs the arcs stored above and the tag's angles from the finished link.
    G_SetViewAngleClampFromLink(ps, client->linkArcs, tagAngles);
    // Without the tag-angles flag the angles are written as 0, which also clears those of an
    // earlier link.
    for (int i = 0; i < 3; ++i)
        ps->linkAngles[i] = (ps->linkFlags & LINKFLAG_TAG_ANGLES) ? tagAngles[i] : 0.0f;
}

// The hold of playerlinktocamera's arguments: hide HUD, then the camera flag
// and the camera-view flag (both 1 unless given); with only the camera, or
// more arguments than it takes, the HUD is hidden and both flags are 1.
void TakeCameraHold(GameEntity *player)
{
    // The count includes the camera as argument 0, so two arguments mean the camera and the HUD
    // flag. With four, say camera, 0, 1, 0, the hold gets HUD 0, camera flag 0 and camera-view
    // flag 1.
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2 || count > 5)
    {
        ScriptCamera_TakeHold(player, 1, 1, 1);
        return;
    }
    const int hideHud = Scr_GetInt(kInst, 1);
    if (count >= 3)
        (void)Scr_GetInt(kInst, 2);   // read and ignored
    const int cameraFlag = count >= 4 ? Scr_GetInt(kInst, 3) : 1;
    const int cameraViewFlag = count == 5 ? Scr_GetInt(kInst, 4) : 1;
    ScriptCamera_TakeHold(player, hideHud, cameraFlag, cameraViewFlag);
}
}   // namespace

void ScrCmd_LinkTo(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    GameEntity *parent = Scr_GetEntity(0);
    if (!parent)
        return;
    // The opt-in is tested after the parent has been read, so a bad parent is reported first.
    if (!(ent->flags & FL_LINKTO_ENABLED))
    {
        Scr_Errorf(kInst, false, "entity (classname: '%s', type: '%s') does not currently support linkTo",
                   ClassnameOf(ent), TypeNameOf(ent));
        return;
    }
    const unsigned count = Scr_GetNumParam(kInst);
    const ScrStringId tag = TagParam(1);
    bool linked;
    // Without explicit offsets the offset is worked out after the link is made. From three
    // arguments on the script supplies it and it goes in with the link, so that step is skipped.
    if (count <= 2)
    {
        linked = G_EntLinkTo(ent, parent, tag) != 0;
        if (linked)
            G_CalcTagLinkOffset(ent, false);
    }
    else
    {
        const Vec3 originOffset = VectorParam(2);
        // With an origin offset alone the angle offset is zero.
        const Vec3 anglesOffset = count > 3 ? VectorParam(3) : Vec3{0, 0, 0};
        linked = G_EntLinkToWithOffset(ent, parent, tag, originOffset, anglesOffset) != 0;
    }
    if (!linked)
    {
        LinkToError(parent, tag);
        return;
    }
    // Shared by both branches, and reached only once a link exists.
    G_SetLinkedEntityStateOffsets(ent);
}

void ScrCmd_Unlink(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Done for any entity; what follows concerns players.
    G_EntUnlink(ent);
    if (!ent->client)
        return;
    // Undoes the view settings a player link leaves behind, so that they do not act on an unlinked
    // player.
    ent->client->linkViewFraction = 0.0f;
    ent->client->linkState[1] = 0;
    ent->client->ps.pm_flags &= ~PMF_LINKED_FREE_LOOK;
    // Ends the hold taken by playerlinktocamera. It applies to entity 0 alone, and only while the
    // script camera is active.
    if (ent->s.number == 0 && CG_IsScriptCameraActive(0))
        ScriptCamera_ReleaseHold(ent);
}

void ScrCmd_EnableLinkTo(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Enabling twice is an error, not a silent repeat.
    if (ent->flags & FL_LINKTO_ENABLED)
    {
        Scr_Error(kInst, "entity already has linkTo enabled", false);
        return;
    }
    // Just general entities without a physics object can opt in; the error names classname and
    // type so that the script's author can tell which entity was refused.
    if (ent->s.eType != ET_GENERAL || ent->physicsObject)
    {
        Scr_Errorf(kInst, false, "entity (classname: '%s', type: '%s') does not currently support enableLinkTo",
                   ClassnameOf(ent), TypeNameOf(ent));
        return;
    }
    ent->flags |= FL_LINKTO_ENABLED;
}

void ScrCmd_PlayerLinkTo(scr_entref_t entref)
{
    PlayerLinkTo(entref, false);
}

void ScrCmd_PlayerLinkToDelta(scr_entref_t entref)
{
    PlayerLinkTo(entref, true);
}

void ScrCmd_PlayerLinkToAbsolute(scr_entref_t entref)
{
    GameEntity *ent = LinkPlayerForRef(entref, "Not a player entity");
    if (!ent)
        return;
    ScrEntRef parentRef;
    // The order matters: the count is tested before argument 0 is read, and entnum is looked at
    // only after G_GetClassObjectParam has filled the reference.
    if (Scr_GetNumParam(kInst) < 1 || !G_GetClassObjectParam(0, kEntityClass, &parentRef) ||
        parentRef.entnum >= MAX_GENTITIES)
    {
        Scr_ParamError(0, kInst, "Not an entity");
        return;
    }
    GameEntity *parent = &g_entities[parentRef.entnum];
    const ScrStringId tag = TagParam(1);
    GameClient *client = ent->client;
    // A fixed fraction of 1 together with free look, where the other player links take the
    // fraction from the script and clear free look. No arcs are read and no view clamp is set
    // here.
    client->linkViewFraction = 1.0f;
    client->linkState[1] = 1;
    client->ps.pm_flags |= PMF_LINKED_FREE_LOOK;
    for (float &angle : client->ps.linkAngles)
        angle = 0.0f;
    client->ps.linkFlags |= LINKFLAG_DELTA;
    // With tag 0 the player is linked to the parent itself.
    if (!G_EntLinkTo(ent, parent, tag))
    {
        Scr_Error(kInst, "Failed to link entity", false);
        return;
    }
    G_CalcTagLinkOffset(ent, false);
    G_SetLinkedEntityStateOffsets(ent);
}

void ScrCmd_PlayerLinkToCamera(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    GameEntity *camera = Scr_GetEntity(0);
    if (!camera)
        return;
    if (camera->classname != scr_const.script_camera)
    {
        Scr_Error(kInst, "PlayerLinkToCamera(): entity is not a script_camera", false);
        return;
    }
    // The camera has been checked by now; the hold takes just the player and the three flags,
    // which are read from the same argument list.
    TakeCameraHold(ent);
}

void ScrCmd_CameraLinkToCurve(scr_entref_t entref)
{
    GameEntity *camera = CameraForRef(entref, "cameralinktocurve(): entity is not a script_camera");
    // The curve index is read only once the caller is known to be a script camera.
    if (camera)
        ScriptCamera_SetPositionCurve(camera, Scr_GetInt(kInst, 0));
}

void ScrCmd_SetLookAtCurve(scr_entref_t entref)
{
    GameEntity *camera = CameraForRef(entref, "setlookatcurve(): entity is not a script_camera");
    if (camera)
        ScriptCamera_SetLookAtCurve(camera, Scr_GetInt(kInst, 0));
}

void ScrCmd_SetLookAtOrigin(scr_entref_t entref)
{
    GameEntity *camera = CameraForRef(entref, "setlookatorigin(): entity is not a script_camera");
    if (camera)
        ScriptCamera_SetLookAtOrigin(camera, VectorParam(0));
}

void ScrCmd_SetLookAtDirection(scr_entref_t entref)
{
    GameEntity *camera = CameraForRef(entref, "setlookatdirection(): entity is not a script_camera");
    if (camera)
        ScriptCamera_SetLookAtDirection(camera, VectorParam(0));
}

void ScrCmd_SetLookAtEntity(scr_entref_t entref)
{
    GameEntity *camera = CameraForRef(entref, "setlookatentity(): entity is not a script_camera");
    if (!camera)
        return;
    GameEntity *target = Scr_GetEntity(0);
    if (!target)
        return;
    // The tag is read only when exactly two arguments are given; otherwise, or when it is empty,
    // the camera looks at the entity itself.
    const ScrStringId tag = Scr_GetNumParam(kInst) == 2 ? TagParam(1) : 0;
    // The target is handed over by entity number, not by pointer.
    if (tag)
        ScriptCamera_SetLookAtEntityTag(camera, target->s.number, tag);
    else
        ScriptCamera_SetLookAtEntity(camera, target->s.number);
}

void ScrCmd_PlayerSetGroundReferenceEnt(scr_entref_t entref)
{
    GameEntity *ent = LinkPlayerForRef(entref, "not a player entity");
    if (!ent)
        return;
    // Tested before Scr_GetEntity, which would raise an error for undefined; here undefined is the
    // way to clear the reference.
    if (Scr_GetType(kInst, 0) == SCR_TYPE_UNDEFINED)
    {
        ent->client->groundRefEnt = ENTITYNUM_NONE;
        return;
    }
    GameEntity *ground = Scr_GetEntity(0);
    // Stored as a number. An argument that is no entity leaves the previous reference in place.
    if (ground)
        ent->client->groundRefEnt = ground->s.number;
}

void ScrCmd_SetMoveSpeedScale(scr_entref_t entref)
{
    GameEntity *ent = LinkPlayerForRef(entref, "not a player entity");
    // Stored as the script gives it, with no range applied at this point.
    if (ent)
        ent->client->moveSpeedScale = Scr_GetFloat(kInst, 0);
}
