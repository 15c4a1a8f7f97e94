/*
 * Turns a stream of contributions into fixed-width binary fact rows with parallel texts, and sums
 * the same facts per business date and point. Rows fill a preallocated chunk; when the next row
 * finds it full, the chunk goes to the sink with its texts, or is kept for the final join when
 * there is no sink. Finishing flushes the last partial chunk and refuses further rows. The daily
 * totals stay in the packer in both modes and can be packed separately.
 */
#include "analytics/projection/analytics_contribution_packer.h"

#include "core/base/errors.h"
#include "core/database/analytics_fact_keys.h"

namespace nurv {

namespace {

constexpr std::size_t kFactCount = analyticsDailyFactKeys.size();
// Ties the row size in the header to the key list: 29 facts of 8 bytes make 232. Adding a fact
// without changing the constant stops the build.
static_assert(kFactCount * 8 == kPackedFactRowBytes);

// Writing byte by byte gives the same layout on any machine: 258 becomes 02 01 followed by six
// zero bytes, and -1 becomes eight ff bytes. The shifts work on the unsigned copy, so no sign bits
// are drawn in.
void writeLittleEndian64(std::uint8_t* at, std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<std::uint8_t>(bits & 0xffu);
        bits >>= 8;
    }
}

}  // namespace

AnalyticsContributionPacker::AnalyticsContributionPacker(AnalyticsContributionSink sink)
    : sink_(std::move(sink)), current_(kPackedChunkRows * kPackedFactRowBytes, 0) {}

void AnalyticsContributionPacker::handChunkToSink() {
    // Cuts off the unused zero rows, so that the values hold exactly as many rows as the batch
    // states.
    current_.resize(rowsInChunk_ * kPackedFactRowBytes);
    AnalyticsContributionBatch batch{rowsInChunk_, std::move(texts_), std::move(current_)};
    // A moved-from vector has no specified content, so it is set to empty before the next chunk's
    // texts go in. `current_` and the row count are left to the caller to reset.
    texts_ = {};
    texts_.reserve(kPackedChunkRows * 6);
    sink_(std::move(batch));
}

void AnalyticsContributionPacker::startContributionChunk() {
    if (sink_) {
        handChunkToSink();
    } else {
        chunks_.push_back(std::move(current_));
    }
    // Gives the moved-from buffer its full size again, all zero. The zeros are needed because
    // addFactsOf skips unset facts and relies on their bytes being 0.
    current_.assign(kPackedChunkRows * kPackedFactRowBytes, 0);
    rowsInChunk_ = 0;
}

std::vector<std::int64_t>& AnalyticsContributionPacker::dailyTotalsOf(const std::string& businessDate,
                                                                      const std::string& pointId) {
    // The remembered iterator stays valid because inserting into a std::map does not invalidate
    // iterators and no entry is erased.
    if (lastDaily_ != dailyTotals_.end() && lastDaily_->first.first == businessDate &&
        lastDaily_->first.second == pointId)
        return lastDaily_->second;
    auto [daily, added] = dailyTotals_.try_emplace(AnalyticsDailyKey{businessDate, pointId});
    if (added) daily->second.assign(kFactCount, 0);
    lastDaily_ = daily;
    return daily->second;
}

void AnalyticsContributionPacker::addFactsOf(const AnalyticsContribution& contribution) {
    if (finished_) throw StateError("Analytics contribution packer is already finished.");
    // A full chunk is passed on only when another row arrives, so row 512 waits for row 513 or for
    // the finish.
    if (rowsInChunk_ == kPackedChunkRows) startContributionChunk();
    std::vector<std::int64_t>& daily = dailyTotalsOf(contribution.businessDate, contribution.pointId);
    std::uint8_t* row = current_.data() + rowsInChunk_ * kPackedFactRowBytes;
    for (std::size_t k = 0; k < kFactCount; ++k) {
        if (!contribution.facts.isSet(k)) continue;
        const std::int64_t value = contribution.facts.value(k);
        writeLittleEndian64(row + k * 8, value);
        daily[k] += value;
    }
    ++rowsInChunk_;
    ++totalRows_;
}

void AnalyticsContributionPacker::addAnalyticsContribution(const AnalyticsContribution& contribution) {
    addAnalyticsContribution(AnalyticsContribution(contribution));
}

void AnalyticsContributionPacker::addAnalyticsContribution(AnalyticsContribution&& contribution) {
    // Must come before the texts are added: it may hand over the full chunk together with
    // `texts_`, and this row's texts would then leave with the wrong chunk. It also reads the date
    // and point that are moved out below.
    addFactsOf(contribution);
    // The order of these six texts is the column order of analyticsScratchColumns; the two must
    // change together.
    texts_.push_back(std::move(contribution.sourceType));
    texts_.push_back(std::move(contribution.sourceId));
    texts_.push_back(std::move(contribution.factKey));
    texts_.push_back(std::move(contribution.businessDate));
    texts_.push_back(std::move(contribution.pointId));
    texts_.push_back(std::move(contribution.clientKey));
}

Json::binary_t AnalyticsContributionPacker::finishContributionValues() {
    if (!finished_) {
        // Set before the sink is called, so a sink that throws still leaves the packer finished,
        // and a second call does not hand over the chunk again.
        finished_ = true;
        if (sink_) {
            if (rowsInChunk_ > 0) handChunkToSink();
            current_.clear();
            return {};
        }
        if (rowsInChunk_ > 0) {
            current_.resize(rowsInChunk_ * kPackedFactRowBytes);
            chunks_.push_back(std::move(current_));
        }
        if (chunks_.empty()) chunks_.emplace_back();
        current_.clear();
    }
    // Without a sink the chunks are kept, so a repeated call joins the same bytes again.
    Json::binary_t joined;
    std::size_t size = 0;
    for (const std::vector<std::uint8_t>& chunk : chunks_) size += chunk.size();
    joined.reserve(size);
    for (const std::vector<std::uint8_t>& chunk : chunks_) joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

// Row i of the values belongs to strings 2i (date) and 2i + 1 (point).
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

}  // namespace nurv
