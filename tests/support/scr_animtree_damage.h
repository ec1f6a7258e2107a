// Damaged animation-tree files for the tree builder's mutation test and
// fuzz program: a sample that uses every construct, mangled by flipped,
// inserted, deleted, duplicated and truncated text, then built (parsed,
// numbered, references filled) from fresh script variables each time.
#pragma once

#include "tests/support/scr_damage_common.h"
#include "tests/support/test_random.h"

#include <stdint.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "animation/animation.h"
#include "script/scr_local.h"
#include "tests/support/scr_xanim_void.h"

namespace scranimdamage
{
using Random = testrandom::Random;

// The undamaged text, built once and shared by reference; DamagedTree edits a copy. It has plain
// names, blocks inside blocks, one and two flags after a colon, and a comment. Some names, such as
// "unused" and "walk_a", are missing from ReferencedNames, so the tree also holds animations that
// no script asks for.
inline const std::string &SampleTree()
{
    static const std::string text = "root_idle\n"
                                    "// a comment\n"
                                    "walk : loopsync\n"
                                    "{\n"
                                    "\twalk_a\n"
                                    "\twalk_b\n"
                                    "\tturn : complete\n"
                                    "\t{\n"
                                    "\t\tturn_l\n"
                                    "\t\tturn_r\n"
                                    "\t}\n"
                                    "}\n"
                                    "add : additive\n"
                                    "{\n"
                                    "\tadd_x\n"
                                    "}\n"
                                    "death : forceload nonloopsync\n"
                                    "{\n"
                                    "\tdeath_a\n"
                                    "}\n"
                                    "run\n"
                                    "{\n"
                                    "\trun_fast\n"
                                    "}\n"
                                    "unused\n";
    return text;
}

// The names the sample's scripts would reference.
inline const char *const *ReferencedNames(int *count)
{
    // BuildFresh keeps one placeholder per name in an array of 16, so this list must not outgrow
    // it. "root" has no line of its own in the sample.
    static const char *const names[] = {"root", "root_idle", "walk_b", "turn", "add", "add_x", "run", "death_a"};
    *count = (int)(sizeof(names) / sizeof(names[0]));
    return names;
}

// Lays 1 to 6 edits over one another on a copy of the sample, so a later edit may cut or split
// what an earlier one put in.
inline std::string DamagedTree(Random &rng)
{
    static const char *const pieces[] = {"{", "}", ":", "\n", " ", "loopsync", "nonloopsync", "complete",
                                         "additive", "forceload", "walk_a", "add_x", "/*", "//", "\"", "1",
                                         "a\n{\n", "\xff", "run\n{\n"};
    std::string s = SampleTree();
    const int edits = 1 + (int)rng.Below(6);
    // A truncation at offset 0 empties the text, and then there is no position left to draw, so
    // the edits stop.
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        const uint32_t kind = (uint32_t)rng.Below(6);
        // BasicEdit returns true when it has made the edit; the kinds it declines are handled by
        // the switch below.
        if (scrdamagecommon::BasicEdit(rng, s, at, kind, pieces, 30))
            continue;
        switch (kind)
        {
        case 3:
        {
            const size_t n = 1 + rng.Below(60);
            // substr makes a copy first and stops at the end of the text, so up to 60 characters
            // are doubled in place: "abcd" at 1 with a length of 2 becomes "abcbcd".
            s.insert(at, s.substr(at, n));
            break;
        }
        case 4:
            s.resize(at);
            break;
        default:
        {
            // A run of opened blocks, deeper than any tree should go.
            std::string nest;
            // Adds 1 to 90 levels, "n0\n{\nn1\n{\n" and so on, without closing them. The numbers
            // keep the names within one run distinct.
            for (uint32_t i = 0, n = 1 + rng.Below(90); i < n; ++i)
                nest += "n" + std::to_string(i) + "\n{\n";
            s.insert(at, nest);
            break;
        }
        }
    }
    return s;
}

// The result of one BuildFresh. The message is a copy, so it outlives the hunk reset and the next
// build.
struct Outcome
{
    bool built;
    // Stays -1 unless an error stopped the build, so a build that only left a placeholder wrong
    // does not look like a drop error.
    int errorCode;
    std::string message;
};

// The file hook takes no context argument, so the text reaches it through this global, which must
// stay unchanged while the tree loads.
inline std::string g_treeText;
// Ignores the name asked for and answers every tree file request with the current text. The length
// leaves out the terminator.
inline const char *TreeText(const char *, int *length)
{
    *length = (int)g_treeText.size();
    return g_treeText.c_str();
}

// The allocator handed to Scr_PrecacheAnimTrees. Its memory comes from the low end of the hunk,
// which BuildFresh gives back by resetting to its mark.
inline void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

// Builds the text as the tree "fuzz" from fresh variables and strings; the
// hunk must exist. Every placeholder must end up filled when it builds.
inline Outcome BuildFresh(const std::string &text)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    scrdamagecommon::ResetInstance(inst);
    Scr_ForgetAnimTrees(inst);
    g_treeText = text;
    Scr_SetAnimTreeFileHook(TreeText);
    scrxanim::UseVoidOnly();
    // Taken before the build allocates anything, so the reset at the end releases all of its low
    // hunk memory, also after an error.
    const int mark = Hunk_GetLowMark();
    int count;
    const char *const *names = ReferencedNames(&count);
    uint32_t placeholders[16];
    Outcome outcome{false, -1, ""};
    ComRestartPoint restartPoint;
    // The first pass returns 0 and builds; an error inside the build brings control back here with
    // another value and into the else branch. Calls that can raise one belong after this point.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_BeginLoadAnimTrees(0, inst);
        int slot;
        unsigned table = Scr_UsingAnimTree("fuzz", 0, inst, &slot);
        for (int i = 0; i < count; ++i)
        {
            // A value no filled reference can pass with: its high half is 0xFFFF, while the check
            // below wants 1.
            placeholders[i] = 0xFFFFFFFFu;
            ScrStringId id = Scr_InternString(names[i], inst, 0);
            Scr_EmitAnimationReference(inst, reinterpret_cast<uint8_t *>(&placeholders[i]), id, table);
            Scr_ReleaseString(id, inst);
        }
        // Fills the references emitted above through their addresses, so it must follow that loop
        // while the placeholders array is still alive.
        Scr_PrecacheAnimTrees(inst, AllocLow, 0, true);
        outcome.built = true;
        const XAnim *anims = Scr_GetAnimTreeOfSlot(inst, 0, 1);
        for (int i = 0; i < count; ++i)
        {
            // The high half must be 1 and the low half an index into the tree: 0x00010003 passes
            // when the tree has more than 3 entries. The loop goes on after a failure, so the
            // message names the last bad one.
            if ((placeholders[i] >> 16) != 1 || !anims || (int)(placeholders[i] & 0xFFFF) >= anims->size)
            {
                outcome.built = false;
                outcome.message = std::string("placeholder of '") + names[i] + "' left unfilled or out of range";
            }
        }
    }
    else
    {
        scrdamagecommon::TakeError(outcome.errorCode, outcome.message);
        Com_ResetParseSessions();
    }
    // Both paths meet here, so the hook, the animation source and the hunk are put back after an
    // error as well.
    Scr_EndLoadAnimTrees(inst);
    Scr_SetAnimTreeFileHook(nullptr);
    scrxanim::UseFileSystem();
    Hunk_ClearTempMemoryHigh();
    Hunk_ResetLowToMark(mark);
    return outcome;
}

// What a damaged tree may do: build, or stop with a drop error the builder
// names.
inline bool AcceptableOutcome(const Outcome &o)
{
    if (o.built)
        return true;
    // This also turns down a finished build with a bad placeholder, whose code is still -1.
    if (o.errorCode != ERR_DROP)
        return false;
    // A drop error with other wording counts as a failure, so a new message in the builder needs
    // an entry here.
    static const char *const known[] = {"script compile error",   "not defined in anim tree",
                                        "duplicate animation",    "Do not nest additives",
                                        "cannot be sync looping", "duplicate declaration of animation sync"};
    return scrdamagecommon::NamesOneOf(o.message, known);
}
} // namespace scranimdamage
