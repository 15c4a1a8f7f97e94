// The preset tariff catalogue and the catalogue's JSON reader.

#include "cache/records/projections/tariff_presets.h"

#include "core/errors/errors_rentals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

TEST(TariffPresetsTest, TheNinePresetsPassTheRulesAndComeBackFromTheirJsonUnchanged) {
    const TariffCatalogue presets = defaultRentalTariffCatalog();
    // The ids are gathered in catalogue order, so the comparison below fixes the order as well as
    // the set. The checks by index at the end of the test rest on that order: 2 is night, 5 is
    // sup_day.
    std::vector<std::string> ids;
    for (const TariffDefinition& tariff : presets) {
        ids.push_back(tariff.id);
        EXPECT_TRUE(tariff.enabled && tariff.booking_allowed && tariff.show_on_site && tariff.show_on_site_given)
            << tariff.id;
        EXPECT_NO_THROW(validateTariffDefinition(tariff)) << tariff.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"hourly", "daily", "night", "child_bike_hourly", "child_seat_hourly",
                                             "sup_day", "sup_daily", "sup_week", "sup_month"}));
    // The catalogue is dumped to text and parsed again before it is read, so a value that survives
    // only inside the Json object would show up as a difference.
    const Json written = encodeTariffCatalogJson(presets);
    EXPECT_EQ(parseTariffCatalogJson(Json::parse(written.dump())), presets);
    // Minutes are counted from midnight: 630 = 10 * 60 + 30, so the night tariff finishes at
    // 10:30.
    EXPECT_EQ(written.at("tariffs").at(2).at("finish_minute_of_day"), 630);
    EXPECT_EQ(written.at("tariffs").at(5).at("title"), "SUP · дневной до 22:00");
    EXPECT_EQ(presets.at(4).audience, NurvRentalTariffAudience::childSeat);
    EXPECT_EQ(presets.at(7).billing_mode, NurvRentalTariffBillingMode::fixedPeriod);
}

TEST(TariffPresetsTest, TheCatalogueReaderRefusesWhatBreaksItsRules) {
    const Json good = encodeTariffCatalogJson(defaultRentalTariffCatalog());
    const Json tariff = good.at("tariffs").at(0);
    Json archived = tariff;
    archived["enabled"] = false;
    // The copies get the ids t0 to t32, so no id repeats and the refusal of this list comes from
    // its length alone.
    Json many = Json::array();
    for (int i = 0; i < 33; ++i) {
        Json copy = tariff;
        copy["id"] = "t" + std::to_string(i);
        many.push_back(copy);
    }
    Json withExtraKey = good;
    withExtraKey["note"] = "x";
    const struct {
        const char* name;
        Json value;
    } cases[] = {
        {"version 2", Json{{"catalog_version", 2}, {"tariffs", good.at("tariffs")}}},
        {"version as text", Json{{"catalog_version", "1"}, {"tariffs", good.at("tariffs")}}},
        {"another key", withExtraKey},
        {"no tariffs key", Json{{"catalog_version", 1}}},
        {"not a list", Json{{"catalog_version", 1}, {"tariffs", tariff}}},
        {"no tariff", Json{{"catalog_version", 1}, {"tariffs", Json::array()}}},
        {"all archived", Json{{"catalog_version", 1}, {"tariffs", Json::array({archived})}}},
        {"two of one id", Json{{"catalog_version", 1}, {"tariffs", Json::array({tariff, tariff})}}},
        {"33 tariffs", Json{{"catalog_version", 1}, {"tariffs", many}}},
        {"not an object", Json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain try block is used because the message is checked too. An exception of another
        // type leaves the test and fails it, while ADD_FAILURE lets the remaining cases run.
        try {
            static_cast<void>(parseTariffCatalogJson(c.value));
            ADD_FAILURE() << "read";
        } catch (const TariffCatalogInvalidError& error) {
            EXPECT_STREQ(error.what(), "NURV rental tariff catalog is invalid.");
        }
    }
    // Without t32 the list holds 32 tariffs and is read, which puts the limit exactly between 32
    // and 33 and shows that the copies themselves are acceptable.
    many.erase(many.end() - 1);
    EXPECT_EQ(parseTariffCatalogJson(Json{{"catalog_version", 1}, {"tariffs", many}}).size(), 32u);
}

}  // namespace
}  // namespace nurv::testing
