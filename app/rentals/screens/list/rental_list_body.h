#pragma once
// The rows of the rentals list between two configs of the shell: the records
// are grouped once per list, the cash once indexed per list, and each
// rental's row is built when it is first shown (painted or looked up) and
// kept for the config. A change of the filters or of the sort then only
// picks and orders groups; rows are built for what comes into view. A row
// whose rental turns overdue later is built again once that moment has
// passed.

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

// Rows built on a refresh before the list is painted: more than a screen
// holds; the others are built as they come into view.
inline constexpr std::size_t kRentalRowsBuiltAhead = 40;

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
    // How many groups are active, read once per group and kept.
    std::size_t activeGroupCount();

    // Makes room for the rows of the shown groups as they read at `now` and
    // builds the first `ahead` of them (what the first frame paints).
    void prepareShownRows(const Instant& now, std::size_t ahead);
    // The row of the shown group at `position`, built at its first use
    // since prepareShownRows; null past the end.
    const DataListRow* shownRow(std::size_t position);
    // Whether the row of the shown group at `position` is the taller one of
    // a held cash deposit, without building it.
    bool shownRowIsTall(std::size_t position) const;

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
    void dropRowsOfAnotherTheme();
    bool builtDark_ = false;
    Instant rowsNow_;
    int rowsBuilt_ = 0;
};

}  // namespace nurv
