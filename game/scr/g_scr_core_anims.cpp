// The animation queries of scripts: length and frame count of a leaf
// animation, and its note tracks by name.
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The animation list and entry of an animation parameter; null after the
// error when its tree is not built.
const XAnim *AnimParam(unsigned index, unsigned *animIndex)
{
    const uint32_t value = Scr_GetAnim(index, nullptr);
    const char *treeName;
    const XAnim *anims = Scr_GetScriptAnimTree((int)(value >> 16), &treeName);
    *animIndex = value & 0xFFFF;
    if (!anims || (int)*animIndex >= anims->size)
    {
        Scr_ParamError(index, kInst, "bad anim tree");
        return nullptr;
    }
    return anims;
}

// A blend node has children, not frames.
const XAnim *PrimitiveAnimParam(unsigned *animIndex)
{
    const XAnim *anims = AnimParam(0, animIndex);
    if (anims && !XAnimIsPrimitive(anims, *animIndex))
    {
        Scr_ParamError(0, kInst, "non-primitive animation has no concept of length");
        return nullptr;
    }
    return anims;
}
}   // namespace

void GScr_GetAnimLength()
{
    unsigned animIndex;
    if (const XAnim *anims = PrimitiveAnimParam(&animIndex))
        Scr_AddFloat(kInst, XAnimGetLength(anims, animIndex));
}

void GScr_GetAnimFrameCount()
{
    unsigned animIndex;
    if (const XAnim *anims = PrimitiveAnimParam(&animIndex))
        Scr_AddInt(kInst, XAnimGetNumFrames(anims, animIndex));
}

void GScr_AnimHasNotetrack()
{
    unsigned animIndex;
    const XAnim *anims = AnimParam(0, &animIndex);
    if (!anims)
        return;
    const ScrStringId name = Scr_GetConstString(kInst, 1);
    Scr_AddInt(kInst, XAnimHasNotetrack(anims, animIndex, name) ? 1 : 0);
}

void GScr_GetNotetrackTimes()
{
    unsigned animIndex;
    const XAnim *anims = AnimParam(0, &animIndex);
    if (!anims)
        return;
    // The new array drops the parameters: the name is held across it.
    const ScrStringId name = Scr_GetConstString(kInst, 1);
    Scr_AddRefToStringId(name, kInst);
    Scr_MakeArray(kInst);
    XAnimAddNotetrackTimes(anims, animIndex, name);
    Scr_ReleaseString(name, kInst);
}
