// Spawn routines of the simplest map classes: named points, volumes for
// scripts, the map's primary lights and sound blends; and the placement of
// players that the spawn, link and script code share.
#include <math.h>
#include <stdlib.h>

#include "core/core.h"
#include "game/g_local.h"
#include "renderer/renderer.h"
#include "server/server.h"

namespace
{
// Sets up the plainest map entities and moves players into place. The spawn routines receive an
// entity whose map keys are already stored, fill in its state and box, and free it when its brush
// model or primary light cannot be had. Player placement runs in a fixed order: the origin first,
// then view angles held within the prone limits, then delta angles worked out from those view
// angles, and linking last, so that the world sees the finished position.
enum
{
    LIGHT_SPAWNFLAG_PRIMARY = 0x10,
    FL_PRIMARY_LIGHT = 0x800,
    ENTITY_HANDLER_LIGHT = 28,
    EF_NONSOLID_BMODEL = 0x1,
    EF_TELEPORT_BIT = 0x2,
    PRONE_PITCH_CAP = 45,
    PITCH = 0,
    YAW = 1,
};

// True only when the dvar exists and is off. A dvar that was never registered does not count as
// off, so primary lights still spawn then.
bool ClientSideLightsOff()
{
    return Dvar_FindVar("g_client_side_lights") && !Dvar_GetBool("g_client_side_lights");
}

// Wraps the difference of two angles into [-180, 180).
float AngleDelta180(float a, float b)
{
    // The shorter way round is what counts: for 10 and 350 the raw difference of -340 becomes 20.
    return AngleNormalize180(a - b);
}
}   // namespace

void SP_info_notnull(GameEntity *ent)
{
    // A copy is passed, so the pointer given to G_SetOrigin does not lead into the entity being
    // changed.
    const Vec3 origin = ent->currentOrigin;
    G_SetOrigin(ent, &origin.x);
}

void SP_info_volume(GameEntity *ent)
{
    if (!SV_SetBrushModel(ent))
    {
        Com_PrintError(CON_CHANNEL_ERROR, "Killing info_volume at (%f %f %f) because the brush model is invalid.\n",
                       ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
        G_FreeEntity(ent);
        return;
    }
    // These come after the brush model is set and before the link, so the volume is linked without
    // contents and is not sent to clients.
    ent->s.lerp.eFlags |= EF_NONSOLID_BMODEL;
    ent->contents = 0;
    ent->svFlags = SVF_NOCLIENT;
    SV_LinkEntity(ent);
}

void SP_light(GameEntity *ent)
{
    const char *number;
    // All three conditions must hold for the entity to stay: a "pl#" key, the primary spawnflag,
    // and lights not switched off. The default "0" is never used as an index, because a missing
    // key ends here.
    if (!G_SpawnString(&level.spawnVars, "pl#", "0", &number) || !(ent->spawnflags & LIGHT_SPAWNFLAG_PRIMARY) ||
        ClientSideLightsOff())
    {
        G_FreeEntity(ent);
        return;
    }
    const int index = atoi(number);
    const CompiledPrimaryLight *light = R_GetCompiledPrimaryLight(index);
    if (!light)
    {
        // The number comes from the map's entity string: one the map's
        // lights do not have names nothing to take.
        Com_PrintError(CON_CHANNEL_ERROR, "Killing light at (%f %f %f) because primary light %i does not exist.\n",
                       ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z, index);
        G_FreeEntity(ent);
        return;
    }
    ent->s.index = index;

    float brightest = light->colour[0];
    if (light->colour[1] > brightest)
        brightest = light->colour[1];
    if (light->colour[2] > brightest)
        brightest = light->colour[2];
    // A black light has nothing to normalise: it keeps its zero colour.
    float colour[4] = {0, 0, 0, 0};
    // Splits the colour into a hue whose largest part is 1 and a separate intensity. A light of
    // (2, 1, 0.5) gives (1, 0.5, 0.25) with intensity 2.
    if (brightest > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            colour[i] = light->colour[i] / brightest;
    }
    else
    {
        brightest = 0.0f;
    }
    LerpEntityStatePrimaryLight &state = ent->s.lerp.u.primaryLight;
    Byte4PackRgba(colour, state.colorAndExp);
    // The exponent takes the fourth byte, so it must be stored after the colour is packed, or the
    // packed zero would overwrite it.
    state.colorAndExp[3] = light->exponent;
    state.intensity = brightest;
    state.radius = light->radius;
    state.cosHalfFovOuter = light->cosHalfFovOuter;
    state.cosHalfFovInner = light->cosHalfFovInner;

    Vec3 angles;
    // The entity's angles face against the light's stored direction, hence the negated vector.
    Vec3ToAngles(Vec3Scale(light->dir, -1.0f), angles);
    G_SetAngle(ent, &angles.x);
    G_SetOrigin(ent, &light->origin.x);
    // The box is a cube that reaches the light's radius along each axis. It must be in place
    // before the entity is linked.
    ent->mins = {-light->radius, -light->radius, -light->radius};
    ent->maxs = {light->radius, light->radius, light->radius};
    ent->flags |= FL_PRIMARY_LIGHT;
    ent->s.eType = ET_PRIMARY_LIGHT;
    ent->handler = ENTITY_HANDLER_LIGHT;
    SV_LinkEntity(ent);
}

void SP_sound_blend(GameEntity *ent)
{
    ent->s.lerp.u.soundBlend.lerp = 0.0f;
    ent->s.lerp.u.soundBlend.volumeScale = 1.0f;
    ent->contents = 0;
    ent->s.eType = ET_SOUND_BLEND;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    ent->s.eventParms[0] = 0;
    ent->s.eventParms[1] = 0;
}

// The entity's client must exist. The teleport bit is flipped rather than set, because a bit that
// was already set would show no change at the next placement.
void G_SetClientOrigin(const float *origin, GameEntity *ent)
{
    PlayerState &ps = ent->client->ps;
    ps.origin[0] = origin[0];
    ps.origin[1] = origin[1];
    ps.origin[2] = origin[2] + 1.0f;
    // Clients see the flag change and do not interpolate across the jump.
    ps.eFlags ^= EF_TELEPORT_BIT;
    // The entity state is made from the player state, so this has to follow both the new origin
    // and the flipped bit. The entity's own origin is also read back from there and so includes
    // the lift: a z of 64 becomes 65 in both.
    BG_PlayerStateToEntityState(&ps, &ent->s, true);
    ent->currentOrigin = Vec3Make(ps.origin[0], ps.origin[1], ps.origin[2]);
}

void G_SetClientViewAngles(GameEntity *ent, const float *angles)
{
    PlayerState &ps = ent->client->ps;
    float view[3] = {angles[0], angles[1], angles[2]};
    // Prone players on an active turret are exempt from the limits, as are players who are not
    // prone.
    if ((ps.pm_flags & PMF_PRONE) && !(ps.eFlags & EF_TURRET_ACTIVE))
    {
        const Dvar *yawCapDvar = Dvar_FindVar("bg_prone_yawcap");
        const float yawCap = yawCapDvar ? yawCapDvar->current.value : 85.0f;
        const float yawDelta = AngleDelta180(ps.proneDirection, view[YAW]);
        // With a prone direction of 100, a wanted yaw of 0 and a cap of 85, the difference is 100
        // and the excess 15, so the yaw is held at 100 - 85 = 15. A negative excess holds the view
        // on the other side.
        if (yawDelta > yawCap || yawDelta < -yawCap)
        {
            const float excess = yawDelta > yawCap ? yawDelta - yawCap : yawDelta + yawCap;
            ps.delta_angles[YAW] += excess;
            view[YAW] = AngleNormalize360(excess > 0.0f ? ps.proneDirection - yawCap : ps.proneDirection + yawCap);
        }
        const float pitchDelta = AngleDelta180(ps.proneTorsoPitch, view[PITCH]);
        if (pitchDelta > PRONE_PITCH_CAP || pitchDelta < -PRONE_PITCH_CAP)
        {
            const float excess =
                pitchDelta > PRONE_PITCH_CAP ? pitchDelta - PRONE_PITCH_CAP : pitchDelta + PRONE_PITCH_CAP;
            ps.delta_angles[PITCH] += excess;
            view[PITCH] = AngleNormalize180(excess > 0.0f ? ps.proneTorsoPitch - PRONE_PITCH_CAP
                                                          : ps.proneTorsoPitch + PRONE_PITCH_CAP);
        }
    }
    ent->currentAngles = Vec3Make(view[0], view[1], view[2]);
    for (int i = 0; i < 3; ++i)
        ps.viewangles[i] = view[i];
    // Must follow the store to viewangles, which the delta angles are computed from.
    G_SetClientDeltaAngles(ent->client);
}

void G_SetClientDeltaAngles(GameClient *client)
{
    for (int i = 0; i < 3; ++i)
    {
        // Command angles are 16-bit fractions of a turn. The delta is what must be added to them
        // to give the view, wrapped to at least -180 and below 180. With a view of 350 and a
        // command of 16384 (90 degrees), 260 wraps to -100.
        const float delta = client->ps.viewangles[i] - client->cmd.angles[i] * (360.0f / 65536.0f);
        client->ps.delta_angles[i] = 360.0f * (delta / 360.0f - floorf(delta / 360.0f + 0.5f));
    }
}

void G_SetPlayerPlacement(GameEntity *ent, const float *origin, const float *angles)
{
    // The pitch is cleared after the view angles are set, since that call writes currentAngles.
    // The player state keeps its pitch, so the view itself does not level out.
    G_SetClientOrigin(origin, ent);
    G_SetClientViewAngles(ent, angles);
    if (!ent->tagInfo)
        ent->currentAngles.x = 0.0f;
    SV_LinkEntity(ent);
}
