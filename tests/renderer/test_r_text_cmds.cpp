// The text writers against the text command's byte layout (id 13): the
// flags of styles and effects, the glow colour, the cursor, ring copies and
// the texts that write nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/font/r_font_local.h"
#include "renderer/material/r_material_local.h"
#include "tests/renderer/r_cmd_decoder.h"
#include "tests/renderer/r_cmd_list_test.h"

namespace
{
// One written text command's fields, read at the layout's offsets.
struct TextCmd
{
    int id = -1;
    int byteCount = 0;
    int maxChars = 0;
    int flags = 0;
    int cursorPos = 0;
    int cursorChar = 0;
    uint32_t color = 0;
    uint32_t glowColor = 0;
    // The effect's four times in the order of the writer's arguments: 100, 20, 3000, 500 puts 100
    // in times[0] and 500 in times[3].
    int times[4] = {};
    const void *fxMaterial = nullptr;
    const void *fxMaterialGlow = nullptr;
    float letterSpacing = 0;
    std::string text;
};

class TextWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvar system outlives a single test, so it is started only once per process. The
        // command list is made anew each time, which lets offsets count from 0.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        list = cmdlisttest::FreshCommandList();
        ASSERT_NE(nullptr, list);
    }

    void TearDown() override { R_ShutdownRenderCommands(); }

    template <typename T> T At(int at) const
    {
        // Copies the bytes out instead of casting the pointer, so the read depends on neither
        // alignment nor aliasing. The offset is not checked against the used length.
        T value;
        memcpy(&value, list->cmds + at, sizeof(T));
        return value;
    }

    // Walks the decoded commands and the raw bytes in step: the decoder gives id and size, and the
    // fields are read at fixed offsets from the command's start. Commands of another id keep the
    // default fields but are still returned, so an unexpected one shows up in the count.
    std::vector<TextCmd> Written() const
    {
        std::vector<TextCmd> out;
        int at = 0;
        for (const cmddecoder::Command &cmd : cmddecoder::Decode(list->cmds, list->used))
        {
            EXPECT_EQ("", cmd.error);
            TextCmd text;
            text.id = cmd.id;
            text.byteCount = cmd.byteCount;
            if (cmd.id == RC_DRAW_TEXT_2D)
            {
                text.color = At<uint32_t>(at + 28);
                text.maxChars = At<int>(at + 32);
                text.flags = At<int>(at + 36);
                text.cursorPos = At<int>(at + 40);
                text.cursorChar = At<uint8_t>(at + 44);
                text.glowColor = At<uint32_t>(at + 48);
                for (int i = 0; i < 4; ++i)
                    text.times[i] = At<int>(at + 52 + 4 * i);
                // The two material pointers are 4 bytes apart, so this layout holds for 32-bit
                // pointers.
                text.fxMaterial = At<const void *>(at + 68);
                text.fxMaterialGlow = At<const void *>(at + 72);
                text.letterSpacing = At<float>(at + 76);
                text.text = (const char *)list->cmds + at + 80;
            }
            out.push_back(text);
            // Must run for each command, text or not, or the following reads would start in the
            // wrong place.
            at += cmd.byteCount;
        }
        return out;
    }

    RenderCmdList *list = nullptr;
};

TEST_F(TextWriterTest, StylesBecomeFlagsAndEmptyTextsWriteNothing)
{
    const struct
    {
        int style;
        int flags;
    } styles[] = {{3, 0x4}, {6, 0xC}, {128, 0x1}, {0, 0}, {5, 0}};
    const float half[4] = {1, 1, 1, 0.5f};
    for (const auto &s : styles)
        R_AddCmdDrawText("abc", 7, nullptr, 1, 2, 1, 1, 0, half, s.style);
    // An empty string and a ring count of 0 are both dropped by the writers, so the five styled
    // texts are the only commands in the list.
    R_AddCmdDrawText("", 7, nullptr, 1, 2, 1, 1, 0, half, 3);
    R_AddCmdDrawRingText("abc", 4, 0, 0, nullptr, 0, 0, 1, 1, nullptr, 0);
    const std::vector<TextCmd> written = Written();
    ASSERT_EQ(5u, written.size());
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ(styles[i].flags, written[i].flags) << styles[i].style;
        EXPECT_EQ(84, written[i].byteCount);   // "abc" and its terminator end at 84
        EXPECT_EQ("abc", written[i].text);
        EXPECT_EQ(7, written[i].maxChars);
        // 0.5 x 255 = 127.5 is packed as 128, which is the 0x80 in the top byte.
        EXPECT_EQ(0x80FFFFFFu, written[i].color);
    }
}

TEST_F(TextWriterTest, CursorEffectsGlowAndRingsSetTheirFields)
{
    Material fx = {};
    Material fxGlow = {};
    const float text[4] = {1, 1, 1, 0.5f};
    const float glow[4] = {1, 0.5f, 0, 1};
    const float clear[4] = {1, 1, 1, 0};
    // An empty text is still worth a command when a cursor stands at position 0. With position -1
    // there is neither text nor cursor, and nothing is written. That is why eight calls leave
    // seven commands and w[1] is already the first effect.
    R_AddCmdDrawTextWithCursor("", 10, nullptr, 0, 0, 1, 1, 0, text, 0, 0, '_');   // written though empty
    R_AddCmdDrawTextWithCursor("", 10, nullptr, 0, 0, 1, 1, 0, text, 0, -1, '_');  // not
    R_AddCmdDrawTextWithEffects("hud", 10, nullptr, 0, 0, 1, 1, text, 0, &fx, &fxGlow, 100, 20, 3000, 500);
    R_AddCmdDrawTextWithEffects("hud", 10, nullptr, 0, 0, 1, 1, text, 0, &fx, &fxGlow, 0, 20, 3000, 500);
    R_AddCmdDrawTextWithGlow("menu", nullptr, 0, 0, 1, 1, text, 0, glow, false);
    R_AddCmdDrawTextWithGlow("menu", nullptr, 0, 0, 1, 1, text, 0, clear, false);
    // Starting at index 6, four characters read h, e and then, past the end, l, o. Start 14 gives
    // the same text because 14 modulo 8 is 6.
    const char ring[8] = {'l', 'o', 'x', 'x', 'x', 'x', 'h', 'e'};
    R_AddCmdDrawRingTextTypewriter(ring, 8, 6, 4, nullptr, 0, 0, 1, 1, text, 0, 10, 20, 30, 40);
    R_AddCmdDrawRingTextDecode(ring, 8, 14, 4, nullptr, 0, 0, 1, 1, text, 0, glow, 10, 20, 30, 40, &fx, &fxGlow);
    const std::vector<TextCmd> w = Written();
    ASSERT_EQ(7u, w.size());
    EXPECT_EQ(0x2, w[0].flags);
    EXPECT_EQ(0, w[0].cursorPos);
    EXPECT_EQ('_', w[0].cursorChar);
    // The lone terminator ends at 81, and the size is rounded up to a multiple of 4.
    EXPECT_EQ(84, w[0].byteCount);

    EXPECT_EQ(0x880, w[1].flags);
    EXPECT_EQ(100, w[1].times[0]);
    EXPECT_EQ(500, w[1].times[3]);
    EXPECT_EQ(&fx, w[1].fxMaterial);
    EXPECT_EQ(&fxGlow, w[1].fxMaterialGlow);
    EXPECT_EQ(0, w[2].flags);   // no birth time: no effect

    // The glow colour: a tenth of the glow's colour, its alpha times the text's.
    EXPECT_EQ(0x130, w[3].flags);
    // From the glow {1, 0.5, 0, 1} and a text alpha of 0.5: the colours shrink to 0.1, 0.05 and 0,
    // and the alpha is 1 x 0.5.
    const float packed[4] = {0.1f, 0.05f, 0.0f, 0.5f};
    EXPECT_EQ(R_PackColorBgra(packed), w[3].glowColor);
    // The glow writer takes no character limit and stores the largest int in its place.
    EXPECT_EQ(0x7FFFFFFF, w[3].maxChars);
    EXPECT_EQ(0x100, w[4].flags);   // a glow of alpha 0 is not applied

    EXPECT_EQ("helo", w[5].text);   // wrapped at the ring's end
    EXPECT_EQ(0x880, w[5].flags);
    EXPECT_FLOAT_EQ(1.0f, w[5].letterSpacing);
    EXPECT_EQ(40, w[5].times[3]);
    EXPECT_EQ("helo", w[6].text);   // the first character taken modulo the size
    // The bits 0x10 and 0x20 are the ones the glow added to w[3] over w[4]. This writer was given
    // a glow too, while the typewriter one has no such argument.
    EXPECT_EQ(0x40 | 0x80 | 0x10 | 0x20, w[6].flags);
    EXPECT_EQ(&fx, w[6].fxMaterial);
}

// The glow colour is packed as every other colour: an exact half rounds up.
TEST_F(TextWriterTest, TheGlowColourRoundsAsTheColourPacking)
{
    // An alpha of 0.5 / 255 times a glow alpha of 1 is exactly half a step. Rounding up gives 1,
    // whereas cutting off would give 0 and lose the alpha.
    const float text[4] = {1, 1, 1, 0.5f / 255.0f};
    const float glow[4] = {1, 1, 1, 1};
    R_AddCmdDrawTextWithGlow("menu", nullptr, 0, 0, 1, 1, text, 0, glow, false);
    const std::vector<TextCmd> w = Written();
    ASSERT_EQ(1u, w.size());
    EXPECT_EQ(1u, w[0].glowColor >> 24);
}
} // namespace
