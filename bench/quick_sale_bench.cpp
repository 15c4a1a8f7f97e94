// The quick sale dialog's build over 10 000 parts, as it runs on every
// keystroke of its search: the available goods at the point, the goods
// search, the shown order, the lines and the amounts ("ours"), beside a
// plain loop over the same records that filters by point, stock and price,
// matches the name by substring and sums the chosen quantities ("raw").

#include "shop/sale/quick_sale_rules.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kParts = 10000;

nurv::PartStockRecord partOf(int i) {
    nurv::PartStockRecord part;
    part.id = i + 1;
    part.local_ref = "5a5a5a5a-0000-4000-8000-" + std::to_string(100000000000LL + i);
    part.point_id = i % 3 == 0 ? 2 : 1;
    part.point_name = i % 3 == 0 ? "Парк" : "Набережная";
    part.quantity = i % 5;
    part.selling_price = 150 + i % 900;
    part.sku = "AB-" + std::to_string(1000 + i);
    part.category = i % 4 == 0 ? "Аксессуары" : "Запчасти";
    part.name = (i % 4 == 0 ? "Фляга " : "Камера 26x1.95 ") + std::to_string(i);
    return part;
}

std::shared_ptr<nurv::QuickShopSaleState> saleState() {
    auto state = std::make_shared<nurv::QuickShopSaleState>();
    for (int i = 0; i < kParts; ++i) state->parts.push_back(partOf(i));
    state->searchIndex = nurv::groupPartsByCategory(state->parts);
    state->scope.backend = nurv::BackendKind::legacy;
    nurv::LoginRecord admin;
    admin.role = "admin";
    state->scope.login = admin;
    state->scope.points = {nurv::RentalPoint{1, "Набережная", std::string("p-1")},
                           nurv::RentalPoint{2, "Парк", std::string("p-2")}};
    state->point = state->scope.points.front();
    state->quantities = {{5, 2}, {9, 1}, {2002, 3}};
    state->searchText = "фляга 12";
    return state;
}

void quickSaleOurs(benchmark::State& state) {
    std::shared_ptr<nurv::QuickShopSaleState> sale = saleState();
    std::size_t shown = 0;
    for (auto _ : state) {
        const nurv::QuickSaleView view = nurv::buildQuickSaleView(*sale);
        shown = view.shown.size();
        benchmark::DoNotOptimize(view.toPay);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void quickSaleRaw(benchmark::State& state) {
    std::shared_ptr<nurv::QuickShopSaleState> sale = saleState();
    std::size_t shown = 0;
    for (auto _ : state) {
        std::vector<const nurv::PartStockRecord*> available;
        std::vector<const nurv::PartStockRecord*> found;
        double total = 0;
        for (const nurv::PartStockRecord& part : sale->parts) {
            if (part.point_name != sale->point->name || part.quantity <= 0 || !(part.selling_price > 0)) continue;
            available.push_back(&part);
            if (part.name.find("Фляга 12") != std::string::npos) found.push_back(&part);
            const auto chosen = sale->quantities.find(part.id);
            if (chosen != sale->quantities.end()) {
                total += part.selling_price * static_cast<double>(std::min(chosen->second, part.quantity));
            }
        }
        shown = found.size();
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(available.data());
    }
    state.counters["shown"] = static_cast<double>(shown);
}

}  // namespace

BENCHMARK(quickSaleOurs)->Name("QuickSaleBuild10k/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(quickSaleRaw)->Name("QuickSaleBuild10k/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
