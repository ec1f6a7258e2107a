// Start-up state of the AI's global records, given before WinMain: each actor
// record's world-geometry visitor starts with empty bounds.
#include "ai/ai.h"

Actor g_actors[AI_MAX_ACTORS];

// Referred to by the server game so that this file is always linked.
int ai_staticInitAnchor;

namespace
{
struct AiStaticInit
{
    AiStaticInit()
    {
        for (int i = 0; i < AI_MAX_ACTORS; ++i)
            CM_InitGeomVisitor(&g_actors[i].physics.geomVisitor);
    }
};

AiStaticInit ai_staticInit;
} // namespace
