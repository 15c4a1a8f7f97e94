#pragma once
// Runs the registered benchmarks and then prints, for each pair named
// "<Work>/ours" and "<Work>/raw", how many times slower our layer is than the
// plain library calls doing the same work, and for each pair named
// "<Work>/full" and "<Work>/empty" how the same call slows on a filled table,
// and for pairs named "<Work>@<rows>/<side>" at several sizes each side's
// growth per 1 000 rows; with repetitions, by the medians. A run that failed (a bench whose two
// sides gave different results skips with the difference) fails the program.

#include <string>

namespace benchmark {
class State;
}

namespace nurv::bench {

int runWithRatios(int argc, char** argv);

// Checks the two sides' results before the timing: when they differ the
// bench fails with both values (and the program exits 1); true then.
bool sidesDiffer(benchmark::State& state, const std::string& what, long long ours, long long raw);
bool sidesDiffer(benchmark::State& state, const std::string& what, const std::string& ours, const std::string& raw);

}  // namespace nurv::bench
