// Anim-tree tests: animation lists built straight into records, animations
// from the animation writer, display objects over in-memory models, a
// recording stand-in for the script side's notifies, and a slow reference
// sampler that reads the writer's description of an animation (never the
// packed record).
#pragma once

#include <math.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/xanim_local.h"
#include "core/com_memfile.h"
#include "tests/animation/dobj_test_support.h"
#include "tests/animation/xanim_test_support.h"

namespace treetest
{
// What the script side was told, in order: "name:mark" per notify and "|"
// per run of the waiting threads.
inline std::vector<std::string> g_notes;

inline void RecordNotify(int entnum, uint16_t notifyName, uint16_t markName)
{
    // An animation without a mark has markName 0 and its note ends in a bare colon: entity 8 and a
    // notify "end" give "8:end:".
    g_notes.push_back(std::to_string(entnum) + ":" + Scr_StringFromId(notifyName, 0) + ":" +
                      (markName ? Scr_StringFromId(markName, 0) : ""));
}

inline void RecordRun()
{
    g_notes.push_back("|");
}

// The saved stream of a tree with its terminator.
inline std::vector<uint8_t> SaveTree(const XAnimTree *tree)
{
    // 64 KiB of room, cut down at the end to the bytes written.
    std::vector<uint8_t> buffer(1 << 16);
    std::unique_ptr<MemoryFile> file(new MemoryFile);
    MemFile_InitForWriting(file.get(), buffer.data(), (int)buffer.size(), true, MEMFILE_PLAIN);
    XAnimSaveInfos(tree, file.get(), XAnim_TreeRoot(tree));
    const uint8_t end[2] = {0xFF, 0xFF};
    // The two 0xFF bytes go in before the segment ends, so they belong to the same segment as the
    // nodes they close.
    MemFile_AppendBytes(file.get(), 2, end);
    MemFile_EndSegment(file.get());
    // The position is read after the segment is ended, so the image holds all that was written and
    // its size is what LoadTree gives the reader.
    buffer.resize((size_t)file->pos);
    return buffer;
}

inline bool LoadTree(const std::vector<uint8_t> &image, XAnimTree *tree)
{
    std::unique_ptr<MemoryFile> file(new MemoryFile);
    // The two flags must match those SaveTree writes with, or the bytes would be read in another
    // form.
    MemFile_InitForReading(file.get(), image.data(), (int)image.size(), true, MEMFILE_PLAIN);
    return XAnimLoadInfos(file.get(), tree);
}

// A list of n entries; entry 0 is the root blend node.
struct List
{
    // Copies of a List share this one record, so a change through one copy shows in the others.
    XAnim *anims = nullptr;

    List() = default;
    explicit List(int n)
    {
        int size = (int)offsetof(XAnim, entries) + n * (int)sizeof(XAnimEntry);
        anims = (XAnim *)modeltest::Alloc(size);
        // Zeroing makes each entry a blend node without children until Anim or Blend fills it.
        memset(anims, 0, (size_t)size);
        anims->size = n;
    }
    // The union holds parts here and the blend fields in Blend; isAnim tells which. Blend also
    // writes its children's parent, so the parent given here must agree with it, as the later call
    // wins.
    void Anim(unsigned i, unsigned parent, XAnimParts *parts)
    {
        anims->entries[i].isAnim = 1;
        anims->entries[i].parent = (uint16_t)parent;
        anims->entries[i].u.parts = parts;
    }
    // Children are one unbroken run of entries: Blend(1, 2, 3) makes 2, 3 and 4 the children of 1.
    // The run must end within the size given to the constructor, and no child may belong to two
    // nodes.
    void Blend(unsigned i, unsigned first, unsigned count, unsigned flags = 0)
    {
        XAnimEntry &e = anims->entries[i];
        e.isAnim = 0;
        e.numChildren = (uint16_t)count;
        e.u.blend.flags = (uint16_t)flags;
        e.u.blend.firstChild = (uint16_t)first;
        for (unsigned c = first; c < first + count; ++c)
            anims->entries[c].parent = (uint16_t)i;
    }
};

// Tests get their animations from Parts, put them in a List and call Create. The fixture owns one
// object, and TearDown frees the tree that object holds at the end.
class TreeTest : public animtest::AnimTest
{
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        MT_InitArena(0);
        XAnimInit();
        // A test may never call Create; the null tree left here is what TearDown checks for.
        memset(&obj, 0, sizeof(obj));
        // The notes are global to the program, so those of an earlier test must go.
        g_notes.clear();
        XAnimSetNotifyHooks(RecordNotify, RecordRun);
    }
    void TearDown() override
    {
        XAnimSetNotifyHooks(nullptr, nullptr);
        // The root is found through obj.tree, so the nodes are freed before DObjFree takes the
        // object apart.
        if (obj.tree)
            XAnimFreeInfo(obj.tree, XAnim_TreeRoot(obj.tree));
        DObjFree(&obj);
        DObjShutdown();
        AnimTest::TearDown();
    }

    XAnimParts *Parts(const std::string &name, const aw::AnimFile &file)
    {
        Add(name, file);
        XAnimParts *parts = LoadFile(name.c_str());
        // The record gets its own copy of the name, because the caller's string may end before the
        // record does.
        if (parts)
            parts->name = strdup(name.c_str());
        // Reference looks up the description by the loaded record, so an animation it is to sample
        // has to come through here.
        files[parts] = file;
        return parts;
    }

    // The object over the models, playing a new tree of the list.
    void Create(const List &list, std::vector<DObjModel> models, uint16_t entnum = 8)
    {
        XAnimTree *tree = XAnimCreateTree(list.anims, modeltest::Alloc);
        DObjCreate(&obj, tree, models.data(), (int)models.size(), entnum);
        // The matrices live in the fixture beside obj, with room for the largest skeleton.
        obj.skel.mat = mats;
    }

    // Takes an index in the list and returns the number of the tree node playing it; the two are
    // different numberings.
    unsigned Node(unsigned anim) { return XAnimFindInfo(obj.tree, anim, 0); }
    XAnimInfo *Info(unsigned anim) { return XAnim_Info(Node(anim)); }
    static uint16_t Str(const char *text) { return Scr_InternString(text, 0, 0); }

    modeltest::ModelStore store;
    DObj obj;
    BoneMatrix mats[DOBJ_MAX_PARTS];
    std::map<const XAnimParts *, aw::AnimFile> files;
};

// One bone's pose in the reference: a weighted quaternion, translation and
// weight sum, as the blend carries them.
struct RefBone
{
    // All zero and not the identity, since samples are added up here. A bone that nothing drives
    // keeps weight 0, which the blend tests before it divides.
    double q[4] = {0, 0, 0, 0};
    double t[3] = {0, 0, 0};
    double w = 0;
};

// A track's frame index list as the file implies it.
inline std::vector<int> RefFrames(const std::vector<uint16_t> &frames, size_t keys, int allFrames)
{
    std::vector<int> out;
    // With a key for every frame the list is not used and key i lies at frame i; with fewer keys,
    // frames needs an entry for each.
    for (size_t i = 0; i < keys; ++i)
        out.push_back((int)keys >= allFrames ? (int)i : frames[i]);
    return out;
}

// Finds the key interval around ft and the fraction within it. Needs at least two keys. With keys
// at 0, 10 and 30, time 12.5 gives j = 1 and phi = 2.5 / 20 = 0.125.
inline void RefInterval(const std::vector<int> &index, double ft, size_t *j, double *phi)
{
    int f = (int)ft;
    size_t k = 0;
    // Stopping at the last interval keeps k + 1 a valid key; a time outside the keys is then held
    // at an end by the clamp on phi.
    while (k + 2 < index.size() && index[k + 1] <= f)
        ++k;
    double span = index[k + 1] - index[k];
    double p = (ft - index[k]) / span;
    *j = k;
    *phi = p < 0 ? 0 : p > 1 ? 1 : p;
}

// Rotation (x, y, z, w) and translation of one bone of the description at
// time tau.
inline void RefSample(const aw::AnimFile &file, const aw::Bone &bone, double tau, double q[4], double t[3])
{
    int frames = aw::Frames(file);
    int numframes = frames - 1;
    // The end of the animation takes the last key as it is, with no interval to search.
    bool last = tau == 1.0 || numframes == 0;
    double ft = numframes * tau;
    std::vector<std::vector<double>> keys;
    for (const aw::RotKey &k : bone.rot.keys)
    {
        double x = bone.simple ? 0 : k.x, y = bone.simple ? 0 : k.y, z = k.z;
        // A key has no w; it follows from the unit length at scale 32767, rounded. A key with only
        // z = 1000 gets w = 32752.
        double r = 32767.0 * 32767.0 - x * x - y * y - z * z;
        double w = r > 0 ? floor(sqrt(r) + 0.5) : 0;
        std::vector<double> v = {x, y, z, w};
        // q and -q are the same rotation, so a key pointing away from the one before is negated to
        // make the interpolation take the short way. The first key has no predecessor and follows
        // the bone's flip.
        if (keys.empty() ? bone.flip
                         : (v[0] * keys.back()[0] + v[1] * keys.back()[1] + v[2] * keys.back()[2] +
                                v[3] * keys.back()[3] <
                            0))
            for (double &c : v)
                c = -c;
        keys.push_back(v);
    }
    if (keys.empty())
    {
        q[0] = q[1] = q[2] = 0;
        q[3] = 1;
    }
    else if (keys.size() == 1 || last)
    {
        for (int e = 0; e < 4; ++e)
            q[e] = keys.back()[e] / 32767.0;
    }
    else
    {
        std::vector<int> index = RefFrames(bone.rot.frames, keys.size(), frames);
        size_t j;
        double phi;
        RefInterval(index, ft, &j, &phi);
        // A plain linear mix, not brought back to unit length here.
        for (int e = 0; e < 4; ++e)
            q[e] = ((1 - phi) * keys[j][e] + phi * keys[j + 1][e]) / 32767.0;
    }
    const aw::TransTrack &tr = bone.trans;
    t[0] = t[1] = t[2] = 0;
    if (tr.keys.size() >= 2)
    {
        // Keys are fractions of the track's range: in a small track with mins -10 and size 20, a
        // key of 51 gives -10 + 20 * 51 / 255 = -6.
        double scale = tr.small ? 1.0 / 255 : 1.0 / 65535;
        // Starting on the last key with phi 0 serves the end of the animation, where j + 1 would
        // be past the keys.
        size_t j = tr.keys.size() - 1;
        double phi = 0;
        if (!last)
            RefInterval(RefFrames(tr.frames, tr.keys.size(), frames), ft, &j, &phi);
        for (int e = 0; e < 3; ++e)
        {
            double v = j + 1 < tr.keys.size() ? (1 - phi) * tr.keys[j].q[e] + phi * tr.keys[j + 1].q[e]
                                              : tr.keys[j].q[e];
            t[e] = tr.mins[e] + tr.size[e] * scale * v;
        }
    }
    else if (tr.hasOne)
    {
        for (int e = 0; e < 3; ++e)
            t[e] = tr.one[e];
    }
}

inline int RefBoneIndex(const DObj *obj, const std::string &name)
{
    for (int b = 0; b < obj->numBones; ++b)
    {
        const char *n = DObjGetBoneName(obj, b);
        if (n && name == n)
            return b;
    }
    // The caller skips such a bone, as an animation may name bones the models lack.
    return -1;
}

// The tree's pose the slow way: animations sampled from their description,
// blended down the tree by the level rules (a node with several weighted
// children sums them into its target when it starts one, else into a level
// of its own that it adds scaled; additive children rotate the target), with
// exact square roots.
struct Reference
{
    const DObj *obj;
    const std::map<const XAnimParts *, aw::AnimFile> *files;
    std::vector<bool> touched = std::vector<bool>(DOBJ_MAX_PARTS);   // bones some sampled animation drives

    // The blend's own reciprocal square root: the estimate from the bit
    // pattern with one Newton step, which the result depends on.
    static double Rsqrt(double x)
    {
        // The estimate is part of the expected result: for 1 it gives about 0.9983, so an exact
        // root here would shift the reference.
        float f = (float)x;
        uint32_t bits;
        memcpy(&bits, &f, 4);
        bits = 0x5F3759DFu - (bits >> 1);
        float y;
        memcpy(&y, &bits, 4);
        return y * (1.5 - 0.5 * x * y * y);
    }

    std::vector<RefBone> Eval(unsigned root)
    {
        std::vector<RefBone> pose(DOBJ_MAX_PARTS);
        Node(root, 1.0, true, false, pose);
        return pose;
    }

    // init means the target holds nothing yet and is cleared first. nested means the result must
    // count with the given weight in a parent's sum; without it the sums are only divided by their
    // total weight.
    void Node(unsigned node, double weight, bool init, bool nested, std::vector<RefBone> &target)
    {
        const XAnimInfo *info = XAnim_Info(node);
        const XAnimEntry &entry = obj->tree->anims->entries[info->animIndex];
        if (init)
            target.assign(DOBJ_MAX_PARTS, RefBone());
        if (entry.isAnim)
        {
            const aw::AnimFile &file = files->at(info->u.parts);
            for (const aw::Bone &bone : file.bones)
            {
                int b = RefBoneIndex(obj, bone.name);
                if (b < 0)
                    continue;
                touched[(size_t)b] = true;
                double q[4], t[3];
                RefSample(file, bone, info->time, q, t);
                for (int e = 0; e < 4; ++e)
                    target[b].q[e] += weight * q[e];
                for (int e = 0; e < 3; ++e)
                    target[b].t[e] += weight * t[e];
                target[b].w += weight;
            }
            return;
        }
        std::vector<unsigned> plain, additive;
        for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        {
            const XAnimInfo *child = XAnim_Info(c);
            if (child->weight == 0)
                continue;
            bool isAdditive = !obj->tree->anims->entries[child->animIndex].isAnim &&
                              (child->u.blend.flags & XANIM_FLAG_ADDITIVE);
            // Once one additive child is met, all weighted children after it count as additive
            // too, so the order of the children matters.
            if (isAdditive || !additive.empty())
                additive.push_back(c);
            else
                plain.push_back(c);
        }
        // With no plain child there is no pose to rotate, so additive children alone add nothing.
        if (plain.empty())
            return;
        // A lone child takes the node's weight in place of its own: a child at 0.3 under a node at
        // 0.5 counts 0.5.
        if (plain.size() == 1)
            Node(plain[0], weight, init, nested, target);
        else
        {
            std::vector<RefBone> level(DOBJ_MAX_PARTS);
            // On init, sum and target are the same array, so the children add up in place and
            // target[b] and sum[b] below are one bone.
            std::vector<RefBone> &sum = init ? target : level;
            for (size_t i = 0; i < plain.size(); ++i)
                Node(plain[i], XAnim_Info(plain[i])->weight, i == 0, true, sum);
            for (size_t b = 0; b < target.size(); ++b)
            {
                RefBone &t = target[b];
                const RefBone &s = sum[b];
                // Weighted average at the top: weights 1 and 3 with x at 0 and 8 sum to 24, and 24
                // / 4 = 6. The weight sum itself stays as it was.
                if (!nested)
                {
                    if (t.w != 0)
                    {
                        for (double &v : t.q)
                            v /= t.w;
                        for (double &v : t.t)
                            v /= t.w;
                    }
                    continue;
                }
                // A nested level must count as one child, whatever its children's weights add up
                // to: the rotation is scaled to about length weight, the translation averaged and
                // then weighted, and w set to weight.
                double len2 = s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3];
                double q[4] = {0, 0, 0, 0}, tr[3] = {0, 0, 0};
                for (int e = 0; e < 4; ++e)
                    q[e] = len2 != 0 ? s.q[e] * weight * Rsqrt(len2) : (init ? s.q[e] : 0);
                for (int e = 0; e < 3; ++e)
                    tr[e] = s.w != 0 ? s.t[e] * weight / s.w : (init ? s.t[e] : 0);
                double w = s.w != 0 ? weight : (init ? s.w : 0);
                // The results went into locals first because s may be t itself.
                if (init)
                {
                    memcpy(t.q, q, sizeof(q));
                    memcpy(t.t, tr, sizeof(tr));
                    t.w = w;
                }
                else
                {
                    for (int e = 0; e < 4; ++e)
                        t.q[e] += q[e];
                    for (int e = 0; e < 3; ++e)
                        t.t[e] += tr[e];
                    t.w += w;
                }
            }
        }
        if (additive.empty())
            return;
        // Additive children are summed apart from the pose, the first one clearing the array.
        std::vector<RefBone> add(DOBJ_MAX_PARTS);
        for (size_t i = 0; i < additive.size(); ++i)
            Node(additive[i], XAnim_Info(additive[i])->weight, i == 0, true, add);
        for (size_t b = 0; b < target.size(); ++b)
        {
            const RefBone &s = add[b];
            RefBone &t = target[b];
            double n = sqrt(s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3]);
            if (n != 0)
            {
                // The summed rotation is applied in part, mixed with the identity by sc: a length
                // of 0.5 at weight 1 gives half identity and half the unit rotation.
                double sc = n * weight;
                double r[4] = {s.q[0] / n * sc, s.q[1] / n * sc, s.q[2] / n * sc, 1 - sc + s.q[3] / n * sc};
                const double *a = t.q;
                // Quaternion product with the target on the left; swapping the factors would give
                // another pose. It goes to a temporary because a points into the target.
                double o[4] = {a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1],
                               a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0],
                               a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3],
                               a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2]};
                memcpy(t.q, o, sizeof(o));
            }
            // Added on top without dividing by the weight sum, and the target's w stays unchanged.
            for (int e = 0; e < 3; ++e)
                t.t[e] += s.t[e] * weight;
        }
    }

    static void Add(std::vector<RefBone> &into, const std::vector<RefBone> &from)
    {
        for (size_t b = 0; b < into.size(); ++b)
        {
            for (int e = 0; e < 4; ++e)
                into[b].q[e] += from[b].q[e];
            for (int e = 0; e < 3; ++e)
                into[b].t[e] += from[b].t[e];
            into[b].w += from[b].w;
        }
    }
};
// A looping or one-shot animation of one bone at frequency 1 (30 frames a
// second over 30 frame steps), its marks at frame / 30.
inline aw::AnimFile Cycle(bool looping, std::vector<aw::Notetrack> notes = {})
{
    aw::AnimFile file;
    // A loop also steps from its last frame back to the first, so 30 frames make 30 steps; a
    // one-shot needs 31.
    file.frameCount = looping ? 30 : 31;
    file.looping = looping;
    file.frameRate = 30;
    // The single key, a turn of about 3.5 degrees around z, keeps the pose the same at all times.
    aw::RotKey key;
    key.z = 1000;
    file.bones = {animtest::Bone("j1", true, animtest::Rot({0}, {key}))};
    file.notetracks = notes;
    return file;
}
} // namespace treetest
