#pragma once
// How long a benchmark runs: at least the given seconds of iterations for its figures, or, with
// TAMBER_BENCH_TICKS=N in the environment (the test command's smoke run), exactly N iterations,
// since a minimum time of the benchmark's own would outlast the command line's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace tamber
{
inline void IterationsOrMinTime(benchmark::internal::Benchmark* benchmark, double seconds)
{
    const char* text = std::getenv("TAMBER_BENCH_TICKS");
    const int64_t iterations = text ? std::atoll(text) : 0;
    if (iterations > 0)
        benchmark->Iterations(iterations);
    else
        benchmark->MinTime(seconds);
}
} // namespace tamber
