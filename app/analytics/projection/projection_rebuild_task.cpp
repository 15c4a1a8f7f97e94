#include "analytics/projection/projection_rebuild_task.h"
#include "analytics/projection/rental_source_join.h"
#include "analytics/projection/source_read_ahead.h"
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

#include <sched.h>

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
#include <unordered_set>

namespace nurv {

namespace {

constexpr const char* kProjectionRequestKey = "analytics-projection";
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

const Json& capturedPayloadField(const AnalyticsSourceRow& row, std::string_view key) {
    static const Json absent;
    const Json* found = findMember(row.payload, key);
    return found == nullptr ? absent : *found;
}

std::string linkedRentalKey(std::string_view parentId, const PayloadMembers& payload, const char* payloadKey) {
    if (!parentId.empty()) return std::string(parentId);
    return trimText(jsonTextForm(payload.member(payloadKey)));
}

std::string linkedRentalKey(const AnalyticsSourceRow& row, const char* payloadKey) {
    return linkedRentalKey(row.parentId, DecodedPayloadMembers(row.payload), payloadKey);
}

// What a computation read: freed on a later turn of the worker's loop, so
// that the reply goes out first and the host stages it meanwhile.
struct ReadRowsRelease {
    Json sourceRows;
    RentalContributionContext context;
    StoredRepairContributionSources repairSources;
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

int compareUtf8Text(const std::string& x, const std::string& y) {
    const std::size_t common = std::min(x.size(), y.size());
    const int bytes = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
    if (bytes != 0) return bytes < 0 ? -1 : 1;
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

CapturedRowOrder capturedRowOrder(const Json& row) {
    CapturedRowOrder order;
    if (row.size() >= 6 && !row[5].is_null()) order.changedAt = jsonTextForm(row[5]);
    order.revision = toIntLenient(capturedValue(row, 4), 0);
    order.cachedAt = capturedText(row, 7);
    order.type = capturedText(row, 0);
    order.id = capturedText(row, 1);
    return order;
}

int compareCapturedRowOrders(const CapturedRowOrder& a, const CapturedRowOrder& b) {
    if (a.changedAt.has_value() != b.changedAt.has_value()) return a.changedAt ? 1 : -1;
    if (a.changedAt) {
        const int changed = compareUtf8Text(*a.changedAt, *b.changedAt);
        if (changed != 0) return changed;
    }
    if (a.revision != b.revision) return a.revision < b.revision ? -1 : 1;
    const int cached = compareUtf8Text(a.cachedAt, b.cachedAt);
    if (cached != 0) return cached;
    const int type = compareUtf8Text(a.type, b.type);
    if (type != 0) return type;
    return compareUtf8Text(a.id, b.id);
}

int compareCapturedRows(const Json& a, const Json& b) {
    return compareCapturedRowOrders(capturedRowOrder(a), capturedRowOrder(b));
}

namespace {

// A value's text without a copy when it is a text already (`scratch` holds
// the converted form otherwise).
std::string_view capturedTextView(const Json& value, std::string& scratch) {
    if (value.is_string()) return value.get_ref<const std::string&>();
    scratch = value.is_null() ? std::string() : jsonTextForm(value);
    return scratch;
}

// A live captured row with its trimmed entity id, its payload as its stored
// text; a row whose columns cannot be read keeps an empty text, which
// decodes to none.
StoredSourceRow storedRowOf(const Json& row, std::string_view id) {
    try {
        std::string scratch;
        const Json& payload = row[2];
        const std::string_view text =
            payload.is_string()
                ? std::string_view(payload.get_ref<const std::string&>())
                : std::string_view(scratch = payload.is_null() ? std::string("{}") : jsonTextForm(payload));
        std::optional<std::string> changedAt;
        if (!row[5].is_null()) changedAt = jsonTextForm(row[5]);
        const std::string parentId = row[6].is_null() ? std::string() : trimText(jsonTextForm(row[6]));
        return StoredSourceRow(id, parentId, toIntLenient(row[4], 1), changedAt, text);
    } catch (...) {
        return StoredSourceRow(id, std::string_view(), 1, std::nullopt, std::string_view());
    }
}

}  // namespace

std::size_t rebuildCoresAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const int cores = CPU_COUNT(&allowed);
        if (cores > 0) return static_cast<std::size_t>(cores);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t rebuildRangeThreads(std::size_t count, std::size_t rowsPerThread) {
    constexpr std::size_t kMaxThreads = 8;
    return std::min<std::size_t>({kMaxThreads, rebuildCoresAllowed(),
                                  std::max<std::size_t>(1, count / std::max<std::size_t>(1, rowsPerThread))});
}

namespace {

// Runs `body` over [0, count) in contiguous ranges, one per thread
// (rebuildRangeThreads), when there are enough rows to share; the first
// failure is rethrown once all ranges are done.
void forEachRangeOnThreads(std::size_t count, std::size_t rowsPerThread,
                           const std::function<void(std::size_t, std::size_t)>& body) {
    const std::size_t threads = rebuildRangeThreads(count, rowsPerThread);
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
    // found first; only those are kept.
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
            stored_.emplace_back();
            deleted_.push_back(0);
        }
        const auto [pending, first] = winnerOfSlot.try_emplace(slot, winners.size());
        if (first) {
            if (added || compareCapturedRowOrders(capturedRowOrder(row), newest_[slot]) > 0) {
                winners.emplace_back(slot, i);
            } else {
                winnerOfSlot.erase(pending);
            }
        } else if (compareCapturedRows(row, rows[winners[pending->second].second]) > 0) {
            winners[pending->second].second = i;
        }
    }
    for (const auto& [slot, at] : winners) {
        Json& row = rows[at];
        deleted_[slot] = isCapturedDelete(row) ? 1 : 0;
        if (deleted_[slot]) {
            stored_[slot] = StoredSourceRow();
        } else {
            std::string scratch;
            stored_[slot] = storedRowOf(row, trimmedView(capturedTextView(row[1], scratch)));
        }
        newest_[slot] = capturedRowOrder(row);
    }
    rows.clear();
}

std::vector<StoredSourceRow> SourceTypeGrouping::takeRows(const CancellationToken* token) {
    std::vector<StoredSourceRow> kept;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        if (!deleted_[i]) kept.push_back(std::move(stored_[i]));
    }
    const std::size_t entities = stored_.size();
    ids_ = {};
    newest_ = {};
    stored_ = {};
    deleted_ = {};
    if (entities >= kTrimAfterRows) returnFreedHeapMemory();
    return kept;
}

void addStoredSourceType(StoredSourceSnapshot& snapshot, const std::string& type, std::vector<StoredSourceRow>& rows) {
    std::vector<StoredSourceRow>& kept =
        type == "cash_operations" ? snapshot.cashOperations : snapshot.rowsByType[type];
    if (kept.empty()) {
        kept = std::move(rows);
    } else {
        std::move(rows.begin(), rows.end(), std::back_inserter(kept));
    }
    if (kept.empty() && type != "cash_operations") snapshot.rowsByType.erase(type);
    rows = {};
}

StoredSourceRow::StoredSourceRow(std::string_view id, std::string_view parentId, std::int64_t revision,
                                 std::optional<std::string_view> changedAt, std::string_view payloadText)
    : revision_(revision),
      idSize_(static_cast<std::uint32_t>(id.size())),
      parentSize_(static_cast<std::uint32_t>(parentId.size())),
      changedSize_(static_cast<std::uint32_t>(changedAt ? changedAt->size() : 0)),
      hasChangedAt_(changedAt.has_value()) {
    texts_.reserve(id.size() + parentId.size() + changedSize_ + payloadText.size());
    texts_.append(id).append(parentId).append(changedAt.value_or(std::string_view())).append(payloadText);
}

std::optional<std::string_view> StoredSourceRow::changedAt() const {
    if (!hasChangedAt_) return std::nullopt;
    return std::string_view(texts_).substr(idSize_ + parentSize_, changedSize_);
}

std::optional<AnalyticsSourceRow> decodeStoredSourceRow(const StoredSourceRow& row) {
    try {
        if (row.entityId().empty()) return std::nullopt;
        // The cache's own reader of plain JSON: the payloads are most of a
        // rebuild's decoding.
        std::optional<Json> payload = tryParseJson(row.payloadText());
        if (!payload || !payload->is_object()) return std::nullopt;
        AnalyticsSourceRow source;
        source.entityId = std::string(row.entityId());
        source.payload = std::move(*payload);
        source.revision = row.revision();
        if (const std::optional<std::string_view> changedAt = row.changedAt())
            source.changedAt = std::string(*changedAt);
        source.parentId = std::string(row.parentId());
        return source;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// The rows decoded on a few threads at once, in their order; the stored
// ones are freed after, on this thread (a free on another thread than the
// allocating one waits for that heap's lock).
std::vector<std::optional<AnalyticsSourceRow>> decodeEachStoredRow(std::vector<StoredSourceRow>& rows) {
    std::vector<std::optional<AnalyticsSourceRow>> decoded(rows.size());
    forEachRangeOnThreads(rows.size(), 4096, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            decoded[i] = decodeStoredSourceRow(rows[i]);
        }
    });
    rows = {};
    return decoded;
}

// A few rows decoded on this thread, the stored ones kept.
std::vector<AnalyticsSourceRow> decodeLiveStoredRows(const std::vector<StoredSourceRow>& rows) {
    std::vector<AnalyticsSourceRow> live;
    live.reserve(rows.size());
    for (const StoredSourceRow& row : rows) {
        if (std::optional<AnalyticsSourceRow> decoded = decodeStoredSourceRow(row)) live.push_back(std::move(*decoded));
    }
    return live;
}

// Frees decoded rows on a few threads at once: their many small blocks,
// freed on one thread, would hold up the rebuild about as long as their
// decoding did.
template <typename Row>
void freeOnThreads(std::vector<Row>& rows) {
    forEachRangeOnThreads(rows.size(), 2048, [&rows](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) rows[i] = Row();
    });
    rows = {};
}

// Where one live cash row of a rebuild goes: its contributions, and
// whether it is a repair's money, a booking's prepayment or a rental's money
// (with the key of the booking or rental it names).
struct CashRowRoute {
    bool live = false;
    std::vector<AnalyticsContribution> contributions;
    bool repairMoney = false;
    bool bookingPrepayment = false;
    bool rentalMoney = false;
    std::string linkedKey;
};

CashRowRoute routeCashRow(const StoredSourceRow& row, const PayloadMembers& payload,
                          const EmployeeShiftDirectorySource& directory) {
    CashRowRoute route;
    route.live = true;
    const std::string entityId(row.entityId());
    route.contributions = cashOperationContributions(entityId, row.changedAt(), payload, directory);
    route.repairMoney = isRepairCashPayload(payload);
    const std::string entityType = jsonTextForm(payload.member("entity_type"));
    route.bookingPrepayment = isBookingPrepaymentEntityType(entityType);
    route.rentalMoney = !route.bookingPrepayment && isRentalMoneyEntityType(entityType);
    if (route.bookingPrepayment || route.rentalMoney)
        route.linkedKey = linkedRentalKey(row.parentId(), payload, "entity_id");
    return route;
}

// Each batch of client rows is decoded on a few threads into the client
// rule's records, its rows decoded and freed there, and folded in the rows'
// order; only the clients of the repairs are kept whole (the repair rule
// looks them up by its repairs' client ids), the others left to the caller.
class ClientRowsFold {
public:
    explicit ClientRowsFold(StoredRepairContributionSources& repairSources) : repairSources_(repairSources) {
        for (const StoredSourceRow& stored : repairSources.repairs) {
            if (const std::optional<AnalyticsSourceRow> repair = decodeStoredSourceRow(stored))
                repairClients_.insert(trimText(jsonTextForm(capturedPayloadField(*repair, "client_id"))));
        }
    }

    void add(std::vector<StoredSourceRow>& rows, const CancellationToken* token) {
        constexpr std::size_t kClientBlock = 16384;
        for (std::size_t block = 0; block < rows.size(); block += kClientBlock) {
            const std::size_t count = std::min(rows.size(), block + kClientBlock) - block;
            std::vector<std::optional<ClientRuleRecord>> records(count);
            std::vector<char> kept(count, 0);
            forEachRangeOnThreads(count, 2048, [&](std::size_t from, std::size_t to) {
                // The rule's members read from each payload's text; a text
                // that reader leaves is decoded whole.
                ListedPayloadMembers members(kClientRuleMembers);
                for (std::size_t i = from; i < to; ++i) {
                    const StoredSourceRow& row = rows[block + i];
                    if (row.entityId().empty()) continue;
                    const std::string entityId(row.entityId());
                    if (members.read(row.payloadText())) {
                        records[i] = readClientRuleRecord(entityId, members);
                    } else if (const std::optional<AnalyticsSourceRow> client = decodeStoredSourceRow(row)) {
                        records[i] = readClientRuleRecord(*client);
                    } else {
                        continue;
                    }
                    kept[i] = repairClients_.contains(entityId) ? 1 : 0;
                }
            });
            for (std::size_t i = 0; i < count; ++i) {
                contributionCancellationCheckpoint(token, seen_++);
                if (kept[i]) repairSources_.clients.push_back(std::move(rows[block + i]));
                if (records[i]) fold_.add(*records[i]);
            }
        }
    }

    void packInto(AnalyticsContributionPacker& packer, const CancellationToken* token) const {
        for (AnalyticsContribution& contribution : fold_.contributions(token)) {
            packer.addAnalyticsContribution(std::move(contribution));
        }
    }

private:
    StoredRepairContributionSources& repairSources_;
    std::unordered_set<std::string> repairClients_;
    ClientRuleFold fold_;
    std::size_t seen_ = 0;
};

// The rows of every list, moved into one; the lists go.
std::vector<StoredSourceRow> joinedRows(std::vector<std::vector<StoredSourceRow>>& lists) {
    std::size_t count = 0;
    for (const std::vector<StoredSourceRow>& rows : lists) count += rows.size();
    std::vector<StoredSourceRow> joined;
    joined.reserve(count);
    for (std::vector<StoredSourceRow>& rows : lists) std::move(rows.begin(), rows.end(), std::back_inserter(joined));
    lists = {};
    return joined;
}

// Decodes a block of a batch's rentals' items and cash rows into the
// context, computes the block on a few threads at once (the rule reads the
// context only, and of each rental's payload its listed members), packs its
// contributions in the rentals' order and frees what it decoded; gives
// back the stored items and cash rows, done with (the rentals stay in the
// batch).
std::vector<StoredSourceRow> packRentalBlock(StoredSourceBatch& batch, std::size_t block, std::size_t count,
                                             RentalSourceJoin& join, RentalContributionContext& context,
                                             AnalyticsContributionPacker& packer) {
    std::vector<StoredSourceRow>& rentals = batch.rows;
    std::vector<std::vector<StoredSourceRow>> storedItems(count);
    std::vector<std::vector<StoredSourceRow>> storedCash(count);
    for (std::size_t i = 0; i < count; ++i) {
        join.takeRowsOf(std::string(rentals[block + i].entityId()), batch, block + i, storedItems[i], storedCash[i]);
    }
    std::vector<std::vector<AnalyticsSourceRow>> items(count);
    std::vector<std::vector<AnalyticsSourceRow>> cash(count);
    forEachRangeOnThreads(count, 2048, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            items[i] = decodeLiveStoredRows(storedItems[i]);
            cash[i] = decodeLiveStoredRows(storedCash[i]);
            // A row of another key of the same hash is not the rental's.
            const std::string_view id = rentals[block + i].entityId();
            std::erase_if(cash[i],
                          [id](const AnalyticsSourceRow& row) { return linkedRentalKey(row, "entity_id") != id; });
        }
    });
    context.itemsByRental.clear();
    context.cashOperationsByRental.clear();
    // A rental without an id is read as no rental (decodeStoredSourceRow).
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id(rentals[block + i].entityId());
        if (id.empty()) continue;
        if (!storedItems[i].empty()) context.itemsByRental[id] = std::move(items[i]);
        if (!cash[i].empty()) context.cashOperationsByRental[id] = std::move(cash[i]);
    }
    std::vector<StoredSourceRow> spent = joinedRows(storedItems);
    std::vector<StoredSourceRow> spentCash = joinedRows(storedCash);
    std::move(spentCash.begin(), spentCash.end(), std::back_inserter(spent));
    std::vector<std::vector<AnalyticsContribution>> computed(count);
    forEachRangeOnThreads(count, 2048, [&](std::size_t from, std::size_t to) {
        // The rule's members read from each rental's text; a text that
        // reader leaves is decoded whole, one that is no object is no rental.
        ListedPayloadMembers members(kRentalRuleMembers);
        for (std::size_t i = from; i < to; ++i) {
            const StoredSourceRow& rental = rentals[block + i];
            if (rental.entityId().empty()) continue;
            const std::string id(rental.entityId());
            if (members.read(rental.payloadText())) {
                computed[i] = rentalContributions(id, members, context);
            } else if (const std::optional<AnalyticsSourceRow> decoded = decodeStoredSourceRow(rental)) {
                computed[i] = rentalContributions(nullptr, id, &*decoded, &context);
            }
        }
    });
    // Their texts move into the packer's chunk.
    for (std::vector<AnalyticsContribution>& contributions : computed) {
        for (AnalyticsContribution& contribution : contributions)
            packer.addAnalyticsContribution(std::move(contribution));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id(rentals[block + i].entityId());
        if (id.empty()) continue;
        if (const auto found = context.itemsByRental.find(id); found != context.itemsByRental.end())
            items[i] = std::move(found->second);
        if (const auto found = context.cashOperationsByRental.find(id); found != context.cashOperationsByRental.end())
            cash[i] = std::move(found->second);
    }
    context.itemsByRental.clear();
    context.cashOperationsByRental.clear();
    freeOnThreads(items);
    freeOnThreads(cash);
    freeOnThreads(computed);
    return spent;
}

// The batches of the store's read, or of a capture grouped at once (each
// type one batch).
class SourceBatches {
public:
    SourceBatches(AnalyticsRebuildRequest& request, const CancellationToken* token) {
        if (!request.storePath.empty()) {
            reader_ = std::make_unique<SourceReadAhead>(
                std::make_unique<StoreSourceReader>(std::filesystem::path(request.storePath), nullptr));
            token_ = token;
            return;
        }
        capturedRows_ = request.sourceRows.is_array() ? static_cast<std::int64_t>(request.sourceRows.size()) : 0;
        captured_ = groupCapturedStoredRows(request.sourceRows, token);
    }

    bool next(StoredSourceBatch& batch) {
        if (reader_) {
            contributionCancellationCheckpoint(token_, 0);
            return reader_->next(batch);
        }
        const std::vector<std::string>& order = analyticsSourceTypeOrder();
        if (nextType_ == order.size()) return false;
        batch.type = order[nextType_++];
        batch.lastOfType = true;
        batch.rows.clear();
        if (batch.type == "cash_operations") {
            batch.rows = std::move(captured_.cashOperations);
        } else if (const auto found = captured_.rowsByType.find(batch.type); found != captured_.rowsByType.end()) {
            batch.rows = std::move(found->second);
        }
        return true;
    }

    // Reads a row of the store again by its rowid (none for a capture).
    std::function<StoredSourceRow(std::int64_t)> rowReader() {
        if (!reader_) return {};
        return [reader = reader_.get()](std::int64_t rowid) { return reader->rowAt(rowid); };
    }

    void joinRentalCash(std::shared_ptr<const RentalCashNotes> notes) {
        if (reader_) reader_->joinRentalCash(std::move(notes));
    }

    // Rows the rebuild is done with: freed by the store's read on its
    // thread, where they were allocated; a capture's here.
    void giveBack(std::vector<StoredSourceRow> rows) {
        if (reader_) reader_->giveBack(std::move(rows));
    }

    // The generation read, else the request's.
    std::int64_t sourceGeneration(std::int64_t requested) const {
        return reader_ ? reader_->sourceGeneration() : requested;
    }
    std::int64_t sourceRowCount() const { return reader_ ? reader_->sourceRowCount() : capturedRows_; }

private:
    std::unique_ptr<SourceReadAhead> reader_;
    const CancellationToken* token_ = nullptr;
    StoredSourceSnapshot captured_;
    std::int64_t capturedRows_ = 0;
    std::size_t nextType_ = 0;
};

}  // namespace

std::vector<AnalyticsSourceRow> decodeStoredSourceRows(std::vector<StoredSourceRow>& rows) {
    std::vector<std::optional<AnalyticsSourceRow>> decoded = decodeEachStoredRow(rows);
    std::vector<AnalyticsSourceRow> live;
    live.reserve(decoded.size());
    for (std::optional<AnalyticsSourceRow>& row : decoded) {
        if (row) live.push_back(std::move(*row));
    }
    return live;
}

CapturedSourceSnapshot decodeStoredSourceSnapshot(StoredSourceSnapshot stored, const CancellationToken* token) {
    CapturedSourceSnapshot snapshot;
    for (auto& [type, rows] : stored.rowsByType) {
        contributionCancellationCheckpoint(token, 0);
        std::vector<AnalyticsSourceRow> decoded = decodeStoredSourceRows(rows);
        if (!decoded.empty()) snapshot.rowsByType.emplace(type, std::move(decoded));
    }
    snapshot.cashOperations = decodeEachStoredRow(stored.cashOperations);
    return snapshot;
}

StoredSourceSnapshot groupCapturedStoredRows(Json& rows, const CancellationToken* token) {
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
    StoredSourceSnapshot snapshot;
    for (auto& [type, places] : byType) {
        SourceTypeGrouping grouping(type);
        std::vector<Json> batch;
        batch.reserve(places.size());
        for (const std::size_t place : places) batch.push_back(std::move(rows[place]));
        grouping.addCapturedRows(batch, token);
        std::vector<StoredSourceRow> kept = grouping.takeRows(token);
        addStoredSourceType(snapshot, type, kept);
    }
    // What is left of the capture is no source row.
    rows = Json::array();
    return snapshot;
}

CapturedSourceSnapshot groupCapturedSourceRows(Json& rows, const CancellationToken* token) {
    return decodeStoredSourceSnapshot(groupCapturedStoredRows(rows, token), token);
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
    // The season stays in its stored form and comes in batches; each type
    // is decoded where its rule reads it and freed after: the small types
    // kept decoded, the clients folded and the cash rows' rule run batch by
    // batch, the rentals block by block with their items and cash rows.
    std::unique_ptr<AnalyticsStagingWriter> staging;
    if (!request.stagingBuildTime.empty() && !request.storePath.empty())
        staging = std::make_unique<AnalyticsStagingWriter>(request.storePath, kAnalyticsProjectionVersion,
                                                           request.stagingBuildTime);
    AnalyticsContributionSink toStaging;
    if (staging)
        toStaging = [writer = staging.get()](AnalyticsContributionBatch batch) { writer->write(std::move(batch)); };
    AnalyticsContributionPacker packer(std::move(toStaging));
    StoredRepairContributionSources repairSources;
    std::vector<AnalyticsSourceRow> employees;
    std::vector<AnalyticsSourceRow> shifts;
    std::vector<AnalyticsSourceRow> bikes;
    const std::map<std::string, std::vector<AnalyticsSourceRow>*> decodedTypes = {
        {"employees", &employees},
        {"cash_shifts", &shifts},
        {"bikes", &bikes},
        {"rental_points", &repairSources.rentalPoints},
        {"parts", &repairSources.parts},
        {"services", &repairSources.services},
    };
    // The repair rule decodes its rows repair by repair.
    const std::map<std::string, std::vector<StoredSourceRow>*> storedRepairTypes = {
        {"repairs", &repairSources.repairs},
        {"repair_services", &repairSources.repairServices},
        {"repair_parts", &repairSources.repairParts}};
    RentalContributionContext context;
    std::optional<EmployeeShiftDirectory> directory;
    std::optional<ClientRowsFold> clients;  // the repairs come before the clients
    std::size_t cashSeen = 0;
    std::size_t itemsSeen = 0;
    std::size_t rentalsSeen = 0;
    std::size_t rentalsSinceTrim = 0;
    bool contextFilled = false;
    // The repair rule's contributions, computed once its sources are all
    // read (after the last cash rows: the read-ahead meanwhile reads the
    // items and the first rentals, which the worker would otherwise wait
    // for) and packed after the rentals' as before.
    std::optional<std::vector<AnalyticsContribution>> repairs;
    constexpr std::size_t kDecodeBlock = 16384;
    constexpr std::size_t kTrimEveryBlocks = 4;
    SourceBatches source(request, flag);
    RentalSourceJoin join(source.rowReader());
    StoredSourceBatch batch;
    while (source.next(batch)) {
        std::vector<StoredSourceRow>& rows = batch.rows;
        if (const auto decoded = decodedTypes.find(batch.type); decoded != decodedTypes.end()) {
            std::vector<AnalyticsSourceRow> live = decodeStoredSourceRows(rows);
            std::move(live.begin(), live.end(), std::back_inserter(*decoded->second));
        } else if (const auto stored = storedRepairTypes.find(batch.type); stored != storedRepairTypes.end()) {
            std::move(rows.begin(), rows.end(), std::back_inserter(*stored->second));
            rows = {};
        } else if (batch.type == "rental_items") {
            std::vector<StoredSourceRow>& items = rows;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (isCancellationCheckpointIndex(itemsSeen + i)) {
                    QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, itemsSeen + i);
                    co_await std::move(check);
                }
                std::string key(items[i].parentId());
                if (key.empty()) {
                    // An old row names its rental in the payload only.
                    const std::optional<AnalyticsSourceRow> item = decodeStoredSourceRow(items[i]);
                    if (item) key = linkedRentalKey(*item, "rental_id");
                }
                if (!key.empty()) join.holdItem(key, std::move(items[i]));
            }
            itemsSeen += items.size();
            items = {};
        } else if (batch.type == "rentals") {
            if (!contextFilled) {
                for (AnalyticsSourceRow& bike : bikes) {
                    std::string id = bike.entityId;
                    context.bikesById[std::move(id)] = std::move(bike);
                }
                for (const AnalyticsSourceRow& point : repairSources.rentalPoints) {
                    if (!isDeletedSourceRow(point.payload)) context.livePointIds.insert(point.entityId);
                }
                contextFilled = true;
            }
            std::vector<StoredSourceRow>& rentals = rows;
            // The block's checkpoints run first.
            for (std::size_t block = 0; block < rentals.size(); block += kDecodeBlock) {
                const std::size_t end = std::min(rentals.size(), block + kDecodeBlock);
                for (std::size_t i = block; i < end; ++i) {
                    if (!isCancellationCheckpointIndex(rentalsSeen + i)) continue;
                    QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, rentalsSeen + i);
                    co_await std::move(check);
                }
                const std::size_t count = end - block;
                source.giveBack(packRentalBlock(batch, block, count, join, context, packer));
                // The stored rows freed on the reading thread and the blocks' rows
                // freed on the decoding threads stay with their heaps unless handed
                // back: the next blocks would otherwise grow the process past them.
                rentalsSinceTrim += count;
                if (rentalsSinceTrim >= kDecodeBlock * kTrimEveryBlocks) {
                    rentalsSinceTrim = 0;
                    returnFreedHeapMemory();
                }
            }
            rentalsSeen += rentals.size();
        } else if (batch.type == "clients") {
            if (!clients) clients.emplace(repairSources);
            clients->add(rows, flag);
            if (batch.lastOfType) clients->packInto(packer, flag);
        } else if (batch.type == "cash_operations") {
            if (!directory) directory.emplace(buildEmployeeShiftDirectory(employees, shifts));
            const EmployeeShiftDirectorySource directorySource = [&directory]() -> const EmployeeShiftDirectory& {
                return *directory;
            };
            for (std::size_t block = 0; block < rows.size(); block += kDecodeBlock) {
                const std::size_t end = std::min(rows.size(), block + kDecodeBlock);
                std::vector<CashRowRoute> routes(end - block);
                forEachRangeOnThreads(end - block, 2048, [&](std::size_t from, std::size_t to) {
                    // The rule's members read from each row's text; a text
                    // that reader leaves is decoded whole.
                    ListedPayloadMembers members(kCashRuleMembers);
                    for (std::size_t i = from; i < to; ++i) {
                        const StoredSourceRow& row = rows[block + i];
                        if (row.entityId().empty()) continue;
                        if (members.read(row.payloadText())) {
                            routes[i] = routeCashRow(row, members, directorySource);
                        } else if (const std::optional<AnalyticsSourceRow> decoded = decodeStoredSourceRow(row)) {
                            routes[i] = routeCashRow(row, DecodedPayloadMembers(decoded->payload), directorySource);
                        }
                    }
                });
                for (std::size_t i = block; i < end; ++i) {
                    if (isCancellationCheckpointIndex(cashSeen)) {
                        QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, cashSeen);
                        co_await std::move(check);
                    }
                    ++cashSeen;
                    CashRowRoute& route = routes[i - block];
                    if (!route.live) continue;
                    for (AnalyticsContribution& contribution : route.contributions) {
                        packer.addAnalyticsContribution(std::move(contribution));
                    }
                    if (route.repairMoney) repairSources.repairMoneyRows.push_back(rows[i]);
                    if (route.bookingPrepayment) {
                        // The rental rule reads a booking's prepayments decoded.
                        if (std::optional<AnalyticsSourceRow> operation = decodeStoredSourceRow(rows[i]))
                            context.prepaymentsByBooking[route.linkedKey].push_back(std::move(*operation));
                    } else if (route.rentalMoney) {
                        // Read again in its rental's block.
                        join.addCashRow(route.linkedKey, batch.rowids.empty() ? 0 : batch.rowids[i], rows[i]);
                    }
                }
                freeOnThreads(routes);
            }
            if (batch.lastOfType) {
                // Every rental money row noted: the read brings them with the
                // rentals from now on.
                source.joinRentalCash(join.shareCashNotes());
                repairs = repairContributions(repairSources, flag);
            }
        }
        source.giveBack(std::move(rows));
        rows = {};
    }
    const std::int64_t sourceRowCount = source.sourceRowCount();
    const std::int64_t sourceGeneration = source.sourceGeneration(request.sourceGeneration);
    {
        QCoro::Task<void> check = periodicCancellationCheckpoint(checkpoint, 0);
        co_await std::move(check);
    }
    context.itemsByRental.clear();
    context.cashOperationsByRental.clear();
    // The blocks' decoded rows were freed to the decoding threads' heaps,
    // which keep what is freed unless told: the reply would otherwise grow
    // the process past them.
    returnFreedHeapMemory();

    if (!repairs) repairs = repairContributions(repairSources, flag);
    for (AnalyticsContribution& contribution : *repairs) packer.addAnalyticsContribution(std::move(contribution));

    AnalyticsRebuildResult result;
    result.contributionValues = packer.finishContributionValues();
    if (staging) {
        staging->finish();
        result.contributionsStaged = true;
    }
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
    const auto staging = payload.find("staging_build_time");
    if (staging != payload.end() && staging->is_string()) request.stagingBuildTime = staging->get<std::string>();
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
    Json map = objectWithRoomFor(10);
    map["source_generation"] = result.sourceGeneration;
    map["source_row_count"] = result.sourceRowCount;
    map["contribution_count"] = result.contributionCount;
    map["daily_count"] = result.dailyCount;
    map["worker_elapsed_us"] = result.workerElapsedUs;
    map["contributions_staged"] = result.contributionsStaged;
    map["contribution_strings"] = packedTextList(result.contributionStrings);
    map["contribution_values"] = Json::binary(std::move(result.contributionValues));
    map["daily_strings"] = packedTextList(result.dailyStrings);
    map["daily_values"] = Json::binary(std::move(result.dailyValues));
    return map;
}

Json analyticsRebuildRequestToMap(AnalyticsRebuildRequest request) {
    Json map = objectWithRoomFor(5);
    map["source_generation"] = request.sourceGeneration;
    map["store_path"] = std::move(request.storePath);
    map["staging_build_time"] = std::move(request.stagingBuildTime);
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
    if (const auto staged = map.find("contributions_staged"); staged != map.end() && staged->is_boolean())
        result.contributionsStaged = staged->get<bool>();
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
