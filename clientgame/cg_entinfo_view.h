// The local client's view as the server game's entity information reads it:
// where it looks from, where it looks and how large 3-D text is drawn.
// Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct CgLocalView
{
    Vec3 origin;
    Vec3 forward;   // unit length
    float scale;    // the view's scale factor for 3-D text
};

// The first local client's view.
void CG_GetLocalViewForEntInfo(CgLocalView *view);

// The local client's view origin, published each frame for the server's
// debug views.
Vec3 CL_DebugViewOrigin();

// Stand-in until the client game's view exists: tests set the view; the reset gives origin 0, forward +x, scale 1.
void CG_SetStandInLocalView(const Vec3 &origin, const Vec3 &forward, float scale);
void CG_ResetStandInLocalView();
