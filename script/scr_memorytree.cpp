// Script memory tree: the fixed arena of each script instance from which
// strings, vectors, saved thread stacks and other small script records are
// carved. A buddy allocator over 65,536 units of 12 bytes; the free blocks of
// each size class form a binary trie keyed by address in which every parent
// has at least the priority of its children, so the root of a class is its
// free block of highest priority (roughly its lowest address) and every
// operation takes a bounded number of steps without lists or heap calls.
#include "script/script.h"

#include <string.h>

#include "core/core.h"

char *mt_arenaBase[SCRIPTINSTANCE_COUNT];

namespace
{
alignas(64) MemoryTree mt_trees[SCRIPTINSTANCE_COUNT];

// Per node, one more than the class of the free block that starts there, 0
// where none does: a mirror of the tries, so that asking whether a block or
// a buddy is free reads one byte where it would walk a trie.
uint8_t mt_freeStarts[SCRIPTINSTANCE_COUNT][MT_NODE_COUNT];

inline uint8_t *MT_FreeStarts(const MemoryTree *tree)
{
    return mt_freeStarts[tree - mt_trees];
}

uint8_t mt_trailingZeros[256];   // 8 for 0
uint8_t mt_bitCount[256];
uint8_t mt_bitLength[256];       // index of the highest set bit plus 1, 0 for 0

const char MT_STAR_LINE[] = "********************************\n";

void MT_InitBits()
{
    for (int b = 0; b < 256; ++b)
    {
        int tz = 0;
        while (tz < 8 && !(b & (1 << tz)))
            ++tz;
        int count = 0;
        int length = 0;
        for (int bit = 0; bit < 8; ++bit)
        {
            if (b & (1 << bit))
            {
                ++count;
                length = bit + 1;
            }
        }
        mt_trailingZeros[b] = (uint8_t)tz;
        mt_bitCount[b] = (uint8_t)count;
        mt_bitLength[b] = (uint8_t)length;
    }
}

inline int MT_Priority(unsigned nodeNum)
{
    unsigned n = (MT_NODE_COUNT - nodeNum) & (MT_NODE_COUNT - 1);
    unsigned lo = n & 0xFF;
    unsigned hi = n >> 8;
    unsigned lowBit = lo ? mt_trailingZeros[lo] : 8u + mt_trailingZeros[hi];
    return (int)(n + lowBit) - (int)(mt_bitCount[lo] + mt_bitCount[hi]);
}

// The link that the path of address a takes below a node at midpoint h;
// the midpoint moves by the halved span in that direction.
inline uint16_t *MT_StepDown(MemoryNode *nodes, unsigned node, unsigned a, int &h, int span)
{
    int right = (int)a >= h;
    h += right ? span : -span;
    return &nodes[node].link[right];
}

// A walk down a trie takes one step below the root per address bit and one
// more: a longer walk follows links that no free block wrote (a cycle, as
// when a freed block is written through a stale pointer), and would never
// end. The arena cannot be trusted after that: the process ends.
const int MT_MAX_WALK_STEPS = MT_NODE_BITS + 1;

[[noreturn]] void MT_ReportCorruptTree(const MemoryTree *tree, int k)
{
    Sys_Error("memory tree: the free blocks of class %d in script instance %d are corrupt", k,
              (int)(tree - mt_trees));
}

// Adds block b to the trie of class k.
void MT_InsertFreeBlock(MemoryTree *tree, unsigned b, int k)
{
    MT_FreeStarts(tree)[b] = (uint8_t)(k + 1);
    MemoryNode *nodes = tree->nodes;
    uint16_t *link = &tree->heads[k];
    int priority = MT_Priority(b);
    int h = 0;
    int span = MT_NODE_COUNT;
    int steps = 0;
    unsigned e;
    for (;;)
    {
        e = *link;
        if (!e)
        {
            nodes[b].link[MT_LEFT] = 0;
            nodes[b].link[MT_RIGHT] = 0;
            *link = (uint16_t)b;
            return;
        }
        if (MT_Priority(e) < priority)
            break;
        if (++steps > MT_MAX_WALK_STEPS)
            MT_ReportCorruptTree(tree, k);
        span >>= 1;
        link = MT_StepDown(nodes, e, b, h, span);
    }

    // b takes e's place; e, and every node it displaces in turn, moves one
    // level down along its own path.
    nodes[b].link[MT_LEFT] = nodes[e].link[MT_LEFT];
    nodes[b].link[MT_RIGHT] = nodes[e].link[MT_RIGHT];
    *link = (uint16_t)b;
    unsigned current = b;
    unsigned moving = e;
    for (;;)
    {
        if (++steps > MT_MAX_WALK_STEPS)
            MT_ReportCorruptTree(tree, k);
        span >>= 1;
        uint16_t *child = MT_StepDown(nodes, current, moving, h, span);
        unsigned t = *child;
        *child = (uint16_t)moving;
        if (!t)
        {
            nodes[moving].link[MT_LEFT] = 0;
            nodes[moving].link[MT_RIGHT] = 0;
            return;
        }
        nodes[moving].link[MT_LEFT] = nodes[t].link[MT_LEFT];
        nodes[moving].link[MT_RIGHT] = nodes[t].link[MT_RIGHT];
        current = moving;
        moving = t;
    }
}

// Removes the node that *link points to: the child of higher priority (the
// left one on a tie) takes its place and links, down to an empty link.
void MT_RemoveAtLink(MemoryTree *tree, int k, uint16_t *link)
{
    MemoryNode *nodes = tree->nodes;
    unsigned removed = *link;
    unsigned left = nodes[removed].link[MT_LEFT];
    unsigned right = nodes[removed].link[MT_RIGHT];
    int steps = 0;
    for (;;)
    {
        int side;
        if (!left)
            side = MT_RIGHT;
        else if (!right)
            side = MT_LEFT;
        else
            side = MT_Priority(left) >= MT_Priority(right) ? MT_LEFT : MT_RIGHT;
        unsigned promoted = side == MT_LEFT ? left : right;
        *link = (uint16_t)promoted;
        if (!promoted)
            return;
        if (++steps > MT_MAX_WALK_STEPS)
            MT_ReportCorruptTree(tree, k);
        unsigned childLeft = nodes[promoted].link[MT_LEFT];
        unsigned childRight = nodes[promoted].link[MT_RIGHT];
        nodes[promoted].link[MT_LEFT] = (uint16_t)left;
        nodes[promoted].link[MT_RIGHT] = (uint16_t)right;
        link = &nodes[promoted].link[side];
        left = childLeft;
        right = childRight;
    }
}

void MT_TakeRootBlock(MemoryTree *tree, int k)
{
    MT_FreeStarts(tree)[tree->heads[k]] = 0;
    MT_RemoveAtLink(tree, k, &tree->heads[k]);
}

// The link that points at free block a in the trie of class k, null when a
// is not there. Every address above a within the region whose midpoint is a
// has a lower priority than a, while lower addresses there may outrank it:
// so once the walk reaches the midpoint a without finding it, a can still
// be the root of the right subtree, and nowhere else. (Stopping at that
// midpoint itself would miss such free buddies and leave them unmerged.)
uint16_t *MT_FindFreeLink(MemoryTree *tree, unsigned a, int k)
{
    if (!a)
        return nullptr;   // node 0 is never free (and 0 is the empty link)
    MemoryNode *nodes = tree->nodes;
    uint16_t *link = &tree->heads[k];
    int h = 0;
    int span = MT_NODE_COUNT;
    int steps = 0;
    for (;;)
    {
        unsigned e = *link;
        if (!e)
            return nullptr;
        if (e == a)
            return link;
        if ((unsigned)h == a)
        {
            link = &nodes[e].link[MT_RIGHT];
            return *link == a ? link : nullptr;
        }
        if (++steps > MT_MAX_WALK_STEPS)
            MT_ReportCorruptTree(tree, k);
        span >>= 1;
        link = MT_StepDown(nodes, e, a, h, span);
    }
}

// Removes block a from the trie of class k; false when it is not there.
bool MT_TakeFreeBlock(MemoryTree *tree, unsigned a, int k)
{
    uint8_t *freeStarts = MT_FreeStarts(tree);
    if (freeStarts[a] != k + 1)
        return false;
    uint16_t *link = MT_FindFreeLink(tree, a, k);
    if (!link)
        return false;
    freeStarts[a] = 0;
    MT_RemoveAtLink(tree, k, link);
    return true;
}

// Block c of class k, or a block that contains it, is free already. The
// blocks that may contain c start at c and at each address that clearing
// c's lowest set bits in turn gives; one that starts below c contains it
// when its class exceeds the position of the bit last cleared.
bool MT_IsFreeBlock(const MemoryTree *tree, unsigned c, int k)
{
    const uint8_t *freeStarts = MT_FreeStarts(tree);
    unsigned start = c;
    int lowest = k;   // a free block at start of at least this class holds c
    for (;;)
    {
        if (freeStarts[start] > lowest)
            return true;
        if (!start)
            return false;
        lowest = __builtin_ctz(start) + 1;
        start &= start - 1;
    }
}

// Counts no deeper than a walk may go, so that a corrupt trie still gives a
// dump.
int MT_CountNodes(const MemoryNode *nodes, unsigned node, int depth = 0)
{
    if (!node || depth > MT_MAX_WALK_STEPS)
        return 0;
    return 1 + MT_CountNodes(nodes, nodes[node].link[MT_LEFT], depth + 1) +
           MT_CountNodes(nodes, nodes[node].link[MT_RIGHT], depth + 1);
}

// Size class without the oversize check.
inline int MT_SizeClass(unsigned numBytes)
{
    unsigned units = (numBytes + MT_NODE_SIZE - 1) / MT_NODE_SIZE;
    if (units <= 1)
        return 0;
    if (units <= 256)
        return mt_bitLength[units - 1];
    return 8 + mt_bitLength[(units - 1) >> 8];
}
} // namespace

void MT_InitArena(int inst)
{
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    MemoryTree *tree = &mt_trees[inst];
    mt_arenaBase[inst] = reinterpret_cast<char *>(tree->nodes);
    MT_InitBits();
    memset(mt_freeStarts[inst], 0, sizeof(mt_freeStarts[inst]));
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
        tree->heads[k] = 0;
    tree->nodes[0].link[MT_LEFT] = 0;
    tree->nodes[0].link[MT_RIGHT] = 0;
    for (int k = 0; k < MT_NODE_BITS; ++k)
        MT_InsertFreeBlock(tree, 1u << k, k);
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
}

int MT_GetPriority(unsigned nodeNum)
{
    return MT_Priority(nodeNum);
}

const MemoryTree *MT_GetTree(int inst)
{
    return &mt_trees[inst];
}

bool MT_IsFreeStart(int inst, unsigned nodeNum)
{
    return nodeNum < MT_NODE_COUNT && mt_freeStarts[inst][nodeNum];
}

void MT_DumpFreeBuckets(int inst)
{
    // Counted under the lock, printed outside it.
    int counts[MT_SIZE_CLASS_COUNT];
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    const MemoryTree *tree = &mt_trees[inst];
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
        counts[k] = MT_CountNodes(tree->nodes, tree->heads[k]);
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);

    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s", MT_STAR_LINE);
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%d subtree has %d * %d = %d free buckets\n", k, counts[k], 1 << k,
                   counts[k] << k);
    for (int i = 0; i < 3; ++i)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s", MT_STAR_LINE);
}

void MT_ReportAllocFailure(const char *name, int numBytes, int inst)
{
    MT_DumpFreeBuckets(inst);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s: failed memory allocation of %d bytes for script usage\n", name,
               numBytes);
    Scr_DumpScriptThreads(inst);
    Scr_Error(inst, "failed memory allocation for script usage", true);
    // A terminal script error never comes back.
    Sys_Error("%s", "failed memory allocation for script usage");
}

int MT_GetSize(int numBytes, int inst)
{
    if ((unsigned)numBytes > MT_MAX_ALLOC_SIZE)
        MT_ReportAllocFailure("MT_GetSize: max allocation exceeded", numBytes, inst);
    return MT_SizeClass((unsigned)numBytes);
}

unsigned MT_TryAllocIndex(int inst, int numBytes)
{
    int k = MT_GetSize(numBytes, inst);
    MemoryTree *tree = &mt_trees[inst];
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    int i = k;
    while (i < MT_SIZE_CLASS_COUNT && !tree->heads[i])
        ++i;
    if (i == MT_SIZE_CLASS_COUNT)
    {
        Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
        return 0;
    }
    unsigned nodeNum = tree->heads[i];
    MT_TakeRootBlock(tree, i);
    while (i > k)
    {
        --i;
        MT_InsertFreeBlock(tree, nodeNum + (1u << i), i);
    }
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
    return nodeNum;
}

unsigned MT_AllocIndex(int inst, int numBytes)
{
    unsigned nodeNum = MT_TryAllocIndex(inst, numBytes);
    if (!nodeNum)
        MT_ReportAllocFailure("MT_AllocIndex", numBytes, inst);
    return nodeNum;
}

void *MT_AllocBlock(int numBytes, int inst)
{
    return MT_NodeAddress(inst, MT_AllocIndex(inst, numBytes));
}

bool MT_TryFreeIndex(int numBytes, int inst, unsigned nodeNum)
{
    int k = MT_GetSize(numBytes, inst);
    // Node 0 and blocks that are misaligned, reach past the arena or are
    // free already would corrupt the trees: they are refused untouched.
    if (!nodeNum || (nodeNum & ((1u << k) - 1)) || nodeNum + (1u << k) > MT_NODE_COUNT)
        return false;
    MemoryTree *tree = &mt_trees[inst];
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
    if (MT_IsFreeBlock(tree, nodeNum, k))
    {
        Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
        return false;
    }
    while (k < MT_NODE_BITS)
    {
        if (!MT_TakeFreeBlock(tree, nodeNum ^ (1u << k), k))
            break;
        nodeNum &= ~(1u << k);
        ++k;
    }
    MT_InsertFreeBlock(tree, nodeNum, k);
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
    return true;
}

void MT_ReportFreeFailure(int numBytes, int inst, unsigned nodeNum)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MT_FreeIndex: refused to free node %u of %d bytes in script instance %d",
              nodeNum, numBytes, inst);
}

void MT_FreeIndex(int numBytes, int inst, unsigned nodeNum)
{
    if (!MT_TryFreeIndex(numBytes, inst, nodeNum))
        MT_ReportFreeFailure(numBytes, inst, nodeNum);
}

void MT_Free(void *p, int numBytes, int inst)
{
    unsigned nodeNum = (unsigned)((static_cast<char *>(p) - mt_arenaBase[inst]) / MT_NODE_SIZE);
    MT_FreeIndex(numBytes, inst, nodeNum);
}
