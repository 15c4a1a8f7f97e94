/*
 * Checks the full rebuild of the analytics projection at the level of its buffers: contributions
 * go into a packer, or captured rows go through the rebuild task, and the packed integers and
 * texts that come out are compared with hand-worked figures. The small builders make the input,
 * and one decoder reads any single fact back out of a packed buffer. Captured rows are grouped
 * into the newest live row per entity before contributions are made of them, so the grouping is
 * tested both alone and through the rebuild. The rest covers cancelling at checkpoints, the number
 * of threads and the reading of a rebuild's reply.
 */
#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/projection/analytics_sql_support.h"
#include "core/base/errors.h"
#include "core/database/analytics_fact_keys.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "projection_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;

// Reads one fact of one packed row. Rows lie end to end, each kPackedFactRowBytes long, and each
// fact takes eight bytes: fact 17 of row 2 starts 136 bytes into the third row. Nothing is
// bounds-checked here, so callers keep row and fact within the buffer.
std::int64_t packedFact(const Json::binary_t& buffer, std::size_t row, std::size_t fact) {
    std::uint64_t bits = 0;
    // The lowest byte is stored first, so the loop starts at byte 7 and each shift makes room for
    // the next lower one.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | buffer[row * kPackedFactRowBytes + fact * 8 + i];
    // The bits are gathered unsigned and cast only at the end, which brings negative facts such as
    // -250 back with their sign.
    return static_cast<std::int64_t>(bits);
}

// The source is the same for each contribution, so tests vary only the day and the facts; the
// client key is left as the type's default.
AnalyticsContribution packedContribution(std::string date, std::string point,
                                         std::map<std::string, std::int64_t> facts) {
    AnalyticsContribution contribution;
    contribution.sourceType = "rental";
    contribution.sourceId = "r";
    contribution.factKey = "item:x";
    contribution.businessDate = std::move(date);
    contribution.pointId = std::move(point);
    contribution.facts = std::move(facts);
    return contribution;
}

// The eight positions are type, id, payload, operation, revision, change time, parent id and cache
// time; the order is what gives each value its meaning. The payload travels as JSON text, and the
// parent id is null here, so an item names its rental in its payload. The Json parameters let a
// test pass null, as for a row without a change time.
Json capturedRow(const char* type, const char* id, Json payload, Json operation, Json revision, Json changedAt,
                 Json cachedAt = Json()) {
    return Json::array({type, id, payload.dump(), operation, revision, changedAt, Json(), cachedAt});
}

TEST(AnalyticsContributionPacker, ChunksOf512RowsInPackingOrder) {
    AnalyticsContributionPacker packer;
    // 513 is one row more than a chunk of 512, so rows 511 and 512 lie on either side of a chunk's
    // end and must still be adjacent in the joined buffer.
    for (int i = 0; i < 513; ++i)
        packer.addAnalyticsContribution(packedContribution("2026-03-02", "p", {{"rental_count", i}}));
    const Json::binary_t values = packer.finishContributionValues();
    ASSERT_EQ(values.size(), 513u * kPackedFactRowBytes);
    EXPECT_EQ(packedFact(values, 511, 2), 511);
    EXPECT_EQ(packedFact(values, 512, 2), 512);
    // Six texts belong to each contribution: source type, source id, fact key, date, point and
    // client key.
    EXPECT_EQ(packer.texts().size(), 513u * 6);
    // Finishing closes the packer to further contributions, while its texts and daily totals can
    // still be read.
    EXPECT_THROW(packer.addAnalyticsContribution(packedContribution("2026-03-02", "p", {})), StateError);
    const PackedDailyTotals daily = packer.packDailyTotals();
    EXPECT_EQ(daily.count, 1);
    // All rows share one day, so its total is 0 + 1 + ... + 512 = 131328.
    EXPECT_EQ(packedFact(daily.values, 0, 2), 512 * 513 / 2);
}

TEST(AnalyticsContributionPacker, DailyTotalsSortedSignedAndUnknownKeysIgnored) {
    AnalyticsContributionPacker packer;
    packer.addAnalyticsContribution(packedContribution("2026-03-03", "a", {{"expense_minor", -250}, {"bogus", 7}}));
    packer.addAnalyticsContribution(packedContribution("2026-03-02", "b", {{"repair_duration_minutes", 90}}));
    packer.addAnalyticsContribution(packedContribution("2026-03-02", "a", {{"rental_count", 1}}));
    packer.addAnalyticsContribution(packedContribution("2026-03-03", "a", {{"expense_minor", -50}}));
    const PackedDailyTotals daily = packer.packDailyTotals();
    // Days come out by date and then by point, whatever the order of adding: the day added first
    // is the last row here. Its two expenses, -250 and -50, sum to -300.
    EXPECT_EQ(daily.strings, (std::vector<std::string>{"2026-03-02", "a", "2026-03-02", "b", "2026-03-03", "a"}));
    EXPECT_EQ(packedFact(daily.values, 2, 17), -300);  // expense_minor
    EXPECT_EQ(packedFact(daily.values, 1, 28), 90);    // repair_duration_minutes
    const Json::binary_t values = packer.finishContributionValues();
    EXPECT_EQ(packedFact(values, 0, 17), -250);
    // Every other fact of the row is zero, which shows that the 7 under the unknown key landed in
    // no column.
    for (std::size_t fact = 0; fact < 29; ++fact) {
        if (fact != 17) {
            EXPECT_EQ(packedFact(values, 0, fact), 0);
        }
    }
}

// Contributions whose days follow each other, repeat, and share a date or a
// point with the one before: copied or moved in, each day sums its own, and
// the chunk holds every contribution's texts in order.
TEST(AnalyticsContributionPacker, EachDaySumsItsOwnContributionsCopiedOrMoved) {
    const std::vector<std::pair<std::string, std::string>> days = {
        {"2026-03-02", "a"}, {"2026-03-02", "a"}, {"2026-03-02", "b"}, {"2026-03-03", "b"}, {"2026-03-02", "a"},
        {"2026-03-03", "a"}, {"2026-03-03", "a"}, {"2026-03-02", "b"}, {"2026-03-02", ""},  {"2026-03-03", "b"}};
    // The map sorts by date and then point as the daily totals do, so the loop below can walk both
    // in step. For example, 2026-03-02 at point a occurs at indexes 0, 1 and 4 and sums 100 + 101
    // + 104 = 305; the day with the empty point sorts first with 108.
    std::map<std::pair<std::string, std::string>, std::int64_t> expected;
    std::vector<std::string> expectedTexts;
    AnalyticsContributionPacker copied;
    AnalyticsContributionPacker moved;
    for (std::size_t i = 0; i < days.size(); ++i) {
        AnalyticsContribution contribution =
            packedContribution(days[i].first, days[i].second, {{"rental_revenue_minor", 100 + i}});
        // The id is long enough that a string normally keeps it on the heap, so the move hands
        // over a buffer instead of copying a few inline characters.
        contribution.sourceId = "a-rental-of-a-long-identifier-" + std::to_string(i);
        contribution.clientKey = "id:" + std::to_string(i);
        expected[days[i]] += static_cast<std::int64_t>(100 + i);
        // The expected texts are taken before the contribution is moved from, since its strings
        // hold unspecified values afterwards. The copying packer gets its turn first for the same
        // reason.
        for (const std::string* text : {&contribution.sourceType, &contribution.sourceId, &contribution.factKey,
                                        &contribution.businessDate, &contribution.pointId, &contribution.clientKey})
            expectedTexts.push_back(*text);
        copied.addAnalyticsContribution(contribution);
        moved.addAnalyticsContribution(std::move(contribution));
    }
    EXPECT_EQ(copied.texts(), expectedTexts);
    EXPECT_EQ(moved.texts(), expectedTexts);
    for (AnalyticsContributionPacker* packer : {&copied, &moved}) {
        const PackedDailyTotals daily = packer->packDailyTotals();
        ASSERT_EQ(daily.count, static_cast<std::int64_t>(expected.size()));
        std::size_t row = 0;
        for (const auto& [day, sum] : expected) {
            EXPECT_EQ(daily.strings[row * 2], day.first);
            EXPECT_EQ(daily.strings[row * 2 + 1], day.second);
            EXPECT_EQ(packedFact(daily.values, row, 9), sum) << day.first << " " << day.second;
            ++row;
        }
    }
    EXPECT_EQ(copied.finishContributionValues(), moved.finishContributionValues());
}

TEST(ProjectionRebuildTask, NoCapturedRowsGiveEmptyBuffers) {
    // Without rows or a store path the task still returns a well-formed result, and it accepts an
    // empty checkpoint and a default token.
    const AnalyticsRebuildResult result =
        runTask(computeAnalyticsProjection(AnalyticsRebuildRequest{}, ProjectionCheckpoint(), CancellationToken()));
    EXPECT_EQ(result.contributionCount, 0);
    EXPECT_EQ(result.dailyCount, 0);
    EXPECT_TRUE(result.contributionValues.empty());
    EXPECT_TRUE(result.dailyValues.empty());
    EXPECT_NO_THROW(unpackAnalyticsRebuildResult(result));
}

TEST(ProjectionRebuildTask, AliasRowsAreOneEntityAndTheNewestWins) {
    const Json newer = {{"type", "expense"}, {"amount", 2}, {"date", "2026-03-02"}};
    const Json older = {{"type", "expense"}, {"amount", 1}, {"date", "2026-03-02"}};
    struct Case {
        Json rows;
        std::int64_t expense;  // 0: nothing
    };
    // The change time decides first: in the first case revision 1 beats revision 9 because it is
    // later. At equal times the higher revision wins, and a row without a time loses to a dated
    // one. In the last case the newest row is a delete, so the entity gives nothing. An amount of
    // 2 is packed as 200 minor units.
    const std::vector<Case> cases = {
        {Json::array({capturedRow("cash/operations", "c", older, "upsert", 9, "2026-03-01T00:00:00Z"),
                      capturedRow("cash_operations", "c", newer, "upsert", 1, "2026-03-02T00:00:00Z")}),
         200},
        {Json::array({capturedRow("cash_operations", "c", newer, "upsert", 2, "2026-03-02T00:00:00Z"),
                      capturedRow("cash/operations", "c", older, "upsert", 1, "2026-03-02T00:00:00Z")}),
         200},
        {Json::array({capturedRow("cash_operations", "c", newer, "upsert", 2, Json()),
                      capturedRow("cash/operations", "c", older, "upsert", 1, "2026-03-01T00:00:00Z")}),
         100},
        {Json::array({capturedRow("cash_operations", "c", newer, "upsert", 1, "2026-03-01T00:00:00Z"),
                      capturedRow("cash/operations", "c", older, "delete", 2, "2026-03-02T00:00:00Z")}),
         0},
    };
    for (const Case& c : cases) {
        AnalyticsRebuildRequest request;
        request.sourceRows = c.rows;
        const AnalyticsRebuildResult result =
            runTask(computeAnalyticsProjection(request, ProjectionCheckpoint(), CancellationToken()));
        EXPECT_EQ(result.contributionCount, c.expense ? 1 : 0) << c.rows.dump();
        if (c.expense) {
            EXPECT_EQ(packedFact(result.contributionValues, 0, 17), c.expense);
        }
        // Both rows are counted, although they are one entity and even when that entity is
        // deleted.
        EXPECT_EQ(result.sourceRowCount, 2);
    }
}

// The grouping frees the capture type by type and keeps, per type, the
// newest live row of each entity in first-seen order; a cash operation that
// does not decode still holds its place.
TEST(ProjectionRebuildTask, GroupingFreesTheCaptureAndKeepsEachTypesNewestRows) {
    const Json expense = {{"type", "expense"}, {"amount", 1}, {"date", "2026-03-02"}};
    Json rows = Json::array({
        capturedRow("rentals", "r2", {{"status", "closed"}}, "upsert", 1, "2026-03-01T00:00:00Z"),
        capturedRow("cash_operations", "c1", expense, "upsert", 1, "2026-03-01T00:00:00Z"),
        capturedRow("rentals", "r1", {{"status", "open"}}, "upsert", 1, "2026-03-01T00:00:00Z"),
        capturedRow("rental_items", "i1", {{"rental_id", "r1"}}, "upsert", 1, "2026-03-01T00:00:00Z"),
        capturedRow("rentals", "r2", {{"status", "paid"}}, "upsert", 2, "2026-03-02T00:00:00Z"),
        capturedRow("cash/operations", "c2", expense, "delete", 1, "2026-03-01T00:00:00Z"),
        Json::array({"cash_operations", "c3", "not json", "upsert", 1, "2026-03-01T00:00:00Z", Json(), Json()}),
        capturedRow("rental_items", "i1", {{"rental_id", "r1"}}, "delete", 2, "2026-03-02T00:00:00Z"),
        capturedRow("notes", "n1", {{"text", "x"}}, "upsert", 1, "2026-03-01T00:00:00Z"),
    });
    // The grouping empties the array it is given, so whatever a caller still needs from the rows
    // must be taken before this call.
    const CapturedSourceSnapshot snapshot = groupCapturedSourceRows(rows);
    EXPECT_TRUE(rows.is_array() && rows.empty());
    ASSERT_EQ(snapshot.rowsByType.count("rentals"), 1u);
    const std::vector<AnalyticsSourceRow>& rentals = snapshot.rowsByType.at("rentals");
    ASSERT_EQ(rentals.size(), 2u);
    // r2 keeps the place of its first row although a later row supplies its payload.
    EXPECT_EQ(rentals[0].entityId, "r2");
    EXPECT_EQ(rentals[0].payload.value("status", ""), "paid");
    EXPECT_EQ(rentals[1].entityId, "r1");
    // A type whose entities are all deleted has no entry at all, not an empty one.
    EXPECT_EQ(snapshot.rowsByType.count("rental_items"), 0u);
    EXPECT_EQ(snapshot.rowsByType.count("cash_operations"), 0u);
    // Cash operations are kept apart from the other types. The deleted c2 takes no place, while
    // the unreadable c3 stays as an empty optional.
    ASSERT_EQ(snapshot.cashOperations.size(), 2u);
    ASSERT_TRUE(snapshot.cashOperations[0].has_value());
    EXPECT_EQ(snapshot.cashOperations[0]->entityId, "c1");
    EXPECT_FALSE(snapshot.cashOperations[1].has_value());
}

// The count goes up before the throw, so the cancelling call is included in it. The count is at
// least 1 when compared, so a failAt of 0 never cancels.
QCoro::Task<void> countedCheckpoint(int* calls, int failAt) {
    ++*calls;
    if (*calls == failAt) throw WorkerTaskCancelled();
    co_return;
}

// The checkpoint runs once before the loops, then before items 0, 256, 512
// ... of the items', the cash operations' and the rentals' loops; a cancel at
// one ends the rebuild.
TEST(ProjectionRebuildTask, CheckpointsRunAtEvery256thItemOfEachLoop) {
    struct Case {
        int items;
        int operations;
        int rentals;
        int calls;
    };
    // In the last case 600 items stop at 0, 256 and 512, 300 operations at 0 and 256, and 513
    // rentals at 0, 256 and 512; with the call before the loops that makes 9.
    const std::vector<Case> cases = {
        {0, 0, 0, 1}, {1, 0, 0, 2}, {256, 0, 0, 2}, {257, 0, 0, 3}, {600, 300, 513, 1 + 3 + 2 + 3},
    };
    for (const Case& c : cases) {
        AnalyticsRebuildRequest request;
        const auto add = [&request](const char* type, const std::string& id, Json payload) {
            request.sourceRows.push_back(
                capturedRow(type, id.c_str(), std::move(payload), "upsert", 1, "2026-03-01T00:00:00Z"));
        };
        for (int i = 0; i < c.items; ++i) add("rental_items", "i" + std::to_string(i), {{"rental_id", "r0"}});
        for (int i = 0; i < c.operations; ++i)
            add("cash_operations", "c" + std::to_string(i),
                {{"type", "expense"}, {"amount", 1}, {"date", "2026-03-01"}});
        for (int i = 0; i < c.rentals; ++i)
            add("rentals", "r" + std::to_string(i), {{"status", "closed"}, {"start_time", "2026-03-01T10:00:00Z"}});
        int calls = 0;
        runTask(computeAnalyticsProjection(
            request, [&calls] { return countedCheckpoint(&calls, 0); }, CancellationToken()));
        EXPECT_EQ(calls, c.calls) << c.items << " " << c.operations << " " << c.rentals;
        // The second run cancels at the last call the first one counted, inside a loop; an empty
        // request has only the call before the loops.
        if (c.calls < 2) continue;
        int cancelledCalls = 0;
        EXPECT_THROW(runTask(computeAnalyticsProjection(
                         request, [&cancelledCalls, &c] { return countedCheckpoint(&cancelledCalls, c.calls); },
                         CancellationToken())),
                     WorkerTaskCancelled);
        // An equal count shows that no checkpoint runs after the one that threw.
        EXPECT_EQ(cancelledCalls, c.calls);
    }
}

// The calling thread's affinity set to the first `cores` of `from`.
void allowFirstCores(const cpu_set_t& from, int cores) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Allowed cores need not be numbered without gaps: from cores 2, 5 and 7, asking for two gives
    // 2 and 5.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (!CPU_ISSET(cpu, &from)) continue;
        CPU_SET(cpu, &allowed);
        ++taken;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
}

TEST(ProjectionRebuildTask, RangeThreadsFollowTheCoresTheProcessMayRunOn) {
    cpu_set_t original;
    CPU_ZERO(&original);
    // The mask is saved first, because the test narrows its own thread's affinity and has to put
    // it back.
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    const int available = CPU_COUNT(&original);
    ASSERT_GE(available, 1);
    EXPECT_EQ(rebuildCoresAllowed(), static_cast<std::size_t>(available));
    std::vector<int> counts = {1};
    if (available >= 2) counts.push_back(2);
    for (const int cores : counts) {
        allowFirstCores(original, cores);
        EXPECT_EQ(rebuildCoresAllowed(), static_cast<std::size_t>(cores));
        // Rows enough for eight threads: as many as the cores allowed.
        EXPECT_EQ(rebuildRangeThreads(8 * 4096, 2048), static_cast<std::size_t>(cores));
        // Too few rows to share: one thread.
        EXPECT_EQ(rebuildRangeThreads(4095, 4096), 1u);
    }
    // The full mask returns before the last expectation, which counts on all available cores, and
    // before later tests run on this thread.
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    // With plenty of rows the threads stop at eight: 16 cores give 8, 4 cores give 4.
    EXPECT_EQ(rebuildRangeThreads(100 * 2048, 2048), std::min<std::size_t>(8, static_cast<std::size_t>(available)));
}

TEST(ProjectionRebuildTask, CompareUtf8TextIsByteOrder) {
    EXPECT_LT(compareUtf8Text("a", "b"), 0);
    EXPECT_LT(compareUtf8Text("ab", "abc"), 0);
    // The Cyrillic letter starts with byte 0xD1, above the 0x7A of z, so bytes must be compared as
    // unsigned.
    EXPECT_GT(compareUtf8Text("я", "z"), 0);
    EXPECT_EQ(compareUtf8Text("", ""), 0);
}

TEST(ProjectionRebuildTask, RepliesAreReadAndChecked) {
    AnalyticsRebuildResult result;
    result.contributionCount = 1;
    result.contributionStrings = {"rental", "r", "item:x", "2026-03-02", "", ""};
    result.contributionValues.assign(kPackedFactRowBytes, 0);
    const AnalyticsRebuildResult read = readAnalyticsRebuildResult(analyticsRebuildResultToMap(result));
    EXPECT_EQ(read.contributionStrings, result.contributionStrings);
    EXPECT_NO_THROW(unpackAnalyticsRebuildResult(read));
    AnalyticsRebuildResult shortBuffer = read;
    // One byte short of a whole row no longer matches the contribution count, and unpacking
    // refuses it.
    shortBuffer.contributionValues.pop_back();
    EXPECT_THROW(unpackAnalyticsRebuildResult(shortBuffer), FormatError);
    Json missing = analyticsRebuildResultToMap(result);
    // An array in place of the binary buffer is treated as a missing buffer.
    missing["daily_values"] = Json::array();
    try {
        readAnalyticsRebuildResult(missing);
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Missing packed analytics buffers.");
    }
    EXPECT_THROW(readAnalyticsRebuildResult(Json::array()), FormatError);
    Json cut = analyticsRebuildResultToMap(result);
    // The texts travel as one binary value, and a cut one is refused already when the reply is
    // read.
    cut["contribution_strings"].get_binary().pop_back();
    EXPECT_THROW(readAnalyticsRebuildResult(cut), FormatError);
    Json lenient = analyticsRebuildResultToMap(result);
    // Counts are read leniently: a numeric text is accepted, and a fraction loses its decimals, so
    // 0.9 becomes 0.
    lenient["contribution_count"] = "1";
    lenient["daily_count"] = 0.9;
    EXPECT_EQ(readAnalyticsRebuildResult(lenient).contributionCount, 1);
    EXPECT_EQ(readAnalyticsRebuildResult(lenient).dailyCount, 0);
}

TEST(ProjectionRebuildTask, MillisecondFiguresKeepOneDecimal) {
    // Trailing zeros are dropped down to one decimal: 5100 microseconds give 5.1, but 5000 keep
    // the zero in 5.0.
    EXPECT_EQ(formatMicrosAsMillis(5000), "5.0");
    EXPECT_EQ(formatMicrosAsMillis(5123), "5.123");
    EXPECT_EQ(formatMicrosAsMillis(5100), "5.1");
    EXPECT_EQ(formatMicrosAsMillis(0), "0.0");
}

}  // namespace
}  // namespace nurv
