#include "core/database/analytics_fact_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

using FactMap = std::map<std::string, std::int64_t>;

TEST(AnalyticsFacts, EveryFactOfTheListHasItsOwnPlace) {
    for (std::size_t i = 0; i < analyticsDailyFactKeys.size(); ++i) {
        const std::string_view name = analyticsDailyFactKeys[i];
        EXPECT_EQ(analyticsFactIndex(name), i) << name;
        AnalyticsFacts facts;
        facts[name] = static_cast<std::int64_t>(i) - 7;
        EXPECT_EQ(facts.size(), 1u) << name;
        EXPECT_TRUE(facts.isSet(i)) << name;
        EXPECT_EQ(facts.value(i), static_cast<std::int64_t>(i) - 7) << name;
        EXPECT_EQ(facts.at(name), static_cast<std::int64_t>(i) - 7) << name;
        EXPECT_EQ(facts, (FactMap{{std::string(name), static_cast<std::int64_t>(i) - 7}})) << name;
    }
    // A name outside the list has no place: named directly it is refused,
    // read from a map or a list it is left out (no table has its column).
    for (const char* madeUp : {"rental_revenue", "x; DROP TABLE y", "", "Rental_count"}) {
        EXPECT_EQ(analyticsFactIndex(madeUp), kNoAnalyticsFact) << madeUp;
        AnalyticsFacts facts;
        EXPECT_THROW(facts[madeUp], std::logic_error) << madeUp;
        EXPECT_FALSE(facts.contains(madeUp)) << madeUp;
        EXPECT_THROW((void)facts.at(std::string_view(madeUp)), std::out_of_range) << madeUp;
        EXPECT_TRUE(AnalyticsFacts(FactMap{{madeUp, 3}}).empty()) << madeUp;
        EXPECT_EQ(AnalyticsFacts({{madeUp, 3}, {"rental_count", 1}}), (FactMap{{"rental_count", 1}})) << madeUp;
    }
}

// The same steps on the map the facts were held in before and on the facts
// give the same facts: a fact set to 0 is set, an unset one reads 0, an
// insert keeps what is set.
TEST(AnalyticsFacts, StepsGiveWhatTheMapGave) {
    struct Step {
        const char* name;
        std::int64_t value;
        bool add;  // += where false is =
    };
    const std::vector<std::vector<Step>> cases = {
        {},
        {{"rental_count", 0, false}},
        {{"rental_revenue_minor", 500, true}, {"rental_revenue_minor", -500, true}},
        {{"repair_duration_minutes", 9, false}, {"clients_added", 1, false}, {"card_income_minor", -3, true}},
        {{"deposit_forfeited_minor", 100, false}, {"cash_income_minor", 100, true}, {"cash_income_minor", 5, false}},
    };
    const AnalyticsFacts inserted({{"cash_income_minor", 40}, {"transfer_income_minor", 0}});
    const FactMap insertedMap = inserted;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        FactMap map;
        AnalyticsFacts facts;
        for (const Step& step : cases[c]) {
            if (step.add) {
                map[step.name] += step.value;
                facts[step.name] += step.value;
            } else {
                map[step.name] = step.value;
                facts[step.name] = step.value;
            }
        }
        EXPECT_EQ(facts, map) << "case " << c;
        EXPECT_EQ(facts.toMap(), map) << "case " << c;
        EXPECT_EQ(facts.size(), map.size()) << "case " << c;
        EXPECT_EQ(facts.empty(), map.empty()) << "case " << c;
        EXPECT_EQ(AnalyticsFacts(map), facts) << "case " << c;
        // Walked in the fact list's order, which is not the map's.
        std::vector<std::size_t> places;
        for (const auto& [name, value] : facts) {
            places.push_back(analyticsFactIndex(name));
            EXPECT_EQ(value, map.at(name)) << "case " << c << " " << name;
        }
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "case " << c;
        EXPECT_EQ(places.size(), map.size()) << "case " << c;
        for (std::size_t k = 0; k < kAnalyticsFactCount; ++k) {
            const auto found = map.find(std::string(analyticsDailyFactKeys[k]));
            EXPECT_EQ(facts.value(k), found == map.end() ? 0 : found->second) << "case " << c << " fact " << k;
        }
        map.insert(insertedMap.begin(), insertedMap.end());
        facts.insert(inserted);
        EXPECT_EQ(facts, map) << "case " << c << " after the insert";
    }
    // Facts set to other values, or set apart from unset ones, differ.
    EXPECT_NE(AnalyticsFacts({{"rental_count", 0}}), AnalyticsFacts());
    EXPECT_NE(AnalyticsFacts({{"rental_count", 1}}), AnalyticsFacts({{"rental_count", 2}}));
}

}  // namespace
}  // namespace nurv
