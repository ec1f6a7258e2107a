// The entity methods through which scripts drive an entity's anim tree: the
// set family, clearanim, the time queries, setanimtime and the tree switch.
// Every change goes to the server's tree at once and is stored as an
// animation command so that the clients follow.
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/spawn/g_spawn.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
// The entity of a method call and its animation tree; false (with the
// script error raised) when either is missing.
bool EntityWithTree(scr_entref_t entref, GameEntity **ent, XAnimTree **tree)
{
    *ent = GScr_EntityForRef(entref);
    if (!*ent)
        return false;
    *tree = GScr_GetEntAnimTree(*ent);
    return *tree != nullptr;
}

const int kInst = SCRIPTINSTANCE_SERVER;
// RunSetAnim uses this twice: as the smallest weight change worth dumping and as the weight below
// which no notify type is passed.
const float kWeightEpsilon = 0.001f;
// Held in pm_flags between ScrCmd_PlayerAnimScriptEvent, which sets it, and
// ScrCmd_PlayerAnimScriptEventEnd, which clears it.
const int kPmfScriptedAnim = 0x100000;

// The order matters: RunSetAnim indexes its command type table with these values, so a new family
// needs its entry there at the same position.
enum SetFamily
{
    FAMILY_SET,
    FAMILY_KNOB,
    FAMILY_KNOB_ALL,
};

// Mode values, stored as the command's flags.
enum
{
    // Limited is simply the absence of the full flag. RunSetAnim tests both bits again to choose
    // the setter and its restart argument, so the server and the stored command work from one
    // value.
    MODE_LIMITED = 0,
    MODE_PLAIN = ANIMCMD_FLAG_FULL,
    MODE_LIMITED_RESTART = ANIMCMD_FLAG_RESTART,
    MODE_RESTART = ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART,
};

// What tells one set method from another. The flagged bit moves every argument after the notify
// name up by one, and the family decides whether a root argument is expected.
struct SetVariant
{
    SetFamily family;
    bool flagged;
    int mode;
    const char *debugName;
    const char *countError;   // the message for a wrong argument count
};

// A leaf has a time of its own; a blend node has one only when its children are kept in sync,
// looping or not. The index is not range checked here, so callers pass a node read for this same
// tree.
bool HasConceptOfTime(const XAnim *anims, unsigned anim)
{
    const XAnimEntry &entry = anims->entries[anim];
    return entry.isAnim || (entry.u.blend.flags & (XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP));
}

// The single path behind all the set methods. Argument checks come first and each failure returns
// at once, so a refused argument leaves the tree and the stored commands untouched.
void RunSetAnim(scr_entref_t entref, const SetVariant &v)
{
    GameEntity *ent;
    XAnimTree *tree;
    if (!EntityWithTree(entref, &ent, &tree))
        return;

    // Argument positions: [notify,] anim, [root,] weight, blend time, rate.
    const unsigned animArg = v.flagged ? 1 : 0;
    // Only meaningful for the knob-all family; for the others this position is the weight's.
    const unsigned rootArg = animArg + 1;
    // For a flagged knob-all call animArg is 1, rootArg 2 and weightArg 3, so 3 to 6 arguments are
    // accepted. For plain setanim weightArg is 1, which accepts 1 to 4.
    const unsigned weightArg = animArg + (v.family == FAMILY_KNOB_ALL ? 2 : 1);
    // The weight, blend time and rate are optional, so the position of the weight is also the
    // number of required arguments.
    const unsigned minCount = weightArg;
    const unsigned maxCount = weightArg + 3;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < minCount || count > maxCount)
    {
        Scr_Error(kInst, v.countError, false);
        return;
    }
    // Each default stands unless its argument was passed. Optional arguments can only be left off
    // from the end: a rate needs both a weight and a blend time before it.
    float weight = 1.0f, blendTime = 0.2f, rate = 1.0f;
    if (count > weightArg + 2)
        rate = Scr_GetFloat(kInst, weightArg + 2);
    if (count > weightArg + 1)
        blendTime = Scr_GetFloat(kInst, weightArg + 1);
    if (count > weightArg)
        weight = Scr_GetFloat(kInst, weightArg);
    // A rate of no number compares false here and is caught by the finite check that follows.
    if (rate < 0.0f)
    {
        Scr_ParamError(weightArg + 2, kInst, "must set nonnegative rate");
        return;
    }
    // A rate of no number would hold the node's time at no number for good
    // (its notetracks, its end among them, never come) and spread to the
    // synchronized anims blended with it; an infinite one has no step.
    if (!isfinite(rate))
    {
        Scr_ParamError(weightArg + 2, kInst, "must set finite rate");
        return;
    }
    // The checks below are written so that no number fails them too.
    if (!(blendTime >= 0.0f))
    {
        Scr_ParamError(weightArg + 1, kInst, "must set nonnegative goal time");
        return;
    }
    if (v.flagged)
    {
        // A flagged call waits on notifies, and the setters refuse to flag a node without
        // effective goal weight, so zero is turned away here while an unflagged call may use it to
        // fade out.
        if (!(weight > 0.0f))
        {
            Scr_ParamError(weightArg, kInst, "must set positive weight");
            return;
        }
    }
    else if (!(weight >= 0.0f) || (v.family == FAMILY_SET && weight > 1.0f))
    {
        // The same message also covers an unflagged plain set above 1: a weight of 1.5 is refused
        // for setanim but accepted for setanimknob.
        Scr_ParamError(weightArg, kInst, "must set nonnegative weight");
        return;
    }

    // The upper 16 bits hold the tree's slot and the lower 16 the node's index, the layout
    // GScr_FindAnimByName builds.
    const uint32_t animValue = Scr_GetAnim(animArg, tree);
    const unsigned anim = animValue & 0xFFFF;
    unsigned root = 0;
    if (v.family == FAMILY_KNOB_ALL)
    {
        // Read without a tree to match against, because the comparison of the slots below reports
        // a foreign root with its own message.
        const uint32_t rootValue = Scr_GetAnim(rootArg, nullptr);
        if ((rootValue >> 16) != (animValue >> 16))
        {
            Scr_ParamError(rootArg, kInst, "root anim is not in the same anim tree");
            return;
        }
        root = rootValue & 0xFFFF;
        // Only the node itself is caught here. Any other root that is not above the anim is found
        // by the setter, which answers 1.
        if (root == anim)
        {
            Scr_ParamError(rootArg, kInst, "root anim is not an ancestor of the anim");
            return;
        }
    }
    uint16_t notifyName = 0;
    if (v.flagged)
    {
        notifyName = Scr_GetConstString(kInst, 0);
        // Notifies come from the passing of time, so a blend node without synchronized children
        // cannot be flagged.
        if (!HasConceptOfTime(tree->anims, anim))
        {
            Scr_ParamError(animArg, kInst, "blended nonsynchronized animation has no concept of time");
            return;
        }
    }

    // With the dvar missing or off every call is dumped. With it on, a call that asks for the
    // weight the node already has, within 0.001, is left out, which quiets scripts that repeat a
    // set each frame.
    if (!gdvar.g_dumpAnimsReduceSpam || !gdvar.g_dumpAnimsReduceSpam->current.enabled ||
        fabsf(weight - XAnimGetWeight(tree, anim)) > kWeightEpsilon)
        G_DumpAnimCommand(v.debugName, ent, tree, anim, v.family == FAMILY_KNOB_ALL ? (int)root : -1, weight, blendTime,
                          rate);

    // Indexed by SetFamily.
    static const int kCmdTypes[] = {ANIMCMD_SET, ANIMCMD_SET_KNOB, ANIMCMD_SET_KNOB_ALL};
    G_StoreAnimCommand(anim, kCmdTypes[v.family], ent, tree, root, weight, blendTime, rate, v.mode);

    // The goal weight setters work on the model object rather than the tree, so an entity with a
    // tree but no model ends in an error here.
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
    {
        Scr_ObjectError(kInst, "No model exists.");
        return;
    }
    // A weight at or under the epsilon, such as 0.0005, counts as zero and passes type 0. The full
    // knob setter takes no notify type.
    const uint16_t notifyType = weight > kWeightEpsilon ? 2 : 0;
    const bool full = (v.mode & ANIMCMD_FLAG_FULL) != 0;
    const bool restart = (v.mode & ANIMCMD_FLAG_RESTART) != 0;
    int result;
    // Within each family the full flag picks between the two setters; the default case is the
    // knob-all family, the only one that hands the root on.
    switch (v.family)
    {
    case FAMILY_SET:
        result = full ? XAnimSetGoalWeight(obj, anim, weight, blendTime, rate, notifyName, notifyType, restart)
                      : XAnimSetGoalWeightLimited(obj, anim, weight, blendTime, rate, notifyName, notifyType, restart);
        break;
    case FAMILY_KNOB:
        result =
            full ? XAnimSetGoalWeightKnob(obj, anim, weight, blendTime, rate, notifyName, restart)
                 : XAnimSetGoalWeightKnobLimited(obj, anim, weight, blendTime, rate, notifyName, notifyType, restart);
        break;
    default:
        result =
            full ? XAnimSetGoalWeightKnobAll(obj, anim, root, weight, blendTime, rate, notifyName, notifyType, restart)
                 : XAnimSetGoalWeightKnobAllLimited(obj, anim, root, weight, blendTime, rate, notifyName, notifyType,
                                                    restart);
        break;
    }
    if (result == 1)
    {
        Scr_Error(kInst, "root anim is not an ancestor of the anim", false);
        return;
    }
    // Any result other than 0 and 1 is reported as a node that cannot be flagged.
    if (result)
    {
        Scr_Error(kInst, "cannot flag anim since it has 0 effective goal weight", false);
        return;
    }
    // Reached only when the setter accepted the change.
    G_FlagAnimsChanged(ent);
}

const char kTooMany[] = "too many parameters";
const char kIncorrect[] = "incorrect number of parameters";

// The entity's tree must be its own record, not a client's, an actor's or a corpse's.
GameEntity *OwnTreeEntity(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return nullptr;
    // The tree in use must be the one the entity's own record holds. An entity with no tree at all
    // passes when both are null, which lets useanimtree give it a first one.
    if (G_GetEntAnimTree(ent) != ent->animTree)
    {
        const char *classname = ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
        Scr_Errorf(kInst, false, "cannot change the animtree of classname '%s'", classname);
        return nullptr;
    }
    return ent;
}

// The position of the tree's list among the script anim trees, the highest first; 0 when absent.
int AnimTreeIndexOf(const XAnim *anims)
{
    if (!anims)
        return 0;
    // The scan does not stop at a match, so a later slot replaces an earlier one: a list found at
    // slots 3 and 7 gives 7.
    int found = 0;
    // Empty slots up to 256 are stepped over because trees may follow them; the first empty slot
    // above 256 ends the scan.
    for (int slot = 1; slot < 0x10000; ++slot)
    {
        const char *name;
        const XAnim *list = Scr_GetScriptAnimTree(slot, &name);
        if (list == anims)
            found = slot;
        else if (!list && slot > 256)
            break;
    }
    return found;
}

// A null tree takes the entity's tree away. The order is important: the entity gets the new tree
// and its model object is updated before the old tree is freed, so the object is not left to be
// updated from freed memory.
void ReplaceAnimTree(GameEntity *ent, XAnimTree *tree)
{
    XAnimTree *old = ent->animTree;
    ent->animTree = tree;
    G_DObjUpdate(ent);
    if (old)
        Com_FreeAnimTree(old);
    // The commands stored so far name nodes by their index in the old tree, which would mean other
    // animations in the new one.
    G_ClearEntityAnimCommands(ent);
    ent->s.animtreeIndex = AnimTreeIndexOf(tree ? tree->anims : nullptr);
}


}   // namespace

// Defines one script method around a constant row for RunSetAnim. The row is static, so it is set
// up once and not on each call.
#define SET_ANIM_METHOD(func, family, flagged, mode, debugName, countError)                                            \
    void func(scr_entref_t entref)                                                                                     \
    {                                                                                                                  \
        static const SetVariant v = {family, flagged, mode, debugName, countError};                                    \
        RunSetAnim(entref, v);                                                                                         \
    }

// clang-format off
SET_ANIM_METHOD(ScrCmd_SetAnim, FAMILY_SET, false, MODE_PLAIN, "SetAnim", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimLimited, FAMILY_SET, false, MODE_LIMITED, "SetAnimLimited", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimRestart, FAMILY_SET, false, MODE_RESTART, "SetAnimRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimLimitedRestart, FAMILY_SET, false, MODE_LIMITED_RESTART, "SetAnimLimitedRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimKnob, FAMILY_KNOB, false, MODE_PLAIN, "SetAnimKnob", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobLimited, FAMILY_KNOB, false, MODE_LIMITED, "SetAnimKnobLimited", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobRestart, FAMILY_KNOB, false, MODE_RESTART, "SetAnimKnobRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobLimitedRestart, FAMILY_KNOB, false, MODE_LIMITED_RESTART, "SetAnimKnobLimitedRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobAll, FAMILY_KNOB_ALL, false, MODE_PLAIN, "SetAnimKnobAll", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobAllLimited, FAMILY_KNOB_ALL, false, MODE_LIMITED, "SetAnimKnobAllLimited", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobAllRestart, FAMILY_KNOB_ALL, false, MODE_RESTART, "SetAnimKnobAllRestart", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetAnimKnobAllLimitedRestart, FAMILY_KNOB_ALL, false, MODE_LIMITED_RESTART, "SetAnimKnobAllLimitedRestart", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnim, FAMILY_SET, true, MODE_PLAIN, "SetFlaggedAnim", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimLimited, FAMILY_SET, true, MODE_LIMITED, "SetFlaggedAnimLimited", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimRestart, FAMILY_SET, true, MODE_RESTART, "SetFlaggedAnimRestart", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimLimitedRestart, FAMILY_SET, true, MODE_LIMITED_RESTART, "SetFlaggedAnimLimitedRestart", kIncorrect)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnob, FAMILY_KNOB, true, MODE_PLAIN, "SetFlaggedAnimKnob", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnobLimited, FAMILY_KNOB, true, MODE_LIMITED, "SetFlaggedAnimKnobLimited", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnobRestart, FAMILY_KNOB, true, MODE_RESTART, "SetFlaggedAnimKnobRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnobLimitedRestart, FAMILY_KNOB, true, MODE_LIMITED_RESTART, "SetFlaggedAnimKnobLimitedRestart", kTooMany)
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnobAll, FAMILY_KNOB_ALL, true, MODE_PLAIN, "SetFlaggedAnimKnobAll", "illegal call to SetFlaggedAnimKnobAll()\n")
SET_ANIM_METHOD(ScrCmd_SetFlaggedAnimKnobAllRestart, FAMILY_KNOB_ALL, true, MODE_RESTART, "SetFlaggedAnimKnobAllRestart", "illegal call to SetFlaggedAnimKnobAllRestart()\n")
// clang-format on

void ScrCmd_ClearAnim(scr_entref_t entref)
{
    // Fades one node to zero weight over the given time. Unlike in the set family the blend time
    // has no default here.
    GameEntity *ent;
    XAnimTree *tree;
    if (!EntityWithTree(entref, &ent, &tree))
        return;
    const unsigned anim = Scr_GetAnim(0, tree) & 0xFFFF;
    const float blendTime = Scr_GetFloat(kInst, 1);
    G_DumpAnimCommand("ClearAnim", ent, tree, anim, -1, 0.0f, blendTime, 1.0f);
    G_StoreAnimCommand(anim, ANIMCMD_CLEAR, ent, tree, 0, 0.0f, blendTime, 1.0f, 0);
    // A node with no info in the tree is not playing, so there is no goal weight to clear; the
    // command has been stored either way.
    if (const unsigned info = XAnimFindInfo(tree, anim, 0))
        XAnimClearGoalWeight(tree, info, blendTime, false);
}

void ScrCmd_GetAnimTime(scr_entref_t entref)
{
    GameEntity *ent;
    XAnimTree *tree;
    if (!EntityWithTree(entref, &ent, &tree))
        return;
    const unsigned anim = Scr_GetAnim(0, tree) & 0xFFFF;
    // An unsynchronized blend node has no single time to report.
    if (!HasConceptOfTime(tree->anims, anim))
    {
        Scr_ParamError(0, kInst, "blended nonsynchronized animation has no concept of time");
        return;
    }
    Scr_AddFloat(kInst, XAnimGetTime(tree, anim));
}

void ScrCmd_GetAnimAssetType(scr_entref_t entref)
{
    GameEntity *ent;
    XAnimTree *tree;
    if (!EntityWithTree(entref, &ent, &tree))
        return;
    const unsigned anim = Scr_GetAnim(0, tree) & 0xFFFF;
    // Must come before the parts are read: leaves and blend nodes keep their data in the same u
    // member, and only a leaf has parts there.
    if (!XAnimIsPrimitive(tree->anims, anim))
    {
        Scr_ParamError(0, kInst, "non-primitive animation has no asset type");
        return;
    }
    const XAnimParts *parts = tree->anims->entries[anim].u.parts;
    Scr_AddInt(kInst, parts ? parts->assetType : 0);
}

void ScrCmd_GetAnimCurrFrameCount(scr_entref_t entref)
{
    // Does not go through EntityWithTree, since here an entity without a tree answers 0 and is no
    // script error.
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    XAnimTree *tree = G_GetEntAnimTree(ent);
    const unsigned anim = Scr_GetAnim(0, tree) & 0xFFFF;
    if (!tree)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    if (!XAnimIsPrimitive(tree->anims, anim))
    {
        Scr_ParamError(0, kInst, "non-primitive animation has no concept of length");
        return;
    }
    // A node that is not playing counts as frame 0. Otherwise the time, a fraction of the length,
    // is scaled and cut down: 30 frames at time 0.99 give 29.7, so 29.
    const unsigned info = XAnimFindInfo(tree, anim, 0);
    Scr_AddInt(kInst, info ? (int)((float)XAnimGetNumFrames(tree->anims, anim) * XAnimGetTime(tree, anim)) : 0);
}

void ScrCmd_SetAnimTime(scr_entref_t entref)
{
    GameEntity *ent;
    XAnimTree *tree;
    if (!EntityWithTree(entref, &ent, &tree))
        return;
    // One argument rewinds the animation to time 0; a second one gives the time.
    const unsigned count = Scr_GetNumParam(kInst);
    float time = 0.0f;
    if (count == 2)
        time = Scr_GetFloat(kInst, 1);
    else if (count != 1)
    {
        Scr_Error(kInst, "too many parameters", false);
        return;
    }
    // No number fails this check too: a node's time of no number never
    // reaches its notetracks.
    if (!(time >= 0.0f))
    {
        Scr_ParamError(1, kInst, "must be > 0");
        return;
    }
    if (time > 1.0f)
    {
        Scr_ParamError(1, kInst, "must be < 1");
        return;
    }
    const unsigned anim = Scr_GetAnim(0, tree) & 0xFFFF;
    if (!XAnimIsPrimitive(tree->anims, anim))
    {
        Scr_ParamError(0, kInst, "not a leaf animation");
        return;
    }
    // A larger time has been refused already, so the exact compare is enough. Time 1 stays allowed
    // for an animation that does not loop, as its last pose.
    if (time == 1.0f && XAnimIsLooped(tree->anims, anim))
    {
        Scr_ParamError(1, kInst, "cannot set time 1 on looping animation");
        return;
    }
    // A node that is not playing is left alone without an error. The entity is flagged as changed
    // in both cases.
    if (XAnimFindInfo(tree, anim, 0))
        XAnimSetTime(tree, anim, time);
    G_FlagAnimsChanged(ent);
}

void ScrCmd_UseAnimTree(scr_entref_t entref)
{
    GameEntity *ent = OwnTreeEntity(entref);
    if (!ent)
        return;
    // Comes before any change of tree, because stopping fades the playing node in the tree that
    // the entity still has. It also happens when the requested tree turns out to be the current
    // one.
    G_StopAnimScripted(ent);
    XAnim *anims = Scr_GetAnimTree();
    // Asking for the same tree again keeps it with all its running animations, where a replacement
    // would start from an empty tree.
    if (ent->animTree && ent->animTree->anims == anims)
        return;
    ReplaceAnimTree(ent, Com_AllocAnimTree(anims));
}

void ScrCmd_StopUseAnimTree(scr_entref_t entref)
{
    GameEntity *ent = OwnTreeEntity(entref);
    if (!ent)
        return;
    // As in ScrCmd_UseAnimTree, the playback is stopped while its tree still exists.
    G_StopAnimScripted(ent);
    if (ent->animTree)
        ReplaceAnimTree(ent, nullptr);
}

void ScrCmd_PlayerAnimScriptEvent(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // The flag and the hashed name belong together: the end method resets both.
    ent->client->ps.pm_flags |= kPmfScriptedAnim;
    ent->client->ps.scriptedAnim = BG_KeywordHash(name);
}

void ScrCmd_PlayerAnimScriptEventEnd(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    ent->client->ps.pm_flags &= ~kPmfScriptedAnim;
    ent->client->ps.scriptedAnim = 0;
}

void ScrCmd_DumpAnims(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Prints the tree attached to the model object; an entity with no object or no tree prints
    // nothing.
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (obj && obj->tree)
        XAnimDisplayToConsole(obj->tree, "");
}

void GScr_GetATRLoaded()
{
    // Made before the scan so that a script gets an empty array, not undefined, when no tree
    // qualifies.
    Scr_MakeArray(kInst);
    const int trees = Scr_GetScriptAnimTreeCount();
    for (int slot = 1; slot <= trees; ++slot)
    {
        const char *name;
        const XAnim *anims = Scr_GetScriptAnimTree(slot, &name);
        // A list with one entry has only entry 0, which GScr_FindAnimByName does not search
        // either. Empty slots are skipped and do not end the scan.
        if (!anims || anims->size <= 1 || !name || !name[0])
            continue;
        Scr_AddString(kInst, name);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_FindAnimByName()
{
    const char *treeName = Scr_GetString(kInst, 0);
    const char *animName = Scr_GetString(kInst, 1);
    // An empty name returns no value and raises no error, unlike a name that is not found.
    if (!treeName[0] || !animName[0])
        return;
    const int trees = Scr_GetScriptAnimTreeCount();
    for (int slot = 1; slot <= trees; ++slot)
    {
        const char *name;
        const XAnim *anims = Scr_GetScriptAnimTree(slot, &name);
        if (!anims)
            continue;
        // The first tree with the right name decides. If the animation is not in it, the error is
        // raised without trying later slots.
        if (strcmp(name, treeName))
            continue;
        for (int i = 1; i < anims->size; ++i)
        {
            // Names are kept for debugging and may be absent for the whole list or for one entry;
            // such animations cannot be found this way.
            if (anims->debugAnimNames && anims->debugAnimNames[i] && !strcmp(anims->debugAnimNames[i], animName))
            {
                // Node 5 of the tree in slot 3 becomes 0x00030005.
                Scr_AddAnimation(((uint32_t)slot << 16) | (uint32_t)i);
                return;
            }
        }
        Scr_Errorf(kInst, false, "Couldn't find anim %s in animtree %s\n", animName, treeName);
        return;
    }
    Scr_Errorf(kInst, false, "Couldn't find animtree %s\n", treeName);
}
