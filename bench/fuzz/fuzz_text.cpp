// Long runs of outside text and damaged font files: fuzz_text [seed [count]].
// Each case lays random bytes out as text (width, both line-break functions)
// and draws them with a real font through the text drawing into the 2-D
// batch on the recording device, then registers a damaged copy of the font
// file through the file system by name. A crash, a raised error other than
// the registry's drop errors, or a hang ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/font/r_font_local.h"
#include "renderer/material/r_material_registry_local.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/font_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/fontwriter/fontwriter.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_text", {"fonts"});
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    r_dx.device = faked3d::NewDevice();
    Com_InitHunkMemoryOfSize(16 << 20);
    barematerials::Install();

    std::vector<uint8_t> sheet;
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> good =
        fw::WriteFontFile(fw::BitmapFont("fonts/smalldevfont", "fonts/smalldevfont", 1, &sheet, &width, &height));
    const std::string folder = fuzzfs::Root() + "\\base\\main_shared\\fonts\\";
    if (!testfiles::WriteWholeFile(folder + "smalldevfont", std::string(good.begin(), good.end())))
    {
        printf("cannot write the font file\n");
        return 1;
    }
    Font *font = R_RegisterFont("fonts/smalldevfont", 0);
    const int mark = Hunk_GetLowMark();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "text");
        std::string text;
        const uint32_t length = rng.Below(400);
        for (uint32_t k = 0; k < length; ++k)
        {
            // Carets, codes and escapes often, so that they meet the text's end.
            const uint32_t pick = rng.Below(8);
            text += pick == 0 ? '^' : pick == 1 ? (char)(1 + rng.Below(2)) : (char)(1 + rng.Below(255));
        }
        const char *start = text.c_str();
        const int maxWidth = (int)rng.Below(300);
        const int maxChars = rng.Below(4) ? R_TEXT_ALL_CHARS : (int)rng.Below(50) - 5;
        R_MeasureTextWidth(start, maxChars, font);
        for (const char *line = start; *line;)
        {
            const char *next = R_TextLineWrapPosition(line, R_TEXT_ALL_CHARS, maxWidth, font, 1.0f);
            if (next <= line || next > start + text.size())
            {
                printf("seed %u case %ld: a line break outside the text\n", seed, i);
                return 1;
            }
            const char *back = R_TextLineStartBackward(start, next, maxWidth, font, 1.0f);
            if (back < start || back > next)
            {
                printf("seed %u case %ld: a line start outside the text\n", seed, i);
                return 1;
            }
            line = next;
        }
        TextDrawParams p = {};
        p.xScale = 1.0f;
        p.yScale = 1.0f;
        p.cosine = 1.0f;
        p.color = 0xFFFFFFFF;
        p.maxChars = maxChars;
        p.renderFlags = (int)rng.Below(0x1000);
        p.cursorPos = (int)rng.Below(64) - 2;
        p.cursorLetter = (char)rng.Next();
        p.fxBirthTime = (int)rng.Below(2000);
        p.fxLetterTime = (int)rng.Below(9);
        p.fxDecayStartTime = (int)rng.Below(3000);
        p.fxDecayDuration = (int)rng.Below(500);
        p.fxMaterial = font->material;
        p.fxMaterialGlow = font->glowMaterial;
        RB_SetTextClocks((int)rng.Below(4000), (int)rng.Below(1024));
        RB_DrawText(start, 10.0f, 20.0f, font, &p);
        RB_EndTessSurfaceIfPending();

        const std::vector<uint8_t> damaged = fontdamage::Damage(rng, good);
        if (!testfiles::WriteWholeFile(folder + "damaged", std::string(damaged.begin(), damaged.end())))
        {
            printf("seed %u case %ld: cannot write the damaged font\n", seed, i);
            return 1;
        }
        // Only the registered dev font stays; the hunk goes back to its mark.
        R_ClearRegisteredFonts();
        testerrors::Raised raised = testerrors::RaiseOf([] { R_RegisterFont("fonts/damaged", 0); });
        if (raised.code != -1 && raised.code != ERR_DROP)
        {
            printf("seed %u case %ld: raised %d: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        Hunk_ResetLowToMark(mark);
        Material_ClearRegistry();
        barematerials::Records().clear();
        font->material = Material_Register("fonts/smalldevfont", 0);
        font->glowMaterial = Material_Register("fonts/smalldevfont_glow", 0);
        fuzzwatch::g_progress = i;
    }
    printf("fuzz_text: %ld cases from seed %u\n", count, seed);
    return 0;
}
