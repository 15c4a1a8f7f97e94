// The support heartbeat's sanitisers, command reading and cache counts.

#include "rules/support/support_heartbeat_vocabulary.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nurv::testing {
namespace {

// Checks the text and number helpers behind the support heartbeat: normalising identifiers,
// reading counts and commands from loosely typed JSON, and building the bounded object of cache
// counts. Unusable input ends as an empty string, a zero or a skipped entry, so one bad value does
// not spoil the rest.
TEST(SupportHeartbeatVocabularyTest, SanitisersKeepOnlyTheirCharacterSets) {
    // Outer spaces go, letters are lowered, and a run of other characters becomes one underscore,
    // so the two exclamation marks leave a single one.
    EXPECT_EQ(sanitizeIdentifierKey("  Force Sync!!  "), "force_sync_");
    // The five Cyrillic letters and the slash are one run, hence one underscore.
    EXPECT_EQ(sanitizeIdentifierKey("Касса/1", 64), "_1");
    EXPECT_EQ(sanitizeIdentifierKey("abcdef", 3), "abc");
    EXPECT_EQ(sanitizeIdentifierKey("abc", -1), "");
    EXPECT_TRUE(isSupportCommandKind("FORCE_SYNC"));
    // Case is ignored, but a hyphen is not taken for an underscore.
    EXPECT_FALSE(isSupportCommandKind("force-sync"));
    // This id is refused as a whole where the key above would be rewritten; only excess length is
    // cut, from 200 characters to 128.
    EXPECT_EQ(normalizeDiagnosticId("desk 7"), "");
    EXPECT_EQ(normalizeDiagnosticId(" desk-7:a.b_c "), "desk-7:a.b_c");
    EXPECT_EQ(normalizeDiagnosticId(std::string(200, 'x')), std::string(128, 'x'));
}

TEST(SupportHeartbeatVocabularyTest, CountsAndCommandsReadOnlyWhatTheyCan) {
    const struct {
        // Numeric text is read as a number, a fraction is cut off (3.9 gives 3), and a negative or
        // unreadable value gives 0.
        Json value;
        std::int64_t count;
    } counts[] = {{Json("12"), 12}, {Json(3.9), 3}, {Json(-5), 0}, {Json("abc"), 0}, {Json(nullptr), 0}};
    for (const auto& c : counts) EXPECT_EQ(toNonNegativeCount(c.value), c.count) << c.value.dump();

    EXPECT_TRUE(parseSupportCommands(Json::object()).empty());
    // Five entries go in. The one without an id, the one with an empty command and the bare 7 are
    // skipped, leaving c1 and c4 in their order.
    const std::vector<SupportCommand> read = parseSupportCommands(Json::parse(
        R"([{"id":"c1","command":"force_sync"},{"command":"refresh_cash"},{"id":"c3","command":""},7,{"id":"c4","command":"check_update"}])"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, "c1");
    EXPECT_EQ(read[1].command, "check_update");
}

TEST(SupportHeartbeatVocabularyTest, CacheCountsKeepTheFirst64NamesAndAddUpOneKey) {
    std::map<std::string, std::int64_t> counts;
    // The names run from table_00 to table_69. The two-digit padding makes name order match number
    // order, so the first 64 end at table_63.
    for (int i = 0; i < 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "table_%02d", i);
        counts[name] = i;
    }
    const Json json = cacheCountsJson(counts);
    EXPECT_EQ(json.size(), 64u);
    EXPECT_TRUE(json.contains("table_63"));
    EXPECT_FALSE(json.contains("table_64"));
    // Both rental names normalise to rentals_items, so their counts add up, 2 + 3 = 5; the
    // negative count becomes 0.
    const Json merged = cacheCountsJson({{"rentals/items", 2}, {"rentals_items", 3}, {"bikes", -4}});
    EXPECT_EQ(merged, Json::parse(R"({"bikes":0,"rentals_items":5})"));
}

}  // namespace
}  // namespace nurv::testing
