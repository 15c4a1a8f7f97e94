/*
 * Keeps daily facts in a fixed array with one bit per fact telling whether it is set. Names are
 * turned into indexes first, and writes go through the indexed at(), which sets the bit along with
 * handing out the value. Reading by name, comparing and converting to a map all consult those
 * bits.
 */
#include "core/database/analytics_fact_keys.h"

#include <bit>
#include <stdexcept>

namespace nurv {

std::string analyticsFactColumnSum(std::string_view name) { return "COALESCE(SUM(" + std::string(name) + "), 0)"; }

AnalyticsFacts::AnalyticsFacts(std::initializer_list<std::pair<std::string_view, std::int64_t>> facts) {
    for (const auto& [name, value] : facts) {
        const std::size_t index = analyticsFactIndex(name);
        // The guard matters because at() does not check its index, and the "no fact" index lies
        // one past the array. A name listed twice keeps its last value.
        if (index != kNoAnalyticsFact) at(index) = value;
    }
}

AnalyticsFacts::AnalyticsFacts(const std::map<std::string, std::int64_t>& facts) {
    for (const auto& [name, value] : facts) {
        const std::size_t index = analyticsFactIndex(name);
        if (index != kNoAnalyticsFact) at(index) = value;
    }
}

// Even a plain read through this operator marks the fact as set.
std::int64_t& AnalyticsFacts::operator[](std::string_view name) {
    const std::size_t index = analyticsFactIndex(name);
    if (index == kNoAnalyticsFact) throw std::logic_error("no daily fact named " + std::string(name));
    return at(index);
}

std::int64_t AnalyticsFacts::at(std::string_view name) const {
    const std::size_t index = analyticsFactIndex(name);
    if (index == kNoAnalyticsFact || !isSet(index)) throw std::out_of_range("daily fact not set: " + std::string(name));
    return values_[index];
}

bool AnalyticsFacts::contains(std::string_view name) const {
    const std::size_t index = analyticsFactIndex(name);
    return index != kNoAnalyticsFact && isSet(index);
}

void AnalyticsFacts::insert(const AnalyticsFacts& other) {
    for (std::size_t i = 0; i < kAnalyticsFactCount; ++i) {
        // Values already set here win, including a set 0.
        if (other.isSet(i) && !isSet(i)) at(i) = other.values_[i];
    }
}

std::size_t AnalyticsFacts::size() const { return static_cast<std::size_t>(std::popcount(set_)); }

std::map<std::string, std::int64_t> AnalyticsFacts::toMap() const {
    std::map<std::string, std::int64_t> map;
    for (std::size_t i = 0; i < kAnalyticsFactCount; ++i) {
        if (isSet(i)) map.emplace(std::string(analyticsDailyFactKeys[i]), values_[i]);
    }
    return map;
}

bool AnalyticsFacts::operator==(const AnalyticsFacts& other) const {
    // Comparing the bits first makes a fact set to 0 differ from an unset one.
    if (set_ != other.set_) return false;
    for (std::size_t i = 0; i < kAnalyticsFactCount; ++i) {
        if (isSet(i) && values_[i] != other.values_[i]) return false;
    }
    return true;
}

}  // namespace nurv
