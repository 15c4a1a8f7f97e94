// The inventory list's rebuild over 10000 units with a numeric query ("42",
// "042", "7"): `filterInventoryRows` (category and status tests, the list
// search's matcher over the number texts, the rank sort), beside a plain
// substring filter of the same number texts and a sort by number of the same
// rows; both show as many units, checked before the timing. The reporter
// prints the ratios.

#include "cache/records/inventory_item_record.h"
#include "inventory/screens/list/inventory_list_rules.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr int kUnits = 10000;
const std::array<const char*, 3> kQueries = {"42", "042", "7"};
const std::array<const char*, 4> kNames = {"Stels Navigator", "Forward Sporting", "Merida Big Nine", "Детский Stark"};
const std::array<const char*, 4> kStatuses = {"available", "rented", "repair", "written_off"};

const std::vector<nurv::InventoryItemRecord>& units() {
    static const std::vector<nurv::InventoryItemRecord> all = [] {
        std::vector<nurv::InventoryItemRecord> list;
        for (int i = 0; i < kUnits; ++i) {
            nurv::InventoryItemRecord unit;
            unit.id = i + 1;
            unit.name = std::string(kNames[static_cast<std::size_t>(i) % kNames.size()]) + " " + std::to_string(i % 29);
            unit.status = kStatuses[static_cast<std::size_t>(i / 4) % kStatuses.size()];
            unit.category_name = i % 3 == 0 ? "Горные" : "Городские";
            unit.size = i % 2 == 0 ? "M" : "L";
            // Every 50th unit waits for its number; the others are shuffled.
            if (i % 50 != 0) unit.inventory_number = (i * 7919) % kUnits + 1;
            unit.local_ref = "bike-" + std::to_string(i);
            list.push_back(std::move(unit));
        }
        return list;
    }();
    return all;
}

std::vector<nurv::InventoryItemRecord> oursShown(const std::string& query) {
    nurv::InventoryListFilters filters;
    filters.searchText = query;
    return nurv::filterInventoryRows(units(), filters);
}

std::vector<nurv::InventoryItemRecord> rawShown(const std::string& digits) {
    std::vector<nurv::InventoryItemRecord> shown;
    for (const nurv::InventoryItemRecord& unit : units()) {
        if (!unit.inventory_number) continue;
        const std::string plain = std::to_string(*unit.inventory_number);
        const std::string padded = plain.size() < 3 ? std::string(3 - plain.size(), '0') + plain : plain;
        if (plain.find(digits) != std::string::npos || padded.find(digits) != std::string::npos) shown.push_back(unit);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return *a.inventory_number < *b.inventory_number; });
    return shown;
}

bool shownDiffer(benchmark::State& state, const std::string& query) {
    return nurv::bench::sidesDiffer(state, "units shown for '" + query + "'",
                                    static_cast<long long>(oursShown(query).size()),
                                    static_cast<long long>(rawShown(query).size()));
}

void inventoryOurs(benchmark::State& state, std::string query) {
    if (shownDiffer(state, query)) return;
    for (auto _ : state) benchmark::DoNotOptimize(oursShown(query));
}

void inventoryRaw(benchmark::State& state, std::string query) {
    if (shownDiffer(state, query)) return;
    for (auto _ : state) benchmark::DoNotOptimize(rawShown(query));
}

// "InventoryList10000 '<query>'/ours|raw", milliseconds per rebuild.
void registerQueries() {
    for (const char* query : kQueries) {
        const std::string typed = std::string(" '") + query + "'";
        benchmark::RegisterBenchmark(("InventoryList10000" + typed + "/ours").c_str(), inventoryOurs, query)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("InventoryList10000" + typed + "/raw").c_str(), inventoryRaw, query)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerQueries();
    return nurv::bench::runWithRatios(argc, argv);
}
