/*
 * Prints the usual console report, then condenses the runs into ratios and growth figures.
 * ReportRuns files one time per work and side into a shared map as results come in; Finalize reads
 * that map after the last run, and printSlopes regroups it by table size. A benchmark takes part
 * through its registered name alone. sidesDiffer marks a bench as failed, the reporter collects
 * that error, and runWithRatios turns it into the exit code.
 */
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace nurv::bench {

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Noted before the filter below, so that a failure counts even when the run has no
            // time to record. The set folds the same message from several repetitions into one.
            if (run.error_occurred) failed_.insert(run.benchmark_name() + ": " + run.error_message);
            // With repetitions the median stands for the pair; a single run
            // stands for itself.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
            // The name as registered, without benchmark's own suffixes such
            // as "/iterations:3" or "/repeats:5".
            const std::string& name = run.run_name.function_name;
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string work = name.substr(0, slash);
            const std::string side = name.substr(slash + 1);
            double& time = times_[work][side];
            // Repetitions overwrite each other here until their median comes; once that is noted
            // in medianOf_, a single run no longer replaces it. The time is in the run's own unit,
            // so both sides of a pair need the same unit for their ratio to hold.
            if (median || medianOf_.count(work + "/" + side) == 0) time = run.GetAdjustedRealTime();
            if (median) medianOf_.insert(work + "/" + side);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio of our layer to the plain library calls (1.00 = same speed):\n");
        for (const auto& [work, sides] : times_) {
            auto ours = sides.find("ours");
            auto raw = sides.find("raw");
            // A work with only one of the two sides, or with a zero divisor, gets no line. With
            // ours at 12 and raw at 8 the line shows 1.50.
            if (ours == sides.end() || raw == sides.end() || raw->second <= 0) continue;
            std::printf("  %-40s %.2f\n", work.c_str(), ours->second / raw->second);
        }
        // Pairs "<Work>/full" and "<Work>/empty": the same call on a filled
        // table and on an empty one.
        bool header = false;
        for (const auto& [work, sides] : times_) {
            auto full = sides.find("full");
            auto empty = sides.find("empty");
            if (full == sides.end() || empty == sides.end() || empty->second <= 0) continue;
            if (!header) std::printf("\nRatio of a filled table to an empty one (1.00 = same speed):\n");
            header = true;
            std::printf("  %-40s %.2f\n", work.c_str(), full->second / empty->second);
        }
        printSlopes();
        for (const std::string& failure : failed_) std::fprintf(stderr, "failed: %s\n", failure.c_str());
    }

    // Pairs "<Work>@<rows>/<side>" at several sizes: each side's growth per
    // 1 000 rows from each size to the next and over the whole range.
    void printSlopes() const {
        // Name, then side, then row count. The numeric key keeps sizes ascending, 2000 before
        // 10000, where text would sort them the other way.
        std::map<std::string, std::map<std::string, std::map<long long, double>>> bySize;
        for (const auto& [work, sides] : times_) {
            const auto at = work.rfind('@');
            if (at == std::string::npos) continue;
            // atoll gives 0 for text that is no number, and the check below drops such a name;
            // "List@5000" gives 5000.
            const long long rows = std::atoll(work.c_str() + at + 1);
            if (rows <= 0) continue;
            for (const auto& [side, time] : sides) bySize[work.substr(0, at)][side][rows] = time;
        }
        bool header = false;
        for (const auto& [work, sides] : bySize) {
            for (const auto& [side, times] : sides) {
                if (times.size() < 2) continue;
                if (!header) std::printf("\nGrowth per 1 000 rows (time units of the runs):\n");
                header = true;
                std::string steps;
                for (auto next = std::next(times.begin()); next != times.end(); ++next) {
                    const auto last = std::prev(next);
                    char step[96];
                    // The keys are distinct and ascending, so the divisor is positive. From 1000
                    // rows at 2 to 5000 rows at 10 the step is 8 * 1000 / 4000 = 2.000.
                    std::snprintf(
                        step, sizeof step, "  %lld→%lld: %.3f", last->first, next->first,
                        (next->second - last->second) * 1000.0 / static_cast<double>(next->first - last->first));
                    steps += step;
                }
                // The whole figure uses the smallest and largest size only: with 1000 rows at 2
                // and 10000 at 30 it is 28 * 1000 / 9000 = 3.111, whatever lies between.
                const auto first = times.begin();
                const auto end = std::prev(times.end());
                std::printf("  %-28s %-5s whole %.3f%s\n", work.c_str(), side.c_str(),
                            (end->second - first->second) * 1000.0 / static_cast<double>(end->first - first->first),
                            steps.c_str());
            }
        }
    }

    // A pair whose sides gave different results (or any other error) fails
    // the program: its figure would measure nothing.
    bool anyFailed() const { return !failed_.empty(); }

private:
    std::map<std::string, std::map<std::string, double>> times_;
    std::set<std::string> medianOf_;  // the pairs' sides timed by a median
    std::set<std::string> failed_;    // "<name>: <error>" of each run that failed
};

}  // namespace

bool sidesDiffer(benchmark::State& state, const std::string& what, const std::string& ours, const std::string& raw) {
    if (ours == raw) return false;
    const std::string difference = what + ": ours gives " + ours + ", the plain side " + raw;
    // Keeps a benchmark loop that follows from running, but does not leave the calling function;
    // the caller returns on true.
    state.SkipWithError(difference.c_str());
    return true;
}

bool sidesDiffer(benchmark::State& state, const std::string& what, long long ours, long long raw) {
    return sidesDiffer(state, what, std::to_string(ours), std::to_string(raw));
}

int runWithRatios(int argc, char** argv) {
    // Initialize takes out the flags it knows, so it comes before the check that rejects the
    // arguments left over.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyFailed() ? 1 : 0;
}

}  // namespace nurv::bench
