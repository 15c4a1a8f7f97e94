#pragma once
// The rentals of one point as its list shows them on opening
// (readShownRentalsOfPoint: the running rentals and the first page of closed
// ones, newest first), kept between reads and brought up to date from the
// entity cache's change log (a rental changed since is read again and takes
// its place in the order, a closed one older than the page too):
// when no row of the cache changed, the kept list object itself comes back
// (a view that groups a list once per object groups nothing); when rentals
// and their items changed, only those rentals are read again and their
// records put in the list's order; when clients or bikes changed, the kept
// lookups take the changed rows and only the kept rentals whose records name
// one of them are built again, in their places; a point changed keeps the
// list while the points the records see stay the same. Anything else (a
// point renamed or gone, a client of the lookups deleted, a bike moved to or
// from the point, another connection wrote, too many rows changed, the log
// cannot tell) reads the shown list again. Among records of equal recency a rental
// read again comes first, as it does after a full read when its row is the
// most recently changed.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/rental_list_change.h"
#include "cache/lists/rental_record_list.h"
#include "cache/lists/rental_timelines.h"
#include "cache/records/rental_record.h"
#include "cache/store/entity_cache_change_log.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// More changed rentals than this read the shown list again.
inline constexpr std::size_t kKeptRentalsMostChanged = 256;

class KeptPointRentals {
public:
    // The records are shared with the lists handed out before: an update
    // copies the kept records' entries, not the records.
    using Rentals = std::shared_ptr<const RentalRecordList>;

    // The point's shown rentals (every point's for none).
    Rentals rentalsOf(const EntityCacheListReader& reader, const std::optional<RentalPoint>& point,
                      EntityQueryMemo* memo = nullptr);
    // How the list last handed out came from the one before it; none after a
    // whole read.
    const std::shared_ptr<const RentalListChange>& lastChange() const { return change_; }
    // Whole reads of the list so far, and rentals read again one by one.
    int fullReads() const { return fullReads_; }
    std::size_t rentalsReadAgain() const { return rentalsReadAgain_; }

private:
    Rentals readWhole(const EntityCacheListReader& reader, const std::optional<RentalPoint>& point,
                      EntityQueryMemo* memo);
    // The list with the changed rows' rentals read again; none when the
    // shown list must be read again. Keeps the lookups brought up to date.
    std::optional<Rentals> updated(const EntityCacheListReader& reader, const std::optional<RentalPoint>& point,
                                   const std::vector<EntityCacheWrittenRow>& rows);

    const EntityCacheStore* store_ = nullptr;
    std::string pointKey_;
    EntityCacheLogPosition position_;
    std::shared_ptr<const RentalLookups> lookups_;
    Rentals rentals_;
    std::shared_ptr<const RentalListChange> change_;
    std::set<std::string, std::less<>> changedRentals_;  // of the last update
    int fullReads_ = 0;
    std::size_t rentalsReadAgain_ = 0;
};

}  // namespace nurv
