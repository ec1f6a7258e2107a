// The library's height-balanced trees keyed by two 32-bit words (the world's
// contact pairs; later the solver's kinematic copies and the GJK caches).
// Balance is the right subtree's height minus the left's; descents record
// their path, so no node needs a parent link.
#include "physics/vt/vt_local.h"

namespace
{
// Deeper than any balanced tree of 2^32 nodes.
constexpr int VT_TREE_MAX_PATH = 64;

// Orders keys by the first word and uses the second only to break ties, so {1, 9} comes before {2,
// 0}. The words compare as unsigned. Insert, find and remove all descend by this order, so
// changing it while nodes are linked would make them unreachable.
int CompareKeys(const uint32_t a[2], const uint32_t b[2])
{
    if (a[0] != b[0])
        return a[0] < b[0] ? -1 : 1;
    if (a[1] != b[1])
        return a[1] < b[1] ? -1 : 1;
    return 0;
}

// Restores a node whose balance reached +2 or -2; returns the subtree's new
// root and whether the subtree kept its height (only possible when the
// taller child was itself balanced, which removal can give).
VT_TreeNode *Rebalance(VT_TreeNode *x, bool *heightKept)
{
    // Multiplying by side folds the two mirror cases into one: child->balance * side is positive
    // when the child leans the same way as x.
    int side = x->balance > 0 ? 1 : -1;
    VT_TreeNode *child = side > 0 ? x->right : x->left;
    *heightKept = false;
    // With x at +2, a right child at +1 or 0 takes the single rotation; one at -1 takes the double
    // rotation below.
    if (child->balance * side >= 0)
    {
        // Single rotation towards the lighter side.
        if (side > 0)
        {
            // The child's inner subtree holds the keys between x and the child. It must move to x
            // before the child's link is overwritten, or it would be lost.
            x->right = child->left;
            child->left = x;
        }
        else
        {
            x->left = child->right;
            child->right = x;
        }
        // Say x's short side has height h and both of the child's subtrees h + 1. After the turn x
        // holds h and h + 1, the child holds h + 2 and h + 1, and the whole is h + 3 high, as
        // before.
        if (child->balance == 0)
        {
            x->balance = side;
            child->balance = -side;
            *heightKept = true;
        }
        else
        {
            x->balance = 0;
            child->balance = 0;
        }
        return child;
    }
    // Double rotation: the child leans the other way.
    VT_TreeNode *grand = side > 0 ? child->left : child->right;
    if (side > 0)
    {
        child->left = grand->right;
        x->right = grand->left;
        grand->right = child;
        grand->left = x;
    }
    else
    {
        child->right = grand->left;
        x->left = grand->right;
        grand->left = child;
        grand->right = x;
    }
    // The grandchild's subtrees are split between x and the child, so its lean tells which of them
    // receives the shorter half. With side +1 and grand at +1, x ends at -1 and the child at 0.
    // Both must be read before grand's own balance is cleared.
    x->balance = grand->balance == side ? -side : 0;
    child->balance = grand->balance == -side ? side : 0;
    grand->balance = 0;
    return grand;
}

// Gives the address of the pointer that leads to path step i: the root pointer for step 0,
// otherwise the parent's child field on the recorded side. Only entries before i are read, so i
// may equal the path's length.
VT_TreeNode **LinkTo(VT_TreeNode **root, VT_TreeNode *const *nodes, const int *dirs, int i)
{
    if (i == 0)
        return root;
    return dirs[i - 1] < 0 ? &nodes[i - 1]->left : &nodes[i - 1]->right;
}
} // namespace

VT_TreeNode *VT_TreeFind(VT_TreeNode *root, const uint32_t key[2])
{
    VT_TreeNode *node = root;
    while (node)
    {
        int c = CompareKeys(key, node->key);
        if (c == 0)
            return node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

// Links a node the caller owns and whose key is already set; nothing is allocated. A duplicate key
// returns false with tree and node untouched, because the descent writes only to the local path.
bool VT_TreeInsert(VT_TreeNode **root, VT_TreeNode *node)
{
    VT_TreeNode *nodes[VT_TREE_MAX_PATH];
    int dirs[VT_TREE_MAX_PATH];
    int depth = 0;
    VT_TreeNode **link = root;
    while (*link)
    {
        VT_TreeNode *at = *link;
        int c = CompareKeys(node->key, at->key);
        if (c == 0 || depth == VT_TREE_MAX_PATH)
            return false;
        nodes[depth] = at;
        dirs[depth] = c < 0 ? -1 : 1;
        ++depth;
        link = c < 0 ? &at->left : &at->right;
    }
    node->left = nullptr;
    node->right = nullptr;
    node->balance = 0;
    *link = node;
    for (int i = depth - 1; i >= 0; --i)
    {
        VT_TreeNode *x = nodes[i];
        x->balance += dirs[i];
        // The new node filled the shorter side, so this subtree's height is the same and no
        // ancestor is affected.
        if (x->balance == 0)
            break;
        // The subtree was level and is now one higher, so the parent's balance has to change too.
        if (x->balance == 1 || x->balance == -1)
            continue;
        bool kept;
        *LinkTo(root, nodes, dirs, i) = Rebalance(x, &kept);
        // After an insertion one rotation brings the subtree back to its earlier height, so the
        // walk ends here without looking at kept.
        break;
    }
    return true;
}

// Unlinks the node with this key and returns false if there is none. The node's memory stays with
// its owner.
bool VT_TreeRemove(VT_TreeNode **root, const uint32_t key[2])
{
    VT_TreeNode *nodes[VT_TREE_MAX_PATH];
    int dirs[VT_TREE_MAX_PATH];
    int depth = 0;
    VT_TreeNode *target = *root;
    while (target)
    {
        int c = CompareKeys(key, target->key);
        if (c == 0)
            break;
        if (depth == VT_TREE_MAX_PATH)
            return false;
        nodes[depth] = target;
        dirs[depth] = c < 0 ? -1 : 1;
        ++depth;
        target = c < 0 ? target->left : target->right;
    }
    if (!target)
        return false;

    // Must be taken before the path is extended below, while depth is still the target's own step.
    VT_TreeNode **targetLink = LinkTo(root, nodes, dirs, depth);
    if (target->right)
    {
        // The leftmost node of the right subtree takes the target's place,
        // children and balance; its own right child takes its old place.
        int targetStep = depth;
        // The node that really leaves its place comes from the right subtree, so the target's step
        // is recorded as a step to the right.
        nodes[depth] = target;
        dirs[depth] = 1;
        ++depth;
        VT_TreeNode *successor = target->right;
        while (successor->left)
        {
            nodes[depth] = successor;
            dirs[depth] = -1;
            ++depth;
            successor = successor->left;
        }
        *LinkTo(root, nodes, dirs, depth) = successor->right;
        // The successor's old place has already been refilled. If the successor was the target's
        // direct right child, that refill changed target->right itself, so the copy below picks up
        // the right subtree without a cycle.
        successor->left = target->left;
        successor->right = target->right;
        successor->balance = target->balance;
        *targetLink = successor;
        // The walk upwards must adjust the successor, which now stands at this step, and not the
        // detached target.
        nodes[targetStep] = successor;
    }
    else
    {
        *targetLink = target->left;
    }
    target->left = nullptr;
    target->right = nullptr;
    target->balance = 0;

    for (int i = depth - 1; i >= 0; --i)
    {
        VT_TreeNode *x = nodes[i];
        // The reverse of insertion: a loss on the left raises the balance, a loss on the right
        // lowers it.
        x->balance -= dirs[i];
        // The node was level and lost height on one side only, so its own height is unchanged and
        // the walk can stop.
        if (x->balance == 1 || x->balance == -1)
            break;
        if (x->balance == 0)
            continue;
        bool kept;
        *LinkTo(root, nodes, dirs, i) = Rebalance(x, &kept);
        // A rotation that did not keep the height leaves the subtree one lower, so a removal may
        // rotate at several levels.
        if (kept)
            break;
    }
    return true;
}

// Counts levels, with 0 for an empty tree and 1 for a single node. It visits the whole tree and
// ignores the stored balances, so it can be used to check them.
int VT_TreeHeight(const VT_TreeNode *root)
{
    if (!root)
        return 0;
    int l = VT_TreeHeight(root->left);
    int r = VT_TreeHeight(root->right);
    return 1 + (l > r ? l : r);
}

// ---------------------------------------------------------------------------
// The world's contact pairs

void VT_PairKey(const VT_Body *a, const VT_Body *b, uint32_t key[2])
{
    uint32_t x = (uint32_t)(uintptr_t)a;
    uint32_t y = (uint32_t)(uintptr_t)b;
    // The smaller word goes first, so the key is the same whichever body is named first: 0x20 with
    // 0x10 gives {0x10, 0x20} both ways.
    key[0] = x < y ? x : y;
    key[1] = x < y ? y : x;
}

VT_TreeNode *VT_PairTreeFind(VT_TreeNode *root, const uint32_t key[2])
{
    return VT_TreeFind(root, key);
}

void VT_PairTreeInsert(VT_TreeNode **root, VT_ContactPair *pair)
{
    VT_TreeInsert(root, &pair->tree);
}

// Removes the pair by its stored key and leaves its pool record alone. It works on the current
// world, so that pointer must still be set.
void VT_RemovePairFromTree(VT_ContactPair *pair)
{
    VT_World *world = vt_lib.world;
    if (world)
        VT_TreeRemove(&world->pairTreeRoot, pair->tree.key);
}

VT_ContactPair *VT_FindContactPair(VT_Body *a, VT_Body *b)
{
    VT_World *world = vt_lib.world;
    if (!world)
        return nullptr;
    uint32_t key[2];
    VT_PairKey(a, b, key);
    return VT_PairOfNode(VT_PairTreeFind(world->pairTreeRoot, key));
}

// Finds or creates. Null means there is no world or the pool gave no record.
VT_ContactPair *VT_GetContactPair(VT_Body *bodyA, VT_Body *bodyB)
{
    VT_World *world = vt_lib.world;
    if (!world)
        return nullptr;
    uint32_t key[2];
    VT_PairKey(bodyA, bodyB, key);
    if (VT_ContactPair *found = VT_PairOfNode(VT_PairTreeFind(world->pairTreeRoot, key)))
        return found;
    VT_ContactPair *pair =
        (VT_ContactPair *)VT_PoolAlloc(&world->contactPairs, &vt_poolKinds[VT_KIND_CONTACT_PAIR]);
    if (!pair)
        return nullptr;
    // The bodies keep the order of the call that created the pair. A later call with them swapped
    // finds the same pair, so its bodyA may be that caller's second body.
    pair->bodyA = bodyA;
    pair->bodyB = bodyB;
    // The key must be in the node before insertion and stay unchanged while the node is linked,
    // since removal searches by it.
    pair->tree.key[0] = key[0];
    pair->tree.key[1] = key[1];
    VT_PairTreeInsert(&world->pairTreeRoot, pair);
    return pair;
}

void VT_FreeContactPair(VT_ContactPair *pair)
{
    VT_World *world = vt_lib.world;
    if (!pair || !world)
        return;
    // Unlinking comes first because it reads the key from the record that is then freed.
    VT_RemovePairFromTree(pair);
    VT_PoolFree(&world->contactPairs, &vt_poolKinds[VT_KIND_CONTACT_PAIR], pair);
}
