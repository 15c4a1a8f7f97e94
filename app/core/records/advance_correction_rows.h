#pragma once
// The cash rows of a payroll advance's correction by the one rule of
// kept_shift_payments.h: the advance's own row, and the rows its earlier
// corrections booked, stay as they are when their shift is no longer open
// (its till counted them); otherwise they are restated (the own row in
// place, an earlier correction's row deleted). The shift of the correction
// gets only the difference, under ids derived from the correction's
// operation id, so the desk and the stand-in write the same rows. Pure.

#include "core/text/money.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// The kind of the rows a correction books for an advance (their entity_id
// is the advance's id).
inline constexpr const char* kAdvanceCorrectionRowKind = "payroll_advance_correction";

struct AdvanceCashRow {
    std::string id;
    std::string shiftId;     // empty: none
    bool shiftOpen = false;  // the row's shift is known to be still open
    std::string type;        // "expense" takes money out, "income" brings it back
    std::string method;
    Money amount;
};

// A row the correction writes: the positive amount of its type and method.
struct AdvanceRowWrite {
    std::string id;
    std::string type;
    std::string method;
    Money amount;
};

struct AdvanceCorrectionRows {
    bool ownRowKept = false;           // the advance's own row keeps its money
    std::vector<std::string> deleted;  // earlier corrections' rows restated
    std::vector<AdvanceRowWrite> writes;
};

// `rows` starts with the advance's own row, then its earlier corrections'
// rows; the advance becomes `amount` paid by `method`. `rowId` derives a new
// row's id from its name.
AdvanceCorrectionRows advanceCorrectionRows(const std::vector<AdvanceCashRow>& rows,
                                            const std::string& correctionShiftId, const std::string& method,
                                            Money amount,
                                            const std::function<std::string(const std::string& name)>& rowId);

// What the rows pay out per method (lower case), in kopecks: an expense
// adds, an income takes off.
std::vector<std::pair<std::string, std::int64_t>> advanceOutflowByMethod(const std::vector<AdvanceCashRow>& rows);

}  // namespace nurv
