/*
 * Checks how a shadow action is chosen for sampling: the parts of its context are joined with "|",
 * the text is hashed, and the hash modulo 100 is compared with the percentage. The choice
 * therefore depends on the context and the settings, not on chance. The hash is tested by itself
 * first, then the tests use it to work out the expected answers.
 */
#include "shell/state/shadow_sampling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {

namespace {

// Each number gives a different context: 3 is "overdue" at "point-3", 4 is "active" at "point-4".
ShadowActionContext contextNumber(int n) {
    return {"rental.close", "cashier", n % 2 == 0 ? "active" : "overdue", "point-" + std::to_string(n)};
}

}  // namespace

TEST(ShadowSampling, HashStartsAtSeventeenOverUtf16Units) {
    EXPECT_EQ(shadowContextHash(""), 17);
    // One step multiplies the hash by 31 and adds the unit: 527 + 97 = 624.
    EXPECT_EQ(shadowContextHash("a"), 17 * 31 + 97);
    // "ж" is one UTF-16 unit (0x0436) though two bytes in UTF-8.
    EXPECT_EQ(shadowContextHash("ж"), 17 * 31 + 0x0436);
    // Wraps modulo 2^31 and stays non-negative on long texts.
    const std::int64_t h = shadowContextHash(std::string(200, 'z'));
    EXPECT_GE(h, 0);
    EXPECT_LT(h, std::int64_t(1) << 31);
}

TEST(ShadowSampling, PercentagesZeroThirtyHundred) {
    struct Row {
        ShadowSampleSettings settings;
        int expectedOf200Min;
        int expectedOf200Max;
    };
    const std::vector<Row> rows = {
        {{true, true, 0}, 0, 0},                                    // nothing
        {{true, true, -5}, 0, 0},                                   // below 0 is nothing
        {{true, true, 100}, 200, 200},                              // everything
        {{true, true, 150}, 200, 200}, {{false, true, 100}, 0, 0},  // no signed settings
        {{true, false, 100}, 0, 0},                                 // switched off
        {{true, true, 30}, 30, 90},                                 // about a third, never all or none
    };
    for (const Row& row : rows) {
        int sampled = 0;
        // The 200 contexts are fixed, so the count is the same on every run; at 30 percent an even
        // spread would give 60.
        for (int n = 0; n < 200; ++n) sampled += isShadowActionSampled(row.settings, contextNumber(n)) ? 1 : 0;
        EXPECT_GE(sampled, row.expectedOf200Min) << row.settings.samplePercent;
        EXPECT_LE(sampled, row.expectedOf200Max) << row.settings.samplePercent;
    }
}

TEST(ShadowSampling, SameContextAlwaysSameAnswerAtThirty) {
    const ShadowSampleSettings settings{true, true, 30};
    for (int n = 0; n < 50; ++n) {
        const bool first = isShadowActionSampled(settings, contextNumber(n));
        for (int again = 0; again < 3; ++again) EXPECT_EQ(isShadowActionSampled(settings, contextNumber(n)), first);
        const std::string key =
            "rental.close|cashier|" + std::string(n % 2 == 0 ? "active" : "overdue") + "|point-" + std::to_string(n);
        // Rebuilds the joined text by hand, which pins the order of the parts and the separator.
        EXPECT_EQ(first, shadowContextHash(key) % 100 < 30);
    }
}

TEST(ShadowSampling, MissingPointJoinsAsEmptyText) {
    const ShadowSampleSettings settings{true, true, 30};
    // Without a point the last separator stays, so the text ends in "|".
    ShadowActionContext context{"cash.expense", "admin", "open", std::nullopt};
    EXPECT_EQ(isShadowActionSampled(settings, context), shadowContextHash("cash.expense|admin|open|") % 100 < 30);
}

}  // namespace nurv
