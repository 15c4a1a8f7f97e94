#pragma once
// The rows of the rentals list between two configs of the shell: the records
// are grouped once per list, the cash once indexed per list, and each
// rental's row is built once per config. A change of the filters or of the
// sort then only picks and orders rows that are already built. A row whose
// rental turns overdue later is built again once that moment has passed.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/list/rentals_screen_config.h"
#include "ui/kit/data_list_row.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RentalListBody {
public:
    RentalListBody();

    // A new config from the shell: every row is built again when next shown.
    void setConfig(RentalsScreenConfig config);
    const RentalsScreenConfig& config() const { return *config_; }
    const std::shared_ptr<const RentalsScreenConfig>& sharedConfig() const { return config_; }

    // Groups (only when another rentals list came in), filters and sorts.
    void select(const RentalListFilter& filter, const std::string& sortKey, bool ascending, const Clock& clock);
    const std::vector<RentalGroup>& groups() const { return *groups_; }
    // Positions in `groups()` of the shown groups, in the sort order.
    const std::vector<std::size_t>& shown() const { return shown_; }
    const RentalGroup& shownGroup(std::size_t row) const { return (*groups_)[shown_[row]]; }
    const RentalCashIndex& cash() const { return cash_; }

    // The rows of the shown groups in order, each as it reads at `now`.
    std::vector<DataListRow> shownRows(const Instant& now);

    int groupingRuns() const { return grouping_.groupingRuns(); }
    // How many rows were built so far (a reused row is not counted).
    int rowsBuilt() const { return rowsBuilt_; }

private:
    struct CachedRow {
        std::optional<DataListRow> row;
        // The row reads the same up to this moment (the next planned end of
        // a running item); none: for good.
        std::optional<Instant> validUntil;
    };

    std::shared_ptr<const RentalsScreenConfig> config_;
    RentalGroupingCache grouping_;
    const std::vector<RentalGroup>* groups_;
    int groupedRuns_ = -1;
    RentalCashIndex cash_;
    RentalGroupFacts facts_;
    std::vector<std::size_t> shown_;
    std::vector<CachedRow> rows_;
    bool builtDark_ = false;
    int rowsBuilt_ = 0;
};

}  // namespace nurv
