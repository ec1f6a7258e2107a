// Hud element colour fades: from the colour the fade started with to the
// element's colour over its fade time.
#include "gameshared/bg_misc.h"

void BG_LerpHudColors(const HudElem *elem, int time, HudElemColor *out)
{
    const int elapsed = time - elem->fadeStartTime;
    if (elem->fadeTime <= 0 || elapsed >= elem->fadeTime)
    {
        *out = elem->color;
        return;
    }
    const float frac = (float)(elapsed > 0 ? elapsed : 0) / (float)elem->fadeTime;
    out->r = (uint8_t)(int)(elem->fromColor.r + (elem->color.r - elem->fromColor.r) * frac);
    out->g = (uint8_t)(int)(elem->fromColor.g + (elem->color.g - elem->fromColor.g) * frac);
    out->b = (uint8_t)(int)(elem->fromColor.b + (elem->color.b - elem->fromColor.b) * frac);
    out->a = (uint8_t)(int)(elem->fromColor.a + (elem->color.a - elem->fromColor.a) * frac);
}
