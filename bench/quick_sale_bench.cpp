// The quick sale dialog's build over 10 000 parts, as it runs on every
// keystroke of its search ("ours"): the goods the search finds among the
// point's available goods, in the shown order (those with a quantity
// first), the lines and the amount to pay, beside a plain loop doing the
// same ("raw").
// Both start from the same state: the parts in memory with their search
// words (ours: the goods index; raw: each part's name in lower case), and
// the point's available goods already chosen and sorted by name (ours keeps
// them in the dialog's state after its first build; raw chooses them once
// in the same way). The query is one word, which the goods search answers
// by the words it starts; raw matches it at the start of a word of the
// name. Before the timing both builds are checked to show the same goods in
// the same order and the same amount to pay; the bench fails otherwise.

#include "shop/sale/quick_sale_rules.h"

#include "ratio_reporter.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kParts = 10000;
constexpr const char* kQuery = "фляга";

nurv::PartStockRecord partOf(int i) {
    nurv::PartStockRecord part;
    part.id = i + 1;
    part.local_ref = "5a5a5a5a-0000-4000-8000-" + std::to_string(100000000000LL + i);
    part.point_id = i % 3 == 0 ? 2 : 1;
    part.point_name = i % 3 == 0 ? "Парк" : "Набережная";
    part.quantity = i % 5;
    part.selling_price = nurv::Money::fromRoubles(150 + i % 900);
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
    // Two of the chosen goods are flasks at the point, one a tube there.
    state->quantities = {{5, 2}, {9, 1}, {2002, 3}};
    state->searchText = kQuery;
    return state;
}

// What a build shows: the goods' ids in order and the amount to pay.
struct SaleResult {
    std::vector<std::int64_t> shown;
    std::int64_t toPayKopecks = 0;
    bool operator==(const SaleResult&) const = default;
};

std::int64_t kopecks(double roubles) { return std::llround(roubles * 100); }

SaleResult oursResult(nurv::QuickShopSaleState& sale) {
    const nurv::QuickSaleView view = nurv::buildQuickSaleView(sale);
    SaleResult result;
    for (const nurv::PartStockRecord* part : view.shown) result.shown.push_back(part->id);
    result.toPayKopecks = view.toPay.kopecks();
    return result;
}

// The plain side's state: the point's available goods by name, each with
// its name in lower case.
struct PlainSale {
    std::vector<const nurv::PartStockRecord*> available;
    std::vector<std::string> lowerNames;
    const nurv::QuickShopSaleState* sale = nullptr;
};

PlainSale plainSale(const nurv::QuickShopSaleState& sale) {
    PlainSale plain;
    plain.sale = &sale;
    for (const nurv::PartStockRecord& part : sale.parts) {
        if (part.point_id != sale.point->id || part.quantity <= 0 || !part.selling_price.isPositive()) continue;
        plain.available.push_back(&part);
    }
    std::stable_sort(plain.available.begin(), plain.available.end(),
                     [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const nurv::PartStockRecord* part : plain.available)
        plain.lowerNames.push_back(QString::fromStdString(part->name).toLower().toStdString());
    return plain;
}

bool startsAWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if (at == 0 || text[at - 1] == ' ') return true;
    return false;
}

SaleResult plainResult(const PlainSale& plain) {
    const std::string query = QString::fromStdString(plain.sale->searchText).trimmed().toLower().toStdString();
    const auto& quantities = plain.sale->quantities;
    std::vector<const nurv::PartStockRecord*> chosen;
    std::vector<const nurv::PartStockRecord*> others;
    double total = 0;
    for (std::size_t i = 0; i < plain.available.size(); ++i) {
        const nurv::PartStockRecord* part = plain.available[i];
        const auto quantity = quantities.find(part->id);
        const bool inCart = quantity != quantities.end() && quantity->second > 0;
        if (inCart)
            total += part->selling_price.roubles() * static_cast<double>(std::min(quantity->second, part->quantity));
        if (!startsAWord(plain.lowerNames[i], query)) continue;
        (inCart ? chosen : others).push_back(part);
    }
    SaleResult result;
    for (const auto* part : chosen) result.shown.push_back(part->id);
    for (const auto* part : others) result.shown.push_back(part->id);
    result.toPayKopecks = kopecks(total);
    return result;
}

// Empty when both builds show the same; else what differs.
std::string resultDifference(nurv::QuickShopSaleState& sale, const PlainSale& plain) {
    const SaleResult ours = oursResult(sale);
    const SaleResult raw = plainResult(plain);
    if (ours.shown.empty()) return "the search found no goods";
    if (ours == raw) return std::string();
    return "ours shows " + std::to_string(ours.shown.size()) + " goods to pay " + std::to_string(ours.toPayKopecks) +
           ", the plain loop " + std::to_string(raw.shown.size()) + " to pay " + std::to_string(raw.toPayKopecks);
}

void quickSaleOurs(benchmark::State& state) {
    std::shared_ptr<nurv::QuickShopSaleState> sale = saleState();
    const PlainSale plain = plainSale(*sale);
    if (const std::string difference = resultDifference(*sale, plain); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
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
    const PlainSale plain = plainSale(*sale);
    if (const std::string difference = resultDifference(*sale, plain); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    std::size_t shown = 0;
    for (auto _ : state) {
        const SaleResult result = plainResult(plain);
        shown = result.shown.size();
        benchmark::DoNotOptimize(result.toPayKopecks);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

}  // namespace

BENCHMARK(quickSaleOurs)->Name("QuickSaleBuild10k/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(quickSaleRaw)->Name("QuickSaleBuild10k/raw")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) { return nurv::bench::runWithRatios(argc, argv); }
