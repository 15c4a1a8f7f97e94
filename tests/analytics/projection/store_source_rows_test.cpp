#include "analytics/projection/store_source_rows.h"
#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/projection/rental_source_join.h"
#include "core/database/analytics_fact_keys.h"
#include "core/errors/errors_compute.h"

#include <gtest/gtest.h>

#include "projection_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::cancelAtCall;
using testing::runTask;

class StoreSourceRowsTest : public testing::ProjectionDatabaseTest {
protected:
    // A stored row as the store keeps it, written straight into the cache
    // (its payload text is kept as given, so that it can be no JSON).
    void store(const std::string& type, const std::string& id, const std::string& payload, const std::string& operation,
               int revision, const std::string& changedAt, const std::string& parentId = std::string()) {
        db().execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
            "changed_at, parent_id, cached_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'now')",
            {type, id, payload, operation, revision, changedAt, parentId.empty() ? Json() : Json(parentId)});
    }
    // The same rows as the host would have captured them, in the store's order.
    Json capturedRows() {
        Json rows = Json::array();
        for (Json row : db().query("SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, "
                                   "parent_id, cached_at FROM next_entity_cache ORDER BY entity_type, entity_id")) {
            rows.push_back(Json::array({row["entity_type"], row["entity_id"], row["payload_json"], row["operation"],
                                        row["revision"], row["changed_at"], row["parent_id"], row["cached_at"]}));
        }
        return rows;
    }
    StoreSourceSnapshot readStore() { return readStoreSourceRows(db().path(), nullptr); }
};

std::string rowsText(const std::vector<AnalyticsSourceRow>& rows) {
    std::string text;
    for (const AnalyticsSourceRow& row : rows) {
        text += row.entityId + "|" + row.parentId + "|" + row.payload.dump() + "|" + std::to_string(row.revision) +
                "|" + row.changedAt.value_or("-") + "\n";
    }
    return text;
}

std::string snapshotText(const CapturedSourceSnapshot& snapshot) {
    std::string text;
    for (const auto& [type, rows] : snapshot.rowsByType) text += "[" + type + "]\n" + rowsText(rows);
    text += "[cash]\n";
    for (const std::optional<AnalyticsSourceRow>& operation : snapshot.cashOperations)
        text += operation ? rowsText({*operation}) : std::string("undecodable\n");
    return text;
}

const std::string kExpense = R"({"type":"expense","amount":2,"date":"2026-03-02","point_id":"p1"})";

// Aliases of one type, a delete made over by a newer row, a delete newer
// than its row, a blank id, a payload that is no JSON and a type of more
// rows than one read batch holds, with its alias's newer rows read in a later
// batch: the worker's read of the store keeps the same rows, in the same
// order, as the grouping of the same rows captured, and counts every stored
// row.
TEST_F(StoreSourceRowsTest, TheStoreReadKeepsWhatTheCaptureKeeps) {
    store("cash_operations", "o1", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash/operations", "o1", kExpense, "delete", 2, "2026-03-02T00:00:00Z");
    store("cash/operations", "o2", kExpense, "delete", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", "o2", kExpense, "upsert", 2, "2026-03-02T00:00:00Z");
    store("cash_operations", "o3", "not json", "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", "o4", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", " ", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("notes", "n1", "{}", "upsert", 1, "2026-03-01T00:00:00Z");
    store("bikes", "b1", R"({"model":"x"})", "upsert", 1, "2026-03-01T00:00:00Z");
    db().transaction([&] {
        for (int i = 0; i < 9000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "s%05d", i);
            store("cash/shifts", id, R"({"status":"old"})", "upsert", 2, "2026-03-02T00:00:00Z");
            // The second spelling is read after the whole first one: its rows
            // meet entities of every earlier batch, newer or older.
            if (i % 1000 == 7) store("cash_shifts", id, R"({"status":"new"})", "upsert", 3, "2026-03-03T00:00:00Z");
            if (i % 1000 == 8) store("cash_shifts", id, R"({"status":"older"})", "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });

    const StoreSourceSnapshot read = readStore();
    Json captured = capturedRows();
    const std::int64_t storedRows = static_cast<std::int64_t>(captured.size());
    const CapturedSourceSnapshot grouped = groupCapturedSourceRows(captured);

    EXPECT_EQ(snapshotText(read.rows), snapshotText(grouped));
    EXPECT_EQ(read.sourceRowCount, storedRows - 1);  // the note is no source row
    ASSERT_EQ(read.rows.cashOperations.size(), 3u);
    EXPECT_EQ(read.rows.cashOperations[0]->entityId, "o2");
    EXPECT_FALSE(read.rows.cashOperations[1].has_value());  // o3 keeps its place
    EXPECT_EQ(read.rows.cashOperations[2]->entityId, "o4");
    const std::vector<AnalyticsSourceRow>& shifts = read.rows.rowsByType.at("cash_shifts");
    ASSERT_EQ(shifts.size(), 9000u);
    EXPECT_EQ(shifts[7].payload.value("status", ""), "new");
    EXPECT_EQ(shifts[8].payload.value("status", ""), "old");
    EXPECT_EQ(shifts[8007].payload.value("status", ""), "new");
    EXPECT_EQ(read.sourceGeneration, storedSourceGeneration(db()));
}

// Ids that meet only once trimmed ("r1" beside " r1", a no-break space, a
// tab), across both cash spellings and past the first read batch, with a
// newest delete, an older delete under a live row, an undecodable newest
// row, an empty id and a revision stored as a text: the read decides each
// such entity over its rows and hands its winner on at its first row's
// place, exactly as the grouping of the captured rows does.
TEST_F(StoreSourceRowsTest, IdsMeetingOnceTrimmedAreDecidedAsTheGroupingDecidesThem) {
    const std::string booked = R"({"status":"booked"})";
    db().transaction([&] {
        for (int i = 0; i < 9000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "r%05d", i);
            store("rentals", id, booked, "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });
    // Newer spaced row first in the read, older plain one later.
    store("rentals", " r00005", R"({"status":"closed"})", "upsert", 2, "2026-03-02T00:00:00Z");
    // A newest delete under a spaced spelling drops the entity.
    store("rentals", "r08500 ", booked, "delete", 3, "2026-03-03T00:00:00Z");
    // An older delete under a live row keeps the row.
    store("rentals", "\tr08600", booked, "delete", 1, "2026-02-01T00:00:00Z");
    // An undecodable newest row keeps its place and decodes to none.
    store("rentals", "r08700\t", "not json", "upsert", 5, "2026-03-05T00:00:00Z");
    // Three rows of one entity, the middle newest.
    store("rentals", "\u00a0r08800", R"({"status":"old"})", "upsert", 1, "2026-01-01T00:00:00Z");
    store("rentals", "r08800\u00a0", R"({"status":"newest"})", "upsert", 1, "2026-04-01T00:00:00Z");
    store("rentals", " ", booked, "upsert", 1, "2026-03-01T00:00:00Z");
    store("rentals", "r09100", booked, "upsert", 1, "2026-03-01T00:00:00Z");
    db().execute("UPDATE next_entity_cache SET revision = 'x' WHERE entity_id = 'r09100'");
    store("cash_operations", "o1", kExpense, "upsert", 2, "2026-03-02T00:00:00Z");
    store("cash/operations", " o1", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash/operations", "o2", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
    store("cash_operations", "o2\u00a0", kExpense, "delete", 2, "2026-03-02T00:00:00Z");
    store("cash/operations", "o3", kExpense, "upsert", 1, "2026-03-01T00:00:00Z");

    const StoreSourceSnapshot read = readStore();
    Json captured = capturedRows();
    const std::int64_t storedRows = static_cast<std::int64_t>(captured.size());
    const CapturedSourceSnapshot grouped = groupCapturedSourceRows(captured);

    EXPECT_EQ(snapshotText(read.rows), snapshotText(grouped));
    EXPECT_EQ(read.sourceRowCount, storedRows);
    const std::vector<AnalyticsSourceRow>& rentals = read.rows.rowsByType.at("rentals");
    ASSERT_EQ(rentals.size(), 9000u - 2u + 1u);  // r08500 dropped, r08700 undecodable, r09100 added
    // The tab sorts before the space, the space before the digits.
    EXPECT_EQ(rentals[0].entityId, "r08600");
    EXPECT_EQ(rentals[1].entityId, "r00005");
    EXPECT_EQ(rentals[1].payload.value("status", ""), "closed");
    EXPECT_EQ(rentals[2].entityId, "r00000");
    ASSERT_EQ(read.rows.cashOperations.size(), 2u);
    EXPECT_EQ(read.rows.cashOperations[0]->entityId, "o1");
    EXPECT_EQ(read.rows.cashOperations[0]->revision, 2);
    EXPECT_EQ(read.rows.cashOperations[1]->entityId, "o3");
}

// A contribution as one line: its texts, then its facts that are not 0.
std::string contributionLine(const std::vector<std::string>& texts, const std::vector<std::int64_t>& facts) {
    std::string line;
    for (const std::string& text : texts) line += text + "|";
    for (std::size_t k = 0; k < facts.size(); ++k) {
        if (facts[k] != 0) line += std::string(analyticsDailyFactKeys[k]) + "=" + std::to_string(facts[k]) + " ";
    }
    return line + "\n";
}

// The lines of the rebuild's contributions of one source id, in packing order.
std::string resultLinesOf(const AnalyticsRebuildResult& result, const std::string& sourceId) {
    std::string lines;
    for (std::int64_t row = 0; row < result.contributionCount; ++row) {
        const auto first = result.contributionStrings.begin() + row * 6;
        if (*(first + 1) != sourceId) continue;
        std::vector<std::int64_t> facts(analyticsDailyFactKeys.size());
        for (std::size_t k = 0; k < facts.size(); ++k) {
            std::uint64_t bits = 0;
            for (int b = 7; b >= 0; --b)
                bits = (bits << 8) | result.contributionValues[static_cast<std::size_t>(row) * kPackedFactRowBytes +
                                                               k * 8 + static_cast<std::size_t>(b)];
            facts[k] = static_cast<std::int64_t>(bits);
        }
        lines += contributionLine(std::vector<std::string>(first, first + 6), facts);
    }
    return lines;
}

std::string ruleLines(const std::vector<AnalyticsContribution>& contributions) {
    std::string lines;
    for (const AnalyticsContribution& c : contributions) {
        std::vector<std::int64_t> facts(analyticsDailyFactKeys.size());
        for (std::size_t k = 0; k < facts.size(); ++k) facts[k] = c.facts.value(k);
        lines += contributionLine({c.sourceType, c.sourceId, c.factKey, c.businessDate, c.pointId, c.clientKey}, facts);
    }
    return lines;
}

// The rebuild meets each rental with its items and cash rows as the read
// hands the rentals on: the items that name their rental by parent in order
// of their parent, the others (named in the payload only, an untrimmed
// parent) held by key, the rental money cash rows read again by rowid. Edges: items of no rental before,
// between and after the rentals, a rental without items between two with
// items, a rental at each side of a read batch's end, a rental of the second
// block (past 16 384 rentals) whose cash row is deleted under one spelling
// and made again under the other, an undecodable and a deleted item. Each
// rental's contributions are the rule's over exactly its rows.
TEST_F(StoreSourceRowsTest, ARentalMeetsItsItemsAndCashRowsAcrossBlocksAndBatches) {
    const auto rentalPayload = [](const std::string& id) {
        return R"({"status":"closed","point_id":"p1","client_id":"c1","start_time":"2026-03-05T10:00:00Z",)"
               R"("end_time":"2026-03-05T12:00:00Z","total_amount":900,"payment_status":"paid",)"
               R"("payment_method":"cash","note":")" +
               id + R"("})";
    };
    const auto itemPayload = [](const std::string& rental, int price) {
        return R"({"rental_id":")" + rental + R"(","price":)" + std::to_string(price) +
               R"(,"status":"returned","start_time":"2026-03-05T10:00:00Z","end_time":"2026-03-05T12:00:00Z"})";
    };
    const std::string income = R"({"type":"income","amount":900,"payment_method":"card","date":"2026-03-05",)"
                               R"("entity_type":"rental","entity_id":"r16400","point_id":"p1"})";
    // The rentals looked at, with their live items in the order the rule
    // must meet them.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> targets = {
        {"r00000", {{"a0", 100}}},
        // b0 by its parent, b1 under " r08190", b2 in the payload only, b3
        // under "r08190 ": all but b0 held apart by their rental's key.
        {"r08190", {{"b0", 210}, {"b1", 220}, {"b2", 230}, {"b3", 240}}},
        {"r08191", {}},
        {"r08192", {{"c1", 310}, {"c2", 320}}},
        {"r16400", {{"a-first", 500}, {"z-old", 400}}},
    };
    const auto isTarget = [&targets](const std::string& id) {
        return std::any_of(targets.begin(), targets.end(), [&id](const auto& t) { return t.first == id; });
    };
    store("rental_points", "p1", R"({"name":"Точка"})", "upsert", 1, "2026-03-01T00:00:00Z");
    db().transaction([&] {
        for (int i = 0; i <= 16400; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "r%05d", i);
            store("rentals", id, isTarget(id) ? rentalPayload(id) : R"({"status":"booked"})", "upsert", 1,
                  "2026-03-01T00:00:00Z");
        }
        for (int i = 0; i < 8200; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "o%05d", i);
            store("cash_operations", id, kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });
    const std::string at = "2026-03-01T00:00:00Z";
    store("rental_items", "a0", itemPayload("r00000", 100), "upsert", 1, at, "r00000");
    store("rental_items", "b0", itemPayload("r08190", 210), "upsert", 1, at, "r08190");
    store("rental_items", "b1", itemPayload("r08190", 220), "upsert", 1, at, " r08190");
    store("rental_items", "b2", itemPayload("r08190", 230), "upsert", 1, at);
    store("rental_items", "b3", itemPayload("r08190", 240), "upsert", 1, at, "r08190 ");
    store("rental_items", "c1", itemPayload("r08192", 310), "upsert", 1, at, "r08192");
    store("rental_items", "c2", itemPayload("r08192", 320), "upsert", 1, at, "r08192");
    // Items of no rental: before, between and after the rentals' ids.
    store("rental_items", "x-before", itemPayload("a-none", 1), "upsert", 1, at, "a-none");
    store("rental_items", "x-between", itemPayload("r08190x", 2), "upsert", 1, at, "r08190x");
    store("rental_items", "x-after", itemPayload("zz", 3), "upsert", 1, at, "zz");
    store("rental_items", "a-first", itemPayload("r16400", 500), "upsert", 1, at, "r16400");
    store("rental_items", "m-broken", "not json", "upsert", 1, at, "r16400");
    store("rental_items", "n-gone", itemPayload("r16400", 70), "delete", 2, "2026-03-02T00:00:00Z", "r16400");
    store("rental_items", "z-old", itemPayload("r16400", 400), "upsert", 1, at);
    store("cash_operations", "o99999", income, "delete", 2, "2026-03-02T00:00:00Z");
    store("cash/operations", "o99999", income, "upsert", 3, "2026-03-03T00:00:00Z");

    AnalyticsRebuildRequest request;
    request.storePath = db().path().string();
    const AnalyticsRebuildResult result =
        runTask(computeAnalyticsProjection(request, ProjectionCheckpoint(), CancellationToken()));

    for (const auto& [id, items] : targets) {
        RentalContributionContext context;
        context.livePointIds = {"p1"};
        if (!items.empty()) {
            std::vector<AnalyticsSourceRow>& rows = context.itemsByRental[id];
            for (const auto& [itemId, price] : items) {
                const bool payloadOnly = itemId == "b2" || itemId == "z-old";
                rows.push_back(
                    testing::sourceRow(itemId, Json::parse(itemPayload(id, price)), payloadOnly ? std::string() : id));
            }
        }
        const AnalyticsSourceRow rentalRow = testing::sourceRow(id, Json::parse(rentalPayload(id)));
        const std::string withoutCash = ruleLines(rentalContributions(nullptr, id, &rentalRow, &context));
        std::string expected = withoutCash;
        if (id == "r16400") {
            context.cashOperationsByRental[id] = {testing::sourceRow("o99999", Json::parse(income))};
            expected = ruleLines(rentalContributions(nullptr, id, &rentalRow, &context));
            ASSERT_NE(expected, withoutCash);  // the cash row counts
        }
        for (const auto& [itemId, price] : items)
            EXPECT_NE(expected.find("item:" + itemId), std::string::npos) << expected;
        EXPECT_EQ(resultLinesOf(result, id), expected) << id;
    }
    for (const char* item : {"x-before", "x-between", "x-after", "m-broken", "n-gone"}) {
        for (std::size_t text = 2; text < result.contributionStrings.size(); text += 6)
            EXPECT_EQ(result.contributionStrings[text].find(item), std::string::npos) << item;
    }
    EXPECT_EQ(result.sourceRowCount, 1 + 16401 + 8200 + 14 + 2);
}

// The rental money cash rows a rentals batch brings from the read (noted
// before the read reaches the rentals) are those the join would read again
// by rowid: each rental's own, in the order noted (not the rowids' order),
// the batch's rentals each given theirs.
TEST_F(StoreSourceRowsTest, TheRentalsBatchBringsEachRentalsNotedCashRowsInTheirOrder) {
    const std::string at = "2026-03-01T00:00:00Z";
    for (const char* rental : {"r1", "r2", "r3"}) store("rentals", rental, R"({"status":"booked"})", "upsert", 1, at);
    for (const char* operation : {"o1", "o2", "o3", "o4"})
        store("cash_operations", operation, kExpense, "upsert", 1, at);
    const auto rowidOf = [this](const std::string& id) {
        return db().queryValue("SELECT rowid FROM next_entity_cache WHERE entity_id = ?", {id}).get<std::int64_t>();
    };
    StoreSourceReader reader(db().path(), nullptr);
    RentalSourceJoin join([&reader](std::int64_t rowid) { return reader.rowAt(rowid); });
    // Noted as the cash rows' loop would: r2's last row before its first.
    for (const auto& [rental, operation] :
         std::vector<std::pair<std::string, std::string>>{{"r2", "o3"}, {"r1", "o4"}, {"r2", "o1"}, {"r1", "o2"}}) {
        StoredSourceRow row("x", "", 1, std::nullopt, "{}");
        join.addCashRow(rental, rowidOf(operation), row);
        EXPECT_TRUE(row.entityId().empty());  // noted, not held
    }
    const std::shared_ptr<const RentalCashNotes> notes = join.shareCashNotes();
    StoredSourceBatch batch;
    while (reader.next(batch) && batch.type != "rentals") {
    }
    ASSERT_EQ(batch.type, "rentals");
    ASSERT_EQ(batch.rows.size(), 3u);
    StoredSourceBatch readAgain = batch;
    reader.joinCashOf(batch, *notes);
    ASSERT_TRUE(batch.cashJoined);
    EXPECT_FALSE(readAgain.cashJoined);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"r1", {"o4", "o2"}}, {"r2", {"o3", "o1"}}, {"r3", {}}};
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        const std::string rental(batch.rows[i].entityId());
        std::vector<StoredSourceRow> items;
        std::vector<StoredSourceRow> brought;
        std::vector<StoredSourceRow> again;
        join.takeRowsOf(rental, batch, i, items, brought);
        join.takeRowsOf(rental, readAgain, i, items, again);
        std::vector<std::string> broughtIds;
        for (const StoredSourceRow& row : brought) broughtIds.emplace_back(row.entityId());
        std::vector<std::string> againIds;
        for (const StoredSourceRow& row : again) againIds.emplace_back(row.entityId());
        EXPECT_EQ(broughtIds, expected.at(rental)) << rental;
        EXPECT_EQ(againIds, expected.at(rental)) << rental;
        for (std::size_t k = 0; k < std::min(brought.size(), again.size()); ++k)
            EXPECT_EQ(brought[k].payloadText(), again[k].payloadText());
    }
}

// The repair rule runs once the last cash rows are read: money taken on a
// repair not paid, in the cash rows' second read batch (past 8 192 rows),
// counts as held on it, as it does when the rows come in one batch (a
// capture), and the repair's own contribution stays last.
TEST_F(StoreSourceRowsTest, ARepairsMoneyInTheLastCashBatchReachesTheRepairRule) {
    const std::string at = "2026-03-01T00:00:00Z";
    store("rental_points", "p1", R"({"name":"Точка"})", "upsert", 1, at);
    store("repairs", "waiting",
          R"({"status":"completed","payment_status":"partial","payment_method":"card","total_amount":15,)"
          R"("created_at":"2026-03-02T10:00:00","closed_at":"2026-03-02T11:30:30","point_id":"p1"})",
          "upsert", 1, at);
    db().transaction([&] {
        for (int i = 0; i < 8200; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "o%05d", i);
            store("cash_operations", id, kExpense, "upsert", 1, at);
        }
    });
    store("cash_operations", "z-held",
          R"({"type":"income","category":"Предоплата за ремонт","amount":500.5,"payment_method":"cash",)"
          R"("date":"2026-03-03","point_id":"p1","entity_type":"repair_prepayment","entity_id":"waiting"})",
          "upsert", 1, at);
    const Json captured = capturedRows();
    AnalyticsRebuildRequest fromStore;
    fromStore.storePath = db().path().string();
    const AnalyticsRebuildResult read =
        runTask(computeAnalyticsProjection(fromStore, ProjectionCheckpoint(), CancellationToken()));
    AnalyticsRebuildRequest fromCapture;
    fromCapture.sourceRows = captured;
    const AnalyticsRebuildResult whole =
        runTask(computeAnalyticsProjection(fromCapture, ProjectionCheckpoint(), CancellationToken()));
    const std::string held = resultLinesOf(read, "z-held");
    EXPECT_NE(held.find("|held_money|2026-03-03|p1|"), std::string::npos) << held;
    EXPECT_EQ(held, resultLinesOf(whole, "z-held"));
    EXPECT_EQ(resultLinesOf(read, "waiting"), resultLinesOf(whole, "waiting"));
    ASSERT_GE(read.contributionCount, 1);
    EXPECT_EQ(read.contributionStrings[static_cast<std::size_t>(read.contributionCount - 1) * 6 + 1], "waiting");
    EXPECT_EQ(read.contributionStrings, whole.contributionStrings);
    EXPECT_EQ(read.contributionValues, whole.contributionValues);
}

// A cancel while the read runs ahead of the rebuild ends the rebuild there,
// at any of its checkpoints, with the read stopped; the next rebuild of the
// same store is whole.
TEST_F(StoreSourceRowsTest, ACancelWhileTheReadRunsAheadEndsTheRebuild) {
    db().transaction([&] {
        for (int i = 0; i < 20000; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "r%05d", i);
            store("rentals", id, R"({"status":"booked"})", "upsert", 1, "2026-03-01T00:00:00Z");
            if (i % 2 == 0) store("cash_operations", id, kExpense, "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });
    AnalyticsRebuildRequest request;
    request.storePath = db().path().string();
    int calls = 0;
    const AnalyticsRebuildResult whole = runTask(computeAnalyticsProjection(
        request, [&calls] { return cancelAtCall(&calls, 0); }, CancellationToken()));
    ASSERT_GT(calls, 40);  // the cash rows' and the rentals' loops
    for (const int cancelAt : {1, 2, calls / 2, calls}) {
        int cancelledCalls = 0;
        EXPECT_THROW(runTask(computeAnalyticsProjection(
                         request, [&] { return cancelAtCall(&cancelledCalls, cancelAt); }, CancellationToken())),
                     WorkerTaskCancelled)
            << cancelAt;
        EXPECT_EQ(cancelledCalls, cancelAt);
    }
    const AnalyticsRebuildResult again =
        runTask(computeAnalyticsProjection(request, ProjectionCheckpoint(), CancellationToken()));
    EXPECT_EQ(again.contributionStrings, whole.contributionStrings);
    EXPECT_EQ(again.sourceRowCount, 30000);
}

// The rebuild folds the clients block by block into the client rule's
// records: a row of the second block (past 16 384 clients) replaces the
// better-filled duplicate of its phone in the first block, an undecodable
// row is left out, and every other client keeps its contribution.
TEST_F(StoreSourceRowsTest, AClientOfALaterBlockReplacesItsDuplicateOfAnEarlierOne) {
    const std::string early = R"({"full_name":"Анна","phone":"+7 900 111-22-33","created_at":"2026-03-02T10:00:00Z"})";
    const std::string later = R"({"full_name":"Анна","phone":"89001112233","document_number":"4500 123456",)"
                              R"("club_card":true,"registration_point_id":"p1","created_at":"2026-03-01T09:00:00Z"})";
    db().transaction([&] {
        for (int i = 0; i < 16398; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "c%05d", i);
            store("clients", id, i == 1 ? early : R"({"full_name":"Борис","created_at":"2026-03-03T10:00:00Z"})",
                  "upsert", 1, "2026-03-01T00:00:00Z");
        }
    });
    store("clients", "c16398", "not json", "upsert", 1, "2026-03-01T00:00:00Z");
    store("clients", "c16399", later, "upsert", 1, "2026-03-01T00:00:00Z");

    AnalyticsRebuildRequest request;
    request.storePath = db().path().string();
    const AnalyticsRebuildResult result =
        runTask(computeAnalyticsProjection(request, ProjectionCheckpoint(), CancellationToken()));

    const std::string expected = ruleLines(clientContributions(
        {testing::sourceRow("c00001", Json::parse(early)), testing::sourceRow("c16399", Json::parse(later))}));
    EXPECT_NE(expected.find("|c16399|created|2026-03-01|p1|"), std::string::npos) << expected;
    EXPECT_NE(expected.find("club_cards_issued=1"), std::string::npos) << expected;
    EXPECT_EQ(resultLinesOf(result, "c16399"), expected);
    EXPECT_EQ(resultLinesOf(result, "c00001"), "");
    EXPECT_EQ(resultLinesOf(result, "c16398"), "");
    ASSERT_NE(resultLinesOf(result, "c16397"), "");
    EXPECT_EQ(resultLinesOf(result, "c16397"),
              ruleLines(clientContributions({testing::sourceRow(
                  "c16397", Json::parse(R"({"full_name":"Борис","created_at":"2026-03-03T10:00:00Z"})"))})));
    std::int64_t clientRows = 0;
    for (std::int64_t row = 0; row < result.contributionCount; ++row) {
        if (result.contributionStrings[static_cast<std::size_t>(row) * 6] == "client") ++clientRows;
    }
    EXPECT_EQ(clientRows, 16398);
    EXPECT_EQ(result.sourceRowCount, 16400);
}

}  // namespace
}  // namespace nurv
