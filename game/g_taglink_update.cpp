// Linked entities follow their tag: offsets, placement, and linked players
// moved with collision.
#include "game/g_local.h"

#include <string.h>

#include "game/g_taglink.h"

// CLIENT_STUB: the bodies below are filled by the display-object work.
void G_GetTagLinkMatrix(GameEntity *, Matrix43 *out) { memset(out, 0, sizeof(*out)); }
int G_EntLinkToWithOffset(GameEntity *, GameEntity *, ScrStringId, const Vec3 &, const Vec3 &) { return 0; }
void G_CalcTagLinkOffset(GameEntity *, bool) {}
void G_UpdateTagLinkedEntity(GameEntity *) {}
void G_UpdateTagLinkedPlayer(GameEntity *) {}
void G_PlaceLinkedEntity(GameEntity *, int) {}
