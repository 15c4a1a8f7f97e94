#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/projection/store_source_rows.h"
#include "analytics/projection/worker_payload_map.h"
#include "cache/records/cash_row_tests.h"

#include "analytics/workers/persistent_worker_runtime.h"
#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/errors/errors_compute.h"
#include "core/json/lenient_values.h"
#include "core/platform/freed_memory.h"
#include "core/words/cash_payload_words.h"
#include "core/words/entity_types.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>

namespace nurv {

namespace {

constexpr const char* kProjectionRequestKey = "analytics-projection";
constexpr std::size_t kFactCount = analyticsDailyFactKeys.size();
static_assert(kFactCount * 8 == kPackedFactRowBytes);

void writeLittleEndian64(std::uint8_t* at, std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<std::uint8_t>(bits & 0xffu);
        bits >>= 8;
    }
}

const Json& capturedValue(const Json& row, std::size_t index) {
    static const Json absent;
    return index < row.size() ? row[index] : absent;
}

std::string capturedText(const Json& row, std::size_t index) { return jsonTextForm(capturedValue(row, index)); }

bool isCapturedDelete(const Json& row) {
    const Json& operation = capturedValue(row, 3);
    return toLowerText(trimText(operation.is_null() ? std::string("upsert") : jsonTextForm(operation))) == "delete";
}

// A number read leniently: an integer unchanged, a real truncated, a text
// parsed, anything else 0.
std::int64_t lenientCount(const Json& value) { return toIntLenient(value, 0); }

const Json& capturedPayloadField(const AnalyticsSourceRow& row, const char* key) {
    static const Json absent;
    const auto found = row.payload.find(key);
    return found == row.payload.end() ? absent : *found;
}

std::string linkedRentalKey(const AnalyticsSourceRow& row, const char* payloadKey) {
    if (!row.parentId.empty()) return row.parentId;
    return trimText(jsonTextForm(capturedPayloadField(row, payloadKey)));
}

const std::vector<AnalyticsSourceRow>& rowsOfType(const CapturedSourceSnapshot& snapshot, const char* type) {
    static const std::vector<AnalyticsSourceRow> none;
    const auto found = snapshot.rowsByType.find(type);
    return found == snapshot.rowsByType.end() ? none : found->second;
}

// What a computation read: freed on a later turn of the worker's loop, so
// that the reply goes out first and the host stages it meanwhile.
struct ReadRowsRelease {
    Json sourceRows;
    CapturedSourceSnapshot snapshot;
    RentalContributionContext context;
    RepairContributionSources repairSources;
};

void releaseAfterReply(std::shared_ptr<ReadRowsRelease> held) {
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop) return;  // no loop on this thread: freed here
    QMetaObject::invokeMethod(
        loop,
        [held = std::move(held)]() mutable {
            held.reset();
            // The season's rows were spread over the decoding threads'
            // heaps, which keep what is freed unless told.
            returnFreedHeapMemory();
        },
        Qt::QueuedConnection);
}

// The texts one after another in one buffer, each after its length (32-bit
// little-endian): one value in the reply where a list would hold a value
// and a text object for each.
Json packedTextList(const std::vector<std::string>& texts) {
    std::size_t size = 0;
    for (const std::string& text : texts) size += 4 + text.size();
    Json::binary_t packed;
    packed.reserve(size);
    for (const std::string& text : texts) {
        auto length = static_cast<std::uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) {
            packed.push_back(static_cast<std::uint8_t>(length & 0xffu));
            length >>= 8;
        }
        packed.insert(packed.end(), text.begin(), text.end());
    }
    return Json::binary(std::move(packed));
}

std::vector<std::string> unpackTextList(const Json::binary_t& packed) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < packed.size()) {
        if (packed.size() - at < 4) throw FormatError("Invalid packed analytics projection.");
        std::size_t length = 0;
        for (int i = 3; i >= 0; --i) length = (length << 8) | packed[at + static_cast<std::size_t>(i)];
        at += 4;
        if (packed.size() - at < length) throw FormatError("Invalid packed analytics projection.");
        texts.emplace_back(reinterpret_cast<const char*>(packed.data() + at), length);
        at += length;
    }
    return texts;
}

}  // namespace

AnalyticsContributionPacker::AnalyticsContributionPacker() : current_(kPackedChunkRows * kPackedFactRowBytes, 0) {
    for (std::size_t i = 0; i < kFactCount; ++i) factIndex_.emplace(std::string(analyticsDailyFactKeys[i]), i);
}

void AnalyticsContributionPacker::startContributionChunk() {
    chunks_.push_back(std::move(current_));
    current_.assign(kPackedChunkRows * kPackedFactRowBytes, 0);
    rowsInChunk_ = 0;
}

void AnalyticsContributionPacker::addAnalyticsContribution(const AnalyticsContribution& contribution) {
    if (finished_) throw StateError("Analytics contribution packer is already finished.");
    if (rowsInChunk_ == kPackedChunkRows) startContributionChunk();
    texts_.push_back(contribution.sourceType);
    texts_.push_back(contribution.sourceId);
    texts_.push_back(contribution.factKey);
    texts_.push_back(contribution.businessDate);
    texts_.push_back(contribution.pointId);
    texts_.push_back(contribution.clientKey);
    auto [daily, added] = dailyTotals_.try_emplace(AnalyticsDailyKey{contribution.businessDate, contribution.pointId});
    if (added) daily->second.assign(kFactCount, 0);
    std::uint8_t* row = current_.data() + rowsInChunk_ * kPackedFactRowBytes;
    for (const auto& [key, value] : contribution.facts) {
        const auto position = factIndex_.find(key);
        if (position == factIndex_.end()) continue;
        writeLittleEndian64(row + position->second * 8, value);
        daily->second[position->second] += value;
    }
    ++rowsInChunk_;
    ++totalRows_;
}

Json::binary_t AnalyticsContributionPacker::finishContributionValues() {
    if (!finished_) {
        if (rowsInChunk_ > 0) {
            current_.resize(rowsInChunk_ * kPackedFactRowBytes);
            chunks_.push_back(std::move(current_));
        }
        if (chunks_.empty()) chunks_.emplace_back();
        current_.clear();
        finished_ = true;
    }
    Json::binary_t joined;
    std::size_t size = 0;
    for (const std::vector<std::uint8_t>& chunk : chunks_) size += chunk.size();
    joined.reserve(size);
    for (const std::vector<std::uint8_t>& chunk : chunks_) joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

PackedDailyTotals AnalyticsContributionPacker::packDailyTotals() const {
    PackedDailyTotals packed;
    packed.count = static_cast<std::int64_t>(dailyTotals_.size());
    packed.values.resize(dailyTotals_.size() * kPackedFactRowBytes, 0);
    packed.strings.reserve(dailyTotals_.size() * 2);
    std::size_t index = 0;
    // std::map orders the keys by date, then point, by byte comparison.
    for (const auto& [key, sums] : dailyTotals_) {
        packed.strings.push_back(key.first);
        packed.strings.push_back(key.second);
        std::uint8_t* row = packed.values.data() + index * kPackedFactRowBytes;
        for (std::size_t k = 0; k < kFactCount; ++k) writeLittleEndian64(row + k * 8, sums[k]);
        ++index;
    }
    return packed;
}

int compareUtf8Text(const std::string& x, const std::string& y) {
    const std::size_t common = std::min(x.size(), y.size());
    const int bytes = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
    if (bytes != 0) return bytes < 0 ? -1 : 1;
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

int compareCapturedRows(const Json& a, const Json& b) {
    const bool aHas = a.size() >= 6 && !a[5].is_null();
    const bool bHas = b.size() >= 6 && !b[5].is_null();
    if (aHas != bHas) return aHas ? 1 : -1;
    if (aHas) {
        const int changed = compareUtf8Text(jsonTextForm(a[5]), jsonTextForm(b[5]));
        if (changed != 0) return changed;
    }
    const std::int64_t aRevision = toIntLenient(capturedValue(a, 4), 0);
    const std::int64_t bRevision = toIntLenient(capturedValue(b, 4), 0);
    if (aRevision != bRevision) return aRevision < bRevision ? -1 : 1;
    const int cached = compareUtf8Text(capturedText(a, 7), capturedText(b, 7));
    if (cached != 0) return cached;
    const int type = compareUtf8Text(capturedText(a, 0), capturedText(b, 0));
    if (type != 0) return type;
    return compareUtf8Text(capturedText(a, 1), capturedText(b, 1));
}

namespace {

// A value's text without a copy when it is a text already (`scratch` holds
// the converted form otherwise).
std::string_view capturedTextView(const Json& value, std::string& scratch) {
    if (value.is_string()) return value.get_ref<const std::string&>();
    scratch = value.is_null() ? std::string() : jsonTextForm(value);
    return scratch;
}

// A captured row with its trimmed entity id as a source row; none for a
// delete, a blank id or a payload that is no JSON object.
std::optional<AnalyticsSourceRow> parseCapturedRowWithId(const Json& row, std::string id) {
    try {
        if (!row.is_array() || row.size() <= 6 || isCapturedDelete(row)) return std::nullopt;
        AnalyticsSourceRow source;
        source.entityId = std::move(id);
        if (source.entityId.empty()) return std::nullopt;
        const Json& stored = row[2];
        // A stored text is parsed where it is, without a copy.
        Json payload = stored.is_string() ? Json::parse(stored.get_ref<const std::string&>())
                                          : Json::parse(stored.is_null() ? std::string("{}") : jsonTextForm(stored));
        if (!payload.is_object()) return std::nullopt;
        source.payload = std::move(payload);
        source.revision = toIntLenient(row[4], 1);
        if (!row[5].is_null()) source.changedAt = jsonTextForm(row[5]);
        source.parentId = row[6].is_null() ? std::string() : trimText(jsonTextForm(row[6]));
        return source;
    } catch (...) {
        return std::nullopt;
    }
}

// Runs `body` over [0, count) in contiguous ranges, one per thread (up to
// eight, at least `rowsPerThread` rows each), when there are enough rows to
// share; the first failure is rethrown once all ranges are done.
void forEachRangeOnThreads(std::size_t count, std::size_t rowsPerThread,
                           const std::function<void(std::size_t, std::size_t)>& body) {
    constexpr std::size_t kMaxThreads = 8;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::min<std::size_t>({kMaxThreads, cores, std::max<std::size_t>(1, count / rowsPerThread)});
    if (threads <= 1) {
        body(0, count);
        return;
    }
    const std::size_t step = (count + threads - 1) / threads;
    std::vector<std::exception_ptr> failures(threads);
    const auto run = [&](std::size_t part) {
        try {
            body(part * step, std::min(count, (part + 1) * step));
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t part = 1; part < threads; ++part) helpers.emplace_back(run, part);
    run(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace

QCoro::Task<void> periodicCancellationCheckpoint(const ProjectionCheckpoint& checkpoint, std::size_t index) {
    if (!isCancellationCheckpointIndex(index) || !checkpoint) co_return;
    QCoro::Task<void> check = checkpoint();
    co_await std::move(check);
}

// A type of fewer rows frees too little to be worth handing back at once
// (each hand-back walks the whole heap).
constexpr std::size_t kTrimAfterRows = 4096;

void SourceTypeGrouping::addCapturedRows(std::vector<Json>& rows, const CancellationToken* token) {
    // Each entity's newest row of this batch (its slot and the row's place),
    // found first; only those are decoded.
    std::vector<std::pair<std::size_t, std::size_t>> winners;
    std::unordered_map<std::size_t, std::size_t> winnerOfSlot;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        contributionCancellationCheckpoint(token, seen_++);
        const Json& row = rows[i];
        if (!row.is_array() || row.size() <= 6) continue;
        std::string scratch;
        const std::string_view id = trimmedView(capturedTextView(row[1], scratch));
        if (id.empty()) continue;
        const auto [known, added] = ids_.try_emplace(std::string(id), newest_.size());
        const std::size_t slot = known->second;
        if (added) {
            newest_.emplace_back();
            decoded_.emplace_back();
            deleted_.push_back(0);
        }
        const auto [pending, first] = winnerOfSlot.try_emplace(slot, winners.size());
        if (first) {
            if (added || compareCapturedRows(row, newest_[slot]) > 0) {
                winners.emplace_back(slot, i);
            } else {
                winnerOfSlot.erase(pending);
            }
        } else if (compareCapturedRows(row, rows[winners[pending->second].second]) > 0) {
            winners[pending->second].second = i;
        }
    }
    std::vector<std::optional<AnalyticsSourceRow>> decoded(winners.size());
    std::vector<char> deleted(winners.size(), 0);
    forEachRangeOnThreads(winners.size(), 4096, [&](std::size_t from, std::size_t to) {
        for (std::size_t w = from; w < to; ++w) {
            const auto [slot, at] = winners[w];
            const Json& row = rows[at];
            if (isCapturedDelete(row)) {
                deleted[w] = 1;
                continue;
            }
            std::string scratch;
            decoded[w] = parseCapturedRowWithId(row, std::string(trimmedView(capturedTextView(row[1], scratch))));
        }
    });
    for (std::size_t w = 0; w < winners.size(); ++w) {
        const auto [slot, at] = winners[w];
        decoded_[slot] = std::move(decoded[w]);
        deleted_[slot] = deleted[w];
        newest_[slot] = std::move(rows[at]);
        newest_[slot][2] = Json();
    }
    rows.clear();
}

void SourceTypeGrouping::moveInto(CapturedSourceSnapshot& snapshot, const CancellationToken* token) {
    const bool cash = type_ == "cash_operations";
    std::vector<AnalyticsSourceRow>& kept = snapshot.rowsByType[type_];
    for (std::size_t i = 0; i < decoded_.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        if (deleted_[i]) continue;
        if (cash) {
            snapshot.cashOperations.push_back(std::move(decoded_[i]));
        } else if (decoded_[i]) {
            kept.push_back(std::move(*decoded_[i]));
        }
    }
    if (kept.empty()) snapshot.rowsByType.erase(type_);
    const std::size_t entities = decoded_.size();
    ids_ = {};
    newest_ = {};
    decoded_ = {};
    deleted_ = {};
    // The freed rows go back to the system before the next type's decoding:
    // that allocates on the decoding threads' heaps, which would not reuse
    // this one's freed memory.
    if (entities >= kTrimAfterRows) returnFreedHeapMemory();
}

CapturedSourceSnapshot groupCapturedSourceRows(Json& rows, const CancellationToken* token) {
    // The rows' places by canonical type, the types in first-seen order.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> byType;
    std::unordered_map<std::string, std::size_t> typeIndex;
    if (rows.is_array()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            contributionCancellationCheckpoint(token, i);
            const Json& row = rows[i];
            if (!row.is_array() || row.size() <= 6) continue;
            std::string scratch;
            std::string type = canonicalEntityType(capturedTextView(row[0], scratch));
            if (!isAnalyticsSourceEntityType(type)) continue;
            const auto [known, added] = typeIndex.try_emplace(type, byType.size());
            if (added) byType.emplace_back(std::move(type), std::vector<std::size_t>());
            byType[known->second].second.push_back(i);
        }
    }
    contributionCancellationCheckpoint(token, 0);
    CapturedSourceSnapshot snapshot;
    for (auto& [type, places] : byType) {
        SourceTypeGrouping grouping(type);
        std::vector<Json> batch;
        batch.reserve(places.size());
        for (const std::size_t place : places) batch.push_back(std::move(rows[place]));
        grouping.addCapturedRows(batch, token);
        grouping.moveInto(snapshot, token);
    }
    // What is left of the capture is no source row.
    rows = Json::array();
    return snapshot;
}

QCoro::Task<AnalyticsRebuildResult> computeAnalyticsProjection(AnalyticsRebuildRequest request,
                                                               ProjectionCheckpoint checkpoint,
                                                               CancellationToken token) {
    if (request.debugDelayMs > 0) {
        QCoro::Task<void> delay = sleepFor(&Clock::system(), std::chrono::milliseconds(request.debugDelayMs));
        co_await std::move(delay);
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    const CancellationToken* flag = &token;
    std::int64_t sourceRowCount = 0;
    std::int64_t sourceGeneration = request.sourceGeneration;
    CapturedSourceSnapshot snapshot;
    if (!request.storePath.empty()) {
        StoreSourceSnapshot read = readStoreSourceRows(std::filesystem::path(request.storePath), flag);
        sourceRowCount = read.sourceRowCount;
        sourceGeneration = read.sourceGeneration;
        snapshot = std::move(read.rows);
    } else {
        sourceRowCount = request.sourceRows.is_array() ? static_cast<std::int64_t>(request.sourceRows.size()) : 0;
        snapshot = groupCapturedSourceRows(request.sourceRows, flag);
    }
    {
        QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, 0);
        co_await std::move(check);
    }
    AnalyticsContributionPacker packer;

    for (const AnalyticsContribution& contribution : clientContributions(rowsOfType(snapshot, "clients"), flag)) {
        packer.addAnalyticsContribution(contribution);
    }

    RentalContributionContext context;
    std::vector<AnalyticsSourceRow>& items = snapshot.rowsByType["rental_items"];
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (isCancellationCheckpointIndex(i)) {
            QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, i);
            co_await std::move(check);
        }
        const std::string key = linkedRentalKey(items[i], "rental_id");
        if (!key.empty()) context.itemsByRental[key].push_back(std::move(items[i]));
    }

    const EmployeeShiftDirectory directory =
        buildEmployeeShiftDirectory(rowsOfType(snapshot, "employees"), rowsOfType(snapshot, "cash_shifts"));
    std::vector<AnalyticsSourceRow> repairMoneyRows;
    for (std::size_t i = 0; i < snapshot.cashOperations.size(); ++i) {
        if (isCancellationCheckpointIndex(i)) {
            QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, i);
            co_await std::move(check);
        }
        std::optional<AnalyticsSourceRow> operation = std::move(snapshot.cashOperations[i]);
        if (!operation) continue;
        for (const AnalyticsContribution& contribution : cashOperationContributions(*operation, directory)) {
            packer.addAnalyticsContribution(contribution);
        }
        if (isRepairCashPayload(operation->payload)) repairMoneyRows.push_back(*operation);
        const std::string entityType = jsonTextForm(capturedPayloadField(*operation, "entity_type"));
        if (isBookingPrepaymentEntityType(entityType)) {
            context.prepaymentsByBooking[linkedRentalKey(*operation, "entity_id")].push_back(std::move(*operation));
        } else if (isRentalMoneyEntityType(entityType)) {
            const std::string key = linkedRentalKey(*operation, "entity_id");
            context.cashOperationsByRental[key].push_back(std::move(*operation));
        }
    }

    for (AnalyticsSourceRow& bike : snapshot.rowsByType["bikes"]) {
        std::string id = bike.entityId;
        context.bikesById[std::move(id)] = std::move(bike);
    }
    for (const AnalyticsSourceRow& point : rowsOfType(snapshot, "rental_points")) {
        if (!isDeletedSourceRow(point.payload)) context.livePointIds.insert(point.entityId);
    }

    // The rental rule reads the context only, so the rentals of a block are
    // computed on a few threads at once; the block's checkpoints run first and
    // its contributions are packed in the rentals' order.
    const std::vector<AnalyticsSourceRow>& rentals = rowsOfType(snapshot, "rentals");
    constexpr std::size_t kRentalBlock = 16384;
    for (std::size_t block = 0; block < rentals.size(); block += kRentalBlock) {
        const std::size_t end = std::min(rentals.size(), block + kRentalBlock);
        for (std::size_t i = block; i < end; ++i) {
            if (!isCancellationCheckpointIndex(i)) continue;
            QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, i);
            co_await std::move(check);
        }
        std::vector<std::vector<AnalyticsContribution>> computed(end - block);
        forEachRangeOnThreads(end - block, 2048, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const AnalyticsSourceRow& rental = rentals[block + i];
                computed[i] = rentalContributions(nullptr, rental.entityId, &rental, &context);
            }
        });
        for (const std::vector<AnalyticsContribution>& contributions : computed) {
            for (const AnalyticsContribution& contribution : contributions)
                packer.addAnalyticsContribution(contribution);
        }
    }

    // The repair rule is the last to read these rows: they are moved, not copied.
    RepairContributionSources repairSources;
    repairSources.repairs = std::move(snapshot.rowsByType["repairs"]);
    repairSources.repairServices = std::move(snapshot.rowsByType["repair_services"]);
    repairSources.repairParts = std::move(snapshot.rowsByType["repair_parts"]);
    repairSources.rentalPoints = std::move(snapshot.rowsByType["rental_points"]);
    repairSources.clients = std::move(snapshot.rowsByType["clients"]);
    repairSources.parts = std::move(snapshot.rowsByType["parts"]);
    repairSources.services = std::move(snapshot.rowsByType["services"]);
    repairSources.repairMoneyRows = std::move(repairMoneyRows);
    for (const AnalyticsContribution& contribution : repairContributions(repairSources, flag)) {
        packer.addAnalyticsContribution(contribution);
    }

    AnalyticsRebuildResult result;
    result.contributionValues = packer.finishContributionValues();
    PackedDailyTotals daily = packer.packDailyTotals();
    result.workerElapsedUs = static_cast<std::int64_t>(stopwatch.nsecsElapsed() / 1000);
    result.sourceGeneration = sourceGeneration;
    result.sourceRowCount = sourceRowCount;
    result.contributionCount = packer.totalRows();
    result.contributionStrings = std::move(packer.texts());
    result.dailyCount = daily.count;
    result.dailyStrings = std::move(daily.strings);
    result.dailyValues = std::move(daily.values);

    auto held = std::make_shared<ReadRowsRelease>();
    held->sourceRows = std::move(request.sourceRows);
    held->snapshot = std::move(snapshot);
    held->context = std::move(context);
    held->repairSources = std::move(repairSources);
    releaseAfterReply(std::move(held));
    co_return result;
}

AnalyticsRebuildRequest readAnalyticsRebuildRequest(Json payload) {
    AnalyticsRebuildRequest request;
    if (!payload.is_object()) return request;
    request.sourceGeneration = lenientCount(payload.value("source_generation", Json()));
    request.debugDelayMs = lenientCount(payload.value("debug_delay_ms", Json()));
    const auto store = payload.find("store_path");
    if (store != payload.end() && store->is_string()) request.storePath = store->get<std::string>();
    const auto rows = payload.find("source_rows");
    if (rows != payload.end() && rows->is_array()) request.sourceRows = std::move(*rows);
    return request;
}

namespace {

QCoro::Task<void> projectionWorkerCheckpoint(CancellationToken token) {
    QCoro::Task<void> check = checkWorkerCancellation(token);
    co_await std::move(check);
}

}  // namespace

QCoro::Task<AnalyticsRebuildResult> runAnalyticsProjectionTask(AnalyticsRebuildRequest request,
                                                               CancellationToken token) {
    ProjectionCheckpoint checkpoint = [token] { return projectionWorkerCheckpoint(token); };
    QCoro::Task<AnalyticsRebuildResult> run =
        computeAnalyticsProjection(std::move(request), std::move(checkpoint), token);
    co_return co_await std::move(run);
}

Json analyticsRebuildResultToMap(AnalyticsRebuildResult result) {
    Json map = objectWithRoomFor(9);
    map["source_generation"] = result.sourceGeneration;
    map["source_row_count"] = result.sourceRowCount;
    map["contribution_count"] = result.contributionCount;
    map["daily_count"] = result.dailyCount;
    map["worker_elapsed_us"] = result.workerElapsedUs;
    map["contribution_strings"] = packedTextList(result.contributionStrings);
    map["contribution_values"] = Json::binary(std::move(result.contributionValues));
    map["daily_strings"] = packedTextList(result.dailyStrings);
    map["daily_values"] = Json::binary(std::move(result.dailyValues));
    return map;
}

Json analyticsRebuildRequestToMap(AnalyticsRebuildRequest request) {
    Json map = objectWithRoomFor(4);
    map["source_generation"] = request.sourceGeneration;
    map["store_path"] = std::move(request.storePath);
    map["source_rows"] = std::move(request.sourceRows);
    map["debug_delay_ms"] = request.debugDelayMs;
    return map;
}

std::vector<std::string> readStringList(Json value) {
    if (value.is_binary()) return unpackTextList(value.get_binary());
    std::vector<std::string> texts;
    if (!value.is_array()) return texts;
    texts.reserve(value.size());
    for (Json& item : value) {
        if (item.is_string()) {
            texts.push_back(std::move(item.get_ref<std::string&>()));
        } else {
            texts.push_back(workerValueText(item));
        }
    }
    return texts;
}

AnalyticsRebuildResult readAnalyticsRebuildResult(Json value) {
    Json map = requirePrimitiveMap(std::move(value));
    const auto contributions = map.find("contribution_values");
    const auto daily = map.find("daily_values");
    if (contributions == map.end() || daily == map.end() || !contributions->is_binary() || !daily->is_binary()) {
        throw FormatError("Missing packed analytics buffers.");
    }
    AnalyticsRebuildResult result;
    result.sourceGeneration = lenientCount(map.value("source_generation", Json()));
    result.sourceRowCount = lenientCount(map.value("source_row_count", Json()));
    result.contributionCount = lenientCount(map.value("contribution_count", Json()));
    result.dailyCount = lenientCount(map.value("daily_count", Json()));
    result.workerElapsedUs = lenientCount(map.value("worker_elapsed_us", Json()));
    // The lists are moved out of the reply, not copied.
    const auto takeList = [&map](const char* key) {
        const auto found = map.find(key);
        return found == map.end() ? Json() : std::move(*found);
    };
    result.contributionStrings = readStringList(takeList("contribution_strings"));
    result.dailyStrings = readStringList(takeList("daily_strings"));
    result.contributionValues = std::move(contributions->get_binary());
    result.dailyValues = std::move(daily->get_binary());
    return result;
}

QCoro::Task<AnalyticsRebuildResult> startAnalyticsProjectionRebuild(AnalyticsRebuildRequest request,
                                                                    PersistentWorkerClient* worker) {
    if (!worker) throw ArgumentError("Invalid argument (worker): must not be null");
    PersistentWorkerClient* client = worker;
    PrimitivePayload payload{analyticsRebuildRequestToMap(std::move(request))};
    QCoro::Task<PersistentWorkerOutcome> run =
        client->runWorkerTask(kProjectionRequestKey, std::move(payload), kAnalyticsProjectionTaskType);
    PersistentWorkerOutcome outcome = co_await std::move(run);
    if (outcome.status != PersistentWorkerOutcomeStatus::completed || !outcome.value) {
        throw ReportRequestSuperseded(kProjectionRequestKey);
    }
    co_return readAnalyticsRebuildResult(std::move(*outcome.value));
}

}  // namespace nurv
