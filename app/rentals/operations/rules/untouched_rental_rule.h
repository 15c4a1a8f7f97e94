#pragma once
// Whether a rental is still untouched: issued and neither closed, ended nor
// reopened. The one rule behind a rental's deletion access, read from the
// cached payloads by the rental changes and from the list rows by the
// section callbacks.

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// An item, or the rental row, as the rule reads it.
struct UntouchedRuleItem {
    // Trimmed, lower-cased, "ё" read as "е", each run of blanks and hyphens
    // one "_".
    std::string status;
    // A closing, completion, issue, end or cancellation mark that is a
    // non-blank text.
    bool closingMarked = false;
    // A reopen count of 1 or more, or a non-blank reopening mark.
    bool reopened = false;
};

// "active", "open", "started" or "rented", without a closing mark, never
// reopened.
bool isUntouchedOpenItem(const UntouchedRuleItem& item);
// "cancelled", "canceled", "completed", "closed", "done", "finished", "paid",
// "returned" and the Russian "закрыт…", "завершен…" forms.
bool isFinishedItemStatusWord(std::string_view status);
// False for no items and when any was reopened; each item untouched open or
// finished, and at least one untouched open.
bool isUntouchedOpenRentalItems(const std::vector<UntouchedRuleItem>& items);

}  // namespace nurv
