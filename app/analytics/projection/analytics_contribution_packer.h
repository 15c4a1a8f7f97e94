#pragma once
// The full rebuild's contributions packed as the rules make them: six texts
// and one row of the 29 daily facts each (signed 64-bit little-endian,
// 232 bytes a row), in chunks of 512 rows, with the daily totals summed as
// they go. Held whole for the reply, or handed chunk by chunk to a sink
// (the rebuild's staging table) and not held.

#include "analytics/projection/analytics_staging_table.h"
#include "analytics/projection/contribution_rules.h"
#include "core/base/json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr std::size_t kPackedFactRowBytes = 232;
inline constexpr std::size_t kPackedChunkRows = 512;

using AnalyticsDailyKey = std::pair<std::string, std::string>;  // business date, point id

struct PackedDailyTotals {
    std::int64_t count = 0;
    std::vector<std::string> strings;
    Json::binary_t values;
};

// Takes each full chunk (and the last one at the finish).
using AnalyticsContributionSink = std::function<void(AnalyticsContributionBatch)>;

class AnalyticsContributionPacker {
public:
    // Without a sink, every chunk is kept for finishContributionValues().
    explicit AnalyticsContributionPacker(AnalyticsContributionSink sink = {});
    // Not copied or moved: it keeps a place in its own daily totals.
    AnalyticsContributionPacker(const AnalyticsContributionPacker&) = delete;
    AnalyticsContributionPacker& operator=(const AnalyticsContributionPacker&) = delete;
    // Fails with "Analytics contribution packer is already finished." once
    // the buffer was handed out.
    void addAnalyticsContribution(const AnalyticsContribution& contribution);
    // The same, the contribution's texts moved into the chunk, not copied.
    void addAnalyticsContribution(AnalyticsContribution&& contribution);
    // The contribution rows one after another (N × 232 bytes); the first
    // call finishes the packer. With a sink, the last chunk goes to it and
    // the buffer is empty.
    Json::binary_t finishContributionValues();
    // The daily totals by business date, then point id.
    PackedDailyTotals packDailyTotals() const;

    std::int64_t totalRows() const { return totalRows_; }
    // The texts kept (with a sink, those of the chunk not yet handed on).
    std::vector<std::string>& texts() { return texts_; }

private:
    void startContributionChunk();
    void handChunkToSink();
    // Room for one more row; its facts written and summed into its day.
    void addFactsOf(const AnalyticsContribution& contribution);
    std::vector<std::int64_t>& dailyTotalsOf(const std::string& businessDate, const std::string& pointId);

    AnalyticsContributionSink sink_;
    std::vector<std::string> texts_;
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::vector<std::uint8_t> current_;
    std::size_t rowsInChunk_ = 0;
    std::int64_t totalRows_ = 0;
    std::map<AnalyticsDailyKey, std::vector<std::int64_t>> dailyTotals_;
    // The day of the last contribution: a rental's contributions mostly
    // share one, so most need no look-up.
    std::map<AnalyticsDailyKey, std::vector<std::int64_t>>::iterator lastDaily_ = dailyTotals_.end();
    bool finished_ = false;
};

}  // namespace nurv
