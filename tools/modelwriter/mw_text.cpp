// The plain-text model description (see modelwriter.h) and the files made
// from it.
#include "tools/modelwriter/modelwriter.h"

#include <math.h>
#include <stdlib.h>

#include <sstream>

namespace mw
{
namespace
{
// Parses the plain-text model description into a ModelSource and turns that into named files.
// ParseModelSource splits each line into words and hands them to Parser::Line, which picks the
// statement. Statements build on earlier ones: vertices go to the last surface, surfaces to the
// last lod, collision triangles to the last collision. Finish then checks the whole, builds the
// surface trees, fills in defaults and passes on each LOD's surfaces in slot order.
// ModelSourceFiles needs a source that has been through this.
const int kMaxBones = 127;

void Words(const std::string &line, std::vector<std::string> *words)
{
    words->clear();
    // With no '#', find gives npos and substr takes the whole line.
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words->push_back(word);
}

// The whole text has to be a finite number. The limit lies a little below the largest float, about
// 3.4e38, so the later casts to float cannot overflow: "1e39" is refused here.
bool Number(const std::string &text, double *out)
{
    char *end = nullptr;
    *out = strtod(text.c_str(), &end);
    // Every number ends up as a 32-bit float.
    return !text.empty() && end && !*end && isfinite(*out) && fabs(*out) <= 3.0e38;
}

bool Integer(const std::string &text, long *out)
{
    // Base 0 also takes hexadecimal, so "0x10" is 16. Range is not tested here; a caller that
    // needs one tests it.
    char *end = nullptr;
    *out = strtol(text.c_str(), &end, 0);
    return !text.empty() && end && !*end;
}

Vec3f Sub(const Vec3f &a, const Vec3f &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Right-handed: x cross y gives z. The winding rules below depend on this order of the arguments.
Vec3f Cross(const Vec3f &a, const Vec3f &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3f &a, const Vec3f &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3f Scale(const Vec3f &a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// The plane and the two edge functions that give a point's barycentric
// coordinates along the edges a->b (s) and a->c (t).
bool MakeCollTri(const Vec3f &a, const Vec3f &b, const Vec3f &c, CollTri *tri)
{
    // For a (0,0,0), b (2,0,0), c (0,2,0) the cross product is (0,0,4), which scales to the normal
    // (0,0,1): it points to the side from which the corners run counter-clockwise.
    Vec3f e1 = Sub(b, a), e2 = Sub(c, a);
    Vec3f n = Cross(e1, e2);
    float length = sqrtf(Dot(n, n));
    // The length is twice the triangle's area. Written as a negation so that a NaN length is
    // refused too, before anything is divided by it.
    if (!(length > 1e-6f))
        return false;
    n = Scale(n, 1.0f / length);
    // sdir is perpendicular to e2, so s does not change along a->c; likewise tdir and e1 for t.
    Vec3f sdir = Cross(e2, n), tdir = Cross(n, e1);
    // The division makes s exactly 1 at b and t exactly 1 at c. In the example above svec is
    // (0.5,0,0) and tvec (0,0.5,0).
    Vec3f svec = Scale(sdir, 1.0f / Dot(e1, sdir));
    Vec3f tvec = Scale(tdir, 1.0f / Dot(e2, tdir));
    // The fourth value is each function's value at a; subtracting it makes the distance, s and t
    // all 0 at that corner.
    float values[3][4] = {{n.x, n.y, n.z, Dot(n, a)},
                          {svec.x, svec.y, svec.z, Dot(svec, a)},
                          {tvec.x, tvec.y, tvec.z, Dot(tvec, a)}};
    for (int k = 0; k < 4; ++k)
    {
        tri->plane[k] = values[0][k];
        tri->svec[k] = values[1][k];
        tri->tvec[k] = values[2][k];
    }
    return true;
}

// Pitch about y, yaw about z, roll about x, applied roll first; stored as
// the x, y, z of a unit quaternion with w >= 0 in units of 1/32767.
void AnglesToQuat(double pitch, double yaw, double roll, int16_t out[3])
{
    // Degrees to radians and halved in one factor, since a quaternion is built from half angles.
    const double half = 3.14159265358979323846 / 360.0;
    double cp = cos(pitch * half), sp = sin(pitch * half);
    double cy = cos(yaw * half), sy = sin(yaw * half);
    double cr = cos(roll * half), sr = sin(roll * half);
    double w = cy * cp * cr + sy * sp * sr;
    double x = cy * cp * sr - sy * sp * cr;
    double y = cy * sp * cr + sy * cp * sr;
    double z = sy * cp * cr - cy * sp * sr;
    // A quaternion and its negation are the same rotation. Only x, y and z are stored, so fixing
    // the sign of w lets it be recovered from them.
    if (w < 0)
    {
        x = -x;
        y = -y;
        z = -z;
    }
    const double q[3] = {x, y, z};
    // A yaw of 90 gives z = 0.70711, stored as 23170. The components of a unit quaternion stay
    // within -1 to 1, so the result fits 16 bits.
    for (int k = 0; k < 3; ++k)
        out[k] = (int16_t)lround(q[k] * 32767.0);
}

// One root node over every triangle of the surface, its leaves naming the
// triangles two at a time (the last one alone when the count is odd).
void BuildTree(const Surface &surf, VertList *list)
{
    // Needs at least one vertex. Finish calls this after it has found a triangle, and a triangle
    // can only name existing vertices.
    Vec3f lo = surf.verts[0], hi = surf.verts[0];
    for (const Vec3f &v : surf.verts)
    {
        lo = {fminf(lo.x, v.x), fminf(lo.y, v.y), fminf(lo.z, v.z)};
        hi = {fmaxf(hi.x, v.x), fmaxf(hi.y, v.y), fmaxf(hi.z, v.z)};
    }
    list->hasTree = true;
    // Translation and scale map the bounds onto 0 to 65535 per axis. For x from -8 to 24 the
    // translation is 8 and the scale 65535 / 32, so -8 goes to 0 and 24 to 65535.
    list->treeTrans = Scale(lo, -1.0f);
    // A flat surface has no extent along one axis; a scale of 1 avoids dividing by zero.
    auto axisScale = [](float extent) { return extent > 0 ? 65535.0f / extent : 1.0f; };
    list->treeScale = {axisScale(hi.x - lo.x), axisScale(hi.y - lo.y), axisScale(hi.z - lo.z)};
    int triCount = (int)surf.indices.size() / 3;
    // The low 15 bits name the first triangle and the top bit says that the next one belongs to
    // the leaf too. Five triangles give 0x8000, 0x8002 and 0x0004.
    for (int t = 0; t < triCount; t += 2)
        list->leafs.push_back(t + 1 < triCount ? (uint16_t)(0x8000 | t) : (uint16_t)t);
    TreeNode root;
    // The minimum is already zero, so the root's box spans the whole quantised range.
    for (int k = 0; k < 3; ++k)
        root.maxs[k] = 65535;
    root.childBegin = 0;
    // The top bit accompanies the leaf count. At the limit of 32767 triangles there are 16384
    // leaves, which gives 0xC000 and still fits.
    root.childCount = (uint16_t)(0x8000 + list->leafs.size());
    list->nodes = {root};
}

struct Parser
{
    ModelSource *out = nullptr;
    std::string *error = nullptr;
    // Line number for Fail, counted from 1 and including blank lines.
    int number = 0;
    // Words of the current line. Line is called only when there is at least one, so it may read
    // w[0] unchecked.
    std::vector<std::string> w;
    // sawModel separates a model from a pieces description; sawRadius and sawCollLod stop Finish
    // from replacing given values; sawNonRoot enforces the bone order.
    bool sawModel = false, sawRadius = false, sawCollLod = false, sawNonRoot = false;
    int lodSlot = -1;                       // the last lod statement's slot
    // Points into lodSurfs of the current slot. Growing that vector can move its elements, so each
    // surface statement sets the pointer anew.
    Surface *surface = nullptr;
    // Points at the last entry of the model's collSurfs, under the same rule; null until the first
    // collision statement.
    CollSurf *coll = nullptr;
    // Kept by slot rather than by order of appearance, so the lods may be described in any order.
    SurfsFile lodSurfs[4];
    // Bone index of each surface, parallel to the surfaces in lodSurfs; Finish turns them into the
    // vertex lists' bone offsets.
    std::vector<int> lodSurfBones[4];

    bool Fail(const std::string &message)
    {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    }

    // Tests the word count before reading. On failure some of values may already be overwritten,
    // so they are to be used only after true.
    bool Numbers(size_t first, int count, double *values)
    {
        if (w.size() < first + (size_t)count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!Number(w[first + (size_t)i], &values[i]))
                return false;
        return true;
    }

    // The position in the bone list is the index used throughout the files. -1 means that no bone
    // of that name has been given so far.
    int BoneIndex(const std::string &name) const
    {
        for (size_t i = 0; i < out->parts.bones.size(); ++i)
            if (out->parts.bones[i].name == name)
                return (int)i;
        return -1;
    }

    // The bone is put together in locals and added at the end, once every option and the root
    // rules have passed.
    bool BoneStatement()
    {
        if (w.size() < 2)
            return Fail("bone takes a name");
        if (BoneIndex(w[1]) >= 0)
            return Fail("bone '" + w[1] + "' is given twice");
        if ((int)out->parts.bones.size() >= kMaxBones)
            return Fail("more than " + std::to_string(kMaxBones) + " bones");
        mw::Bone bone;
        bone.name = w[1];
        bool hasParent = false;
        // Without a hitbox option both corners stay at the origin.
        Vec3f hitMin, hitMax;
        // Options may come in any order; each branch steps over its own word and its values.
        for (size_t i = 2; i < w.size();)
        {
            double v[6];
            if (w[i] == "parent" && i + 1 < w.size())
            {
                // The new bone is not in the list yet, so it cannot be its own parent, and each
                // parent has a lower index than its children.
                int parent = BoneIndex(w[i + 1]);
                if (parent < 0)
                    return Fail("parent '" + w[i + 1] + "' is not an earlier bone");
                bone.parent = (uint8_t)parent;
                hasParent = true;
                i += 2;
            }
            else if (w[i] == "at" && Numbers(i + 1, 3, v))
            {
                bone.trans = {(float)v[0], (float)v[1], (float)v[2]};
                i += 4;
            }
            else if (w[i] == "angles" && Numbers(i + 1, 3, v))
            {
                AnglesToQuat(v[0], v[1], v[2], bone.quat);
                i += 4;
            }
            else if (w[i] == "class" && i + 1 < w.size())
            {
                long c;
                if (!Integer(w[i + 1], &c) || c < 0 || c > 255)
                    return Fail("class is a number from 0 to 255");
                bone.partClass = (uint8_t)c;
                i += 2;
            }
            else if (w[i] == "hitbox" && Numbers(i + 1, 6, v))
            {
                hitMin = {(float)v[0], (float)v[1], (float)v[2]};
                hitMax = {(float)v[3], (float)v[4], (float)v[5]};
                if (hitMin.x > hitMax.x || hitMin.y > hitMax.y || hitMin.z > hitMax.z)
                    return Fail("hitbox minimum above its maximum");
                i += 7;
            }
            else
                return Fail("bad bone option '" + w[i] + "'");
        }
        // WriteParts takes the first rootCount bones as the roots, so a root after a child would
        // shift the split between them.
        if (!hasParent && sawNonRoot)
            return Fail("root bone '" + w[1] + "' after a bone with a parent");
        // The skeleton file holds no placement for roots; refusing one here keeps it from being
        // lost silently.
        if (!hasParent && (bone.trans.x || bone.trans.y || bone.trans.z || bone.quat[0] || bone.quat[1] ||
                           bone.quat[2]))
            return Fail("a root bone has no placement");
        sawNonRoot = sawNonRoot || hasParent;
        if (!hasParent)
            ++out->parts.rootCount;
        // The bone and its two hit volume corners are added together, since the three lists share
        // one index.
        out->parts.bones.push_back(bone);
        out->model.boneMins.push_back(hitMin);
        out->model.boneMaxs.push_back(hitMax);
        return true;
    }

    bool LodStatement()
    {
        long slot;
        double dist;
        if (w.size() != 4 || !Integer(w[1], &slot) || !Number(w[2], &dist))
            return Fail("lod takes a slot, a distance and a name");
        if (slot < 0 || slot > 3)
            return Fail("lod slot is from 0 to 3");
        // A slot's name doubles as its in-use mark: it is empty until a lod statement fills it.
        mw::Lod &lod = out->model.lods[slot];
        if (!lod.name.empty())
            return Fail("lod " + std::to_string(slot) + " is given twice");
        if (dist < 0)
            return Fail("lod distance is negative");
        // Each name becomes a surfaces file, so two equal names would write the same path. Unused
        // slots have empty names and cannot match a word.
        for (const mw::Lod &other : out->model.lods)
            if (other.name == w[3])
                return Fail("two lods named '" + w[3] + "'");
        // The name becomes a file below the model folders, read back through
        // a 64-character path.
        const std::string &name = w[3];
        if (name.find("..") != std::string::npos || name.find(':') != std::string::npos || name[0] == '/' ||
            name[0] == '\\')
            return Fail("lod name '" + name + "' leaves the model folders");
        // "xmodelsurfs/" is 12 characters; with 51 more and the terminator that makes exactly 64.
        if (name.size() > 51)
            return Fail("lod name longer than 51 characters");
        lod.name = name;
        lod.dist = (float)dist;
        lodSlot = (int)slot;
        // Vertices after a new lod must wait for its first surface instead of landing in the
        // previous lod.
        surface = nullptr;
        return true;
    }

    bool SurfaceStatement()
    {
        if (lodSlot < 0)
            return Fail("surface before any lod");
        if (w.size() < 2)
            return Fail("surface takes a material");
        // Stays empty when there are no bones. No bone has an empty name, so the lookup below then
        // fails and gives its own message.
        std::string bone = out->parts.bones.empty() ? std::string() : out->parts.bones[0].name;
        bool deformed = false;
        for (size_t i = 2; i < w.size();)
        {
            if (w[i] == "bone" && i + 1 < w.size())
            {
                bone = w[i + 1];
                i += 2;
            }
            else if (w[i] == "deformed")
            {
                deformed = true;
                ++i;
            }
            else
                return Fail("bad surface option '" + w[i] + "'");
        }
        int index = BoneIndex(bone);
        if (index < 0)
            return Fail(bone.empty() ? "surface before any bone" : "surface bone '" + bone + "' is not a bone");
        // The material, the surface and its bone index are added together, so entry i of each list
        // belongs to the same surface.
        out->model.lods[lodSlot].materials.push_back(w[1]);
        lodSurfs[lodSlot].surfs.emplace_back();
        surface = &lodSurfs[lodSlot].surfs.back();
        surface->deformed = deformed ? 1 : 0;
        // Bones count from the top bit of each word: bone 33 sets 0x40000000 in word 1. The bone
        // limit keeps the word index within 0 to 3.
        surface->partBits[index >> 5] = 0x80000000u >> (index & 31);
        lodSurfBones[lodSlot].push_back(index);
        return true;
    }

    bool Collision()
    {
        CollSurf surf;
        // Every option is a word and a value, so a last word without its partner is refused.
        for (size_t i = 1; i < w.size(); i += 2)
        {
            if (i + 1 >= w.size())
                return Fail("bad collision option '" + w[i] + "'");
            long v;
            if (w[i] == "bone")
            {
                int index = BoneIndex(w[i + 1]);
                if (index < 0)
                    return Fail("collision bone '" + w[i + 1] + "' is not a bone");
                surf.boneIdx = index;
            }
            else if (w[i] == "contents" && Integer(w[i + 1], &v))
                surf.contents = (int32_t)v;
            else if (w[i] == "flags" && Integer(w[i + 1], &v))
                surf.surfFlags = (int32_t)v;
            else
                return Fail("bad collision option '" + w[i] + "'");
        }
        out->model.collSurfs.push_back(surf);
        // Taken after the push, which may have moved the earlier entries.
        coll = &out->model.collSurfs.back();
        return true;
    }

    // The caller makes sure that coll is set. A triangle without area fails before the surface is
    // touched.
    bool AddCollTri(const Vec3f &a, const Vec3f &b, const Vec3f &c)
    {
        CollTri tri;
        if (!MakeCollTri(a, b, c, &tri))
            return Fail("a collision triangle without area");
        // The surface's bounds are those of its triangles' corners.
        if (coll->tris.empty())
            coll->mins = coll->maxs = a;
        for (const Vec3f &p : {a, b, c})
        {
            coll->mins = {fminf(coll->mins.x, p.x), fminf(coll->mins.y, p.y), fminf(coll->mins.z, p.z)};
            coll->maxs = {fmaxf(coll->maxs.x, p.x), fmaxf(coll->maxs.y, p.y), fmaxf(coll->maxs.z, p.z)};
        }
        // Pushed after the bounds: the empty list above marks the first triangle, whose corner
        // starts the bounds. Starting from the default zeros would stretch them to the origin.
        coll->tris.push_back(tri);
        return true;
    }

    bool Line()
    {
        const std::string &kind = w[0];
        double v[9];
        long n;
        // Handled ahead of the rest because a description holds either pieces or a model; each
        // kind refuses the other, whichever came first.
        if (kind == "piece")
        {
            if (sawModel)
                return Fail("piece in a model description");
            if (w.size() != 5 || !Numbers(2, 3, v))
                return Fail("piece takes a model name and an offset");
            if (w[1].size() > 63)
                return Fail("piece model name longer than 63 characters");
            out->isPieces = true;
            out->pieces.pieces.push_back({w[1], {(float)v[0], (float)v[1], (float)v[2]}});
            return true;
        }
        if (out->isPieces)
            return Fail(kind + " in a pieces description");
        // Set before the statement is checked, which does no harm since a bad one ends the parse
        // anyway.
        sawModel = true;
        if (kind == "bone")
            return BoneStatement();
        if (kind == "lod")
            return LodStatement();
        if (kind == "surface")
            return SurfaceStatement();
        if (kind == "collision")
            return Collision();
        if (kind == "flags" || kind == "keeptrans" || kind == "collod")
        {
            if (w.size() != 2 || !Integer(w[1], &n))
                return Fail(kind + " takes a number");
            if (kind == "flags")
            {
                if (n < 0 || n > 255)
                    return Fail("flags is a number from 0 to 255");
                out->model.flags = (uint8_t)n;
            }
            else if (kind == "keeptrans")
            {
                if (n != 0 && n != 1)
                    return Fail("keeptrans is 0 or 1");
                out->parts.keepTranslations = (uint8_t)n;
            }
            else
            {
                if (n < -1 || n > 3)
                    return Fail("collod is from -1 to 3");
                out->model.collLod = (int32_t)n;
                sawCollLod = true;
            }
            return true;
        }
        if (kind == "radius")
        {
            if (w.size() != 2 || !Number(w[1], &v[0]) || v[0] < 0)
                return Fail("radius takes a number not below 0");
            // header[3] is the radius; the flag tells Finish not to compute it.
            out->model.header[3] = (float)v[0];
            sawRadius = true;
            return true;
        }
        if (kind == "preset" || kind == "constraints")
        {
            if (w.size() != 2)
                return Fail(kind + " takes a name");
            (kind == "preset" ? out->model.physPreset : out->model.physConstraints) = w[1];
            return true;
        }
        if (kind == "vert")
        {
            if (!surface)
                return Fail("vert before any surface");
            if (w.size() != 4 || !Numbers(1, 3, v))
                return Fail("vert takes three numbers");
            // The count is stored in 16 bits, so 65535 vertices is the most a surface can hold.
            if (surface->verts.size() >= 0xffff)
                return Fail("more than 65535 vertices in a surface");
            surface->verts.push_back({(float)v[0], (float)v[1], (float)v[2]});
            return true;
        }
        if (kind == "tri")
        {
            if (!surface)
                return Fail("tri before any surface");
            if (w.size() != 4)
                return Fail("tri takes three vertex numbers");
            // All three indices are checked before one is stored, and against the vertices given
            // so far, so a vertex must come before the triangles that use it.
            for (int k = 1; k <= 3; ++k)
                if (!Integer(w[k], &n) || n < 0 || n >= (long)surface->verts.size())
                    return Fail("tri vertex '" + w[k] + "' is not a vertex of the surface");
            // BuildTree keeps a triangle's number in 15 bits, with the top bit taken by the pair
            // mark.
            if (surface->indices.size() / 3 >= 0x7fff)
                return Fail("more than 32767 triangles in a surface");
            // The same words were converted above with the same base, so this second pass cannot
            // fail.
            for (int k = 1; k <= 3; ++k)
                surface->indices.push_back((uint16_t)strtol(w[k].c_str(), nullptr, 0));
            return true;
        }
        if (kind == "ctri" || kind == "cbox")
        {
            if (!coll)
                return Fail(kind + " before any collision");
            if (kind == "ctri")
            {
                if (w.size() != 10 || !Numbers(1, 9, v))
                    return Fail("ctri takes three points of three numbers");
                Vec3f p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = {(float)v[3 * k], (float)v[3 * k + 1], (float)v[3 * k + 2]};
                return AddCollTri(p[0], p[1], p[2]);
            }
            if (w.size() != 7 || !Numbers(1, 6, v))
                return Fail("cbox takes a minimum and a maximum");
            // A side of zero length would leave some of the box's triangles without area. Negated
            // so that the test holds for all three axes together.
            if (!(v[0] < v[3] && v[1] < v[4] && v[2] < v[5]))
                return Fail("cbox minimum not below its maximum");
            return Box({(float)v[0], (float)v[1], (float)v[2]}, {(float)v[3], (float)v[4], (float)v[5]});
        }
        return Fail("unknown statement '" + kind + "'");
    }

    bool Box(const Vec3f &lo, const Vec3f &hi)
    {
        Vec3f centre = Scale({lo.x + hi.x, lo.y + hi.y, lo.z + hi.z}, 0.5f);
        // Bits 0, 1 and 2 of the number choose the high x, y and z: corner 5 is high x, low y,
        // high z.
        auto corner = [&](int i) { return Vec3f{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
        // Each face as four corners around it; its triangles turned to face outward.
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto &face : faces)
        {
            for (int half = 0; half < 2; ++half)
            {
                // The two halves share the face's first corner: corners 0, 1, 2 and then 0, 2, 3
                // of its list.
                Vec3f a = corner(face[0]), b = corner(face[1 + half]), c = corner(face[2 + half]);
                Vec3f mid = Scale({a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z}, 1.0f / 3.0f);
                // A negative result means that the normal points at the centre, and swapping two
                // corners reverses it. In a box from 0 to 1 the first triangle has the normal
                // (1,0,0) while its middle lies at x -0.5 from the centre, so it is swapped.
                if (Dot(Cross(Sub(b, a), Sub(c, a)), Sub(mid, centre)) < 0)
                    std::swap(b, c);
                if (!AddCollTri(a, b, c))
                    return false;
            }
        }
        return true;
    }

    // Checks over the whole description and the derived fields.
    bool Finish()
    {
        // Faults found here belong to no single line, so the local fail below writes the message
        // without a number.
        number = 0;
        auto fail = [&](const std::string &message) {
            *error = message;
            return false;
        };
        if (out->isPieces)
            return true;
        if (out->parts.bones.empty())
            return fail("the model has no bones");
        if (out->model.lods[0].name.empty())
            return fail("the model has no lod 0");
        int totalSurfs = 0;
        for (int slot = 0; slot < 4; ++slot)
        {
            const mw::Lod &lod = out->model.lods[slot];
            if (lod.name.empty())
                continue;
            SurfsFile &surfs = lodSurfs[slot];
            if (surfs.surfs.empty())
                return fail("lod " + std::to_string(slot) + " has no surfaces");
            int lodVerts = 0, lodTris = 0;
            for (size_t s = 0; s < surfs.surfs.size(); ++s)
            {
                Surface &surf = surfs.surfs[s];
                // This also keeps BuildTree from seeing a surface without vertices.
                if (surf.indices.empty())
                    return fail("surface " + std::to_string(s) + " of lod " + std::to_string(slot) +
                                " has no triangles");
                lodVerts += (int)surf.verts.size();
                lodTris += (int)surf.indices.size() / 3;
                // One list covers the whole surface: all its vertices and triangles from offset 0,
                // rigid on the one bone.
                VertList list;
                list.boneOffset = (uint16_t)lodSurfBones[slot][s];
                list.vertCount = (uint16_t)surf.verts.size();
                list.triCount = (uint16_t)(surf.indices.size() / 3);
                BuildTree(surf, &list);
                surf.vertLists = {list};
            }
            // The limit here is on the LOD's total, so two surfaces of 40000 vertices each pass on
            // their own but fail together.
            if (lodVerts > 0xffff || lodTris > 0xffff)
                return fail("lod " + std::to_string(slot) + " has more than 65535 vertices or triangles");
            totalSurfs += (int)surfs.surfs.size();
            // Names and surfaces are added in step, and unused slots are left out, so entry i need
            // not be slot i.
            out->surfsNames.push_back(lod.name);
            out->surfs.push_back(surfs);
        }
        if (totalSurfs > 255)
            return fail("the model has more than 255 surfaces");
        for (const CollSurf &surf : out->model.collSurfs)
            if (surf.tris.empty())
                return fail("a collision surface has no triangles");
        // -1 stands for no collision LOD and is used when there are no collision surfaces.
        if (!sawCollLod)
            out->model.collLod = out->model.collSurfs.empty() ? -1 : 0;
        if (!sawRadius)
        {
            // The farthest LOD 0 vertex from the origin: a vertex at (3,4,0) alone gives 5.
            float radius = 0;
            for (const Surface &surf : lodSurfs[0].surfs)
                for (const Vec3f &v : surf.verts)
                    radius = fmaxf(radius, sqrtf(Dot(v, v)));
            out->model.header[3] = radius;
        }
        return true;
    }
};
} // namespace

// Replaces whatever *out held. After a failure *out may be partly filled, so it is to be used only
// when this returns true.
bool ParseModelSource(const std::string &text, ModelSource *out, std::string *error)
{
    *out = ModelSource();
    // BoneStatement counts the roots one by one, so the struct's default of 1 has to go first.
    out->parts.rootCount = 0;
    Parser parser;
    parser.out = out;
    parser.error = error;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        ++parser.number;
        // Names are written NUL-terminated: one holding a NUL would split.
        if (line.find('\0') != std::string::npos)
            return parser.Fail("a NUL byte in the text");
        Words(line, &parser.w);
        if (parser.w.empty())
            continue;
        if (!parser.Line())
            return false;
    }
    // True when every line was blank or a comment.
    if (!out->isPieces && !parser.sawModel)
    {
        *error = "the description is empty";
        return false;
    }
    return parser.Finish();
}

// Gives paths relative to the main folder. The skeleton goes under LOD 0's name and each surfaces
// file under its own LOD's name; only the last file uses the given name.
std::vector<std::pair<std::string, std::string>> ModelSourceFiles(const ModelSource &source,
                                                                  const std::string &name)
{
    std::vector<std::pair<std::string, std::string>> files;
    if (source.isPieces)
    {
        files.push_back({"xmodelpieces/" + name, WritePieces(source.pieces)});
        return files;
    }
    files.push_back({"xmodelparts/" + source.model.lods[0].name, WriteParts(source.parts)});
    for (size_t i = 0; i < source.surfs.size(); ++i)
        files.push_back({"xmodelsurfs/" + source.surfsNames[i], WriteSurfs(source.surfs[i])});
    // Last, because it names the files pushed before it.
    files.push_back({"xmodel/" + name, WriteModel(source.model)});
    return files;
}
} // namespace mw
