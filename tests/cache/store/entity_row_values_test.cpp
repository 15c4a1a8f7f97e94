/*
 * Checks the pure functions that turn a payload into column values, without a database: a 31-bit
 * hash, lenient number and date reading, the folding of type names, and the two projections of a
 * row. Each test runs a table of inputs and expected results. The projections build on the simpler
 * readers, so a change in trimming or in the rule for local dates shows in both places. Most bad
 * input leads to a fallback or to no value, and the tables fix which of the two it is.
 */
#include "cache/store/entity_row_projection.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nurv {
namespace {

// Clearing the top bit keeps the result between 0 and 2147483647, so it is not negative even in a
// signed 32-bit field. In "abc" the first byte ba becomes 3a; in "client-1" the byte 57 has no top
// bit and stays.
TEST(StablePositiveHash31, FirstFourDigestBytesBigEndianWithoutTheTopBit) {
    // SHA-256 heads: "abc" ba7816bf, "" e3b0c442, "client-1" 5704de18,
    // "Клиент" 3e622aec, "cash_shifts" 8e5bcc22.
    const struct {
        const char* text;
        std::int64_t expected;
    } cases[] = {
        {"abc", 0x3a7816bf},  // 980948671
        {"", 0x63b0c442},     // top bit of e3 cleared
        {"client-1", 0x5704de18},
        {"Клиент", 0x3e622aec},       // the UTF-8 bytes are hashed
        {"cash_shifts", 0x0e5bcc22},  // top bit of 8e cleared
    };
    for (const auto& c : cases) EXPECT_EQ(stablePositiveHash31(c.text), c.expected) << c.text;
    // The same value as in the table, written in decimal, to guard against a slip in the hex
    // constants.
    EXPECT_EQ(stablePositiveHash31("abc"), 980948671);
}

// The comma is read as a decimal sign and not as a thousands separator, so "1,234.5" has two
// decimal signs and gives 0. Zero is also the answer for true and for a text with a space inside,
// so a caller cannot tell bad input from a real zero.
TEST(ToDoubleLenient, ReadsNumbersAndDecimalCommaTextsElseZero) {
    const struct {
        Json value;
        double expected;
    } cases[] = {
        {Json("12,5"), 12.5}, {Json("  12.5 "), 12.5}, {Json(), 0.0},       {Json(""), 0.0},
        {Json("abc"), 0.0},   {Json("1,234.5"), 0.0},  {Json(7), 7.0},      {Json(-2.25), -2.25},
        {Json("-3"), -3.0},   {Json(".5"), 0.5},       {Json("1."), 1.0},   {Json("1e3"), 1000.0},
        {Json("+4,5"), 4.5},  {Json(true), 0.0},       {Json("12 5"), 0.0}, {Json::object(), 0.0},
    };
    // Exact comparison is fine here because all the expected values, such as 12.5 and -2.25, have
    // an exact binary form.
    for (const auto& c : cases) EXPECT_EQ(toDoubleLenient(c.value), c.expected) << c.value.dump();
}

// Numbers are cut towards zero, so -7.9 gives -7 and not -8. Texts are stricter: "4.2" is not cut
// to 4 but gives the fallback, as do null and true.
TEST(ToIntLenient, TruncatesNumbersAndParsesWholeNumberTexts) {
    const struct {
        Json value;
        // Where the fallback is expected it is a number the input could not give, such as 9 for
        // null, so it cannot be mistaken for a parsed value.
        std::int64_t fallback;
        std::int64_t expected;
    } cases[] = {
        {Json(7.9), 0, 7},     {Json(-7.9), 0, -7}, {Json(" 42 "), 0, 42}, {Json("4,2"), -1, -1},
        {Json("4.2"), -1, -1}, {Json(), 9, 9},      {Json("+5"), 0, 5},    {Json("-5"), 0, -5},
        {Json(true), 3, 3},    {Json(12), 0, 12},   {Json("x1"), 2, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(toIntLenient(c.value, c.fallback), c.expected) << c.value.dump();
}

// Outer spaces go, but the case is kept and matters: "CASH/SHIFTS" is not folded and "Clients" is
// no source type. The path form counts as a source because it is folded before the lookup.
TEST(EntityTypes, CashPathFormsFoldAndCaseIsKept) {
    EXPECT_EQ(canonicalEntityType("  cash/shifts "), "cash_shifts");
    EXPECT_EQ(canonicalEntityType("cash/operations"), "cash_operations");
    EXPECT_EQ(canonicalEntityType("CASH/SHIFTS"), "CASH/SHIFTS");
    EXPECT_EQ(canonicalEntityType(" rentals "), "rentals");
    EXPECT_TRUE(isCashEntityType("cash/operations"));
    EXPECT_FALSE(isCashEntityType("rentals"));
    EXPECT_TRUE(isAnalyticsSourceEntityType("cash/shifts"));
    EXPECT_TRUE(isAnalyticsSourceEntityType("rental_points"));
    EXPECT_FALSE(isAnalyticsSourceEntityType("business_operations"));
    EXPECT_FALSE(isAnalyticsSourceEntityType("Clients"));
}

TEST(BusinessDateText, ExactDatesStayAndTimesGiveTheirLocalDate) {
    // The tests run at UTC+3.
    EXPECT_EQ(businessDateTextOrNull(Json(" 2024-05-01 ")), "2024-05-01");
    // Only the form of a plain date is checked, not the calendar, so 30 February passes through
    // unchanged.
    EXPECT_EQ(businessDateTextOrNull(Json("2024-02-30")), "2024-02-30");
    // 22:30 UTC is 01:30 on 1 May at UTC+3. The next case has no zone mark, is taken as local time
    // and so stays on 30 April.
    EXPECT_EQ(businessDateTextOrNull(Json("2024-04-30T22:30:00Z")), "2024-05-01");
    EXPECT_EQ(businessDateTextOrNull(Json("2024-04-30T22:30:00")), "2024-04-30");
    EXPECT_EQ(businessDateTextOrNull(Json("01.05.2024")), std::nullopt);
    EXPECT_EQ(businessDateTextOrNull(Json()), std::nullopt);
    // The year is filled up to four digits. Without that, "987-03-05" would sort after
    // "2024-05-01" when dates are compared as text.
    EXPECT_EQ(formatDateYmd(*Instant::fromUtcFields({987, 3, 5})), "0987-03-05");
}

// A cash row takes the first readable date from its payload, then from the change time, then from
// the cache time. "soon" is passed over in favour of updated_at.
TEST(CashRowBusinessKey, DateCandidatesInOrderAndTheShiftOfEachCashType) {
    const std::optional<std::string> cached = "2026-01-01T10:00:00.000Z";
    const struct {
        const char* type;
        Json payload;
        std::optional<std::string> changed;
        std::optional<std::string> cachedAt;
        // Even an unreadable cache time gives a cash row a date, 0001-01-01, so its business date
        // is not left empty. A rental has none, although its payload has a date.
        std::optional<std::string> date;
        // A shift uses its own id, so 17 becomes "17", and turns to shift_id only when there is no
        // id member. An id that is present but blank gives no shift at all, even with shift_id
        // beside it.
        std::optional<std::string> shift;
        int version;
    } cases[] = {
        {"cash_operations",
         {{"date", "2025-12-31"}, {"occurred_at", "2025-11-01T10:00:00Z"}, {"shift_id", " s1 "}},
         std::nullopt,
         cached,
         "2025-12-31",
         "s1",
         3},
        {"cash/operations",
         {{"occurred_at", "2025-11-01T21:30:00Z"}},
         std::nullopt,
         cached,
         "2025-11-02",
         std::nullopt,
         3},
        {"cash_operations",
         {{"date", "soon"}, {"updated_at", "2025-10-05T08:00:00Z"}},
         std::nullopt,
         cached,
         "2025-10-05",
         std::nullopt,
         3},
        {"cash_operations", Json::object(), "2025-09-09T12:00:00Z", cached, "2025-09-09", std::nullopt, 3},
        {"cash_operations", Json::object(), std::nullopt, cached, "2026-01-01", std::nullopt, 3},
        {"cash_operations", Json::object(), std::nullopt, "garbage", "0001-01-01", std::nullopt, 3},
        {"cash_shifts",
         {{"opened_at", "2025-08-01T09:00:00Z"}, {"shift_id", "s9"}},
         std::nullopt,
         cached,
         "2025-08-01",
         "s9",
         3},
        {"cash_shifts", {{"id", ""}, {"shift_id", "s9"}}, std::nullopt, cached, "2026-01-01", std::nullopt, 3},
        {"cash_shifts", {{"id", 17}}, std::nullopt, cached, "2026-01-01", "17", 3},
        {"rentals", {{"date", "2025-08-01"}}, std::nullopt, cached, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // The cache time comes before the change time here. Both have the same type, so swapping
        // them would still compile.
        const CashRowBusinessKey key = cashRowBusinessKey(c.cachedAt, c.changed, c.type, c.payload);
        EXPECT_EQ(key.business_date, c.date) << c.type << " " << c.payload.dump();
        EXPECT_EQ(key.cash_shift_id, c.shift) << c.type << " " << c.payload.dump();
        EXPECT_EQ(key.cache_projection_version, c.version) << c.type;
    }
}

// Each type has its own list of times, parent member and rule for being ended; the rows below
// differ in one such point at a time.
TEST(TimelineProjection, SortTimeParentStatusAndLifecycleByType) {
    const std::optional<std::string> cached = "2026-01-01T10:00:00.000Z";
    const struct {
        const char* type;
        Json payload;
        // A blank change time counts as absent, so the clients row falls through to the cache
        // time.
        std::optional<std::string> changed;
        // The text is trimmed but not parsed, so "u" and "o" pass as times. A rental's closed_at
        // is no candidate: with only that and reopened_at the cache time is used. For a cash shift
        // closed_at comes before opened_at.
        std::optional<std::string> timelineAt;
        std::optional<std::string> parent;
        // Trimmed and lower-cased, Cyrillic letters included, and kept even when the lifecycle
        // says otherwise.
        std::string status;
        // A rental closed at 10:00 and reopened at 11:00 is open, while one closed at 12:00 after
        // that reopening is terminal. A closing time that cannot be read counts as closed. Types
        // without a lifecycle have an empty text.
        std::string lifecycle;
    } cases[] = {
        {"rentals",
         {{"actual_end_time", " 2025-05-01T12:00:00Z "}, {"status", " Active "}},
         std::nullopt,
         "2025-05-01T12:00:00Z",
         std::nullopt,
         "active",
         "terminal"},
        {"rentals",
         {{"closed_at", "2025-05-01T10:00:00Z"},
          {"reopened_at", "2025-05-01T11:00:00Z"},
          {"status", "active"},
          {"start_time", "2025-05-01T09:00:00Z"}},
         std::nullopt,
         "2025-05-01T09:00:00Z",
         std::nullopt,
         "active",
         "open"},
        {"rentals",
         {{"closed_at", "2025-05-01T12:00:00Z"}, {"reopened_at", "2025-05-01T11:00:00Z"}},
         std::nullopt,
         cached,
         std::nullopt,
         "",
         "terminal"},
        {"rentals",
         {{"closed_at", "вчера"}, {"reopened_at", "2025-05-01T11:00:00Z"}},
         std::nullopt,
         cached,
         std::nullopt,
         "",
         "terminal"},
        {"rentals", {{"status", "Завершён"}}, std::nullopt, cached, std::nullopt, "завершён", "terminal"},
        // Annulled while running: its status word stays, it runs no more.
        {"rentals",
         {{"status", "active"}, {"annulment", {{"status", "annulled"}}}},
         std::nullopt,
         cached,
         std::nullopt,
         "active",
         "terminal"},
        {"rentals",
         {{"status", "active"}, {"annulment", {{"status", "requested"}}}},
         std::nullopt,
         cached,
         std::nullopt,
         "active",
         "open"},
        {"repairs",
         {{"status", "Выдан"}, {"updated_at", "u"}, {"created_at", "c"}},
         std::nullopt,
         "u",
         std::nullopt,
         "выдан",
         "terminal"},
        {"repairs", {{"status", "returned"}}, std::nullopt, cached, std::nullopt, "returned", "open"},
        {"cash_shifts", {{"closed_at", "x"}, {"opened_at", "o"}}, std::nullopt, "x", std::nullopt, "", "terminal"},
        {"cash/shifts", {{"status", "open"}, {"opened_at", "o"}}, std::nullopt, "o", std::nullopt, "open", "open"},
        {"cash_operations", {{"entity_id", " r1 "}, {"created_at", "c"}}, std::nullopt, "c", "r1", "", ""},
        {"rental_items", {{"rental_id", "r2"}}, "2025-01-01", "2025-01-01", "r2", "", ""},
        {"repair_services", {{"repair_id", "p1"}, {"status", "done"}}, std::nullopt, cached, "p1", "done", ""},
        {"booking_items", {{"booking_id", "b1"}}, std::nullopt, cached, "b1", "", ""},
        {"clients", {{"rental_id", "r2"}}, " ", cached, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const EntityTimelineProjection p = businessTimestampCandidates(cached, c.changed, c.type, c.payload);
        EXPECT_EQ(p.timeline_at, c.timelineAt) << c.type << " " << c.payload.dump();
        EXPECT_EQ(p.parent_id, c.parent) << c.type << " " << c.payload.dump();
        EXPECT_EQ(p.status_key, c.status) << c.type << " " << c.payload.dump();
        EXPECT_EQ(p.lifecycle_key, c.lifecycle) << c.type << " " << c.payload.dump();
        EXPECT_EQ(p.timeline_projection_version, 1);
        EXPECT_EQ(p.lifecycle_projection_version, kLifecycleProjectionVersion);
    }
    // With no candidate at all the cache time is taken unchanged.
    EXPECT_EQ(businessTimestampCandidates(std::nullopt, std::nullopt, "clients", Json::object()).timeline_at,
              std::nullopt);
}

// A ledger row names its parent lower-cased, at the ledger's version; the
// common types stay at theirs.
TEST(TimelineProjection, LedgerRowsNameTheirParentInLowerCase) {
    // A reversal names the transaction it reverses and ignores source_id; its kind is matched
    // without regard to case or outer spaces.
    const struct {
        const char* type;
        Json payload;
        // A rental id goes before a repair id. An embedded command that cannot be parsed gives no
        // parent, even with a rental_id on the row itself, whereas a blank one counts as absent
        // and lets the row's own id through.
        std::optional<std::string> parent;
    } cases[] = {
        {"business_operations", {{"kind", "rental_admin_correction"}, {"rental_id", " R-1 "}}, "r-1"},
        {"business_operations", {{"repair_id", "P-2"}}, "p-2"},
        {"business_operations", {{"rental_id", "r-1"}, {"repair_id", "p-2"}}, "r-1"},
        // The embedded command wins over the row's own members.
        {"business_operations", {{"rental_id", "r-1"}, {"payload_json", R"({"repair_id":"P-3"})"}}, "p-3"},
        {"business_operations", {{"payload_json", {{"rental_id", "r-4"}}}}, "r-4"},
        {"business_operations", {{"rental_id", "r-1"}, {"payload_json", "{broken"}}, std::nullopt},
        {"business_operations", {{"rental_id", "r-1"}, {"payload_json", "  "}}, "r-1"},
        {"business_operations", {{"kind", "shift_close"}}, std::nullopt},
        {"financial_transactions", {{"command_kind", "rental_payment"}, {"source_id", " D-1 "}}, "d-1"},
        {"financial_transactions",
         {{"command_kind", " Financial_Correction_Reversal "}, {"source_id", "d-1"}, {"reversal_of", "T-9"}},
         "t-9"},
        {"financial_transactions", {{"command_kind", "financial_correction_reversal"}}, std::nullopt},
        {"financial_postings", {{"transaction_id", "T-1"}, {"side", "debit"}}, "t-1"},
        {"financial_postings", {{"transaction_id", nullptr}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const EntityTimelineProjection p = businessTimestampCandidates("2026-01-01", std::nullopt, c.type, c.payload);
        EXPECT_EQ(p.parent_id, c.parent) << c.type << " " << c.payload.dump();
        // Holds for rows without a parent too: the version says that the row was derived, not that
        // something was found.
        EXPECT_EQ(p.timeline_projection_version, kLedgerTimelineProjectionVersion) << c.type;
        // The lookup by type has to agree with what the projection writes, or a row just stored
        // would look out of date.
        EXPECT_EQ(timelineProjectionVersionOf(c.type), kLedgerTimelineProjectionVersion) << c.type;
    }
    EXPECT_EQ(timelineProjectionVersionOf("rental_items"), kTimelineProjectionVersion);
    EXPECT_EQ(timelineProjectionVersionOf("cash/operations"), kTimelineProjectionVersion);
    // If the two were equal, ledger rows stored at the common version could not be told from those
    // that already have their parent.
    EXPECT_NE(kLedgerTimelineProjectionVersion, kTimelineProjectionVersion);
}

}  // namespace
}  // namespace nurv
