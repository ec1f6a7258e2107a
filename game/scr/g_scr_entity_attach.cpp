// Entity methods that change how an entity looks: models attached at tags,
// hidden bones, its own model, who may see it, its shadow hint, and the few
// entity-state flags and collision bits that scripts toggle.
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "database/database.h"
#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_taglink.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Carries out script methods that change an entity's look. Each method resolves its caller through
// GScr_EntityForRef and returns without a result when that gives null, then reads its arguments
// from the script stack by index. What it changes lies in the entity (attachment slots,
// clientMask, contents, svFlags), in the eFlags of its entity or player state, or in the
// hidePartBits of its server DObj. Failures are raised as script errors, and the code returns
// explicitly after them, because an error raised while a notify runs comes back to the caller.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Flipped with XOR rather than set or cleared, so two calls of ScrCmd_DontInterpolate bring
    // back the earlier value.
    EF_NO_INTERPOLATION_TOGGLE = 0x2,
    EF_NODRAW = 0x20,
    EF_IGNORE_SPOTLIGHT = 0x80,
    EF_NO_EQ = 0x200000,
    // A three-bit field in bits 13 to 15, not a set of separate flags; it has to be cleared as a
    // whole before a new hint goes in.
    EF_SHADOW_HINT_MASK = 0xE000,
    SVF_NO_NET_UPDATE = 0x80,
};

struct ShadowHint
{
    const char *name;
    int bits;
};
// Each value must lie inside EF_SHADOW_HINT_MASK, since ScrCmd_SetShadowHint clears just those
// bits before it ORs one in. The values count up in steps of 0x2000, so "receiver" is 5 * 0x2000 =
// 0xA000.
const ShadowHint kShadowHints[] = {
    {"normal", 0x0},           {"never", 0x2000},  {"low_priority", 0x4000},
    {"high_priority", 0x6000}, {"always", 0x8000}, {"receiver", 0xA000},
};

// The text of a model slot's config string.
void ModelName(int modelIndex, char *buffer, int size)
{
    SV_GetConfigstring(CS_MODELS + modelIndex, buffer, size);
}

const char *TagText(ScrStringId tag)
{
    return tag ? Scr_StringFromId(tag, kInst) : "";
}

// The tag argument at index, lower-cased; the empty tag is "no tag" (0).
ScrStringId TagParam(unsigned index)
{
    if (Scr_GetNumParam(kInst) <= index)
        return 0;
    // The empty string can have an id of its own. Folding it to 0 makes an empty tag and an
    // omitted one name the same attachment in FindAttachment.
    const ScrStringId tag = Scr_GetConstLowercaseString(kInst, index);
    return tag && Scr_StringFromId(tag, kInst)[0] ? tag : 0;
}

// The slot holding that model at that tag, -1 when none does. A model name
// that is no known string cannot have been attached.
int FindAttachment(const GameEntity *ent, const char *modelName, ScrStringId tag)
{
    if (!Scr_FindLowercaseString(modelName, kInst))
        return -1;
    // The scan ends at the first empty slot, so it relies on the occupied slots being packed from
    // 0.
    for (int slot = 0; slot < MAX_ATTACHED_MODELS && ent->attachModelNames[slot]; ++slot)
    {
        // Both halves must match: the same model at another tag is a different attachment.
        if (ent->attachTagNames[slot] == tag && G_ModelIndexIsNamed(ent->attachModelNames[slot], modelName))
            return slot;
    }
    return -1;
}

// Counts the occupied slots up to the first empty one: with slots 0 to 2 filled and slot 3 zero
// the result is 3.
int AttachCount(const GameEntity *ent)
{
    int count = 0;
    while (count < MAX_ATTACHED_MODELS && ent->attachModelNames[count])
        ++count;
    return count;
}

// The occupied slot named by parameter 0; -1 after "bad index".
int SlotParam(const GameEntity *ent)
{
    const int slot = Scr_GetInt(kInst, 0);
    // The range tests come first so that the array is not read with a bad index.
    if (slot < 0 || slot >= MAX_ATTACHED_MODELS || !ent->attachModelNames[slot])
    {
        Scr_ParamError(0, kInst, "bad index");
        return -1;
    }
    return slot;
}

// The player named by parameter 0: its client number, -1 after the error.
int PlayerParam()
{
    const GameEntity *player = Scr_GetEntity(0);
    // Scr_GetEntity has already raised the error, so none is added here.
    if (!player)
        return -1;
    // The client's position in g_clients is its number; an entity without a client takes the same
    // error path as a number out of range.
    const int clientNum = player->client ? (int)(player->client - g_clients) : -1;
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
    {
        Scr_ParamErrorf(0, kInst, "entity %i is not a player", player->s.number);
        return -1;
    }
    return clientNum;
}

// A set bit hides the entity from that client. The number splits into word and bit: client 37 is
// word 37 >> 5 = 1, bit 37 & 31 = 5.
void SetClientBit(GameEntity *ent, int clientNum, bool hidden)
{
    // The unsigned 1 keeps the shift by 31 well defined.
    const uint32_t bit = 1u << (clientNum & 31);
    if (hidden)
        ent->clientMask[clientNum >> 5] |= bit;
    else
        ent->clientMask[clientNum >> 5] &= ~bit;
}

// The eFlags a method of a player changes in its player state, of any other
// entity in its entity state.
int &OwnFlags(GameEntity *ent)
{
    // Returned by reference, so callers change the chosen flags in place.
    return ent->client ? ent->client->ps.eFlags : ent->s.lerp.eFlags;
}

// Unlike OwnFlags, which picks one place, this writes the entity state for every entity and the
// player state as well for a player, so the two agree.
void SetDrawn(scr_entref_t entref, bool drawn)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (drawn)
        ent->s.lerp.eFlags &= ~EF_NODRAW;
    else
        ent->s.lerp.eFlags |= EF_NODRAW;
    if (ent->client)
    {
        if (drawn)
            ent->client->ps.eFlags &= ~EF_NODRAW;
        else
            ent->client->ps.eFlags |= EF_NODRAW;
    }
}

// With own false the flag goes to the entity state even for a player; with own true OwnFlags picks
// the place.
void SetStateFlag(scr_entref_t entref, int flag, bool set, bool own)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    int &flags = own ? OwnFlags(ent) : ent->s.lerp.eFlags;
    if (set)
        flags |= flag;
    else
        flags &= ~flag;
}

// hidepart and showpart: the bone named by the arguments gets its hidden bit
// set or cleared.
void SetPartHidden(scr_entref_t entref, bool hidden)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The hidden bits belong to the DObj and not to the entity, so an entity without one has
    // nothing to change.
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
    {
        Scr_Error(kInst, "entity has no model", false);
        return;
    }
    const ScrStringId part = Scr_GetConstLowercaseString(kInst, 0);
    uint8_t bone = DOBJ_BONE_UNKNOWN;
    // A second argument limits the search to that one model of the object; without it the bone is
    // looked up in the object as a whole.
    if (Scr_GetNumParam(kInst) >= 2)
    {
        const char *modelName = Scr_GetString(kInst, 1);
        if (!DObjGetModelBoneIndex(obj, modelName, part, &bone))
        {
            Scr_Errorf(kInst, false, "cannot find part '%s' in entity model '%s'", Scr_StringFromId(part, kInst),
                       modelName);
            return;
        }
    }
    else if (!DObjGetBoneIndex(obj, part, &bone))
    {
        Scr_Errorf(kInst, false, "cannot find part '%s' in entity model", Scr_StringFromId(part, kInst));
        return;
    }
    // Bones count down from the top bit, the reverse of SetClientBit: bone 0 is 0x80000000 in word
    // 0, and bone 33 is 0x40000000 in word 1.
    const uint32_t bit = 0x80000000u >> (bone & 31);
    if (hidden)
        obj->hidePartBits[bone >> 5] |= bit;
    else
        obj->hidePartBits[bone >> 5] &= ~bit;
}

}   // namespace

void ScrCmd_Attach(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *modelName = Scr_GetString(kInst, 0);
    const ScrStringId tag = TagParam(1);
    // The third argument is optional; without it the attachment does not ignore collision.
    const bool ignoreCollision = Scr_GetNumParam(kInst) >= 3 && Scr_GetInt(kInst, 2) != 0;
    // Attaching a pair twice is refused; the attachment already there stays.
    if (FindAttachment(ent, modelName, tag) >= 0)
    {
        Scr_Errorf(kInst, false, "model '%s' already attached to tag '%s'", modelName, TagText(tag));
        return;
    }
    if (!G_EntAttach(ent, modelName, tag, ignoreCollision))
        Scr_Errorf(kInst, false, "failed to attach model '%s' to tag '%s'", modelName, TagText(tag));
}

void ScrCmd_Detach(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *modelName = Scr_GetString(kInst, 0);
    const ScrStringId tag = TagParam(1);
    if (G_EntDetach(ent, modelName, tag))
        return;
    // Printed before the error is raised, because outside a notify Scr_Errorf does not come back
    // and the list would be lost.
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Current attachments:\n");
    for (int slot = 0; slot < MAX_ATTACHED_MODELS; ++slot)
    {
        if (!ent->attachModelNames[slot] || !ent->attachTagNames[slot])
            continue;
        char name[256];
        ModelName(ent->attachModelNames[slot], name, sizeof(name));
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "model: '%s', tag: '%s'\n", name, TagText(ent->attachTagNames[slot]));
    }
    Scr_Errorf(kInst, false, "failed to detach model '%s' from tag '%s'", modelName, TagText(tag));
}

void ScrCmd_DetachAll(scr_entref_t entref)
{
    if (GameEntity *ent = GScr_EntityForRef(entref))
        G_EntDetachAll(ent);
}

void ScrCmd_GetAttachSize(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_EntityForRef(entref))
        Scr_AddInt(kInst, AttachCount(ent));
}

void ScrCmd_GetAttachModelName(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int slot = SlotParam(ent);
    if (slot < 0)
        return;
    char name[256];
    ModelName(ent->attachModelNames[slot], name, sizeof(name));
    Scr_AddString(kInst, name);
}

void ScrCmd_GetAttachTagName(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int slot = SlotParam(ent);
    // An attachment without a tag yields the empty string, so the script still gets a result.
    if (slot >= 0)
        Scr_AddString(kInst, TagText(ent->attachTagNames[slot]));
}

void ScrCmd_GetAttachIgnoreCollision(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int slot = SlotParam(ent);
    // One integer holds a bit for each slot: with the value 0xA, slots 1 and 3 give 1 and slots 0
    // and 2 give 0. The cast makes the shift unsigned.
    if (slot >= 0)
        Scr_AddInt(kInst, ((unsigned)ent->attachIgnoreCollision >> slot) & 1u);
}

void ScrCmd_HidePart(scr_entref_t entref)
{
    SetPartHidden(entref, true);
}

void ScrCmd_ShowPart(scr_entref_t entref)
{
    SetPartHidden(entref, false);
}

void ScrCmd_ShowAllParts(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // An entity without a DObj is passed over quietly here, while hidepart and showpart raise an
    // error for it.
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        memset(obj->hidePartBits, 0, sizeof(obj->hidePartBits));
}

void ScrCmd_SetVisibleToPlayer(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int clientNum = PlayerParam();
    if (clientNum < 0)
        return;
    // Hides the entity from everyone, then opens it to one client, so a second call replaces the
    // first player instead of adding another. For client 5 word 0 ends as 0xffffffdf and word 1 as
    // 0xffffffff.
    ent->clientMask[0] = 0xffffffffu;
    ent->clientMask[1] = 0xffffffffu;
    SetClientBit(ent, clientNum, false);
}

void ScrCmd_SetInvisibleToPlayer(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int clientNum = PlayerParam();
    if (clientNum < 0)
        return;
    // Hiding is the default; a second argument of 0 shows the entity to this player again. The
    // other clients' bits stay as they were.
    const bool hide = Scr_GetNumParam(kInst) < 2 || Scr_GetInt(kInst, 1) != 0;
    SetClientBit(ent, clientNum, hide);
}

void ScrCmd_SetVisibleToAll(scr_entref_t entref)
{
    if (GameEntity *ent = GScr_EntityForRef(entref))
    {
        ent->clientMask[0] = 0;
        ent->clientMask[1] = 0;
    }
}

void ScrCmd_Show(scr_entref_t entref)
{
    SetDrawn(entref, true);
}

void ScrCmd_Hide(scr_entref_t entref)
{
    SetDrawn(entref, false);
}

void ScrCmd_StartIgnoringSpotlight(scr_entref_t entref)
{
    SetStateFlag(entref, EF_IGNORE_SPOTLIGHT, true, false);
}

void ScrCmd_StopIgnoringSpotlight(scr_entref_t entref)
{
    SetStateFlag(entref, EF_IGNORE_SPOTLIGHT, false, false);
}

void ScrCmd_EQOn(scr_entref_t entref)
{
    // The flag means "off", so turning EQ on clears it. It goes through OwnFlags, the same place
    // ScrCmd_HasEQ reads.
    SetStateFlag(entref, EF_NO_EQ, false, true);
}

void ScrCmd_EQOff(scr_entref_t entref)
{
    SetStateFlag(entref, EF_NO_EQ, true, true);
}

void ScrCmd_HasEQ(scr_entref_t entref)
{
    if (GameEntity *ent = GScr_EntityForRef(entref))
        Scr_AddInt(kInst, (OwnFlags(ent) & EF_NO_EQ) ? 0 : 1);
}

void ScrCmd_DontInterpolate(scr_entref_t entref)
{
    if (GameEntity *ent = GScr_EntityForRef(entref))
        OwnFlags(ent) ^= EF_NO_INTERPOLATION_TOGGLE;
}

void ScrCmd_SetShadowHint(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    for (const ShadowHint &hint : kShadowHints)
    {
        if (!strcmp(name, hint.name))
        {
            // The old hint is removed before the new one is added, and the other flags survive:
            // 0x6020 with "always" becomes 0x8020.
            ent->s.lerp.eFlags = (ent->s.lerp.eFlags & ~EF_SHADOW_HINT_MASK) | hint.bits;
            return;
        }
    }
    // Reached when no name matched exactly, case included; the flags are untouched.
    Scr_ParamErrorf(0, kInst,
                    "unknown shadow hint '%s' (normal, never, low_priority, high_priority, always or receiver)", name);
}

void ScrCmd_SetModel(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // Must come before the test below, which reads the model index it leaves in the entity.
    G_SetModel(ent, name);
    if (ent->model && G_ModelIsDefault(ent->model, name))
    {
        // The entity keeps the index; the database's default model is shown.
        if (ent->actor)
            Com_PrintWarning(CON_CHANNEL_PARSERSCRIPT,
                             "WARNING: actor model '%s' couldn't be found! switching to default actor model.\n", name);
        else if (ent->client)
            Com_PrintWarning(CON_CHANNEL_PARSERSCRIPT,
                             "WARNING: player model '%s' couldn't be found! switching to default actor model.\n", name);
    }
    // Runs for a missing model too, since the warnings above do not return; the DObj and the link
    // then follow the new model.
    G_DObjUpdate(ent);
    SV_LinkEntity(ent);
}

void ScrCmd_SetContents(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int contents = Scr_GetInt(kInst, 0);
    // Saved before the store so that the script gets the old bits back and can restore them later.
    const int previous = ent->contents;
    ent->contents = contents;
    // Linked again after the store, so that the server's link is made with the new contents.
    SV_LinkEntity(ent);
    Scr_AddInt(kInst, previous);
}

void ScrCmd_NetUpdate(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The bit suppresses updates, so a nonzero argument clears it and 0 sets it.
    if (Scr_GetInt(kInst, 0))
        ent->svFlags = (uint16_t)(ent->svFlags & ~SVF_NO_NET_UPDATE);
    else
        ent->svFlags = (uint16_t)(ent->svFlags | SVF_NO_NET_UPDATE);
}
