#pragma once
// The one rule of a correction that restates how an order was paid: a
// payment row of another shift that is no longer open stays in it (that
// shift's till counted it), the rows of no shift, of a shift still open at
// the point or of the correction's own are replaced, and the
// correction's shift gets only the difference between the new split and
// what the kept rows hold per method. The desk and the stand-in both apply
// it, so their tills agree. Pure.

#include "core/text/money.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {

// A payment row of the order: its shift (empty: none), its method and what
// it adds to the paid money (negative for money it gave back).
struct HeldPaymentRow {
    std::string shiftId;
    std::string method;
    Money signedAmount;
    // The row's shift is known to be still open: its till is not counted
    // yet, so the row is restated like one of the correction's own shift.
    bool shiftOpen = false;
};

// A part of the new split: its method, amount and cash row id.
struct RestatedSplitPart {
    std::string method;
    Money amount;
    std::string cashRowId;
};

// A row the correction's shift gets (its method in lower case): under the
// split's id, or, for a kept method the split no longer names (reversal),
// under an id the caller derives from the method. A negative amount is
// money given back.
struct RestatedPaymentLine {
    std::string cashRowId;
    std::string method;
    Money amount;
    bool reversal = false;
};

struct RestatedPayments {
    std::vector<bool> replaced;  // per row given: marked deleted
    std::vector<RestatedPaymentLine> lines;
};

// Client balance parts carry no cash row: they are skipped. Without a kept
// row every split part is written as it stands (a zero one too).
RestatedPayments restatePaymentsKeepingOtherShifts(const std::vector<HeldPaymentRow>& rows,
                                                   const std::string& correctionShiftId,
                                                   const std::vector<RestatedSplitPart>& split);

// A correction of the method alone, by the same rule: a row to restate is
// rewritten under the new method in place (`rewritten`), and what the kept
// rows hold moves to the new method in the correction's shift: an income of
// the new method and a reversal per kept method, each under the id `rowId`
// derives from the line's name (the caller derives it from the operation's
// id, so the desk and the stand-in write the same rows). No line without a
// kept row; `rowId` is called only for a line.
struct RestatedMethod {
    std::vector<bool> rewritten;  // per row given
    std::vector<RestatedPaymentLine> lines;
};
RestatedMethod restateMethodKeepingOtherShifts(const std::vector<HeldPaymentRow>& rows,
                                               const std::string& correctionShiftId, const std::string& newMethod,
                                               const std::function<std::string(const std::string& name)>& rowId);

}  // namespace nurv
