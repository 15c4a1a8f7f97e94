#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"

#include "core/base/errors.h"
#include "core/text/money_format.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace nurv {

namespace {

bool isBadAmount(double value) { return !std::isfinite(value) || value < 0; }

// A non-negative integer of any size, little-endian in 32-bit limbs: the
// prices as exact binary fractions over a common power of two are integers
// too large for 128 bits when they differ much in size.
class ExactNatural {
public:
    ExactNatural() = default;
    explicit ExactNatural(std::uint64_t value) {
        for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
    }

    ExactNatural shiftedLeft(std::size_t bits) const {
        ExactNatural out;
        if (limbs_.empty()) return out;
        out.limbs_.assign(bits / 32, 0);
        const unsigned shift = bits % 32;
        std::uint32_t carry = 0;
        for (std::uint32_t limb : limbs_) {
            out.limbs_.push_back(static_cast<std::uint32_t>((static_cast<std::uint64_t>(limb) << shift) | carry));
            carry = shift == 0 ? 0 : static_cast<std::uint32_t>(limb >> (32 - shift));
        }
        if (carry != 0) out.limbs_.push_back(carry);
        return out;
    }

    void add(const ExactNatural& other) {
        if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            carry += static_cast<std::uint64_t>(limbs_[i]) + (i < other.limbs_.size() ? other.limbs_[i] : 0);
            limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    // Requires other <= *this.
    void subtract(const ExactNatural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t value = static_cast<std::int64_t>(limbs_[i]) - borrow -
                                 (i < other.limbs_.size() ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
            borrow = value < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(value + (borrow << 32));
        }
        trim();
    }

    ExactNatural times(std::uint64_t factor) const {
        ExactNatural out;
        for (std::size_t part = 0; part < 2; ++part) {
            const std::uint64_t half = part == 0 ? factor & 0xFFFFFFFFu : factor >> 32;
            ExactNatural partial;
            partial.limbs_.assign(part, 0);
            std::uint64_t carry = 0;
            for (std::uint32_t limb : limbs_) {
                carry += static_cast<std::uint64_t>(limb) * half;
                partial.limbs_.push_back(static_cast<std::uint32_t>(carry));
                carry >>= 32;
            }
            if (carry != 0) partial.limbs_.push_back(static_cast<std::uint32_t>(carry));
            partial.trim();
            out.add(partial);
        }
        return out;
    }

    friend bool operator<(const ExactNatural& a, const ExactNatural& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size();
        return std::lexicographical_compare(a.limbs_.rbegin(), a.limbs_.rend(), b.limbs_.rbegin(), b.limbs_.rend());
    }

    bool isZero() const { return limbs_.empty(); }

    // The quotient (below 2^63) and the remainder of *this / divisor.
    std::int64_t divideSmallQuotient(const ExactNatural& divisor, ExactNatural& remainder) const {
        remainder = *this;
        std::int64_t quotient = 0;
        for (int bit = 62; bit >= 0; --bit) {
            const ExactNatural step = divisor.shiftedLeft(static_cast<std::size_t>(bit));
            if (!(remainder < step)) {
                remainder.subtract(step);
                quotient |= std::int64_t{1} << bit;
            }
        }
        return quotient;
    }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// The finite, non-negative prices as exact integers over one power of two:
// price_i = result_i × 2^e for the smallest exponent e of the prices.
std::vector<ExactNatural> exactPrices(const std::vector<double>& prices) {
    std::vector<std::pair<std::uint64_t, int>> parts;
    int lowest = std::numeric_limits<int>::max();
    for (double price : prices) {
        int exponent = 0;
        const double fraction = std::frexp(price, &exponent);
        // A double has 53 significant bits: fraction × 2^53 is an integer.
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        parts.emplace_back(mantissa, exponent - 53);
        if (mantissa != 0) lowest = std::min(lowest, exponent - 53);
    }
    std::vector<ExactNatural> exact;
    for (const auto& [mantissa, exponent] : parts) {
        exact.push_back(mantissa == 0
                            ? ExactNatural()
                            : ExactNatural(mantissa).shiftedLeft(static_cast<std::size_t>(exponent - lowest)));
    }
    return exact;
}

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
    // The total in kopecks by the one half-kopeck rule of money: 1.005 is
    // 101 kopecks, as roundMoney2 gives 1.01.
    const double scaled = roundMoney2(total) * 100.0;
    if (!(scaled < 9.2e18)) throw StateError("Сумма проката некорректна.");
    const auto kopecks = static_cast<std::int64_t>(std::llround(scaled));
    const auto n = static_cast<std::int64_t>(prices.size());

    // The shares p × K / S of the prices as given, computed exactly: their
    // whole parts and remainders over S decide the split.
    const std::vector<ExactNatural> exact = exactPrices(prices);
    ExactNatural sum;
    for (const ExactNatural& price : exact) sum.add(price);

    std::vector<std::int64_t> parts(prices.size());
    if (sum.isZero()) {
        const std::int64_t each = kopecks / n;
        const std::int64_t rest = kopecks - n * each;
        for (std::int64_t i = 0; i < n; ++i) parts[static_cast<std::size_t>(i)] = each + (i < rest ? 1 : 0);
    } else {
        std::vector<ExactNatural> remainders(prices.size());
        std::int64_t placed = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            parts[i] = exact[i].times(static_cast<std::uint64_t>(kopecks)).divideSmallQuotient(sum, remainders[i]);
            placed += parts[i];
        }
        std::vector<std::size_t> order(prices.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return remainders[b] < remainders[a]; });
        std::int64_t rest = kopecks - placed;
        for (std::size_t i = 0; i < order.size() && rest > 0; ++i, --rest) parts[order[i]] += 1;
    }
    std::vector<double> result;
    result.reserve(parts.size());
    for (std::int64_t part : parts) result.push_back(static_cast<double>(part) / 100.0);
    return result;
}

}  // namespace nurv
