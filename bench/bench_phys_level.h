// A generated level for the physics benchmarks: the engine started, the
// map written at run time into the working folder (removed at exit) and
// loaded from there through the collision map's loader; and the same level
// for the peer library, built from the records the map was written from:
// the heightfield as one triangle mesh, every brush as the convex hull of
// its corners.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "tests/physics/phys_level_scene.h"
#include "tests/support/test_files.h"

namespace benchlevel
{
struct GeneratedLevel
{
    mapwriter::MapSource source;
    mapwriter::World world;
    std::vector<uint8_t> file;   // the loaded map's bytes, alive while it is loaded
    std::string path;
};

inline GeneratedLevel &Level()
{
    static GeneratedLevel *level_ = new GeneratedLevel();
    return *level_;
}

inline void RemoveLevelFile()
{
    if (!Level().path.empty())
        DeleteFileA(Level().path.c_str());
}

// Starts the engine and makes the source the level under the name; false
// when its file could not be written or read back.
inline bool LoadGeneratedLevel(const mapwriter::MapSource &source, const char *name)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    physlevel::StartEngine(128 << 20);
    GeneratedLevel &level = Level();
    level.source = source;
    level.world = mapwriter::BuildWorld(level.source.world);
    std::vector<uint8_t> built = mapwriter::BuildMapFile(level.source);
    level.path = testfiles::WorkingFolder() + "\\" + name + "_" + std::to_string(GetCurrentProcessId()) + ".d3dbsp";
    std::string text;
    if (!testfiles::WriteWholeFile(level.path, std::string(built.begin(), built.end())) ||
        !testfiles::ReadWholeFile(level.path, &text))
        return false;
    std::atexit(RemoveLevelFile);
    level.file.assign(text.begin(), text.end());
    physlevel::LoadLevel(level.file, name);
    return true;
}

// The level's static bodies in a peer world, each with the friction and
// bounce given.
class PeerLevel
{
public:
    PeerLevel(btDiscreteDynamicsWorld *world, float friction, float bounce)
        : world_(world), friction_(friction), bounce_(bounce)
    {
        const GeneratedLevel &level = Level();
        for (const mapwriter::TerrainDesc &t : level.source.world.terrain)
            for (const mapwriter::TriangleDesc &tri : t.triangles)
                mesh_.addTriangle(btVector3(tri.v[0][0], tri.v[0][1], tri.v[0][2]),
                                  btVector3(tri.v[1][0], tri.v[1][1], tri.v[1][2]),
                                  btVector3(tri.v[2][0], tri.v[2][1], tri.v[2][2]));
        terrain_ = new btBvhTriangleMeshShape(&mesh_, true);
        AddStatic(terrain_);
        for (const mapwriter::Brush &b : level.world.brushes)
        {
            btConvexHullShape *hull =
                new btConvexHullShape(b.corners.data(), (int)(b.corners.size() / 3), 3 * sizeof(float));
            hull->optimizeConvexHull();
            hulls_.push_back(hull);
            AddStatic(hull);
        }
    }

    ~PeerLevel()
    {
        for (btRigidBody *b : statics_)
        {
            world_->removeRigidBody(b);
            delete b;
        }
        for (btCollisionShape *s : hulls_)
            delete s;
        delete terrain_;
    }

    PeerLevel(const PeerLevel &) = delete;
    PeerLevel &operator=(const PeerLevel &) = delete;

private:
    void AddStatic(btCollisionShape *shape)
    {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_friction = friction_;
        info.m_restitution = bounce_;
        btRigidBody *body = new btRigidBody(info);
        world_->addRigidBody(body);
        statics_.push_back(body);
    }

    btDiscreteDynamicsWorld *world_;
    float friction_, bounce_;
    btTriangleMesh mesh_;
    btBvhTriangleMeshShape *terrain_ = nullptr;
    std::vector<btCollisionShape *> hulls_;
    std::vector<btRigidBody *> statics_;
};
}   // namespace benchlevel
