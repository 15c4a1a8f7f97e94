#pragma once
// The full rebuild's computation on the projection worker: the source rows
// of the entity cache in (read by the worker from the store's file in one
// snapshot, or handed in as captured rows), every contribution and daily
// total out,
// packed into flat text lists and two byte buffers of rows of the 29 daily
// facts (signed 64-bit little-endian each, 232 bytes a row), or the
// contributions written batch by batch into the store's staging table.
// The host side sends the request and reads the reply.

#include "analytics/projection/analytics_contribution_packer.h"
#include "analytics/projection/contribution_rules.h"
#include "analytics/workers/persistent_worker_client.h"
#include "analytics/workers/worker_values.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kAnalyticsProjectionTaskType = "analytics_projection_rebuild";

// The cores this process may run on (its CPU affinity), at least one.
std::size_t rebuildCoresAllowed();
// How many threads the rebuild shares `count` rows among: at least
// `rowsPerThread` rows each, up to eight, never more than the cores the
// process may run on (threads beyond them only take turns on the same cores).
std::size_t rebuildRangeThreads(std::size_t count, std::size_t rowsPerThread);

struct AnalyticsRebuildRequest {
    // The store's file: when set, the worker reads the source rows and their
    // generation there itself and `sourceRows` is not read.
    std::string storePath;
    Json sourceRows = Json::array();  // lists of 8 values as stored
    std::int64_t sourceGeneration = 0;
    std::int64_t debugDelayMs = 0;
    // When set, the contributions are written into the store's staging
    // table, which the host made empty, as they are made
    // (AnalyticsStagingWriter), none of them held, each with this build time;
    // the result says so. The host drops the table unless it switches it in.
    std::string stagingBuildTime;
};

struct AnalyticsRebuildResult {
    std::int64_t sourceGeneration = 0;
    std::int64_t sourceRowCount = 0;
    std::int64_t contributionCount = 0;
    std::int64_t dailyCount = 0;
    std::int64_t workerElapsedUs = 0;
    // The contributions are in the store's staging table, and the two lists
    // of the contributions are empty.
    bool contributionsStaged = false;
    std::vector<std::string> contributionStrings;  // 6 per contribution
    Json::binary_t contributionValues;
    std::vector<std::string> dailyStrings;  // 2 per daily total
    Json::binary_t dailyValues;
};

// The current rows of every source entity in a capture, by canonical type
// and entity id in first-seen order; the cash operations apart, one for each
// live one (none where its payload is no JSON object).
struct CapturedSourceSnapshot {
    std::map<std::string, std::vector<AnalyticsSourceRow>> rowsByType;
    std::vector<std::optional<AnalyticsSourceRow>> cashOperations;
};

// A live source row as stored, its payload still the stored text: a few
// hundred bytes where the decoded payload holds about a kilobyte, so that
// the rebuild holds the season in this form and decodes each row where its
// rule reads it. Its texts share one buffer.
class StoredSourceRow {
public:
    StoredSourceRow() = default;
    // `id` and `parentId` trimmed; an empty payload text stands for a row
    // that could not be read.
    StoredSourceRow(std::string_view id, std::string_view parentId, std::int64_t revision,
                    std::optional<std::string_view> changedAt, std::string_view payloadText);

    std::string_view entityId() const { return std::string_view(texts_).substr(0, idSize_); }
    std::string_view parentId() const { return std::string_view(texts_).substr(idSize_, parentSize_); }
    std::int64_t revision() const { return revision_; }
    std::optional<std::string_view> changedAt() const;
    std::string_view payloadText() const {
        return std::string_view(texts_).substr(idSize_ + parentSize_ + changedSize_);
    }

private:
    std::string texts_;  // id, parent id, changed at and payload one after another
    std::int64_t revision_ = 1;
    std::uint32_t idSize_ = 0;
    std::uint32_t parentSize_ = 0;
    std::uint32_t changedSize_ = 0;
    bool hasChangedAt_ = false;
};

// The row decoded; none where its payload is no JSON object.
std::optional<AnalyticsSourceRow> decodeStoredSourceRow(const StoredSourceRow& row);

// The same rows as a CapturedSourceSnapshot, not yet decoded.
struct StoredSourceSnapshot {
    std::map<std::string, std::vector<StoredSourceRow>> rowsByType;
    std::vector<StoredSourceRow> cashOperations;
};

// A few thousand live rows of one canonical type, in the type's order; the
// type's last batch is marked (it may be empty).
struct StoredSourceBatch {
    std::string type;
    std::vector<StoredSourceRow> rows;
    bool lastOfType = false;
    // Of a store's read: each row's rowid; with the rentals, the live items
    // that name each plainly by parent, in order of their ids: row i's are
    // joinedItems[joinedEnds[i - 1] .. joinedEnds[i]).
    std::vector<std::int64_t> rowids;
    std::vector<StoredSourceRow> joinedItems;
    std::vector<std::size_t> joinedEnds;
    // With the rentals, once the rebuild has noted its rental money cash
    // rows (RentalCashNotes): each rental's, read by the reader in the order
    // noted: row i's are joinedCash[joinedCashEnds[i - 1] .. joinedCashEnds[i]).
    bool cashJoined = false;
    std::vector<StoredSourceRow> joinedCash;
    std::vector<std::size_t> joinedCashEnds;
};
// Adds the type's rows to the snapshot's (the cash operations apart); `rows`
// is left empty.
void addStoredSourceType(StoredSourceSnapshot& snapshot, const std::string& type, std::vector<StoredSourceRow>& rows);

// Decodes the rows on a few threads at once; `rows` is left empty.
std::vector<AnalyticsSourceRow> decodeStoredSourceRows(std::vector<StoredSourceRow>& rows);
// Decodes a whole snapshot (the rows of a payload that is no JSON object
// are left out, a cash operation's keeps its place as none).
CapturedSourceSnapshot decodeStoredSourceSnapshot(StoredSourceSnapshot stored, const CancellationToken* token);

// Byte order of the UTF-8 texts; the shorter is smaller on a common prefix.
int compareUtf8Text(const std::string& x, const std::string& y);
// Newer captured row first: changed_at, revision, cached_at, entity_type,
// entity_id. Greater than 0 when `a` is newer.
int compareCapturedRows(const Json& a, const Json& b);
// What that comparison reads of a captured row, so that a row's order can be
// kept without the row.
struct CapturedRowOrder {
    std::optional<std::string> changedAt;
    std::int64_t revision = 0;
    std::string cachedAt;
    std::string type;
    std::string id;
};
CapturedRowOrder capturedRowOrder(const Json& row);
int compareCapturedRowOrders(const CapturedRowOrder& a, const CapturedRowOrder& b);

using ProjectionCheckpoint = std::function<QCoro::Task<void>()>;

// Items 0, 256, 512 ... of a loop are checkpoints.
constexpr bool isCancellationCheckpointIndex(std::size_t index) { return index % 256 == 0; }

// Runs the checkpoint before items 0, 256, 512 ... of a loop. A loop tests
// isCancellationCheckpointIndex first, so that no other item starts a task.
QCoro::Task<void> periodicCancellationCheckpoint(const ProjectionCheckpoint& checkpoint, std::size_t index);

// The rows of one canonical source type, handed in capture order batch by
// batch: each entity (by trimmed id) keeps its newest row (compareCapturedRows)
// as stored, a newest delete drops it. What is kept of a row beside its
// stored form is only what the comparison reads.
class SourceTypeGrouping {
public:
    explicit SourceTypeGrouping(std::string type) : type_(std::move(type)) {}
    // Takes the batch's rows (it is left empty); looks at the token every 256
    // rows.
    void addCapturedRows(std::vector<Json>& rows, const CancellationToken* token);
    // The type's live rows, in first-seen order; the grouping is left empty.
    std::vector<StoredSourceRow> takeRows(const CancellationToken* token);

private:
    std::string type_;
    std::unordered_map<std::string, std::size_t> ids_;
    std::vector<CapturedRowOrder> newest_;  // each entity's newest row's order
    std::vector<StoredSourceRow> stored_;
    std::vector<char> deleted_;
    std::size_t seen_ = 0;
};

// Groups the captured rows and frees them as it goes (`rows` is left an
// empty list); with a token, looks at it every 256 rows.
StoredSourceSnapshot groupCapturedStoredRows(Json& rows, const CancellationToken* token = nullptr);
// The same, decoded.
CapturedSourceSnapshot groupCapturedSourceRows(Json& rows, const CancellationToken* token = nullptr);

QCoro::Task<AnalyticsRebuildResult> computeAnalyticsProjection(AnalyticsRebuildRequest request,
                                                               ProjectionCheckpoint checkpoint,
                                                               CancellationToken token);

// Worker side.
AnalyticsRebuildRequest readAnalyticsRebuildRequest(Json payload);
QCoro::Task<AnalyticsRebuildResult> runAnalyticsProjectionTask(AnalyticsRebuildRequest request,
                                                               CancellationToken token);
Json analyticsRebuildResultToMap(AnalyticsRebuildResult result);

// Host side.
Json analyticsRebuildRequestToMap(AnalyticsRebuildRequest request);
// A list of texts, or the texts packed one after another, each after its
// length (the reply's form); fails with "Invalid packed analytics
// projection." on a packed list cut short.
std::vector<std::string> readStringList(Json value);
// Fails with "Missing packed analytics buffers." unless both buffers are
// byte buffers.
AnalyticsRebuildResult readAnalyticsRebuildResult(Json value);
// Runs the request on `worker` (the projection worker) under the
// key "analytics-projection"; a cancelled or stale outcome fails with
// ReportRequestSuperseded.
QCoro::Task<AnalyticsRebuildResult> startAnalyticsProjectionRebuild(AnalyticsRebuildRequest request,
                                                                    PersistentWorkerClient* worker);

}  // namespace nurv
