// A player's display object: rebuilt from the body model, the weapon's models
// and the attached models whenever the weapon or the models change.
#include <string.h>

#include "animation/animation.h"
#include "gameshared/bg_player_anim.h"
#include "script/script.h"

namespace
{
enum
{
    PLAYER_DOBJ_MAX_MODELS = DOBJ_MAX_SUBMODELS,
};
}   // namespace

// Keeps the display object matching the player, using the weapon, weapon model and dirty flag
// stored on the client to tell whether it is out of date. An unchanged object is left alone;
// otherwise the old one is freed before its replacement is created under the same entity number.
void BG_UpdatePlayerDObj(DObj *obj, EntityState *es, ClientInfo *ci, uint32_t ignoreCollision)
{
    if (!globalScriptData)
        return;
    const PlayerAnimCallbacks &callbacks = globalScriptData->callbacks;
    const bool hidesWeapon = (es->lerp.eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) != 0;
    // On a turret or in a vehicle the weapon counts as 0, so getting on or off while holding one
    // changes the comparison below and triggers a rebuild.
    const int weapon = hidesWeapon ? 0 : es->weapon;
    const uint8_t weaponModel = (uint8_t)es->weaponModel;
    if (!ci->pXAnimTree || !ci->infoValid || !ci->model[0])
    {
        if (ci->pXAnimTree)
            bgPlayerAnimTree.clear(ci->pXAnimTree);
        if (obj && callbacks.freeDObj)
            callbacks.freeDObj(es->number);
        return;
    }
    if (obj && ci->dobjWeapon == weapon && ci->dobjWeaponModel == weaponModel && !ci->dobjDirty)
        return;
    if (obj && callbacks.freeDObj)
        callbacks.freeDObj(es->number);
    if (!callbacks.findModel || !callbacks.createDObj)
        return;

    DObjModel models[PLAYER_DOBJ_MAX_MODELS];
    memset(models, 0, sizeof(models));
    int count = 0;
    models[count++].model = (XModel *)callbacks.findModel(ci->model);
    if (callbacks.weaponModels)
    {
        // The callback fills from the given slot; it may add fewer than the room left.
        const int added = callbacks.weaponModels(weapon, weaponModel, &models[count]);
        // The count is capped to leave one slot for the body and one per attachment, so the loop
        // below stays within the array.
        if (added > 0)
            count += added < PLAYER_DOBJ_MAX_MODELS - CLIENTINFO_ATTACHMENTS - 1
                         ? added
                         : PLAYER_DOBJ_MAX_MODELS - CLIENTINFO_ATTACHMENTS - 1;
    }
    for (int i = 0; i < CLIENTINFO_ATTACHMENTS; ++i)
    {
        if (!ci->attachModelNames[i][0])
            continue;
        DObjModel &m = models[count++];
        m.model = (XModel *)callbacks.findModel(ci->attachModelNames[i]);
        m.parentTag = Scr_FindLowercaseString(ci->attachTagNames[i], 0);
        // The bit belongs to the attachment slot, not the model's position: mask 4 marks slot 2
        // even when slots 0 and 1 are empty.
        m.ignoreCollision = (uint8_t)((ignoreCollision >> i) & 1);
    }
    callbacks.createDObj(models, count, ci->pXAnimTree, es->number);
    // Recorded after creation, so the next call with the same state returns early.
    ci->dobjWeapon = weapon;
    ci->dobjWeaponModel = weaponModel;
    ci->dobjDirty = 0;
}
