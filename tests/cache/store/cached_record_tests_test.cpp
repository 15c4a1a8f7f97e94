/*
 * Checks small predicates and conversions on hand-built cached rows, with no database: whose
 * permission row it is, whether a row was cached after a moment, how a row becomes a rental point,
 * and how points sort by name.
 */
#include "cache/store/cached_record_tests.h"
#include "cache/lists/name_order.h"

#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

// The type stays user_permissions even for the rental point tests, so their conversion is checked
// on a row of another type.
CachedEntityRecord cachedRecordTestsRowWith(Json payload, std::string entityId = "x") {
    CachedEntityRecord row;
    row.entity_type = "user_permissions";
    row.entity_id = std::move(entityId);
    row.payload = std::move(payload);
    return row;
}

TEST(CachedRecordTestsTest, APermissionRowBelongsToTheUserItNames) {
    struct Case {
        Json payload;
        std::string user;
        bool belongs;
    };
    // Ids are compared as trimmed text with case kept, so the number 42 equals "42" but "U1" is
    // not "u1". A row that names no user belongs to the empty user.
    const std::vector<Case> cases = {
        {{{"user_id", 42}}, "42", true}, {{{"user_id", " 42 "}}, "42", true}, {{{"user_id", "42"}}, "43", false},
        {Json::object(), "42", false},   {Json::object(), "", true},          {{{"user_id", "U1"}}, "u1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPermissionRowOfUser(c.user, cachedRecordTestsRowWith(c.payload)), c.belongs)
            << c.payload.dump() << " " << c.user;
    }
}

TEST(CachedRecordTestsTest, CachedAfterIsStrictAndIgnoresTheZoneFlag) {
    CachedEntityRecord row = cachedRecordTestsRowWith(Json::object());
    row.cached_at = *Instant::parseIso8601("2026-01-01T10:00:00Z");
    EXPECT_FALSE(isCachedAfter(*Instant::parseIso8601("2026-01-01T10:00:00Z"), row));
    // 13:00 at +03:00 is 10:00Z, the very moment of caching, so it is not after.
    EXPECT_FALSE(isCachedAfter(*Instant::parseIso8601("2026-01-01T13:00:00+03:00"), row));
    // This is 09:59:59Z, one second before the row was cached.
    EXPECT_TRUE(isCachedAfter(*Instant::parseIso8601("2026-01-01T12:59:59+03:00"), row));
    EXPECT_TRUE(isCachedAfter(row.cached_at.toLocal() - std::chrono::microseconds(1), row));
}

TEST(CachedRecordTestsTest, ARentalPointComesFromTheCachedRow) {
    const RentalPoint point = rentalPointFromCachedEntity(cachedRecordTestsRowWith({{"name", " Арбат "}}, "pt-1"));
    // The numeric id is derived from the entity id alone, so the unnamed point below gets the same
    // one.
    EXPECT_EQ(point.id, stablePositiveHash31("pt-1"));
    EXPECT_EQ(point.name, " Арбат ");
    EXPECT_EQ(pointExternalIdText(point), "pt-1");
    const RentalPoint unnamed = rentalPointFromCachedEntity(cachedRecordTestsRowWith(Json::object(), "pt-1"));
    EXPECT_EQ(unnamed.name, "");
    EXPECT_EQ(unnamed.id, point.id);
    EXPECT_FALSE(hasNonBlankName(unnamed));
    EXPECT_FALSE(hasNonBlankName(RentalPoint{1, " \t", std::nullopt}));
    EXPECT_EQ(pointExternalIdText(RentalPoint{1, "n", std::nullopt}), "");
}

TEST(CachedRecordTestsTest, NamesOrderByUtf16CodeUnits) {
    std::vector<RentalPoint> points = {{1, "арбат", {}}, {2, "Арбат", {}}, {3, "Ёлка", {}},
                                       {4, "Я", {}},     {5, "Арб", {}},   {6, "Z", {}}};
    // stable_sort needs a strict "less than", hence the < 0 on the three-way result.
    std::stable_sort(points.begin(), points.end(),
                     [](const RentalPoint& a, const RentalPoint& b) { return compareByName(a, b) < 0; });
    std::vector<std::string> names;
    for (const RentalPoint& p : points) names.push_back(p.name);
    // Ё is U+0401 and so comes before А (U+0410); Я (U+042F) comes before the small а (U+0430). A
    // prefix goes first: Арб, then Арбат.
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "Ёлка", "Арб", "Арбат", "Я", "арбат"}));
    EXPECT_EQ(compareByName(RentalPoint{1, "a", {}}, RentalPoint{2, "a", {}}), 0);
}

}  // namespace
}  // namespace nurv
