// Stand-in: the scene code's static-model cache and foliage wind, until they land (an empty cache, no wind).
#include "renderer/backend/rb_smodel_local.h"

namespace
{
const GfxStaticModelCache s_emptyCache = {};
const GfxStaticModelCache *s_cache = &s_emptyCache;
}   // namespace

const GfxStaticModelCache *R_GetStaticModelCache()
{
    return s_cache;
}

void R_SetStaticModelCacheForTest(const GfxStaticModelCache *cache)
{
    s_cache = cache ? cache : &s_emptyCache;
}

void R_SetStaticModelWindConstants(int, GfxCmdBufContext, int, const float[3], const float[3], float *) {}
