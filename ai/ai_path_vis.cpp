// Node visibility: which node pairs see each other (a point trace between
// their eye points) and which nearly do (a node within 256 units of link
// distance of one sees a node near the other).
#include "ai/ai_path_local.h"

#include <math.h>
#include <string.h>

#include "collision/collision.h"
#include "core/universal/com_memory.h"

namespace
{
const int NODE_VIS_CONTENTS = 0x280D803;
const float NODE_EYE_HEIGHT = 64.0f;
const float NODE_EYE_SIDE_OFFSET = 44.0f;
const float NODE_NEAR_LINK_DISTANCE = 256.0f;

// Cover and turret nodes that look around a corner see from beside it.
float EyeYawOffset(int type)
{
    switch (type)
    {
    case NODE_COVER_RIGHT:
    case NODE_COVER_WIDE_RIGHT:
        return -90.0f;
    case NODE_COVER_LEFT:
    case NODE_COVER_WIDE_LEFT:
        return 90.0f;
    default:
        return 0.0f;
    }
}

bool HasSideEye(const PathNode *node)
{
    int type = node->type;
    bool coverType = (type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET;
    return coverType && (node->spawnflags & PNF_ANGLE_VALID) && EyeYawOffset(type) != 0.0f;
}

Vec3 EyePoint(const PathNode *node)
{
    Vec3 eye = node->origin;
    if (HasSideEye(node))
    {
        float yaw = (node->yaw + EyeYawOffset(node->type)) * (3.14159265358979f / 180.0f);
        eye.x += cosf(yaw) * NODE_EYE_SIDE_OFFSET;
        eye.y += sinf(yaw) * NODE_EYE_SIDE_OFFSET;
    }
    eye.z += NODE_EYE_HEIGHT;
    return eye;
}

inline bool TestBit(const uint8_t *bits, uint32_t index)
{
    return (bits[index >> 3] >> (index & 7)) & 1;
}
inline void SetBit(uint8_t *bits, uint32_t index)
{
    bits[index >> 3] |= (uint8_t)(1u << (index & 7));
}

// The nodes within 256 units of link distance of a start node, the start
// first, depth first over the links in order. A node already taken is
// neither taken nor entered again, even by a shorter way.
struct NearSetWalk
{
    uint16_t *members;     // the set, in the order taken
    uint32_t *mark;        // mark[n] == stamp: n is in the current set
    uint32_t stamp;
    struct Frame
    {
        uint16_t node;
        uint16_t nextLink;
        float budget;
    } *stack;
};

uint32_t CollectNearSet(NearSetWalk *walk, uint32_t start)
{
    ++walk->stamp;
    uint32_t count = 0;
    walk->members[count++] = (uint16_t)start;
    walk->mark[start] = walk->stamp;
    uint32_t depth = 0;
    walk->stack[depth++] = {(uint16_t)start, 0, NODE_NEAR_LINK_DISTANCE};
    while (depth)
    {
        NearSetWalk::Frame &frame = walk->stack[depth - 1];
        const PathNode *node = &g_path.nodes[frame.node];
        if (frame.nextLink >= node->totalLinkCount || !node->links)
        {
            --depth;
            continue;
        }
        const PathLink &link = node->links[frame.nextLink++];
        if (link.target >= g_path.nodeCount || link.cost > frame.budget || walk->mark[link.target] == walk->stamp)
            continue;
        walk->mark[link.target] = walk->stamp;
        walk->members[count++] = link.target;
        // Every node enters the stack at most once per set: depth stays below
        // the node count.
        walk->stack[depth++] = {link.target, 0, frame.budget - link.cost};
    }
    return count;
}

// "%d%%\n" each time (counter / total) * 5 moves on.
void Progress(uint32_t counter, uint32_t total, int *shown)
{
    int percent = (int)(counter / total) * 5;
    if (percent != *shown)
    {
        *shown = percent;
        Com_Printf(CON_CHANNEL_AI, "%d%%\n", percent);
    }
}
} // namespace

void Path_BuildNodeVis(uint8_t *bits, uint32_t byteCount)
{
    Com_Printf(CON_CHANNEL_AI, "Building node vis...\n");
    if (bits)
        memset(bits, 0, byteCount);
    uint32_t n = g_path.nodeCount;
    // Both bit kinds of the last pair must fit in the buffer given.
    uint64_t needed = n > 1 ? ((uint64_t)n * (n - 1) + 7) / 8 : 0;
    if (!bits || n < 2 || needed > byteCount)
    {
        Com_Printf(CON_CHANNEL_AI, "Building node vis done.\n");
        return;
    }

    uint32_t counter = 0;
    int shown = 0;
    const uint32_t progressTotal = 2 * n;
    const Vec3 zero = {0, 0, 0};
    Vec3 *eyes = (Vec3 *)Z_Malloc((int)(n * sizeof(Vec3)));
    for (uint32_t i = 0; i < n; ++i)
        eyes[i] = EyePoint(&g_path.nodes[i]);

    // Pass 1: sight between the eye points.
    for (uint32_t i = 0; i < n; ++i)
    {
        for (uint32_t j = i + 1; j < n; ++j)
        {
            if (CM_BoxSightTrace(0, eyes[i], eyes[j], zero, zero, 0, NODE_VIS_CONTENTS))
                continue;
            SetBit(bits, i * n + j);
            SetBit(bits, (j - 1) * n + i);
        }
        counter += 20;
        Progress(counter, progressTotal, &shown);
    }

    // Pass 2: a node near one of the pair sees a node near the other. Every
    // node's near set is taken once and kept.
    NearSetWalk walk = {};
    walk.members = (uint16_t *)Z_Malloc((int)(n * sizeof(uint16_t)));
    walk.mark = (uint32_t *)Z_Malloc((int)(n * sizeof(uint32_t)));
    walk.stack = (NearSetWalk::Frame *)Z_Malloc((int)(n * sizeof(NearSetWalk::Frame)));
    uint32_t *setStart = (uint32_t *)Z_Malloc((int)((n + 1) * sizeof(uint32_t)));
    uint32_t setTotal = 0, setCapacity = n * 4;
    uint16_t *sets = (uint16_t *)Z_Malloc((int)(setCapacity * sizeof(uint16_t)));
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t count = CollectNearSet(&walk, i);
        if (setTotal + count > setCapacity)
        {
            uint32_t grown = setCapacity * 2 > setTotal + count ? setCapacity * 2 : setTotal + count;
            uint16_t *bigger = (uint16_t *)Z_Malloc((int)(grown * sizeof(uint16_t)));
            memcpy(bigger, sets, setTotal * sizeof(uint16_t));
            Z_Free(sets);
            sets = bigger;
            setCapacity = grown;
        }
        setStart[i] = setTotal;
        memcpy(sets + setTotal, walk.members, count * sizeof(uint16_t));
        setTotal += count;
    }
    setStart[n] = setTotal;

    for (uint32_t i = 0; i < n; ++i)
    {
        const uint16_t *setI = sets + setStart[i];
        uint32_t countI = setStart[i + 1] - setStart[i];
        for (uint32_t j = i + 1; j < n; ++j)
        {
            uint32_t nearBit = (j - 1) * n + i;
            if (TestBit(bits, nearBit))
                continue;
            const uint16_t *setJ = sets + setStart[j];
            uint32_t countJ = setStart[j + 1] - setStart[j];
            bool seen = false;
            for (uint32_t a = 0; a < countI && !seen; ++a)
            {
                for (uint32_t b = 0; b < countJ; ++b)
                {
                    uint32_t p = setI[a], q = setJ[b];
                    if (p == q || TestBit(bits, p < q ? p * n + q : q * n + p))
                    {
                        seen = true;
                        break;
                    }
                }
            }
            if (seen)
                SetBit(bits, nearBit);
        }
        counter += 20;
        Progress(counter, progressTotal, &shown);
    }

    Z_Free(sets);
    Z_Free(setStart);
    Z_Free(walk.stack);
    Z_Free(walk.mark);
    Z_Free(walk.members);
    Z_Free(eyes);
    Com_Printf(CON_CHANNEL_AI, "Building node vis done.\n");
}
