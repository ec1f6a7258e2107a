// Dynamic-entity tests: maps written by the map writer with props and
// joints, their models served from memory, physics files in a file system
// of the test's own, loaded through the collision map's loader.
#pragma once

// The file-system helpers bring the system headers first.
#include "tests/physics/phys_file_test_support.h"
#include "tests/collision/cm_test_support.h"

#include <fstream>
#include <sstream>

#include "effects/effects.h"
#include "physics/dynent/dynent_local.h"
#include "renderer/renderer.h"
#include "tools/modelwriter/modelwriter.h"

#include <fstream>
#include <sstream>

namespace dynenttest
{
namespace mapw = mapwriter;
namespace modelw = ::mw;

// A cube model of the half size standing on its origin, with a collision
// level of detail unless collLod is -1, the preset it names and the surface
// flags of its collision surface.
inline void AddModel(const std::string &name, float half = 16, int collLod = 0, const std::string &preset = "",
                     int surfFlags = 0)
{
    modelw::ModelFile model;
    model.header[3] = half * 1.75f;
    model.lods[0].name = name + "_lod0";
    model.lods[0].dist = 100;
    model.lods[0].materials = {"mat"};
    model.boneMins = {{-half, -half, 0}};
    model.boneMaxs = {{half, half, 2 * half}};
    model.collLod = collLod;
    model.physPreset = preset;
    modelw::CollSurf surf;
    surf.tris.resize(1);
    surf.mins = {-half, -half, 0};
    surf.maxs = {half, half, 2 * half};
    surf.surfFlags = surfFlags;
    model.collSurfs = {surf};
    modelw::PartsFile parts;
    modelw::Bone root;
    root.name = "tag_origin";
    parts.bones = {root};
    modelw::SurfsFile surfs;
    modelw::Surface square;
    square.partBits[0] = 0x80000000u;
    square.verts = {{-half, -half, 0}, {half, -half, 0}, {half, half, 2 * half}};
    square.indices = {0, 1, 2};
    surfs.surfs = {square};
    cmtest::g_modelFiles["xmodel/" + name] = modelw::WriteModel(model);
    cmtest::g_modelFiles["xmodelparts/" + model.lods[0].name] = modelw::WriteParts(parts);
    cmtest::g_modelFiles["xmodelsurfs/" + model.lods[0].name] = modelw::WriteSurfs(surfs);
}

inline void AddPieces(const std::string &name, const std::string &pieceModel)
{
    modelw::PiecesFile pieces;
    pieces.pieces = {{pieceModel, {0, 0, 8}}};
    cmtest::g_modelFiles["xmodelpieces/" + name] = modelw::WritePieces(pieces);
}

typedef std::vector<std::pair<std::string, std::string>> Keys;

// The entity block of a class the writer knows; the test fails on a refusal.
inline std::string Entity(const std::string &classname, const Keys &keys)
{
    std::string text, error;
    mapw::EntityDesc desc{classname, keys};
    EXPECT_TRUE(mapw::DynamicEntityText(desc, &text, &error)) << error;
    return text;
}

// A destructible crate prop of health 100, with more keys.
inline std::string DestructCrate(const std::string &origin, const Keys &more = {},
                                 const char *model = "xmodel/crate")
{
    Keys keys = {{"model", model}, {"origin", origin}, {"type", "destruct"}, {"health", "100"}};
    keys.insert(keys.end(), more.begin(), more.end());
    return Entity("dyn_model", keys);
}

// The sample world (inline model 1 is its door) with the entities.
inline std::vector<uint8_t> MapWith(const std::string &entities)
{
    mapw::World world = mapw::SampleWorld();
    world.entities += entities;
    return mapw::BuildDirectory(31, mapw::WorldLumps(world, 31));
}

class DynEntTest : public cmtest::CollisionTest
{
protected:
    void SetUp() override
    {
        cmtest::CollisionTest::SetUp();
        tree.Start();
        if (!Dvar_FindVar("dynEnt_spawnedLimit"))
            DynEnt_RegisterDvars();
        FX_ClearDynEntEffects();
        R_ClearDynEntUnlinkLog();
    }
    void TearDown() override
    {
        // No links, extra props or objects of this level reach the next test.
        DynEntCl_Shutdown(0);
        tree.Stop();
        cmtest::CollisionTest::TearDown();
    }
    cmtest::Raised Load(const std::string &entities) { return LoadClipMap(MapWith(entities)); }
    // The test level of the game folder, its models read from there too.
    cmtest::Raised LoadTestLevel()
    {
        XModel_SetFileHooks(cmtest::ReadBuiltModelFile, cmtest::FreeModelFile);   // models from the game folder
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
        if (!in)
            return cmtest::Raised{ERR_DROP, "the build puts the test level in the game folder"};
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        return LoadClipMap(std::vector<uint8_t>(data.begin(), data.end()), "proving_ground");
    }
    static DynEntLists Lists() { return DynEnt_Lists(); }
    // The map model prop of the targetname; none when no prop has it.
    static DynEntId Id(const char *name)
    {
        DynEntLists l = Lists();
        for (uint16_t i = 0; i < l.counts[DYNENT_COUNT_MAP_MODELS]; ++i)
            if (l.defs[DYNENT_LIST_MODEL][i].targetname == Scr_InternLowercaseString(name))
                return DynEnt_MakeId(DYNENT_LIST_MODEL, i);
        return DYNENT_ID_NONE;
    }
    physfiletest::PhysTree tree;
};
}   // namespace dynenttest
