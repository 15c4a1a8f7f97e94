#pragma once
// What the register refund of a subject's payments is asked with: the
// subject (a repair, a rental), its point, the texts of its outcome, and
// whether it runs quietly after the operation that returned the money.

#include "cache/store/rental_point.h"

#include <optional>
#include <string>

namespace nurv {

struct KassaSubjectRefund {
    // Quiet: no report when the point has no register or the payments cannot
    // be listed, and no notice when nothing is left to return.
    bool quiet = false;
    std::string successText;
    std::string nothingText;
    std::optional<RentalPoint> point;
    std::string subjectPhrase;  // "за ремонт"
    std::string subjectId;
    std::string subjectKind;  // "repair"
};

}  // namespace nurv
