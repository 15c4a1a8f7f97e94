#pragma once
// The money of a rental's or a repair's correction at the stand-in, by the
// rules the desk applies: the order's paid composition, the method that
// takes back an adjustment's move, and the new split of the payment
// (core/records/kept_shift_payments.h: the order's payment rows of another
// shift stay, the others are deleted, the correction's shift gets the
// difference).

#include "core/records/kept_shift_payments.h"
#include "standin_operation_support.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv::standin {

// method -> paid money.
using PaidComposition = std::map<std::string, Money>;

// What a payment row adds to the order's paid money (an expense gives back).
Money signedPayment(const Json& row);

// How the order's paid amount splits over methods by its payment rows,
// else its stored method as one line.
PaidComposition paidComposition(const StandinState& state, const StoredEntity& order,
                                const std::function<bool(const Json&)>& isPaymentRow);

// The method whose split takes back an adjustment's move of `delta`: the
// adjustment's own when the new split has it, else the new split's method
// that was paid before, then the larger, then the later code.
std::optional<std::string> compensationMethod(const std::string& adjustment, const PaidComposition& current,
                                              const PaidComposition& next, Money delta);

// The part of "payment_splits" paid from the client's balance.
Money splitBalancePart(const Json& splits);

// How much an order's correction gives back to the client's balance (less
// than 0: takes from it): the part paid from the balance before (it holds no
// payment row, so the paid amount less what the rows hold), less the new
// split's balance part (none: the part stays), with the paid change when the
// balance takes or gives it.
Money correctionBalanceChange(const PaidComposition& current, Money storedPaid, std::optional<Money> splitBalance,
                              const std::string& adjustment, const std::optional<std::string>& compensation,
                              Money paidChange);

// The lines of the operation's "payment_splits" against the payment rows
// (`isPaymentRow`) of the order `orderId`; with `replaceRows` false no row
// is read or deleted and the split stands as it is.
std::vector<RestatedPaymentLine> restateKeepingOtherShifts(OperationRun& run, const std::string& orderId,
                                                           const std::function<bool(const Json&)>& isPaymentRow,
                                                           bool replaceRows);

// The rule over the payment rows whose `parentKey` names `orderId` and the
// split the caller states (a negative part gives money back).
std::vector<RestatedPaymentLine> restateRowsKeepingOtherShifts(OperationRun& run, const std::string& parentKey,
                                                               const std::string& orderId,
                                                               const std::function<bool(const Json&)>& isPaymentRow,
                                                               const std::vector<RestatedSplitPart>& split);

// A correction of the method alone by the desk's rule (restateMethod-
// KeepingOtherShifts): the payment rows (`isPaymentRow`) of the order
// `orderId` to restate take `method` in place, and the lines that move the
// kept rows' money to it in the operation's shift are answered for the
// caller to write.
std::vector<RestatedPaymentLine> restateMethodKeepingOtherShifts(OperationRun& run, const std::string& orderId,
                                                                 const std::function<bool(const Json&)>& isPaymentRow,
                                                                 const std::string& method);

}  // namespace nurv::standin
