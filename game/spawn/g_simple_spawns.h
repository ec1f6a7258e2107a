// Entity debug information (boxes and 3-D texts drawn into the client's
// server-side debug pools), the spawn routines of the simplest map classes
// and the placement of players. Included through game/game.h.
#pragma once

#include "core/core.h"

struct GameEntity;
struct GameClient;

// Run by the frame: "g_entinfo" and "g_drawEntBBoxes".
void G_ShowEntityInfo();
void G_DrawEntityBBoxes();
// The "entinfo" routine of the handler rows that show no more than a box,
// the entity's number, names and health.
void G_EntInfoGeneric(GameEntity *ent, const float *viewOrigin);
// Where an entity's text goes (the centre of its world bounds), how large it
// is drawn and how far the entity is from the view.
void G_EntInfoTextPlacement(Vec3 *textOrigin, const Vec3 &viewOrigin, float *scale, const GameEntity *ent,
                            float *distance);
// A 3-D text for this frame, when the client's debug-string pool exists and
// takes it.
void G_AddDebugString(const Vec3 &origin, const float *colour, float scale, const char *text);

// Spawn routines of "info_notnull", "info_volume", "light" and "sound_blend".
void SP_info_notnull(GameEntity *ent);
void SP_info_volume(GameEntity *ent);
void SP_light(GameEntity *ent);
void SP_sound_blend(GameEntity *ent);

// Players: the origin is raised by 1 unit and marked as a teleport; view
// angles are held within the prone limits and the delta angles follow them.
void G_SetClientOrigin(const float *origin, GameEntity *ent);
void G_SetClientViewAngles(GameEntity *ent, const float *angles);
void G_SetClientDeltaAngles(GameClient *client);
// Both of the above, the pitch of currentAngles cleared unless the player is
// linked to a parent, and the player linked.
void G_SetPlayerPlacement(GameEntity *ent, const float *origin, const float *angles);
