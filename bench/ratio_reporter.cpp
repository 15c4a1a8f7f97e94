#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace nurv::bench {

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            // Strip benchmark's own suffixes such as "/iterations:1".
            std::string work = name.substr(0, slash);
            std::string side = name.substr(slash + 1);
            if (side.rfind("iterations:", 0) == 0 || side.rfind("real_time", 0) == 0) {
                const auto previous = work.rfind('/');
                if (previous == std::string::npos) continue;
                side = work.substr(previous + 1);
                work = work.substr(0, previous);
            }
            times_[work][side] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio of our layer to the plain library calls (1.00 = same speed):\n");
        for (const auto& [work, sides] : times_) {
            auto ours = sides.find("ours");
            auto raw = sides.find("raw");
            if (ours == sides.end() || raw == sides.end() || raw->second <= 0) continue;
            std::printf("  %-40s %.2f\n", work.c_str(), ours->second / raw->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int runWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace nurv::bench
