#pragma once
// A payroll advance's correction at the stand-in, by the desk's rule
// (core/records/advance_correction_rows.h): the advance takes the new amount
// and method; its cash row is restated in place, or, when its shift is
// closed, keeps its money and the point's open shift gets the difference
// under the ids the desk derived.

#include "standin_operation_support.h"

namespace nurv::standin {

Json payrollAdvanceCorrection(OperationRun& run);

}  // namespace nurv::standin
