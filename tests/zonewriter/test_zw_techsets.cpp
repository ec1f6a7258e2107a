// Compiled technique sets (the shader compiler's file) into the zone:
// golden bytes of a small set derived by hand from the technique-set,
// technique, pass, declaration, shader and argument layouts; refusals of
// files that are not sound; and seeded damage, which is refused by a
// message or written whole, never more.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"

using testzones::Bytes;
using testzones::Ref;
using testzones::Stream;
using testzones::Zone;

namespace
{
const char kSmall[] = "techset-compiled 2\n"
                      "techset ts\n"
                      "shader vs v 1 2 fffe0300 0000ffff\n"
                      "shader ps p 1 1 ffff0300\n"
                      "technique t 0x4\n"
                      "pass 1 0 1 2\n"
                      "statemap sm\n"
                      "decl 1 2 0 0 5 6\n"
                      "vs v\n"
                      "ps p\n"
                      "arg 3 8 0x0400007f\n"
                      "literal 7 1 0x3f800000 0 0 0xbf800000\n"
                      "slot 0 t\n"
                      "slot 5 t\n"
                      "end\n";

TEST(ZoneWriterTechSets, CompiledSetGoldenBytes)
{
    Zone zone;
    std::string error;
    ASSERT_TRUE(ZW_AddCompiledTechSet(zone, "ts", kSmall, &error)) << error;
    Bytes b;
    // XFileSizes: block 0 the set (248), block 4 what follows it (230).
    b.u32(248 + 230).u32(0).u32(248).u32(0).u32(0).u32(0).u32(230).u32(0).u32(0);
    b.u32(0).u32(0).u32(1).u32(0xFFFFFFFFu);          // no strings; one asset, follows
    b.u32(7).u32(0xFFFFFFFFu);                        // block 4 at 0: the techset's record, follows
    // TechniqueSet (block 0): 0 name, 4 format and 3 bytes, 8 the remapped
    // set, 12 + 4 t the techniques: slot 0 follows, slot 5 refers to it.
    b.u32(0xFFFFFFFFu).u32(0).u32(0).u32(0xFFFFFFFFu);
    for (int slot = 1; slot < 59; ++slot)
        b.u32(slot == 5 ? Ref(4, 12) : 0);
    // Block 4 (alignment moves the block position, the stream has no
    // padding): the name at 8, the technique at 12 (8-byte head, one pass).
    b.text("ts");
    b.u32(0xFFFFFFFFu).u16(0x4).u16(1);               // name, flags, one pass
    b.u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu) // pass: declaration, vertex and pixel shader follow
        .u8(1).u8(0).u8(1).u8(2)                      // per primitive, per object, stable, custom samplers
        .u32(0xFFFFFFFFu);                            // arguments follow
    // Declaration (104, at 40): two pairs, an optional source, not created,
    // the pairs, then unused pairs and 17 null device declarations.
    b.u8(2).u8(1).u8(0).u8(0).u8(0).u8(0).u8(5).u8(6).zeros(28).zeros(68);
    // Vertex shader (16, at 144): name, no device shader, program follows,
    // 2 words, renderer 1; its name and then its program at 164.
    b.u32(0xFFFFFFFFu).u32(0).u32(0xFFFFFFFFu).u16(2).u16(1).text("v");
    b.u32(0xFFFE0300u).u32(0x0000FFFFu);
    // Pixel shader (16, at 172): its name, then its program at 192.
    b.u32(0xFFFFFFFFu).u32(0).u32(0xFFFFFFFFu).u16(1).u16(1).text("p");
    b.u32(0xFFFF0300u);
    // Arguments (8 each, at 196): a code constant and a literal that follows.
    b.u16(3).u16(8).u32(0x0400007Fu);
    b.u16(7).u16(1).u32(0xFFFFFFFFu);
    b.u32(0x3F800000u).u32(0).u32(0).u32(0xBF800000u); // the literal at 212
    b.text("t");                                       // the technique's name, after its passes
    EXPECT_EQ(Stream(zone), b.data);
}

TEST(ZoneWriterTechSets, UnsoundFilesAreRefused)
{
    struct Case
    {
        const char *from, *to, *message;
    } cases[] = {
        {"techset-compiled 2", "techset-compiled 1", "line 1: not a compiled technique set (version 2)"},
        {"techset ts", "techset other", "not 'ts'"},
        {"shader vs v 1 2 fffe0300 0000ffff", "shader vs v 1 3 fffe0300 0000ffff", "names 3 words and holds 2"},
        {"shader vs v 1 2 fffe0300 0000ffff", "shader vs v 1 2 fffe0300 0000fffg", "not a hexadecimal word"},
        {"shader ps p 1 1 ffff0300", "shader vs v 1 1 ffff0300", "given twice"},
        {"vs v\n", "vs w\n", "no vertex shader 'w'"},
        {"ps p\n", "vs v\n", "'vs' where the pass needs 'ps'"},
        {"pass 1 0 1 2", "pass 1 0 2 2", "'slot' where the pass needs its arguments"},
        {"pass 1 0 1 2", "pass 1 0 256 2", "up to 255"},
        {"pass 1 0 1 2", "pass 64 0 1 2", "at most 64 arguments"},
        {"decl 1 2 0 0 5 6", "decl 1 17 0 0 5 6", "up to 16"},
        {"decl 1 2 0 0 5 6", "decl 1 2 0 0 10 6", "up to 9"},
        {"decl 1 2 0 0 5 6", "decl 1 2 0 0 5", "names 2 pairs and holds 3"},
        {"arg 3 8 0x0400007f", "arg 8 8 0x0400007f", "up to 7"},
        {"arg 3 8 0x0400007f", "arg 1 8 0x0400007f", "are 'literal'"},
        {"literal 7 1", "literal 6 1", "of type 1 or 7"},
        {"slot 0 t", "slot 59 t", "up to 58"},
        {"slot 5 t", "slot 0 t", "slot 0 is given twice"},
        {"slot 0 t\nslot 5 t", "slot 5 t\nslot 0 t", "rising order"},
        {"slot 0 t", "slot 0 u", "no technique 'u'"},
        {"end\n", "", "ends before 'end'"},
        {"end\n", "end\nslot 1 t\n", "text after 'end'"},
        {"pass 1 0 1 2\n", "", "'statemap' outside a pass"},
        {"statemap sm\n", "", "'decl' where the pass needs 'statemap'"},
        {"statemap sm", "statemap ../sm", "'../sm' is not a state map's name"},
        {"statemap sm", "statemap /sm", "'/sm' is not a state map's name"},
        {"statemap sm", "statemap sm x", "'statemap' takes 1 values"},
        {"slot 0 t", "technique u 0\nslot 0 t", "'u' has no passes"},
        {"vs v\n", "vs v\0", "NUL byte"},
    };
    const std::string good = kSmall;
    for (const Case &k : cases)
    {
        std::string text = good;
        size_t at = text.find(k.from);
        ASSERT_NE(at, std::string::npos) << k.from;
        // The NUL case's text holds its NUL.
        const std::string to = !strcmp(k.message, "NUL byte") ? std::string("vs v\0", 5) : std::string(k.to);
        text.replace(at, strlen(k.from), to);
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_AddCompiledTechSet(zone, "ts", text, &error)) << k.message;
        EXPECT_NE(error.find(k.message), std::string::npos) << "expected: " << k.message << "\nfound: " << error;
    }
}

TEST(ZoneWriterTechSets, DamagedFilesAreRefusedOrWrittenWhole)
{
    const std::string good = kSmall;
    int refused = 0;
    for (int i = 0; i < 400; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261231, "compiled techset", i);
        std::string text = good;
        const int edits = 1 + (int)(rng.Next() % 4);
        for (int e = 0; e < edits; ++e)
        {
            size_t at = rng.Next() % text.size();
            switch (rng.Next() % 4)
            {
            case 0:
                text[at] = (char)(rng.Next() & 0xFF);
                break;
            case 1:
                text.erase(at, 1 + rng.Next() % 8);
                break;
            case 2:
                text.insert(at, text.substr(rng.Next() % text.size(), 1 + rng.Next() % 12));
                break;
            default:
                text[at] = "0123456789 \nf-x"[rng.Next() % 15];
            }
            if (text.empty())
                text = "x";
        }
        Zone zone;
        std::string error;
        if (ZW_AddCompiledTechSet(zone, "ts", text, &error))
        {
            std::vector<uint8_t> file;
            EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << "case " << i << ": " << error;
        }
        else
        {
            EXPECT_FALSE(error.empty()) << "case " << i;
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}
} // namespace
