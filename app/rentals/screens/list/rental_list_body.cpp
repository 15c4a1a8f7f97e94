#include "rentals/screens/list/rental_list_body.h"

#include "cache/lists/cached_rental_tests.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "ui/theme/app_colors.h"

#include <algorithm>

namespace nurv {
namespace {

const std::vector<RentalGroup>& noGroups() {
    static const std::vector<RentalGroup> none;
    return none;
}

// The first planned end of a running item not yet passed at `now`: until
// then the row's overdue tint, icon and status stay as they are.
std::optional<Instant> rowValidUntil(const RentalGroup& group, const Instant& now) {
    std::optional<Instant> until;
    for (const RentalRecord& record : group.records) {
        if (isRentalFinished(record)) continue;
        const Instant end = rentalPlannedEnd(record);
        if (end < now) continue;
        if (!until || end < *until) until = end;
    }
    return until;
}

}  // namespace

RentalListBody::RentalListBody() : config_(std::make_shared<const RentalsScreenConfig>()), groups_(&noGroups()) {}

void RentalListBody::setConfig(RentalsScreenConfig config) {
    // The search texts show the payment methods: they are prepared again
    // when the cash list is another one (two empty lists are the same).
    const auto& before = config_->cashEntries;
    const auto& after = config.cashEntries;
    const bool sameCash = before == after || ((!before || before->empty()) && (!after || after->empty()));
    config_ = std::make_shared<const RentalsScreenConfig>(std::move(config));
    rows_.clear();
    if (!sameCash) facts_.forgetSearchTexts();
}

void RentalListBody::select(const RentalListFilter& filter, const std::string& sortKey, bool ascending,
                            const Clock& clock) {
    groups_ = &grouping_.groupsOf(config_->rentals, config_->rentalsChange.get());
    if (grouping_.groupingRuns() != groupedRuns_) {
        groupedRuns_ = grouping_.groupingRuns();
        rows_.clear();
        // A regrouping that kept groups keeps what was read of them.
        if (const auto& kept = grouping_.keptGroups())
            facts_.keep(*kept);
        else
            facts_.reset();
    }
    static const std::vector<CashOperationRecord> noCash;
    cash_.update(config_->cashEntries ? *config_->cashEntries : noCash);
    shown_ = filterRentalGroupIndexes(*groups_, filter, cash_, clock, &facts_);
    sortRentalGroupIndexes(*groups_, shown_, sortKey, ascending, cash_, clock.now(), &facts_);
}

void RentalListBody::dropRowsOfAnotherTheme() {
    // The rows carry the colours of the theme they were built in; a theme
    // switch restyles the list in place, so its next paint builds them anew.
    const bool dark = appDarkMode().value();
    if (dark == builtDark_) return;
    builtDark_ = dark;
    rows_.clear();
    rows_.resize(groups_->size());
}

void RentalListBody::prepareShownRows(const Instant& now, std::size_t ahead) {
    dropRowsOfAnotherTheme();
    rows_.resize(groups_->size());
    rowsNow_ = now;
    for (std::size_t position = 0; position < std::min(ahead, shown_.size()); ++position) shownRow(position);
}

const DataListRow* RentalListBody::shownRow(std::size_t position) {
    dropRowsOfAnotherTheme();
    if (position >= shown_.size() || shown_[position] >= rows_.size()) return nullptr;
    const std::size_t index = shown_[position];
    CachedRow& cached = rows_[index];
    const bool stale = !cached.row || (cached.validUntil && rowsNow_ > *cached.validUntil);
    if (stale) {
        const RentalGroup& group = (*groups_)[index];
        cached.row = buildRentalListRow(config_, group, cash_, rowsNow_);
        cached.validUntil = rowValidUntil(group, rowsNow_);
        ++rowsBuilt_;
    }
    return &*cached.row;
}

std::size_t RentalListBody::activeGroupCount() {
    std::size_t count = 0;
    for (std::size_t i = 0; i < groups_->size(); ++i) count += facts_.active(*groups_, i) ? 1 : 0;
    return count;
}

bool RentalListBody::shownRowIsTall(std::size_t position) const {
    return position < shown_.size() && rentalListRowIsTall(shownGroup(position));
}

}  // namespace nurv
