// Display-object tests: models built straight into records, and an object
// with skeleton memory of its own.
#pragma once

#include <math.h>

#include <deque>

#include "tests/animation/model_test_support.h"

namespace modeltest
{
// Turns short bone lists into XModel records and gives each test one DObj to build from them.
// ModelStore::Make fills the arrays, derives the base pose and copies the result into a model;
// Create joins such models into obj, and Pose computes their matrices into mats. A list must name
// roots before other bones and parents before their children.
struct BoneSpec
{
    std::string name;
    int parent;             // -1 for a root bone
    Vec3 trans;
    int16_t quatZ;          // local rotation about z
};

// Models built straight into records, their arrays kept alive here.
struct ModelStore
{
    // Appending to a deque leaves earlier elements in place, so models already returned and the
    // pointers held in parts survive later Make calls.
    std::deque<XModel> models;
    std::deque<std::vector<uint16_t>> names;
    std::deque<std::vector<uint8_t>> bytes;
    std::deque<std::vector<int16_t>> quats;
    std::deque<std::vector<float>> floats;
    std::deque<std::vector<BoneMatrix>> mats;
    std::deque<XModelParts> parts;

    XModel *Make(const std::string &name, const std::vector<BoneSpec> &bones, float radius = 10.0f)
    {
        models.emplace_back();
        XModel *model = &models.back();
        *model = {};
        names.emplace_back();
        bytes.emplace_back(bones.size(), 0);
        auto &parents = bytes.back();
        quats.emplace_back();
        floats.emplace_back();
        int roots = 0;
        for (const BoneSpec &b : bones)
        {
            names.back().push_back(Scr_InternString(b.name.c_str(), 0, 0));
            if (b.parent < 0)
            {
                ++roots;
                continue;
            }
            int index = (int)names.back().size() - 1;
            // Holds the distance back to the parent, in a slot counted past the roots: bone 2 with
            // parent 0 and one root stores 2 in slot 1.
            parents[(size_t)(index - roots)] = (uint8_t)(index - b.parent);
            int16_t stored[3] = {0, 0, b.quatZ};
            int16_t q[4];
            XModelReadQuat(stored, q);
            quats.back().insert(quats.back().end(), q, q + 4);
            floats.back().insert(floats.back().end(), {b.trans.x, b.trans.y, b.trans.z, 0.0f});
        }
        mats.emplace_back(bones.size());
        // Array pointers are taken only now, since growing the vectors in the loop could have
        // moved their data.
        parts.push_back({(uint8_t)bones.size(), (uint8_t)roots, names.back().data(), parents.data(),
                         quats.back().empty() ? nullptr : quats.back().data(),
                         floats.back().empty() ? nullptr : floats.back().data(), parents.data(), mats.back().data()});
        XModelCalcBasePose(&parts.back());
        XModelCopyParts(&parts.back(), model);
        model->name = strdup(name.c_str());
        model->radius = radius;
        model->numLods = 1;
        model->lodInfo[0].dist = 1000000.0f;
        return model;
    }

    XModel *Chain(const std::string &name, int count, const std::string &prefix)
    {
        std::vector<BoneSpec> bones;
        for (int b = 0; b < count; ++b)
            bones.push_back({prefix + std::to_string(b), b - 1, {1, 0, 0}, 0});
        return Make(name, bones);
    }
};

class DObjTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        MT_InitArena(0);
        // TearDown frees obj even when a test built nothing, so it must not start with garbage.
        memset(&obj, 0, sizeof(obj));
    }
    void TearDown() override
    {
        DObjFree(&obj);
        DObjShutdown();
        ModelTest::TearDown();
    }

    void Create(std::vector<DObjModel> list)
    {
        DObjCreate(&obj, nullptr, list.data(), (int)list.size(), 7);
    }

    // Clears no skeleton state, so a bone already posed keeps its matrix on a second call.
    void Pose(const uint32_t *mask)
    {
        obj.skel.mat = mats;
        DObjCalcSkeleton(&obj, mask);
    }

    // Interns with the arguments Make uses, so the id equals that of a bone with the same text.
    static uint16_t Name(const char *text) { return Scr_InternString(text, 0, 0); }

    ModelStore store;
    DObj obj;
    BoneMatrix mats[DOBJ_MAX_PARTS];
};

inline const uint32_t kAllBones[4] = {~0u, ~0u, ~0u, ~0u};

// A NaN component makes this false.
inline bool Near(const Vec3 &a, const Vec3 &b)
{
    return fabsf(a.x - b.x) < 1e-4f && fabsf(a.y - b.y) < 1e-4f && fabsf(a.z - b.z) < 1e-4f;
}
} // namespace modeltest
