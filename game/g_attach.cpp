// Models attached to an entity at tags of the models before them. The
// occupied slots always form a prefix: the list ends at the first slot
// without a model.
#include "game/g_local.h"
#include "game/g_taglink.h"

#include "game/g_configstrings.h"

// Sets an entity's model and keeps its attached models as parallel records: model index, tag name
// and one ignore-collision bit per slot, which must move together or a model would get another's
// tag or bit. A tag name in a slot owns one script string reference, taken at attach and released
// at detach. A successful attach or detach calls G_DObjUpdate once the slots are settled; a failed
// one returns 0 and leaves them as they were.
void G_SetModel(GameEntity *ent, const char *name)
{
    ent->model = (uint16_t)(name[0] ? G_ModelIndex(name) : 0);
}

int G_EntAttach(GameEntity *ent, const char *modelName, ScrStringId tagName, bool ignoreCollision)
{
    int slot = 0;
    while (slot < MAX_ATTACHED_MODELS && ent->attachModelNames[slot])
        ++slot;
    if (slot == MAX_ATTACHED_MODELS)
        return 0;
    const int model = G_ModelIndex(modelName);
    if (!model)
        return 0;
    ent->attachModelNames[slot] = (uint16_t)model;
    // The new reference is taken before the old one is released, so a tag that is the same in both
    // cannot lose its last reference in between.
    if (tagName)
        Scr_AddRefToStringId(tagName, SCRIPTINSTANCE_SERVER);
    if (ent->attachTagNames[slot])
        Scr_ReleaseString(ent->attachTagNames[slot], SCRIPTINSTANCE_SERVER);
    ent->attachTagNames[slot] = tagName;
    if (ignoreCollision)
        ent->attachIgnoreCollision |= 1 << slot;
    else
        ent->attachIgnoreCollision &= ~(1 << slot);
    G_DObjUpdate(ent);
    return 1;
}

int G_EntDetach(GameEntity *ent, const char *modelName, ScrStringId tagName)
{
    // A model never registered as a name cannot be in any slot.
    if (!Scr_FindLowercaseString(modelName, SCRIPTINSTANCE_SERVER))
        return 0;
    int slot = 0;
    for (; slot < MAX_ATTACHED_MODELS; ++slot)
    {
        if (!ent->attachModelNames[slot])
            return 0;
        if (ent->attachTagNames[slot] == tagName && G_ModelIndexIsNamed(ent->attachModelNames[slot], modelName))
            break;
    }
    if (slot == MAX_ATTACHED_MODELS)
        return 0;
    if (ent->attachTagNames[slot])
        Scr_ReleaseString(ent->attachTagNames[slot], SCRIPTINSTANCE_SERVER);
    // Takes the slot's bit out and moves the higher ones down by one. Removing slot 1 from binary
    // 1011 leaves low bits 1 and high bits 10, which join as 101.
    const unsigned lowBits = (unsigned)ent->attachIgnoreCollision & ((1u << slot) - 1u);
    const unsigned highBits = (unsigned)ent->attachIgnoreCollision >> (slot + 1);
    for (int i = slot; i + 1 < MAX_ATTACHED_MODELS; ++i)
    {
        ent->attachModelNames[i] = ent->attachModelNames[i + 1];
        ent->attachTagNames[i] = ent->attachTagNames[i + 1];
    }
    // The shift leaves the last slot a copy of the one before it. Its tag reference has moved down
    // with it, so it is zeroed here and not released.
    ent->attachModelNames[MAX_ATTACHED_MODELS - 1] = 0;
    ent->attachTagNames[MAX_ATTACHED_MODELS - 1] = 0;
    ent->attachIgnoreCollision = (int)((lowBits | (highBits << slot)) & ((1u << (MAX_ATTACHED_MODELS - 1)) - 1u));
    G_DObjUpdate(ent);
    return 1;
}

void G_EntDetachAll(GameEntity *ent)
{
    for (int i = 0; i < MAX_ATTACHED_MODELS; ++i)
    {
        if (ent->attachTagNames[i])
            Scr_ReleaseString(ent->attachTagNames[i], SCRIPTINSTANCE_SERVER);
        ent->attachTagNames[i] = 0;
        ent->attachModelNames[i] = 0;
    }
    ent->attachIgnoreCollision = 0;
    G_DObjUpdate(ent);
}
