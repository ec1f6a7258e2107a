// The zone writer's state maps: rules evaluated on a material's two input
// words (a table of cases worked out by hand from the field layout), the
// refusals of unsound files with their messages and lines, and seeded damage
// that is refused by a message or read whole, never more.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>

#include "tests/support/test_random.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
const char *const kSections[] = {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                 "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"};

// A state map whose sections are "default : passthrough ;" but those given.
std::string MapText(const std::map<std::string, std::string> &bodies)
{
    std::string text = "// a test map\n";
    for (const char *section : kSections)
    {
        auto found = bodies.find(section);
        text += std::string(section) + "\n{\n" +
                (found == bodies.end() ? std::string("\tdefault : passthrough ;\n") : found->second) + "}\n";
    }
    return text;
}

ZwStateMap Parse(const std::string &text)
{
    ZwStateMap map;
    std::string error;
    EXPECT_TRUE(ZW_ParseStateMap("t", text, &map, &error)) << error;
    return map;
}
} // namespace

TEST(ZoneWriterStateMaps, RulesOnTheInputWords)
{
    const ZwStateMap map = Parse(MapText({
        {"blendFunc", "\tmtlBlendOp == Add && mtlSrcBlend == One :\n\t\tAdd , SrcAlpha , InvSrcAlpha ;\n"
                      "\tdefault : passthrough ;\n"},
        // Two condition lists share one value; nothing matches None.
        {"cullFace", "\tmtlCullFace == Back :\n\tmtlCullFace == Front :\n\t\tNone ;\n"},
        {"depthWrite", "\tmtlDepthTest == Disable : Disable ;\n\tdefault : Enable ;\n"},
        {"polygonOffset", "\tmtlPolygonOffset == 2 : shadowmap ;\n\tdefault : 1 ;\n"},
        {"stencil", "\tmtlStencil == OneSided :\n"
                    "\t\tTwoSided , Always , Keep , Keep , Incr , Always , Keep , Keep , Decr ;\n"
                    "\tdefault : passthrough ;\n"},
    }));
    struct Case
    {
        const char *what;
        uint32_t in0, in1;
        uint16_t flags;
        uint32_t out0, out1;       // or
        const char *error;
    } cases[] = {
        // Alpha test GE128 passes through; Add One Zero becomes Add SrcAlpha
        // InvSrcAlpha (0x165, the operation's bits cleared with the
        // factors'); back faces become None; depth write on; offset 1 dropped.
        {"both blend conditions", 0xB112, 0x0, 0, 0x7165, 0x01, nullptr},
        {"offset 1 kept with flag 0x200", 0xB112, 0x0, 0x200, 0x7165, 0x11, nullptr},
        // Blending disabled fails the && rule and falls through; front faces
        // take the shared value; depth test off writes no depth; offset 2
        // becomes the shadow-map offset, which stays.
        {"blend disabled falls through", 0xC012, 0x22, 0, 0x4012, 0x32, nullptr},
        // One source factor but Subtract: the && rule does not match.
        {"one condition of two", 0x8212, 0x0, 0, 0x4212, 0x01, nullptr},
        // Nine stencil components: two-sided, always, keep, keep, incr;
        // always, keep, keep, decr.
        {"stencil", 0x8112, 0x40, 0, 0x4165, 0xFC0F80C1u, nullptr},
        {"no rule matches", 0x4112, 0x0, 0, 0, 0,
         "No rule in stateMap 't' rule set 3 matched the current material state for material 'mat'"},
    };
    for (const Case &c : cases)
    {
        const uint32_t in[2] = {c.in0, c.in1};
        uint32_t out[2] = {0xDEAD, 0xBEEF};
        std::string error;
        const bool ok = ZW_ApplyStateMap(map, "mat", c.flags, in, out, &error);
        if (c.error)
        {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(ok) << c.what << ": " << error;
        EXPECT_EQ(out[0], c.out0) << c.what << std::hex << " 0x" << out[0];
        EXPECT_EQ(out[1], c.out1) << c.what << std::hex << " 0x" << out[1];
    }
}

TEST(ZoneWriterStateMaps, PassthroughKeepsTheMaterialsWords)
{
    const ZwStateMap map = Parse(MapText({}));
    const uint32_t in[2] = {0x9912F4A5u, 0xFFFFFFCDu};
    uint32_t out[2];
    std::string error;
    ASSERT_TRUE(ZW_ApplyStateMap(map, "m", 0x200, in, out, &error)) << error;
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    // Comments of both kinds are skipped; a value name may be written as
    // "-" and a token, which none of the names is.
    ZwStateMap other;
    EXPECT_FALSE(ZW_ParseStateMap("t", MapText({{"cullFace", "/* x\n */ default : - Back ; // y\n"}}), &other,
                                  &error));
    EXPECT_EQ(error, "statemaps/t.sm:17: -Back is not a valid state value");
}

TEST(ZoneWriterStateMaps, UnsoundMapsAreRefusedWithTheirLine)
{
    std::string rules257, rules256;
    for (int i = 0; i < 257; ++i)
        (i < 256 ? rules256 : rules257) += "\tmtlCullFace == None : None ;\n";
    rules257 = rules256 + rules257;
    struct Case
    {
        const char *section;
        std::string body;
        const char *message;
    } cases[] = {
        {"blendFunc", "\tmtlBlendOp == Add :\n", "missing value for state blendFunc"},
        {"cullFace", "", "no entries for state cullFace: you may want to do 'default: passthrough;'"},
        {"stencil", "\tdefault : TwoSided , Always , Keep , Keep , Incr , Always , Keep , Keep ;\n",
         "MatchToken: got ';', expected ','"},
        {"cullFace", rules257, "state cullFace has more than 256 rules"},
        {"cullFace", "\tmtlCullFace == Sideways : None ;\n", "Sideways is not a valid state value"},
        {"cullFace", "\tdefault : Backwards ;\n", "Backwards is not a valid state value"},
        {"cullFace", "\tNone ;\n", "missing rule condition for state cullFace"},
        {"cullFace", "\tmtlCullFace == None && bogus == x : None ;\n", "failed parsing conditional after '&&'"},
        {"cullFace", "\tmtlCullFace == None , None ;\n", "expected ':' or '&&', found ','"},
        {"cullFace", "\tmtlCullFace = None : None ;\n", "MatchToken: got '=', expected '=='"},
        {"cullFace", "\tdefault None ;\n", "MatchToken: got 'None', expected ':'"},
        {"cullFace", "\tdefault : None\n", "MatchToken: got '}', expected ';'"},
        {"depthTest", "\tdefault : Less , Less ;\n", "MatchToken: got ',', expected ';'"},
    };
    for (const Case &c : cases)
    {
        ZwStateMap map;
        std::string error;
        EXPECT_FALSE(ZW_ParseStateMap("t", MapText({{c.section, c.body}}), &map, &error)) << c.message;
        EXPECT_EQ(error.rfind("statemaps/t.sm:", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected: " << c.message << "\nfound: " << error;
    }
    // 256 rules are enough.
    Parse(MapText({{"cullFace", rules256}}));

    // Sections out of order or missing: the line of the fault.
    std::string swapped = MapText({});
    swapped.replace(swapped.find("alphaTest"), 9, "blendFunc");
    ZwStateMap map;
    std::string error;
    EXPECT_FALSE(ZW_ParseStateMap("t", swapped, &map, &error));
    EXPECT_EQ(error, "statemaps/t.sm:2: MatchToken: got 'blendFunc', expected 'alphaTest'");
    const std::string whole = MapText({});
    EXPECT_FALSE(ZW_ParseStateMap("t", whole.substr(0, whole.rfind("wireframe")), &map, &error));
    EXPECT_NE(error.find("MatchToken: got '', expected 'wireframe'"), std::string::npos) << error;
    // Nothing is read after the tenth state.
    EXPECT_TRUE(ZW_ParseStateMap("t", whole + "extra {\n", &map, &error)) << error;
    EXPECT_FALSE(ZW_ParseStateMap("t", whole + std::string("\0", 1), &map, &error));
    EXPECT_NE(error.find("NUL byte"), std::string::npos) << error;
}

TEST(ZoneWriterStateMaps, DamagedMapsAreRefusedOrReadWhole)
{
    const std::string good = MapText({
        {"blendFunc", "\tmtlBlendOp == Add && mtlSrcBlend == One : Add , SrcAlpha , InvSrcAlpha ;\n"
                      "\tdefault : passthrough ;\n"},
        {"stencil", "\tmtlStencil == OneSided :\n\tmtlStencil == TwoSided :\n"
                    "\t\tTwoSided , Always , Keep , Keep , Incr , Always , Keep , Keep , Decr ;\n"
                    "\tdefault : passthrough ;\n"},
    });
    int refused = 0;
    for (int i = 0; i < 400; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261231, "state map", i);
        std::string text = good;
        const int edits = 1 + (int)rng.Below(4);
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = rng.Below((uint32_t)text.size());
            switch (rng.Below(4))
            {
            case 0: text[at] = (char)(rng.Next() & 0xFF); break;
            case 1: text.erase(at, 1 + rng.Below(8)); break;
            case 2: text.insert(at, text.substr(rng.Below((uint32_t)text.size()), 1 + rng.Below(12))); break;
            default: text[at] = ":;,{}=&/*- \n"[rng.Below(12)];
            }
        }
        ZwStateMap map;
        std::string error;
        if (!ZW_ParseStateMap("t", text, &map, &error))
        {
            ++refused;
            EXPECT_EQ(error.rfind("statemaps/t.sm:", 0), 0u) << i << ": " << error;
            continue;
        }
        // A map read whole has rules in every set, which evaluate or name
        // the set none of them matched.
        for (const auto &rules : map.sections)
            EXPECT_FALSE(rules.empty()) << i;
        const uint32_t in[2] = {rng.Next(), rng.Next()};
        uint32_t out[2];
        if (!ZW_ApplyStateMap(map, "m", 0, in, out, &error))
        {
            EXPECT_EQ(error.rfind("No rule in stateMap 't' rule set ", 0), 0u) << i << ": " << error;
        }
    }
    EXPECT_GT(refused, 100);
}
