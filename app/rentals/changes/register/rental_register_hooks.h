#pragma once
// The point's fiscal register as the rentals list's receipt and refund
// entries use it. The register subsystem comes later in the build than the
// rentals code, so the application hands these operations in; an absent
// operation leaves its menu entry out.

#include "cache/store/rental_point.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct RentalRegisterHooks {
    // Lists the subject's register payments and offers to print the receipts
    // the register failed to print; reports its own outcome.
    std::function<QCoro::Task<void>(std::string recordId, std::string subjectKind)> printRecordReceipt;
    // Refunds the rental's register payments after asking; quiet: no report
    // when there is no register or nothing to refund.
    std::function<QCoro::Task<void>(std::string rentalId, std::optional<RentalPoint> point, bool quiet)>
        refundRentalThroughKassa;
    // Whether the point has a bound register; true before the register
    // connections are loaded.
    std::function<bool(const std::optional<RentalPoint>& point)> pointHasRegisterDevice;
};

}  // namespace nurv
