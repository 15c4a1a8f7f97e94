#pragma once
// Part stock records of cached `parts` entities (one per part and point),
// with the local overrides of name, sku and category, and the merge of rows
// that describe the same part at the same point.

#include "cache/records/part_stock_record.h"
#include "cache/records/projections/rental_points_map.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// A part record and what the merge compares of its source row: the id, the
// revision and the change and cache times (the payload stays behind).
struct PartCandidate {
    PartCandidate() = default;
    PartCandidate(PartStockRecord record, const CachedEntityRecord& row)
        : part(std::move(record)),
          entity_id(row.entity_id),
          revision(row.revision),
          changed_at(row.changed_at),
          cached_at(row.cached_at) {}

    PartStockRecord part;
    std::string entity_id;
    std::int64_t revision = 1;
    std::optional<std::string> changed_at;
    Instant cached_at;
};

// `override` is the local override object of the part (name, sku, category;
// a present value wins over the payload's, even an empty text).
PartStockRecord projectPartStockRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points,
                                       const std::optional<Json>& override = std::nullopt);
// The same for a row dropped after it: its texts move into the record.
PartStockRecord projectPartStockRecord(CachedEntityRecord&& row, const RentalPointsByExternalId& points,
                                       const std::optional<Json>& override = std::nullopt);

// "point|category|sku:..." or "point|category|name:..." in normal form;
// empty when both sku and name are empty.
std::string partMergeKey(const PartStockRecord& part);
// The row's changed_at read as an ISO-8601 time, else its cache time.
Instant rowChangeTime(const CachedEntityRecord& row);
// 0 to 7: the filled texts name, sku, category and point name, a quantity,
// a purchase price and a selling price.
int partCompletenessScore(const PartStockRecord& part);
// The later change, the higher revision, the more complete record, the
// greater entity id.
bool isBetterPartCandidate(const PartCandidate& candidate, const PartCandidate& kept);
// One record per merge key (a keyless part stands alone under its entity
// id), in the order the keys were first met.
std::vector<PartStockRecord> mergePartStockRecords(const std::vector<PartCandidate>& candidates);
// The same, moving the kept records out of the candidates.
std::vector<PartStockRecord> mergePartStockRecords(std::vector<PartCandidate>&& candidates);
// The same over the candidates that `include` accepts, the others left out
// as if they were not there.
std::vector<PartStockRecord> mergePartStockRecords(const std::vector<PartCandidate>& candidates,
                                                   const std::function<bool(const PartCandidate&)>& include);

}  // namespace nurv
