// The main of every benchmark program that has none of its own.
#include "bench/bench_main.h"

int main(int argc, char **argv)
{
    return BenchRunAll(argc, argv);
}
