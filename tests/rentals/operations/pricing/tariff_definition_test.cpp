/*
 * Checks the strict reader of tariff definitions and the two ways of writing them back to JSON.
 * Each case changes a valid hourly tariff in one or a few keys and asks whether
 * parseTariffDefinition accepts it, which pins the limits on both sides. The second test follows
 * show_on_site, which may be absent: the reader then derives a value and remembers that it was not
 * given, so that the writer can leave it out again.
 */
#include "cache/records/projections/tariff_definition.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// The keys stand in the order in which the writer puts them out, because the round trip below
// compares the dumped text and not just the values.
Json hourlyTariff() {
    return Json::parse(R"({"audience":"standard","base_duration_minutes":60,"billing_mode":"started_periods",
        "booking_allowed":true,"club_price_kopecks":50000,"enabled":true,"extension_club_price_kopecks":10000,
        "extension_duration_minutes":30,"extension_regular_price_kopecks":15000,"finish_minute_of_day":null,
        "id":"ct_adult_hourly","regular_price_kopecks":60000,"title":"Почасовой"})");
}

// Takes the tariff by value, so the base stays unchanged and calls can be nested. The key is
// overwritten or, if unknown, added, which is how the extra key case is made.
Json with(Json tariff, const std::string& key, Json value) {
    tariff[key] = std::move(value);
    return tariff;
}

// Only TariffDefinitionInvalid counts as a refusal. Another exception, such as a JSON type error,
// escapes and fails the test, so the reader has to check types itself.
bool reads(const Json& value) {
    try {
        parseTariffDefinition(value);
        return true;
    } catch (const TariffDefinitionInvalid&) {
        return false;
    }
}

struct ReaderCase {
    const char* name;
    Json value;
    bool accepted;
};

TEST(TariffDefinitionTest, ReaderCases) {
    Json withoutFinish = hourlyTariff();
    // A null finish minute is valid in the hourly tariff, but a missing key is not: the reader
    // wants the key even when it has no value.
    withoutFinish.erase("finish_minute_of_day");
    // The duration and both prices of the extension have to go to zero together, as a price
    // without an extension period is refused.
    Json fixed = with(with(with(with(hourlyTariff(), "billing_mode", "fixed_period"), "extension_duration_minutes", 0),
                           "extension_regular_price_kopecks", 0),
                      "extension_club_price_kopecks", 0);
    // Still has the null finish minute and is therefore invalid as it stands; the cases below add
    // the minute, which must lie between 0 and 1439.
    Json until = with(fixed, "billing_mode", "until_local_time");
    // Limits are tested as pairs of the last accepted and the first refused value where both
    // matter, such as 30 and 29 or 129600 and 129601 minutes for the base. Types are strict too:
    // 60.0 is refused although it equals 60, and a null show_on_site is refused although the key
    // may be absent.
    const ReaderCase cases[] = {
        {"valid", hourlyTariff(), true},
        {"leading blank title", with(hourlyTariff(), "title", " Почасовой"), false},
        {"80 character title", with(hourlyTariff(), "title", std::string(80, 'a')), true},
        {"81 character title", with(hourlyTariff(), "title", std::string(81, 'a')), false},
        {"80 cyrillic characters",
         with(hourlyTariff(), "title",
              [] {
                  std::string t;
                  // Each letter takes two bytes in UTF-8, so this title has 160 bytes but 80
                  // characters; the limit has to count characters.
                  for (int i = 0; i < 80; ++i) t += "я";
                  return t;
              }()),
         true},
        {"tab in title", with(hourlyTariff(), "title", "По\tчас"), false},
        {"line feed in title", with(hourlyTariff(), "title", "По\nчас"), false},
        {"base 29", with(hourlyTariff(), "base_duration_minutes", 29), false},
        {"base 30", with(hourlyTariff(), "base_duration_minutes", 30), true},
        {"base 129600", with(hourlyTariff(), "base_duration_minutes", 129600), true},
        {"base 129601", with(hourlyTariff(), "base_duration_minutes", 129601), false},
        {"base as real", with(hourlyTariff(), "base_duration_minutes", 60.0), false},
        {"extension 15", with(hourlyTariff(), "extension_duration_minutes", 15), false},
        {"extension 0 with price", with(fixed, "extension_regular_price_kopecks", 1), false},
        {"started periods without extension", with(fixed, "billing_mode", "started_periods"), false},
        {"fixed period without extension", fixed, true},
        {"fixed period with finish minute", with(fixed, "finish_minute_of_day", 600), false},
        {"until local time with null finish", until, false},
        {"until local time 0", with(until, "finish_minute_of_day", 0), true},
        {"until local time 1439", with(until, "finish_minute_of_day", 1439), true},
        {"until local time 1440", with(until, "finish_minute_of_day", 1440), false},
        {"finish key missing", withoutFinish, false},
        {"extra key", with(hourlyTariff(), "extra", 1), false},
        {"show_on_site null", with(hourlyTariff(), "show_on_site", nullptr), false},
        {"billing mode in other case", with(hourlyTariff(), "billing_mode", "Started_periods"), false},
        {"audience by value name", with(hourlyTariff(), "audience", "childBike"), false},
        {"audience wire text", with(hourlyTariff(), "audience", "child_bike"), true},
        {"upper-case id", with(hourlyTariff(), "id", "Ct_adult"), false},
        {"33 character id", with(hourlyTariff(), "id", "a" + std::string(32, 'b')), false},
        {"negative price", with(hourlyTariff(), "regular_price_kopecks", -1), false},
        {"price over limit", with(hourlyTariff(), "club_price_kopecks", 100000001), false},
        {"not an object", Json::array(), false},
    };
    for (const ReaderCase& c : cases) EXPECT_EQ(reads(c.value), c.accepted) << c.name;
}

TEST(TariffDefinitionTest, ShowOnSiteDefaultsAndRoundTrip) {
    // Only the title differs from the hourly tariff read below, which is shown on the site, so the
    // title alone turns the derived value off.
    const TariffDefinition courier = parseTariffDefinition(with(hourlyTariff(), "title", "Доставка КУРЬЕРОМ"));
    EXPECT_FALSE(courier.show_on_site);
    // Keeps a derived false apart from one that was read; without this mark the writer could not
    // know whether to put the key out.
    EXPECT_FALSE(courier.show_on_site_given);
    const TariffDefinition hourly = parseTariffDefinition(hourlyTariff());
    EXPECT_TRUE(hourly.show_on_site);
    const TariffDefinition twoDays =
        parseTariffDefinition(with(with(hourlyTariff(), "base_duration_minutes", 2880), "title", "Двое суток"));
    EXPECT_FALSE(twoDays.show_on_site);

    // Written back without show_on_site when it was not given, in the fixed
    // key order, identical to what was read.
    EXPECT_EQ(tariffDefinitionToJson(hourly).dump(), hourlyTariff().dump());
    // The derived value is true here, yet it must not appear in the output, or an unchanged tariff
    // would come back with a key it never had.
    EXPECT_FALSE(tariffDefinitionToJson(hourly).contains("show_on_site"));

    // The value is the same as the derived one, so what makes the key appear in the output is that
    // it was given.
    const TariffDefinition shown = parseTariffDefinition(with(hourlyTariff(), "show_on_site", true));
    const Json written = tariffDefinitionToJson(shown);
    ASSERT_TRUE(written.contains("show_on_site"));
    // Walks the keys in stored order: show_on_site belongs right after booking_allowed, not at the
    // end where a later insertion would put it.
    auto key = written.begin();
    for (const char* expected : {"audience", "base_duration_minutes", "billing_mode", "booking_allowed", "show_on_site",
                                 "club_price_kopecks"}) {
        EXPECT_EQ(key.key(), expected);
        ++key;
    }
    EXPECT_EQ(parseTariffDefinition(written), shown);
    // The version form leaves the key out even when it was given, so changing the site flag makes
    // no difference to that form.
    EXPECT_FALSE(tariffDefinitionToVersionJson(shown).contains("show_on_site"));
}

}  // namespace
}  // namespace nurv
