#pragma once
// Runs the registered benchmarks and then prints, for each pair named
// "<Work>/ours" and "<Work>/raw", how many times slower our layer is than the
// plain library calls doing the same work, and for each pair named
// "<Work>/full" and "<Work>/empty" how the same call slows on a filled table;
// with repetitions, by the medians. A run that failed (a bench whose two
// sides gave different results skips with the difference) fails the program.

namespace nurv::bench {

int runWithRatios(int argc, char** argv);

}  // namespace nurv::bench
