#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nurv {

namespace {

bool isBadAmount(double value) { return !std::isfinite(value) || value < 0; }

}  // namespace

double rentalItemsTotal(const ClientRecord* client, std::int64_t durationMinutes,
                        const std::vector<InventoryItemRecord>& items, const std::string& tariffKind,
                        std::optional<bool> clubCardApplied) {
    double total = 0.0;
    for (const InventoryItemRecord& item : items) {
        total += computeRentalItemPrice(client, durationMinutes, item, tariffKind, clubCardApplied);
    }
    return total;
}

std::vector<double> allocateRentalPaymentOverItems(const std::vector<double>& prices, double total) {
    if (prices.empty()) throw StateError("В прокате нет позиций.");
    if (isBadAmount(total)) throw StateError("Сумма проката некорректна.");
    for (double price : prices) {
        if (isBadAmount(price)) throw StateError("Цена позиции проката некорректна.");
    }
    const auto n = static_cast<std::int64_t>(prices.size());
    const auto kopecks = static_cast<std::int64_t>(std::llround(total * 100.0));
    // Prices are whole kopecks too, so every share p * K / S is an exact
    // fraction over S: its whole part and its remainder decide the split
    // without rounding error.
    std::vector<std::int64_t> priceKopecks;
    std::int64_t sum = 0;
    for (double price : prices) {
        priceKopecks.push_back(std::llround(price * 100.0));
        sum += priceKopecks.back();
    }

    std::vector<std::int64_t> parts(prices.size());
    if (sum <= 0) {
        const std::int64_t each = kopecks / n;
        const std::int64_t rest = kopecks - n * each;
        for (std::int64_t i = 0; i < n; ++i) parts[static_cast<std::size_t>(i)] = each + (i < rest ? 1 : 0);
    } else {
        std::vector<__int128> remainders(prices.size());
        std::int64_t placed = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            const __int128 scaled = static_cast<__int128>(priceKopecks[i]) * kopecks;
            parts[i] = static_cast<std::int64_t>(scaled / sum);
            remainders[i] = scaled % sum;
            placed += parts[i];
        }
        std::vector<std::size_t> order(prices.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
        std::int64_t rest = kopecks - placed;
        for (std::size_t i = 0; i < order.size() && rest > 0; ++i, --rest) parts[order[i]] += 1;
    }
    std::vector<double> result;
    result.reserve(parts.size());
    for (std::int64_t part : parts) result.push_back(static_cast<double>(part) / 100.0);
    return result;
}

}  // namespace nurv
