/*
 * Pins down how cash operations, the corrections made to them and the names of the people behind
 * them are read out of the entity cache. The first tests run the note parser and its JSON helper
 * on plain values, with no database. The later ones read a seeded store through the query, the
 * name lookup and the load by ids, and add rows in a transaction where a case needs them. The last
 * writes its own users to load a thousand of them in one call.
 */
#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/cash_correction_note.h"
#include "seeded_entity_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

// Keeps the order of the rows, so a comparison with a plain list also checks order; tests that
// don't care about order sort the result first.
std::vector<std::string> idsOf(const std::vector<CachedEntityRecord>& rows) {
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : rows) ids.push_back(row.entity_id);
    return ids;
}

TEST(CashCorrectionNoteTest, OnlyAppliedCorrectionsWithTargets) {
    struct Case {
        std::string text;
        bool note;
    };
    // A missing status counts as applied, and kind and status are trimmed, with the status's case
    // ignored. A kind that only contains the word, as correction_request does, gives no note.
    // Neither does a note without a usable target: a blank sale_id and a payload that is no JSON
    // object both leave the set of targets empty.
    const Case cases[] = {
        {R"({"kind": "repair_payment_method_correction", "payload_json": {"repair_id": "r1"}})", true},
        {R"({"kind": " x_correction ", "status": " APPLIED ", "result_json": {"cash_operation_id": "c1"}})", true},
        {R"({"kind": "x_correction", "status": "rejected", "result_json": {"cash_operation_id": "c1"}})", false},
        {R"({"kind": "correction_request", "result_json": {"cash_operation_id": "c1"}})", false},
        {R"({"kind": "x_correction", "payload_json": {"sale_id": "  "}})", false},
        {R"({"kind": "x_correction", "payload_json": "sale_id=5"})", false},
        {R"(["x_correction"])", false},
        {"not json", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCashCorrectionNote(c.text).has_value(), c.note) << c.text;

    // Here result_json is JSON inside a string and payload_json a plain object, and both are read.
    // The id " c1 " from the one and "c1" from the other become a single target after trimming,
    // and the number 7 becomes the text "7". The empty reason stays empty although a comment is
    // given. Amounts are decimal roubles: " 10.5 " is 1050 kopecks.
    const std::optional<CashCorrectionNote> note = parseCashCorrectionNote(R"({
        "kind": "cash_operation_amount_correction", "occurred_at": " 2026-03-02T10:00:00Z ",
        "result_json": "{\"cash_operation_id\": \" c1 \", \"actor_user_id\": \"u2\", \"previous_amount\": \" 10.5 \"}",
        "payload_json": {"cash_operation_id": "c1", "advance_id": "a1", "payout_id": 7, "rental_id": "g1",
                         "repair_id": "r1", "sale_id": "s1", "reason": "", "comment": "ignored", "amount": "12"}})");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->targets, (std::set<std::string>{"c1", "a1", "7", "g1", "r1", "s1"}));
    EXPECT_EQ(note->occurred_at, "2026-03-02T10:00:00Z");
    EXPECT_EQ(note->actor_user_id, "u2");
    EXPECT_EQ(note->reason, "");
    EXPECT_EQ(note->previous_amount, Money::fromKopecks(1050));
    EXPECT_EQ(note->amount, Money::fromKopecks(1200));
}

// Whatever is not an object, or text holding one, becomes an empty object, so a caller can look up
// keys without checking the type or catching a parse error.
TEST(CashCorrectionNoteTest, CoerceJsonObject) {
    const Json object = {{"a", 1}};
    EXPECT_EQ(coerceJsonObject(object), object);
    EXPECT_EQ(coerceJsonObject(" {\"a\": 1} "), object);
    EXPECT_EQ(coerceJsonObject("{broken"), Json::object());
    EXPECT_EQ(coerceJsonObject("[1]"), Json::object());
    EXPECT_EQ(coerceJsonObject(Json::array({1})), Json::object());
    EXPECT_EQ(coerceJsonObject(nullptr), Json::object());
}

class CachedCashReadsTest : public testing::SeededEntityCacheTest {};

TEST_F(CachedCashReadsTest, OperationsByPointShiftAndDates) {
    const RentalPoint center{7, "Центр", " srv-point-center "};
    const auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The four fields are the first day, the last day, the shift and the point; an empty one does
    // not filter. The point's external id carries blanks here and still matches.
    EXPECT_EQ(sorted(idsOf(queryCachedCashOperations(*store, std::nullopt, {"", "", "", center}))),
              (std::vector<std::string>{"op-expense", "op-rent-income"}));
    EXPECT_EQ(idsOf(queryCachedCashOperations(*store, std::nullopt, {"2026-03-03", "", "", center})),
              (std::vector<std::string>{"op-expense"}));
    EXPECT_EQ(idsOf(queryCachedCashOperations(*store, std::nullopt, {"", "2026-03-02", "shift-center", std::nullopt})),
              (std::vector<std::string>{"op-rent-income"}));
    // A point without an external id reads every point.
    EXPECT_EQ(queryCachedCashOperations(*store, std::nullopt, {"", "", "", RentalPoint{9, "Без кода", " "}}).size(),
              3u);

    // With the map, the ids of cached copies of the point match as well.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, std::nullopt, "op-copy", "cash_operations",
                                    {{"type", "income"}, {"amount", 5}, {"point_id", "copy-of-center"}}, 1);
    });
    // The operation's point_id is looked up in this map and the external id found there is
    // compared: copy-of-center leads to srv-point-center and matches, while srv-point-park leads
    // to itself and stays out.
    const std::map<std::string, RentalPoint> points{{"copy-of-center", {8, "Центр (копия)", "srv-point-center"}},
                                                    {"srv-point-park", {9, "Парк", "srv-point-park"}}};
    EXPECT_EQ(sorted(idsOf(queryCachedCashOperations(*store, points, {"", "", "", center}))),
              (std::vector<std::string>{"op-copy", "op-expense", "op-rent-income"}));
    // The copy is still in the store, so its absence here shows that the match comes from the map
    // alone.
    EXPECT_EQ(sorted(idsOf(queryCachedCashOperations(*store, std::nullopt, {"", "", "", center}))),
              (std::vector<std::string>{"op-expense", "op-rent-income"}));
}

TEST_F(CachedCashReadsTest, AuthorNamesAndLatestCorrections) {
    const UserNameLookup lookup = buildUserNameLookup(*store, store->queryEntityCacheRows("cash_operations"));
    // The auditor who made the income correction below has no entry here, so a reader of the
    // lookup must be ready for an actor without a name.
    EXPECT_EQ(lookup.names, (std::map<std::string, std::string>{{"usr-cash-kassa", "kassa1"},
                                                                {"usr-cash-senior", "Старший Кассир"}}));
    ASSERT_EQ(lookup.corrections.size(), 2u);
    const CashCorrectionNote& income = lookup.corrections.at("op-rent-income");
    EXPECT_EQ(income.occurred_at, "2026-03-02T15:00:00Z");
    EXPECT_EQ(income.actor_user_id, "usr-cash-auditor");
    EXPECT_EQ(income.reason, "пересчёт");
    // An amount that could not be read stays unset; zero would look like a real sum.
    EXPECT_FALSE(income.previous_amount);
    EXPECT_FALSE(income.amount);  // "1600,5" is no decimal
    const CashCorrectionNote& expense = lookup.corrections.at("exp-local-7");
    EXPECT_EQ(expense.actor_user_id, "usr-cash-senior");
    EXPECT_EQ(expense.amount, Money::fromKopecks(28000));

    // The store still holds the notes and users, but without operations to look for nothing is
    // gathered.
    const UserNameLookup none = buildUserNameLookup(*store, {});
    EXPECT_TRUE(none.names.empty());
    EXPECT_TRUE(none.corrections.empty());
}

TEST_F(CachedCashReadsTest, EntitiesByIdsInTheOrderOfTheIds) {
    // Ids are trimmed before they are compared, so the senior's two spellings give one row at the
    // place of the first. The blank id and the missing one are passed over without leaving a gap.
    EXPECT_EQ(idsOf(loadCachedEntitiesByIds(
                  *store, "users", {" usr-cash-senior", "", "usr-cash-missing", "usr-cash-kassa", "usr-cash-senior "})),
              (std::vector<std::string>{"usr-cash-senior", "usr-cash-kassa"}));
    EXPECT_EQ(idsOf(loadCachedEntitiesByIds(*store, "clients", {"cl-removed", "cl-ivanov"})),
              (std::vector<std::string>{"cl-ivanov"}));
    EXPECT_TRUE(loadCachedEntitiesByIds(*store, "users", {" ", ""}).empty());

    // A shift cached under both names comes from its newest row.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        store->upsertEntityCacheRow(db, "2026-03-05T10:00:00Z", "shift-twice", "cash_shifts", {{"status", "newer"}}, 1);
        // Renaming the type between the two writes lets the second add a row beside the first
        // instead of updating it. The older change is written last, so picking the last written
        // row would fail the test.
        db.execute("UPDATE next_entity_cache SET entity_type = 'cash/shifts' WHERE entity_id = 'shift-twice'");
        store->upsertEntityCacheRow(db, "2026-03-01T10:00:00Z", "shift-twice", "cash_shifts", {{"status", "older"}}, 1);
    });
    const std::vector<CachedEntityRecord> shifts = loadCachedEntitiesByIds(*store, "cash_shifts", {"shift-twice"});
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].payload.value("status", ""), "newer");
    // The record keeps the type name it is stored under, even when it was asked for by the other
    // one.
    EXPECT_EQ(shifts[0].entity_type, "cash/shifts");
}

class CachedEntitiesByIdsBatchTest : public testing::CacheDatabaseTest {};

TEST_F(CachedEntitiesByIdsBatchTest, ManyIdsAreReadInBatches) {
    std::vector<std::string> ids;
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 1000; ++i) {
            const std::string id = "u-" + std::to_string(i);
            store->upsertEntityCacheRow(db, std::nullopt, id, "users", {{"login", id}}, 1);
            ids.push_back(i % 2 == 0 ? id : " " + id + " ");
        }
    });
    // Reversed, the ids run from 999 down to 0, so position 600 must hold u-399. The odd ones
    // carry blanks, and u-999 is asked for again at the very end, far from its first place, yet
    // must not appear twice.
    std::reverse(ids.begin(), ids.end());
    ids.push_back("u-999");
    const std::vector<CachedEntityRecord> users = loadCachedEntitiesByIds(*store, "users", ids);
    ASSERT_EQ(users.size(), 1000u);
    EXPECT_EQ(users.front().entity_id, "u-999");
    EXPECT_EQ(users[600].entity_id, "u-399");
    EXPECT_EQ(users.back().entity_id, "u-0");
}

}  // namespace
}  // namespace nurv
