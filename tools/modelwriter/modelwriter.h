// Model writer: builds the four loose model files (the model, its skeleton,
// one LOD's surfaces and a breakable object's pieces) byte for byte from
// plain descriptions, for tests and content tools. Every file is
// little-endian, packed without gaps, strings NUL-terminated.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace mw
{
struct Vec3f
{
    float x = 0, y = 0, z = 0;
};

// "xmodel/<name>", version 25.
struct CollTri
{
    float plane[4] = {0, 0, 1, 0};     // normal, distance
    float svec[4] = {1, 0, 0, 0};      // svec, sdist
    float tvec[4] = {0, 1, 0, 0};      // tvec, tdist
};

struct CollSurf
{
    std::vector<CollTri> tris;
    Vec3f mins, maxs;
    int32_t boneIdx = 0;
    int32_t contents = 1;
    int32_t surfFlags = 0;
};

struct Lod
{
    float dist = 0;
    std::string name;                       // empty: unused slot
    std::vector<std::string> materials;     // one per surface of the LOD
};

struct ModelFile
{
    uint16_t version = 25;
    uint8_t flags = 0;
    float header[6] = {0, 0, 0, 0, 0, 0};   // header[3] is the radius
    std::string physPreset, physConstraints;
    Lod lods[4];
    int32_t collLod = 0;
    std::vector<CollSurf> collSurfs;
    // Per bone of the skeleton: minimum then maximum of its hit volume.
    std::vector<Vec3f> boneMins, boneMaxs;
};

// "xmodelparts/<name>", version 25. Bones are root bones first; each non-root
// bone is a 25-byte record whose last 6 bytes are unused (written as 0).
struct Bone
{
    std::string name;
    uint8_t parent = 0;             // non-root bones: the parent's bone index
    Vec3f trans;                    // non-root bones: local translation
    int16_t quat[3] = {0, 0, 0};    // non-root bones: local rotation x, y, z
    uint8_t partClass = 0;
};

struct PartsFile
{
    uint16_t version = 25;
    int16_t rootCount = 1;
    std::vector<Bone> bones;        // rootCount root bones, then the others
    uint8_t keepTranslations = 1;
    // When set, written in place of bones.size() - rootCount.
    bool overrideNonRootCount = false;
    int16_t nonRootCount = 0;
};

// "xmodelsurfs/<name>", version 25, and the surface encoding the loader reads:
//   u8 deformed, u16 vertCount, u16 triCount, u32 partBits[4],
//   vertCount 32-byte vertices (position first), triCount u16 index triples,
//   u32 rigid vertex list count, per list u16 boneOffset, vertCount,
//   triOffset, triCount, u8 tree flag, and when set the tree: trans (3 f32),
//   scale (3 f32), u32 node count, nodes (u16 mins[3], maxs[3],
//   childBeginIndex, childCount), u32 leaf count, u16 leaves.
struct TreeNode
{
    uint16_t mins[3] = {0, 0, 0};
    uint16_t maxs[3] = {0, 0, 0};
    uint16_t childBegin = 0;
    uint16_t childCount = 0;
};

struct VertList
{
    uint16_t boneOffset = 0, vertCount = 0, triOffset = 0, triCount = 0;
    bool hasTree = false;
    Vec3f treeTrans, treeScale;
    std::vector<TreeNode> nodes;
    std::vector<uint16_t> leafs;
};

struct Surface
{
    uint8_t deformed = 0;
    uint32_t partBits[4] = {0, 0, 0, 0};
    std::vector<Vec3f> verts;               // positions; the rest of each vertex is zero
    std::vector<uint16_t> indices;          // three per triangle
    std::vector<VertList> vertLists;
};

struct SurfsFile
{
    uint16_t version = 25;
    std::vector<Surface> surfs;
    bool overrideCount = false;
    int16_t count = 0;
};

// "xmodelpieces/<name>", version 1.
struct Piece
{
    std::string model;
    Vec3f offset;
};

struct PiecesFile
{
    uint16_t version = 1;
    std::vector<Piece> pieces;
};

std::string WriteModel(const ModelFile &file);
std::string WriteParts(const PartsFile &file);
std::string WriteSurfs(const SurfsFile &file);
std::string WritePieces(const PiecesFile &file);

// The plain-text model description that vrn_modelc compiles into the four
// files. One statement a line; '#' starts a comment; numbers are decimal.
//
//   flags <n>                 the model's flags byte (default 0)
//   radius <r>                the model's radius (default: the farthest LOD 0
//                             vertex from the origin)
//   preset <name>             physics preset (default none)
//   constraints <name>        physics constraints (default none)
//   keeptrans 0|1             keep the bones' local translations (default 1)
//   bone <name> [parent <bone>] [at x y z] [angles pitch yaw roll]
//        [class n] [hitbox minx miny minz maxx maxy maxz]
//                             a bone; root bones (no parent) come first, a
//                             parent before its children; at and angles
//                             (degrees, yaw about z, pitch about y, roll
//                             about x) place it in its parent's space
//   lod <slot 0-3> <dist> <name>
//                             a level of detail whose skeleton (LOD 0) and
//                             surfaces are written under <name>
//   surface <material> [bone <bone>] [deformed]
//                             a render surface of the last lod, rigid on the
//                             bone (default the first bone)
//   vert x y z                a vertex of the last surface
//   tri a b c                 a triangle of the last surface's vertices
//   collision [bone <bone>] [contents n] [flags n]
//                             a collision surface (default contents 1)
//   ctri x y z x y z x y z    a collision triangle, front side counter-clockwise
//   cbox minx miny minz maxx maxy maxz
//                             the twelve outward triangles of a box
//   collod <n>                collision LOD (default 0 with collision
//                             surfaces, else -1)
//   piece <model> x y z       a piece of a breakable object; a description
//                             of pieces holds nothing else
struct ModelSource
{
    bool isPieces = false;
    ModelFile model;
    PartsFile parts;
    std::vector<std::string> surfsNames;    // one per named LOD, slot order
    std::vector<SurfsFile> surfs;
    PiecesFile pieces;
};

// False with "line N: <what>" (or the whole description's fault) in *error.
bool ParseModelSource(const std::string &text, ModelSource *out, std::string *error);

// Every file of the model (or pieces) <name>: path below the game's main
// folder and bytes. The model (or pieces) file comes last.
std::vector<std::pair<std::string, std::string>> ModelSourceFiles(const ModelSource &source,
                                                                  const std::string &name);
} // namespace mw
