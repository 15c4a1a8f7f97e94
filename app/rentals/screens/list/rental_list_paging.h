#pragma once
// Loading the next page of closed rentals when the list is scrolled near its
// end: after a short pause, and only when the filters (the reset key) are
// still the same and no page is loading.

#include "core/base/clock.h"

#include <cstddef>
#include <functional>
#include <string>

namespace nurv {

inline constexpr int kRentalPagingDistance = 260;  // px before the end
inline constexpr Duration kRentalPagingPause = std::chrono::milliseconds(120);

// The hash of the applied search, status, dates and sort.
std::size_t rentalPagingResetKey(const std::string& appliedSearch, const std::string& status,
                                 const std::string& dateFrom, const std::string& dateTo, const std::string& sortKey,
                                 bool ascending);

class RentalListPaging {
public:
    explicit RentalListPaging(Clock& clock) : clock_(clock) {}

    // hasMore is already false while the shell is busy. A changed key drops
    // a pending load.
    void update(bool hasMore, bool loading, std::size_t resetKey, std::function<void()> load);
    // The list's distance from its end after a scroll or a layout.
    void onScrolled(int distanceToEnd);
    bool loadPending() const { return pending_.active(); }

private:
    Clock& clock_;
    bool hasMore_ = false;
    bool loading_ = false;
    std::size_t key_ = 0;
    std::function<void()> load_;
    ScheduledCall pending_;
};

}  // namespace nurv
