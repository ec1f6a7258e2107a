// Entity display objects: rebuilt from the model and its attachments, their
// animation trees, skeletons once a skeleton frame and bone and tag queries.
#include "game/g_local.h"

#include <string.h>

#include "game/g_taglink.h"

// CLIENT_STUB: the bodies below are filled by the display-object work.
void G_DObjUpdate(GameEntity *) {}
void G_DObjFree(GameEntity *) {}
XAnimTree *G_GetEntAnimTree(GameEntity *ent) { return ent->animTree; }
XAnimTree *G_GetAnimTreeByType(int, int) { return nullptr; }
void G_DObjControllers(GameEntity *, const uint32_t *) {}
void G_DObjCalcBone(GameEntity *, int) {}
const BoneMatrix *G_DObjGetLocalBoneMatrix(GameEntity *, int) { return nullptr; }
void G_DObjGetWorldBoneMatrix(GameEntity *, int, Matrix43 *out) { memset(out, 0, sizeof(*out)); }
void G_DObjGetWorldBonePos(GameEntity *, int, Vec3 *out) { *out = {0, 0, 0}; }
int G_DObjGetWorldTagPos(GameEntity *, ScrStringId, Vec3 *) { return 0; }
int G_GetVehicleSeatTagPoint(GameEntity *, int, Vec3 *) { return 0; }
