// Materials and technique drawing: the material sort against sorting
// precomputed keys, the device calls of drawing surfaces with the argument
// caches against sending every argument, and code matrices derived on
// demand against computing every form eagerly. Each case is in its own
// header beside this file.
#include <benchmark/benchmark.h>

#include "bench/bench_r_materials_draw.h"
#include "bench/bench_r_materials_matrix.h"
#include "bench/bench_r_materials_sort.h"
