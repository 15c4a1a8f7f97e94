#pragma once
// The rentals list's rules over records: grouping records into rentals (kept
// until another list is handed over), the search, date and status filters,
// the column sort, the summary line, the status chip's text and the count of
// overlapping rentals of the selected bike.

#include "cache/lists/rental_list_change.h"
#include "cache/lists/rental_record_list.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/search/search_query_matcher.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/operations/rules/rental_group.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The key that puts a record into its rental: "group:", "legacy:" or
// "single:".
std::string rentalGroupingKey(const RentalRecord& record);
// Records keep their order inside a group; groups newest first by the
// primary record's close, else planned end, else start, else creation.
std::vector<RentalGroup> groupRentalRecords(const std::vector<RentalRecord>& rentals);

class RentalGroupingCache {
public:
    // Groups again only when another list object comes in; when `change`
    // says how it came from the grouped list, only the changed rentals'
    // groups are built again (the others are kept), with the same result.
    const std::vector<RentalGroup>& groupsOf(const std::shared_ptr<const RentalRecordList>& rentals,
                                             const RentalListChange* change = nullptr);
    int groupingRuns() const { return runs_; }
    // Groupings that redid only the changed rentals.
    int partialRuns() const { return partialRuns_; }
    // After a grouping that redid only the changed rentals: for each group,
    // its position among the groups before (npos for a group built again);
    // none after a whole grouping.
    const std::optional<std::vector<std::size_t>>& keptGroups() const { return keptFrom_; }

private:
    bool regroupChanged(const RentalRecordList& rentals, const RentalListChange& change);

    std::shared_ptr<const RentalRecordList> source_;
    std::vector<RentalGroup> groups_;
    // The position in groups_ of each record of the source.
    std::vector<std::size_t> groupOfRecord_;
    // The moment each group is ordered by (see groupRentalRecords).
    std::vector<Instant> groupMoments_;
    std::optional<std::vector<std::size_t>> keptFrom_;
    int runs_ = 0;
    int partialRuns_ = 0;
};

struct RentalListFilter {
    std::string appliedSearch;
    std::string dateFrom;  // DD.MM.YYYY or empty
    std::string dateTo;
    std::string status;  // "", rental_active, rental_late, rental_unpaid, rental_closed, rental_annulled
};

// Some record not finished.
bool hasUnfinishedRental(const RentalGroup& group);
bool rentalGroupMatchesStatusFilter(const RentalGroup& group, const std::string& status, const Instant& now);
// What the search looks at in a rental: client, phone, items, point,
// payment and status.
std::vector<std::optional<std::string>> rentalGroupSearchFields(const RentalGroup& group, const RentalCashIndex& cash);
// What the filters and the sort read of each group of one list, worked out
// on first use and kept: the prepared search texts, the start and finish
// moments and the date filter's moment. Reset it when the groups or the cash index change.
class RentalGroupFacts {
public:
    void reset();
    // The groups were ordered again (see RentalGroupingCache::keptGroups):
    // the facts of the kept groups move to their new positions, the others
    // are read again when asked for.
    void keep(const std::vector<std::size_t>& keptFrom);
    // The cash index changed: the search texts (they show payment methods)
    // are prepared again; the moments stay.
    void forgetSearchTexts();
    // Some record not finished (see hasUnfinishedRental).
    bool active(const std::vector<RentalGroup>& groups, std::size_t index);
    const PreparedSearchText& searchText(const std::vector<RentalGroup>& groups, std::size_t index,
                                         const RentalCashIndex& cash);
    const std::optional<Instant>& start(const std::vector<RentalGroup>& groups, std::size_t index);
    const std::optional<Instant>& finish(const std::vector<RentalGroup>& groups, std::size_t index);
    // The moment the date filter reads: the first readable start, creation,
    // planned end or close text of the records (none: outside any bound).
    const std::optional<Instant>& dateMoment(const std::vector<RentalGroup>& groups, std::size_t index,
                                             const Clock& clock);

private:
    struct Facts {
        std::optional<PreparedSearchText> searchText;
        std::optional<std::optional<Instant>> start;
        std::optional<std::optional<Instant>> finish;
        std::optional<std::optional<Instant>> dateMoment;
        std::optional<bool> active;
    };
    Facts& of(const std::vector<RentalGroup>& groups, std::size_t index);
    std::vector<Facts> facts_;
};

// The positions in `groups` of the groups that pass, in their order; `facts`
// keeps what was read between calls (none: read for this call only).
std::vector<std::size_t> filterRentalGroupIndexes(const std::vector<RentalGroup>& groups,
                                                  const RentalListFilter& filter, const RentalCashIndex& cash,
                                                  const Clock& clock, RentalGroupFacts* facts = nullptr);
std::vector<RentalGroup> filterRentalGroups(const std::vector<RentalGroup>& groups, const RentalListFilter& filter,
                                            const RentalCashIndex& cash, const Clock& clock);

// Descending first for start, finish and sum; ascending for the others.
bool rentalSortStartsAscending(const std::string& key);
// Puts the positions in `groups` into the column's order.
void sortRentalGroupIndexes(const std::vector<RentalGroup>& groups, std::vector<std::size_t>& indexes,
                            const std::string& key, bool ascending, const RentalCashIndex& cash, const Instant& now,
                            RentalGroupFacts* facts = nullptr);
void sortRentalGroups(std::vector<RentalGroup>& groups, const std::string& key, bool ascending,
                      const RentalCashIndex& cash, const Instant& now);

// The status chip's word: annulled with its reason, queued, overdue, or the
// status word, each through the status label catalogue.
std::string rentalStatusText(const RentalRecord& record, const Instant& now);

// "активно 0 · занято N", "всего G · активно A" or "S из G · активно A".
std::string rentalListSummary(std::size_t recordCount, std::size_t busyBikeCount,
                              const std::vector<RentalGroup>& groups, std::size_t shownCount);
// The same with the groups counted: `activeCount` of `groupCount` active.
std::string rentalListSummary(std::size_t recordCount, std::size_t busyBikeCount, std::size_t groupCount,
                              std::size_t activeCount, std::size_t shownCount);

// The other records of the selected record's bike (same bike id when both
// have one, else the same name) whose period overlaps the selected one.
int countBikeRentalOverlaps(const RentalRecord& selected, const std::vector<RentalRecord>& rentals);
int countBikeRentalOverlaps(const RentalRecord& selected, const RentalRecordList& rentals);
std::string selectedBikeOverlapNotice(int count);

}  // namespace nurv
