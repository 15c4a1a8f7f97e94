// The payroll month snapshot of 500 employees: the strict reader with its
// checks and snapshot hash ("ours") beside nlohmann parsing the same bytes
// plus one SHA-256 over the same compact pairs ("raw"). Both give the same
// snapshot hash, checked before the timing.

#include "core/base/json.h"
#include "core/crypto/digests.h"
#include "server_answers/payroll_answers.h"
#include "staff/payroll/payroll_snapshot.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one snapshot text on first use and hands the same bytes to both timed sides. Each
// benchmark fetches the text and runs both hash paths once before its loop, and it returns without
// timing anything when they disagree. The loops then repeat the full work from bytes to hash, so
// JSON parsing is part of both figures.
constexpr int kSnapshotEmployees = 500;

const std::string& snapshotText() {
    static const std::string text = [] {
        std::vector<nurv::Json> items;
        for (int i = 0; i < kSnapshotEmployees; ++i) {
            char id[64];
            // The fixed part is 24 characters and the number is padded to 12 digits, so every id
            // has the 36 characters of a UUID and differs by employee.
            std::snprintf(id, sizeof id, "5eed0002-0000-4000-8000-%012d", i);
            nurv::serving::PayrollFigures figures;
            figures.employeeId = id;
            figures.period = "2026-10";
            // The figures vary by index, in kopecks. Employee 13 gets 10 + 1 = 11 days, 2 750 000
            // for shifts, 11 300 for service, 6 300 for parts and no bicycle bonus, as 13 is not a
            // multiple of 5.
            figures.shiftDays = 10 + i % 12;
            figures.shiftsAmount = nurv::Money::fromKopecks(250000).times(figures.shiftDays);
            figures.serviceBonus = nurv::Money::fromKopecks((100 + i % 900) * 100);
            figures.partsBonus = nurv::Money::fromKopecks((50 + i % 300) * 100);
            figures.bicycleBonus = nurv::Money::fromKopecks(i % 5 == 0 ? 100000 : 0);
            figures.advances = nurv::Money::fromKopecks(100000);
            items.push_back(nurv::serving::payrollCalculationAnswer(figures));
        }
        return nurv::serving::payrollSnapshotAnswer("2026-10", "all_active_employees", items).dump();
    }();
    return text;
}

// The pairs keep the order of the items, and dump() without an indent writes no spaces; both
// affect the hash.
std::string plainSnapshotHash(const std::string& text) {
    const nurv::Json parsed = nurv::Json::parse(text);
    nurv::Json pairs = nurv::Json::array();
    for (const nurv::Json& item : parsed.at("items")) {
        pairs.push_back(
            nurv::Json{{"calculation_hash", item.at("calculation_hash")}, {"employee_id", item.at("employee_id")}});
    }
    return nurv::sha256HexOfText(pairs.dump());
}

bool hashesDiffer(benchmark::State& state, const std::string& text) {
    return nurv::bench::sidesDiffer(state, "the snapshot hash",
                                    nurv::parsePayrollSnapshot(nurv::Json::parse(text), nurv::Instant()).snapshot_hash,
                                    plainSnapshotHash(text));
}

void snapshotRaw(benchmark::State& state) {
    const std::string& text = snapshotText();
    if (hashesDiffer(state, text)) return;
    for (auto _ : state) benchmark::DoNotOptimize(plainSnapshotHash(text));
}

void snapshotOurs(benchmark::State& state) {
    const std::string& text = snapshotText();
    if (hashesDiffer(state, text)) return;
    for (auto _ : state) {
        const nurv::PayrollCalculationsSnapshot snapshot =
            nurv::parsePayrollSnapshot(nurv::Json::parse(text), nurv::Instant());
        // The snapshot is destroyed inside the loop, so its release is timed too.
        benchmark::DoNotOptimize(snapshot.snapshot_hash);
    }
}

}  // namespace

BENCHMARK(snapshotRaw)->Name("PayrollSnapshot500/raw")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(snapshotOurs)->Name("PayrollSnapshot500/ours")->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}
