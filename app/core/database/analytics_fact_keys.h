#pragma once
// The 29 daily facts of the analytics projection, in their fixed order: the
// column order of the contribution and daily tables, of the packed rows a
// rebuild returns, and of every generated column list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace nurv {

inline constexpr std::array<std::string_view, 29> analyticsDailyFactKeys = {
    "clients_added",
    "club_cards_issued",
    "rental_count",
    "loyalty_rental_count",
    "night_rental_count",
    "daily_rental_count",
    "repair_count",
    "paid_repair_count",
    "repair_duration_count",
    "rental_revenue_minor",
    "repair_paid_minor",
    "repair_unpaid_minor",
    "repair_service_paid_minor",
    "repair_parts_paid_minor",
    "manual_income_minor",
    "part_sales_minor",
    "shop_bike_sales_minor",
    "expense_minor",
    "encashment_minor",
    "payroll_advance_minor",
    "cash_income_minor",
    "cash_expense_minor",
    "card_income_minor",
    "transfer_income_minor",
    "bonus_income_minor",
    "deposit_received_minor",
    "deposit_returned_minor",
    "deposit_forfeited_minor",
    "repair_duration_minutes",
};

inline constexpr std::size_t kAnalyticsFactCount = analyticsDailyFactKeys.size();
inline constexpr std::size_t kNoAnalyticsFact = kAnalyticsFactCount;

// The place of the fact in analyticsDailyFactKeys; kNoAnalyticsFact for a
// name outside it.
constexpr std::size_t analyticsFactIndex(std::string_view name) {
    for (std::size_t i = 0; i < kAnalyticsFactCount; ++i) {
        if (analyticsDailyFactKeys[i] == name) return i;
    }
    return kNoAnalyticsFact;
}

// The daily facts of one contribution, held in the fixed order of
// analyticsDailyFactKeys: a value and whether it is set for each (an unset
// fact counts as 0). A rebuild makes one for each of about two hundred
// thousand contributions, so nothing here allocates. Built from names
// (a map or a list), a name outside the fact list is left out, as no
// table has a column for it; naming one through operator[] is a fault of
// the caller (std::logic_error).
class AnalyticsFacts {
public:
    AnalyticsFacts() = default;
    AnalyticsFacts(std::initializer_list<std::pair<std::string_view, std::int64_t>> facts);
    AnalyticsFacts(const std::map<std::string, std::int64_t>& facts);  // NOLINT(google-explicit-constructor)

    // The fact by name, set (to 0) when it was not.
    std::int64_t& operator[](std::string_view name);
    // The fact at its place in the fact list, set (to 0) when it was not.
    std::int64_t& at(std::size_t index) {
        set_ |= std::uint32_t{1} << index;
        return values_[index];
    }
    // The value of a set fact; std::out_of_range when it is not set.
    std::int64_t at(std::string_view name) const;
    bool contains(std::string_view name) const;
    bool isSet(std::size_t index) const { return (set_ >> index) & 1u; }
    // The fact's value, 0 when it is not set.
    std::int64_t value(std::size_t index) const { return values_[index]; }
    bool empty() const { return set_ == 0; }
    // Takes the facts set in `other` that are not set here (a map's insert).
    void insert(const AnalyticsFacts& other);
    std::size_t size() const;

    // The set facts by name, in the fact list's order.
    std::map<std::string, std::int64_t> toMap() const;
    operator std::map<std::string, std::int64_t>() const { return toMap(); }  // NOLINT(google-explicit-constructor)

    // Walks the set facts in the fact list's order, as (name, value).
    class const_iterator {
    public:
        using value_type = std::pair<std::string, std::int64_t>;
        const_iterator(const AnalyticsFacts* facts, std::size_t index) : facts_(facts), index_(index) { skip(); }
        value_type operator*() const { return {std::string(analyticsDailyFactKeys[index_]), facts_->values_[index_]}; }
        const_iterator& operator++() {
            ++index_;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        void skip() {
            while (index_ < kAnalyticsFactCount && !facts_->isSet(index_)) ++index_;
        }
        const AnalyticsFacts* facts_;
        std::size_t index_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, kAnalyticsFactCount); }

    bool operator==(const AnalyticsFacts& other) const;
    bool operator==(const std::map<std::string, std::int64_t>& other) const { return toMap() == other; }

private:
    static_assert(kAnalyticsFactCount <= 32, "the set facts are one bit each of 32");
    std::array<std::int64_t, kAnalyticsFactCount> values_{};
    std::uint32_t set_ = 0;
};

// The projection version of the current contribution rules.
inline constexpr int kAnalyticsProjectionVersion = 3;

// "COALESCE(SUM(<name>), 0)": a day's sum of one fact, 0 without rows.
std::string analyticsFactColumnSum(std::string_view name);

}  // namespace nurv
