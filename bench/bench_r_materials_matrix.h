// Code matrices on demand against computing every form eagerly. A scene of
// 256 models far from the origin: for each model the world matrix changes
// (a new placement), and a typical lit pass then reads the world matrix,
// its inverse transpose (normals), the world-view-projection and the
// view-projection. On demand, only those forms are derived and only when
// their base moved; the eager peer marks all nine bases changed after each
// placement and computes all 36 forms. Both must give the same forms (to
// float rounding: an inverse transpose may come from either partner). The
// paired case reports the median eager to on-demand time ratio; the aim is
// at least 3.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "renderer/r_local.h"

namespace benchmatrix
{
constexpr int MODEL_COUNT = 256;
constexpr int FORM_COUNT = R_BASE_MATRIX_COUNT * R_MATRIX_FORM_COUNT;
// World, world inverse transpose, world-view-projection, view-projection.
const int k_passForms[] = {105, 108, 125, 121};

struct Scene
{
    GfxViewParms view;
    std::vector<GfxScaledPlacement> placements;
};

void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

const Scene &TheScene()
{
    static const Scene scene = []
    {
        Scene s = {};
        const Vec3 eye = {3000.0f, -1500.0f, 200.0f};
        Axis3 axis;
        AnglesToAxis(Vec3{5.0f, 40.0f, 0.0f}, axis);
        Matrix44 viewer;
        MatrixForViewer(eye, axis, viewer);
        memcpy(&s.view.viewMatrix, &viewer, sizeof(viewer));
        float(*p)[4] = s.view.projectionMatrix.m;
        const float zn = 4.0f, zf = 8000.0f;
        p[0][0] = 1.0f / 0.75f;
        p[1][1] = 1.0f / 0.5625f;
        p[2][2] = zf / (zf - zn);
        p[2][3] = 1.0f;
        p[3][2] = -zn * zf / (zf - zn);
        Multiply(s.view.viewMatrix.m, s.view.projectionMatrix.m, s.view.viewProjectionMatrix.m);
        Matrix44 vp, inverse;
        memcpy(&vp, &s.view.viewProjectionMatrix, sizeof(vp));
        MatrixInverse44(vp, inverse);
        memcpy(&s.view.inverseViewProjectionMatrix, &inverse, sizeof(inverse));
        s.view.origin[0] = eye.x;
        s.view.origin[1] = eye.y;
        s.view.origin[2] = eye.z;
        s.view.origin[3] = 1.0f;
        for (int i = 0; i < MODEL_COUNT; ++i)
        {
            Quat q;
            AnglesToQuat(Vec3{(float)(i % 7) * 5.0f, (float)i * 13.0f, (float)(i % 3) * 4.0f}, q);
            GfxScaledPlacement placement = {
                {q.x, q.y, q.z, q.w},
                {eye.x + 40.0f + (float)(i % 16) * 30.0f, eye.y - 200.0f + (float)(i / 16) * 25.0f, eye.z - 50.0f},
                1.0f + (float)(i % 4) * 0.25f};
            s.placements.push_back(placement);
        }
        return s;
    }();
    return scene;
}

std::unique_ptr<GfxCmdBufSourceState> NewSource()
{
    std::unique_ptr<GfxCmdBufSourceState> source(new GfxCmdBufSourceState());
    const GfxSceneDef sceneDef = {0, 0.0f, {}};
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    R_SetViewParms(source.get(), &sceneDef, &TheScene().view);
    // The two bases their owners set, invertible like the others.
    const GfxMatrix shadow = {{{0.5f, 0, 0.1f, 0}, {0, 0.5f, 0, 0}, {0, 0.2f, 0.25f, 0}, {0.3f, 0.4f, 0.5f, 1}}};
    source->shadowLookupMatrix = shadow;
    ++source->matrixVersions[R_MATRIX_SHADOW_LOOKUP];
    const GfxMatrix worldToObject = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}};
    R_SetModelWorldToObjectMatrix(source.get(), &worldToObject);
    return source;
}

// One model on demand: what the pass reads. Returns a value of the forms so
// that none is optimised away.
float OnDemand(GfxCmdBufSourceState *source, const GfxScaledPlacement &placement)
{
    R_SetModelPlacement(source, &placement);
    float sum = 0.0f;
    for (int index : k_passForms)
        sum += R_GetCodeMatrix(source, index)->m[3][0];
    return sum;
}

// One model eagerly: every base changed, every form computed.
float Eager(GfxCmdBufSourceState *source, const GfxScaledPlacement &placement)
{
    R_SetModelPlacement(source, &placement);
    for (int base = 0; base < R_BASE_MATRIX_COUNT; ++base)
        ++source->matrixVersions[base];
    float sum = 0.0f;
    for (int index = CONST_SRC_FIRST_CODE_MATRIX; index < CONST_SRC_FIRST_CODE_MATRIX + FORM_COUNT; ++index)
        sum += R_GetCodeMatrix(source, index)->m[3][0];
    return sum;
}

// The pass's forms agree between the two ways for every model.
bool SameForms()
{
    auto lazy = NewSource();
    auto eager = NewSource();
    for (const GfxScaledPlacement &placement : TheScene().placements)
    {
        OnDemand(lazy.get(), placement);
        Eager(eager.get(), placement);
        for (int index : k_passForms)
        {
            const GfxMatrix *a = R_GetCodeMatrix(lazy.get(), index);
            const GfxMatrix *b = R_GetCodeMatrix(eager.get(), index);
            float largest = 1.0f;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    largest = fmaxf(largest, fabsf(b->m[i][j]));
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    if (!(fabsf(a->m[i][j] - b->m[i][j]) <= 1e-5f * largest))
                        return false;
        }
    }
    return true;
}

template <float (*Way)(GfxCmdBufSourceState *, const GfxScaledPlacement &)>
double RunScene(GfxCmdBufSourceState *source)
{
    float sum = 0.0f;
    for (const GfxScaledPlacement &placement : TheScene().placements)
        sum += Way(source, placement);
    benchmark::DoNotOptimize(sum);
    return (double)sum;
}

void BM_CodeMatrixOnDemand(benchmark::State &state)
{
    if (!SameForms())
    {
        state.SkipWithError("the forms on demand differ from the eager ones");
        return;
    }
    auto source = NewSource();
    for (auto _ : state)
        RunScene<OnDemand>(source.get());
    state.SetItemsProcessed(state.iterations() * MODEL_COUNT);
}
BENCHMARK(BM_CodeMatrixOnDemand)->Unit(benchmark::kMicrosecond);

void BM_CodeMatrixEager(benchmark::State &state)
{
    auto source = NewSource();
    for (auto _ : state)
        RunScene<Eager>(source.get());
    state.SetItemsProcessed(state.iterations() * MODEL_COUNT);
}
BENCHMARK(BM_CodeMatrixEager)->Unit(benchmark::kMicrosecond);

// Each iteration runs the scene both ways, several rounds each; the counter
// is the median of the eager to on-demand ratios.
void BM_CodeMatrixEagerOverOnDemand(benchmark::State &state)
{
    if (!SameForms())
    {
        state.SkipWithError("the forms on demand differ from the eager ones");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto lazy = NewSource();
    auto eager = NewSource();
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const int rounds = 20;
        const Clock::time_point t0 = Clock::now();
        for (int r = 0; r < rounds; ++r)
            RunScene<OnDemand>(lazy.get());
        const Clock::time_point t1 = Clock::now();
        for (int r = 0; r < rounds; ++r)
            RunScene<Eager>(eager.get());
        const Clock::time_point t2 = Clock::now();
        const double lazySeconds = std::chrono::duration<double>(t1 - t0).count();
        const double eagerSeconds = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(lazySeconds + eagerSeconds);
        if (lazySeconds > 0.0)
            ratios.push_back(eagerSeconds / lazySeconds);
        state.counters["onDemand_ns_per_model"] = lazySeconds * 1e9 / (rounds * MODEL_COUNT);
        state.counters["eager_ns_per_model"] = eagerSeconds * 1e9 / (rounds * MODEL_COUNT);
    }
    state.counters["eagerOverOnDemand"] = BenchMedian(ratios);
}
BENCHMARK(BM_CodeMatrixEagerOverOnDemand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
}   // namespace benchmatrix
