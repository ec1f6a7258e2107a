// Damaged script sources for the compiler's mutation test and fuzz program:
// a sample that uses every construct, mangled by flipped, inserted, deleted,
// duplicated and truncated text, compiled from a fresh instance each time.
#pragma once

#include "tests/support/scr_damage_common.h"
#include "tests/support/test_random.h"

#include <stdint.h>

#include <string>

#include "core/core.h"
#include "script/scr_compiler_local.h"

namespace scrdamage
{
using Random = testrandom::Random;

inline const std::string &SampleSource()
{
    static const std::string text =
        "#include common\\utility;\n"
        "#using_animtree(\"generic\");\n"
        "main(a, b)\n{\n"
        "\tx = 0; y = 255; z = -256; w = 65536; f = 1.5E2; s = \"str\\n\"; l = &\"LOC\";\n"
        "\tv = (1, 2, 3); u = (a, 2, x); level.k = a[0] + b.size * 3 % 2;\n"
        "\tif (!a || b && x) x++; else { y--; x += 2; }\n"
        "\twhile (x < 10) { x <<= 1; if (x == 4) continue; if (x > 8) break; }\n"
        "\tfor (i = 0; i < 3; i++) { self thread helper(i); self notify(\"n\", i); }\n"
        "\tfor (;;) { wait 0.05; break; }\n"
        "\tswitch (x) { case 1: y = 2; break; case \"s\": y = 3; default: y = 4; }\n"
        "\tself waittill(\"done\", p, q); level endon(\"stop\"); self waittillmatch(\"m\", \"x\");\n"
        "\tfn = ::helper; [[ fn ]](1); self [[ fn ]](2); thread [[ fn ]](); other::far(a);\n"
        "\tanim.q = %idle; game[\"g\"] = #animtree; e = []; e[3] = undefined; level.k = undefined;\n"
        "\tprint(x, y); self setmodel(\"m\"); devprint(\"d\"); waittillframeend;\n"
        "\t/# devprint(x); prof_begin(\"p\"); prof_end(\"p\"); #/\n"
        "\treturn helper(x) + p + q + v[0] + u[1] + y + s + l + f + w + z;\n"
        "}\n"
        "helper(n) { if (n) return n * 2; return; }\n"
        "/#\ndevonly() { breakpoint; }\n#/\n";
    return text;
}

inline std::string DamagedSource(Random &rng)
{
    static const char *const pieces[] = {"{", "}", "(", ")", "[[", "]]", ";", "/#", "#/", "\"", "/*", "//",
                                         "::", "thread", "self", "if", "else", "while", "switch", "case 1:",
                                         "default:", "break;", "continue;", "return", "%", "&\"", "1E",
                                         ".size", "\\", "$", "?", "\n", "\xff", ""};
    std::string s = SampleSource();
    const int edits = 1 + (int)rng.Below(6);
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        const uint32_t kind = (uint32_t)rng.Below(6);
        if (scrdamagecommon::BasicEdit(rng, s, at, kind, pieces, 40))
            continue;
        switch (kind)
        {
        case 3:
        {
            const size_t n = 1 + rng.Below(80);
            s.insert(at, s.substr(at, n));
            break;
        }
        case 4:
            s.resize(at);
            break;
        default:
            s.insert(at, std::string(1 + rng.Below(3) * rng.Below(9000), rng.Below(2) ? ' ' : 'a'));
            break;
        }
    }
    return s;
}

inline ScrBuiltinFunc FuzzFunctions(const char **name, int *developer)
{
    static void (*const handler)() = [] {};
    std::string n = *name;
    if (n == "devprint")
        *developer = 1;
    return n == "print" || n == "devprint" ? handler : nullptr;
}

inline ScrBuiltinFunc FuzzMethods(const char **name, int *)
{
    static void (*const handler)() = [] {};
    return std::string(*name) == "setmodel" ? handler : nullptr;
}

struct Outcome
{
    bool compiled;
    int errorCode;
    std::string message;
};

// Compiles the text into a fresh load; a compile or capacity error is an
// outcome, as is success.
inline Outcome CompileFresh(const std::string &text, bool developer, bool developerScript)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    scrdamagecommon::ResetInstance(inst);
    scr_varPub[inst].inNotify = false;
    Scr_ForgetLoadTables(inst);
    Scr_ClearCanonicalIds(inst);
    Scr_SetDebugFlags(inst, developer, developerScript);
    Scr_SetBuiltinLookups(inst, FuzzFunctions, FuzzMethods);
    Outcome outcome{false, -1, ""};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_BeginCompile(inst);
        Scr_CompileScriptText(inst, "maps/fuzz", text.data(), (int)text.size());
        outcome.compiled = true;
    }
    else
    {
        scrdamagecommon::TakeError(outcome.errorCode, outcome.message);
    }
    return outcome;
}

// What a damaged source may do: compile, or stop with a compile error (a
// drop whose text names it) or a capacity error of the compiler.
inline bool AcceptableOutcome(const Outcome &o)
{
    if (o.compiled)
        return true;
    if (o.errorCode != ERR_DROP)
        return false;
    static const char *const known[] = {"script compile error", "LOCAL_VAR_STACK_SIZE", "MAX_SWITCH_CASES",
                                        "MAX_PRECACHE_ENTRIES", "SCR_FUNC_TABLE_SIZE"};
    return scrdamagecommon::NamesOneOf(o.message, known);
}
// A tree of three client files: an include, references by file name both
// ways, a developer function and a cycle back to the first file; the first
// is "clientscripts/top".
inline const char *const *SampleTree()
{
    static const char *const tree[3] = {
        "#include clientscripts\\b;\nmain(a)\n{\n\thelper(a);\n\tclientscripts\\c::far(1);\n}\nown() { return 1; }\n",
        "helper(x)\n{\n\tif (x) clientscripts\\top::own();\n\t/# dev(); #/\n}\n/#\ndev() { }\n#/\n",
        "#include clientscripts\\b;\nfar(x) { switch (x) { case 1: helper(x); break; default: break; } }\n",
    };
    return tree;
}

// A file of the tree with up to three edits, among them pieces that name
// other files of the tree or files that do not exist.
inline std::string DamagedTreeFile(Random &rng, std::string s)
{
    static const char *const pieces[] = {"#include clientscripts\\b;\n", "#include clientscripts\\top;\n",
                                         "clientscripts\\c::", "clientscripts\\nope::f();", "::", "/#", "#/",
                                         "{", "}", ";", "own() {}\n", "helper();", "\\"};
    const int edits = (int)rng.Below(4);
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        const uint32_t kind = (uint32_t)rng.Below(4);
        if (scrdamagecommon::BasicEdit(rng, s, at, kind, pieces, 20))
            continue;
        switch (kind)
        {
        default:
            s.resize(at);
            break;
        }
    }
    return s;
}

// Loads the tree (damaged unless `intact`) into a fresh phase of the client
// instance. The texts stand in for the files as a saved game's would, so no
// file is read; spare entries stand for missing files that damage names.
inline Outcome LoadTreeFresh(Random &rng, bool intact, bool developer, bool developerScript)
{
    const int inst = SCRIPTINSTANCE_CLIENT;
    Scr_ForgetLoadTables(inst);
    Scr_FreeScripts(inst);
    scrdamagecommon::ResetInstance(inst);
    scr_varPub[inst].inNotify = false;
    Scr_SetDebugFlags(inst, developer, developerScript);
    Scr_SetBuiltinLookups(inst, FuzzFunctions, FuzzMethods);
    Outcome outcome{false, -1, ""};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_BeginLoadScripts(inst, 1);
        for (int k = 0; k < 32; ++k)
            Scr_AddSavedSourceText(inst, nullptr, -1);
        for (int k = 2; k >= 0; --k)
        {
            const std::string text = intact ? std::string(SampleTree()[k]) : DamagedTreeFile(rng, SampleTree()[k]);
            Scr_AddSavedSourceText(inst, text.data(), (int)text.size());
        }
        outcome.compiled = Scr_LoadScriptByName("clientscripts/top", inst) != 0;
        if (!outcome.compiled)
            outcome.message = "the top file was not found";
    }
    else
    {
        scrdamagecommon::TakeError(outcome.errorCode, outcome.message);
    }
    Scr_FreeScripts(inst);
    return outcome;
}
} // namespace scrdamage
