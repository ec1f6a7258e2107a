// Model contents built for tests and benchmarks from the writer's records:
// bones, a square surface and a one-LOD model over a skeleton. Free of the
// test framework, so benchmark programs can build the same models.
#pragma once

#include <stdint.h>

#include <map>
#include <string>

#include "tools/modelwriter/modelwriter.h"

namespace modeltest
{
inline mw::Bone Root(const char *name, uint8_t partClass = 0)
{
    mw::Bone bone;
    bone.name = name;
    bone.partClass = partClass;
    return bone;
}

inline mw::Bone Child(const char *name, uint8_t parent, mw::Vec3f trans, int16_t qx = 0, int16_t qy = 0, int16_t qz = 0,
                      uint8_t partClass = 0)
{
    mw::Bone bone;
    bone.name = name;
    bone.parent = parent;
    bone.trans = trans;
    bone.quat[0] = qx;
    bone.quat[1] = qy;
    bone.quat[2] = qz;
    bone.partClass = partClass;
    return bone;
}

// One surface: a unit square of two triangles skinned to bone 0.
inline mw::Surface Square(float z = 0.0f, uint8_t deformed = 0)
{
    mw::Surface surf;
    surf.deformed = deformed;
    surf.partBits[0] = 0x80000000u;
    surf.verts = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    surf.indices = {0, 1, 2, 0, 2, 3};
    return surf;
}

// A model "name" with one LOD "name_lod0" of the given surfaces over the
// skeleton, every bone with the hit volume -1..1.
inline mw::ModelFile SimpleModel(const std::string &name, const mw::PartsFile &parts, int surfaceCount = 1)
{
    mw::ModelFile model;
    model.header[3] = 12.5f;
    model.lods[0].name = name + "_lod0";
    model.lods[0].dist = 100.0f;
    for (int i = 0; i < surfaceCount; ++i)
        model.lods[0].materials.push_back("mat" + std::to_string(i));
    for (size_t b = 0; b < parts.bones.size(); ++b)
    {
        model.boneMins.push_back({-1, -1, -1});
        model.boneMaxs.push_back({1, 1, 1});
    }
    return model;
}

// Puts a whole model (model, skeleton and one LOD) into a map of files by path.
inline void AddModelFiles(std::map<std::string, std::string> *files, const std::string &name,
                          const mw::ModelFile &model, const mw::PartsFile &parts, const mw::SurfsFile &surfs)
{
    (*files)["xmodel/" + name] = mw::WriteModel(model);
    (*files)["xmodelparts/" + model.lods[0].name] = mw::WriteParts(parts);
    (*files)["xmodelsurfs/" + model.lods[0].name] = mw::WriteSurfs(surfs);
}
}   // namespace modeltest
