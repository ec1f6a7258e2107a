// The boxes that hide parts of some loading videos while "cg_mature" is off:
// the video player's thread marks the rows whose time window holds the
// playing time and puts them into two slots; the back end turns the slots
// into the two blur-box code constants. The player writes the slots and the
// rows' marks under the cinematic critical section. The back end reads each
// slot once, a single word, without taking the section: it holds the device
// lock, which the cinematic code takes inside that section.
#include "renderer/backend/rb_draw_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
struct BlurBoxRow
{
    const char *video;
    int x;
    int y;
    int width;
    int height;
    int startMs;
    int endMs;
    bool active;
};

// Boxes in a 1280 x 720 frame.
BlurBoxRow s_rows[R_BLUR_BOX_ROWS] = {
    {"ber1_load", 210, 0, 500, 720, 17200, 19000, false},
    {"ber3b_load", 500, 150, 400, 300, 4000, 5000, false},
    {"ber3b_load", 400, 200, 400, 320, 12500, 13000, false},
    {"ber3b_load", 150, 100, 500, 400, 16000, 16800, false},
    {"intro_pac_load", 500, 200, 520, 500, 17400, 19800, false},
    {"intro_pac_load", 200, 120, 700, 560, 18000, 20000, false},
    {"sniper_load", 0, 100, 700, 620, 13500, 14500, false},
    {"sniper_load", 390, 0, 700, 480, 15200, 18800, false},
    {"outro_load", 440, 150, 500, 350, 46000, 55000, false},
    {"outro_load", 100, 100, 1000, 550, 53000, 56000, false},
};

// The row in each slot, or -1.
int s_slots[R_BLUR_BOX_SLOTS] = {-1, -1};

void SetBox(GfxCmdBufSourceState *source, int constant, int slot, bool show)
{
    float *box = source->input.consts[constant];
    const int row = __atomic_load_n(&s_slots[slot], __ATOMIC_ACQUIRE);
    if (show && row >= 0)
    {
        const BlurBoxRow &r = s_rows[row];
        box[0] = (float)r.x / 1280.0f;
        box[1] = (float)r.y / 720.0f;
        box[2] = (float)(r.x + r.width) / 1280.0f;
        box[3] = (float)(r.y + r.height) / 720.0f;
    }
    else
    {
        box[0] = box[1] = box[2] = box[3] = 0.0f;
    }
    ++source->constVersions[constant];
}
}   // namespace

void R_UpdateCinematicBlurBoxes(const char *videoName, int videoTimeMs)
{
    if (!videoName)
        return;
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    for (int i = 0; i < R_BLUR_BOX_ROWS; ++i)
    {
        BlurBoxRow &row = s_rows[i];
        if (row.active || strcmp(row.video, videoName) != 0 || videoTimeMs < row.startMs || videoTimeMs > row.endMs)
            continue;
        for (int &slot : s_slots)
        {
            if (slot < 0)
            {
                row.active = true;
                __atomic_store_n(&slot, i, __ATOMIC_RELEASE);
                break;
            }
        }
    }
    for (int &slot : s_slots)
    {
        if (slot >= 0 && s_rows[slot].endMs < videoTimeMs)
        {
            s_rows[slot].active = false;
            __atomic_store_n(&slot, -1, __ATOMIC_RELEASE);
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
}

void R_SetCinematicBlurBoxConstants(GfxCmdBufSourceState *source)
{
    const Dvar *mature = Dvar_FindVar("cg_mature");
    const bool show = mature && !mature->current.enabled;
    SetBox(source, CONST_SRC_CODE_CINEMATIC_BLUR_BOX, 0, show);
    SetBox(source, CONST_SRC_CODE_CINEMATIC_BLUR_BOX2, 1, show);
}

void R_ResetCinematicBlurBoxes()
{
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    for (BlurBoxRow &row : s_rows)
        row.active = false;
    for (int &slot : s_slots)
        slot = -1;
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
}
