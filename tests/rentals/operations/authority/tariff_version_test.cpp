/*
 * Feeds tariff version documents through parseTariffVersion and tariffVersionToJson, and
 * timestamps through readCanonicalUtcTime and canonicalUtcTimeText. The first test makes one
 * change at a time to a valid fixture document and compares the outcome with an exact text, so
 * wording and check order are both pinned. The second follows a document from JSON to the struct
 * and back, looking at sorting, optional keys and key order. The last checks the time reader by
 * itself, whose classes of bad text lie behind the timestamp refusals of the first. No test
 * depends on state left by another.
 */
#include "core/base/errors.h"
#include "rentals/operations/authority/canonical_utc_time.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff.h"
#include "tariff_authority_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kAuthorityOtherPoint;
using testing::kAuthorityPoint;
using testing::tariffVersionJson;

// The read's outcome: "ok", the format error's text, or "definition".
std::string tariffVersionOutcome(const Json& value) {
    // An exception of another type is not caught here, so it fails the test instead of being taken
    // for a refusal.
    try {
        parseTariffVersion(value);
        return "ok";
    } catch (const TariffDefinitionInvalid&) {
        // This handler has to stay ahead of the FormatError one. Handlers are tried in order, so a
        // definition error is reported as "definition" whether or not it is also a FormatError.
        return "definition";
    } catch (const FormatError& error) {
        return error.what();
    }
}

// Starts from a new fixture document on each call, so changes of one case never reach the next.
// The document is handed over by reference, which lets a change replace it whole, as the "not an
// object" case does with an empty array.
Json changedVersion(const std::function<void(Json&)>& change) {
    Json v = tariffVersionJson();
    change(v);
    return v;
}

// A case changes one thing in a valid document, so its text can be put down to that change. The
// cases near the end break two things at once, and the text that comes back shows which check ran
// first.
TEST(TariffVersionTest, EachRefusalHasItsTextAndTheFirstFailingCheckWins) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string outcome;
    };
    // The unchanged document comes first: if it were refused, the refusals below would prove
    // nothing about their own change. Limits are tried from both sides, so version 2147483647 is
    // accepted and 2147483648 is refused. JSON types count too: 1.0 and "1" are refused although
    // both could be read as one.
    const std::vector<Case> cases = {
        {"valid", [](Json&) {}, "ok"},
        {"not an object", [](Json& v) { v = Json::array(); }, "Unsupported tariff version contract"},
        {"extra key", [](Json& v) { v["source"] = "x"; }, "Unsupported tariff version contract"},
        {"missing effective_to", [](Json& v) { v.erase("effective_to"); }, "Unsupported tariff version contract"},
        {"other format", [](Json& v) { v["format"] = "nurv.rental_tariff_version.v2"; },
         "Unsupported tariff version contract"},
        {"revenue category null", [](Json& v) { v["revenue_category"] = nullptr; }, "Invalid tariff revenue category"},
        {"unknown revenue category", [](Json& v) { v["revenue_category"] = "rental.weekly"; },
         "Invalid tariff revenue category"},
        {"night revenue category", [](Json& v) { v["revenue_category"] = "rental.night"; }, "ok"},
        {"version 0", [](Json& v) { v["version"] = 0; }, "Invalid tariff version"},
        {"version 2147483647", [](Json& v) { v["version"] = 2147483647; }, "ok"},
        {"version 2147483648", [](Json& v) { v["version"] = 2147483648LL; }, "Invalid tariff version"},
        {"version 1.0", [](Json& v) { v["version"] = 1.0; }, "Invalid tariff version"},
        {"version as text", [](Json& v) { v["version"] = "1"; }, "Invalid tariff version"},
        {"no points", [](Json& v) { v["point_ids"] = Json::array(); }, "Invalid tariff point scope"},
        {"513 points",
         [](Json& v) {
             // The ids are all different and well formed, so neither the duplicate check nor the
             // UUID check can be what refuses the list. Only its length is left, and that gives
             // the same text as an empty list.
             Json ids = Json::array();
             for (int i = 0; i < 513; ++i) {
                 // A UUID text has 36 characters, and the 37th place holds the terminating null.
                 // The last group is padded to twelve digits, so i = 512 ends in 000000000512.
                 char id[37];
                 std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
                 ids.push_back(id);
             }
             v["point_ids"] = ids;
         },
         "Invalid tariff point scope"},
        {"upper-case point", [](Json& v) { v["point_ids"][0] = "3F2A9C41-7D6E-4B8A-A1C2-5E7F9D0B3A6C"; },
         "Invalid canonical UUID"},
        {"point twice",
         [](Json& v) {
             // Both entries are valid ids, so the list gets as far as the duplicate check. A
             // repeated point is refused, not merged into one.
             v["point_ids"] = Json::array({kAuthorityPoint, kAuthorityPoint});
         },
         "Duplicate tariff point"},
        {"whole seconds", [](Json& v) { v["effective_from"] = "2026-05-01T09:00:00Z"; }, "ok"},
        {"a quarter second", [](Json& v) { v["effective_from"] = "2026-05-01T09:00:00.250000Z"; }, "ok"},
        {"six zero fraction digits", [](Json& v) { v["effective_from"] = "2026-05-01T09:00:00.000000Z"; },
         "Invalid server timestamp"},
        {"three fraction digits", [](Json& v) { v["effective_from"] = "2026-05-01T09:00:00.250Z"; },
         "Expected canonical server UTC timestamp"},
        {"offset +00:00", [](Json& v) { v["effective_from"] = "2026-05-01T09:00:00+00:00"; },
         "Expected canonical server UTC timestamp"},
        {"30 February", [](Json& v) { v["effective_from"] = "2026-02-30T09:00:00Z"; }, "Invalid server timestamp"},
        {"hour 24", [](Json& v) { v["effective_from"] = "2026-05-01T24:00:00Z"; }, "Invalid server timestamp"},
        {"year 0", [](Json& v) { v["effective_from"] = "0000-05-01T09:00:00Z"; }, "Invalid server timestamp"},
        {"time as a number", [](Json& v) { v["effective_from"] = 5; }, "Expected canonical server UTC timestamp"},
        {"end equal to start", [](Json& v) { v["effective_to"] = "2026-05-01T09:00:00Z"; }, "Empty tariff interval"},
        {"end before start", [](Json& v) { v["effective_to"] = "2026-05-01T08:59:59.999999Z"; },
         "Empty tariff interval"},
        {"end a microsecond later", [](Json& v) { v["effective_to"] = "2026-05-01T09:00:00.000001Z"; }, "ok"},
        {"disabled definition", [](Json& v) { v["definition"]["enabled"] = false; }, "Disabled executable tariff"},
        {"broken definition", [](Json& v) { v["definition"]["base_duration_minutes"] = 29; }, "definition"},
        {"definition with show_on_site", [](Json& v) { v["definition"]["show_on_site"] = true; }, "ok"},
        {"upper-case organization", [](Json& v) { v["organization_id"] = "0B6C1F0E-5A7D-4C1E-9A3B-2D4E6F8A0C1E"; },
         "Invalid canonical UUID"},
        {"blank publication", [](Json& v) { v["publication_id"] = ""; }, "Invalid canonical UUID"},
        {"published_at without Z", [](Json& v) { v["published_at"] = "2026-04-30T12:00:00"; },
         "Expected canonical server UTC timestamp"},
        // Checks run in their order: the category before the version, the
        // points before the times, the definition before the ids.
        {"category and version both wrong",
         [](Json& v) {
             v["revenue_category"] = "x";
             v["version"] = 0;
         },
         "Invalid tariff revenue category"},
        {"times and organization both wrong",
         [](Json& v) {
             // Copying the start makes the interval empty whatever start the fixture has. The
             // organization id is broken too, but its text does not appear because the interval is
             // checked earlier.
             v["effective_to"] = v["effective_from"];
             v["organization_id"] = "x";
         },
         "Empty tariff interval"},
        {"definition and publication both wrong",
         [](Json& v) {
             v["definition"]["enabled"] = false;
             v["publication_id"] = "x";
         },
         "Disabled executable tariff"},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports each failing case, and the name tells
    // which one it was.
    for (const Case& c : cases) EXPECT_EQ(tariffVersionOutcome(changedVersion(c.change)), c.outcome) << c.name;
}

TEST(TariffVersionTest, ReadsBackAsItWritesWithSortedPointsAndOptionalKeys) {
    Json written = tariffVersionJson();
    // The points are given in descending order on purpose. The parsed version holds them
    // ascending, so two documents that differ only in point order give equal point lists.
    written["point_ids"] = Json::array({kAuthorityOtherPoint, kAuthorityPoint});
    written["definition"]["show_on_site"] = false;
    const TariffVersion version = parseTariffVersion(written);
    EXPECT_EQ(version.point_ids, (std::vector<std::string>{kAuthorityPoint, kAuthorityOtherPoint}));
    EXPECT_FALSE(version.effective_to.has_value());
    EXPECT_FALSE(version.revenue_category.has_value());

    const Json back = tariffVersionToJson(version);
    // The two optional values show their absence differently. A missing category leaves its key
    // out, while a missing end is written as null, because the reader refuses a document without
    // the effective_to key.
    EXPECT_FALSE(back.contains("revenue_category"));
    EXPECT_TRUE(back["effective_to"].is_null());
    EXPECT_FALSE(back["definition"].contains("show_on_site"));
    EXPECT_EQ(back["point_ids"], Json::array({kAuthorityPoint, kAuthorityOtherPoint}));
    // The expected order is not alphabetical, so this also fails if the Json type sorts its keys
    // or the writer adds them in another order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : back.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"format", "organization_id", "tariff_id", "publication_id", "version",
                                        "published_at", "effective_from", "effective_to", "point_ids", "definition"}));
    // The definition came with show_on_site, which a version does not carry:
    // read back, it equals the version but for that switch.
    TariffVersion withoutSwitch = version;
    const TariffVersion reread = parseTariffVersion(back);
    // Both the value and the flag that it was given are copied over. With only one of them
    // aligned, the comparison below could still differ because of the switch and not because of a
    // lost field.
    withoutSwitch.definition.show_on_site = reread.definition.show_on_site;
    withoutSwitch.definition.show_on_site_given = reread.definition.show_on_site_given;
    EXPECT_EQ(reread, withoutSwitch);
    // Writing the reread version gives the same document, so a second round trip changes nothing
    // more.
    EXPECT_EQ(tariffVersionToJson(reread), back);

    // Here both optional values are present. The fraction has to keep its six digits, .250000 and
    // not .25, or the reader would refuse the text the writer produced.
    Json ended = tariffVersionJson();
    ended["effective_to"] = "2026-06-01T00:00:00.250000Z";
    ended["revenue_category"] = "rental.daily";
    const Json endedBack = tariffVersionToJson(parseTariffVersion(ended));
    EXPECT_EQ(endedBack["effective_to"], "2026-06-01T00:00:00.250000Z");
    EXPECT_EQ(endedBack["revenue_category"], "rental.daily");
    // When there is a category it comes after the definition, as the last key.
    EXPECT_EQ(std::prev(endedBack.end()).key(), "revenue_category");
}

// The reader keeps three kinds of bad text apart. Text of the wrong shape is notThePattern, a
// field out of range is notATime, and a text that differs from the one its instant would be
// written as is notItsRendering.
TEST(CanonicalUtcTimeTest, ReadsOnlyTheTextItsInstantWritesBack) {
    struct Case {
        const char* text;
        CanonicalUtcTimeReading reading;
    };
    // The line between the last two kinds is fine. 30 February counts as notItsRendering, but day
    // 32 as notATime. Hour 24 is notItsRendering on 1 May 2026 and notATime on the last day of
    // 9999, where the following midnight would fall in year 10000.
    const std::vector<Case> cases = {
        {"2026-05-01T09:00:00Z", CanonicalUtcTimeReading::canonical},
        {"2026-05-01T09:00:00.000001Z", CanonicalUtcTimeReading::canonical},
        {"0001-01-01T00:00:00Z", CanonicalUtcTimeReading::canonical},
        {"9999-12-31T23:59:59.999999Z", CanonicalUtcTimeReading::canonical},
        {"2024-02-29T00:00:00Z", CanonicalUtcTimeReading::canonical},
        {"2026-05-01T09:00:00.000000Z", CanonicalUtcTimeReading::notItsRendering},
        {"2026-02-30T09:00:00Z", CanonicalUtcTimeReading::notItsRendering},
        {"2025-02-29T09:00:00Z", CanonicalUtcTimeReading::notItsRendering},
        {"2026-05-01T24:00:00Z", CanonicalUtcTimeReading::notItsRendering},
        {"2026-13-01T09:00:00Z", CanonicalUtcTimeReading::notATime},
        {"2026-05-32T09:00:00Z", CanonicalUtcTimeReading::notATime},
        {"2026-05-01T09:60:00Z", CanonicalUtcTimeReading::notATime},
        {"0000-05-01T09:00:00Z", CanonicalUtcTimeReading::notATime},
        {"9999-12-31T24:00:00Z", CanonicalUtcTimeReading::notATime},
        {"2026-05-01 09:00:00Z", CanonicalUtcTimeReading::notThePattern},
        {"2026-05-01T09:00:00", CanonicalUtcTimeReading::notThePattern},
        {"2026-05-01T09:00:00.5Z", CanonicalUtcTimeReading::notThePattern},
        {"2026-05-01T09:00:00z", CanonicalUtcTimeReading::notThePattern},
        {"", CanonicalUtcTimeReading::notThePattern},
    };
    for (const Case& c : cases) {
        const CanonicalUtcTime time = readCanonicalUtcTime(c.text);
        EXPECT_EQ(time.reading, c.reading) << c.text;
        // An instant is present exactly when the reading is canonical, so callers may test either
        // one.
        EXPECT_EQ(time.instant.has_value(), c.reading == CanonicalUtcTimeReading::canonical) << c.text;
        if (time.instant) {
            EXPECT_EQ(canonicalUtcTimeText(*time.instant), c.text);
        }
    }
    // One second is 1,000,000 microseconds and the fraction adds 250,000, which makes 1,250,000.
    EXPECT_EQ(readCanonicalUtcTime("1970-01-01T00:00:01.250000Z").instant->microsSinceEpoch(), 1250000);
}

}  // namespace
}  // namespace nurv
