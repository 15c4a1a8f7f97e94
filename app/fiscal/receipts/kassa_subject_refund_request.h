#pragma once
// What the register refund of a subject's payments is asked with: the
// subject (a repair, a rental), its point, the texts of its outcome, and
// whether it runs quietly after the operation that returned the money.

#include "cache/store/rental_point.h"

#include <cstdint>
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
    // The most to return for the subject itself, in kopecks: an older debt
    // the client settled in the same charge stays settled, so its part of
    // the charge is not offered back. None: what the register lists.
    std::optional<std::int64_t> mostKopecks;
};

}  // namespace nurv
