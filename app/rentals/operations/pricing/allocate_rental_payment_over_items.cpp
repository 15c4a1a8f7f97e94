/*
 * Prices the chosen items and splits an agreed total over them without losing or adding a kopeck.
 * The split works by largest remainder: each position first gets the whole part of its share, then
 * the kopecks left over are handed out one at a time.
 */
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace nurv {

namespace {

bool isBadAmount(Money value) { return value.isNegative() || !value.isWithinBound(); }

}  // namespace

Money rentalItemsTotal(const ClientRecord* client, std::int64_t durationMinutes,
                       const std::vector<InventoryItemRecord>& items, const std::string& tariffKind,
                       std::optional<bool> clubCardApplied) {
    Money total;
    for (const InventoryItemRecord& item : items) {
        total += computeRentalItemPrice(client, durationMinutes, item, tariffKind, clubCardApplied);
    }
    return total;
}

std::vector<Money> allocateRentalPaymentOverItems(const std::vector<Money>& prices, Money total) {
    if (prices.empty()) throw StateError("В прокате нет позиций.");
    if (isBadAmount(total)) throw StateError("Сумма проката некорректна.");
    for (Money price : prices) {
        if (isBadAmount(price)) throw StateError("Цена позиции проката некорректна.");
    }
    const std::int64_t kopecks = total.kopecks();
    const auto n = static_cast<std::int64_t>(prices.size());

    // The shares p × K / S of the prices' kopecks, exact in 128 bits (each
    // within the bound of 2^53): their whole parts and remainders over S
    // decide the split.
    __int128 sum = 0;
    for (Money price : prices) sum += price.kopecks();

    std::vector<std::int64_t> parts(prices.size());
    // With no prices to weigh by, the total is split evenly: 100 kopecks over 3 positions give 34,
    // 33 and 33.
    if (sum == 0) {
        const std::int64_t each = kopecks / n;
        const std::int64_t rest = kopecks - n * each;
        for (std::int64_t i = 0; i < n; ++i) parts[static_cast<std::size_t>(i)] = each + (i < rest ? 1 : 0);
    } else {
        std::vector<__int128> remainders(prices.size());
        std::int64_t placed = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            // Prices 100 and 200 with a total of 100 give 10000 / 300 = 33, remainder 100, and
            // 20000 / 300 = 66, remainder 200. One kopeck is left and goes to the second position:
            // 33 and 67.
            const __int128 share = static_cast<__int128>(prices[i].kopecks()) * kopecks;
            parts[i] = static_cast<std::int64_t>(share / sum);
            remainders[i] = share % sum;
            placed += parts[i];
        }
        std::vector<std::size_t> order(prices.size());
        std::iota(order.begin(), order.end(), 0);
        // The sort must be stable, since equal remainders have to keep the order of the positions.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return remainders[b] < remainders[a]; });
        // Each remainder is below the sum, so fewer kopecks are left than there are positions, and
        // one pass places them all.
        std::int64_t rest = kopecks - placed;
        for (std::size_t i = 0; i < order.size() && rest > 0; ++i, --rest) parts[order[i]] += 1;
    }
    std::vector<Money> result;
    result.reserve(parts.size());
    for (std::int64_t part : parts) result.push_back(Money::fromKopecks(part));
    return result;
}

}  // namespace nurv
