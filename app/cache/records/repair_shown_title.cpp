/*
 * Picks a repair's title from its id when that is all digits, else from the first description
 * field with any text.
 */
#include "cache/records/repair_shown_title.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

std::string repairShownTitle(const Json& payload, const std::string& id) {
    if (!id.empty() && digitsOnly(id) == id) return "Ремонт " + id;
    for (const char* field : {"work_description", "problem_description"}) {
        const Json* value = findMember(payload, field);
        if (value == nullptr) continue;
        // White space alone joins to an empty text, so the next field gets its turn.
        const std::string text = joinTexts(splitAtWhiteSpace(jsonTextForm(*value)), " ");
        if (!text.empty()) return "Ремонт: " + text;
    }
    return "Ремонт";
}

}  // namespace nurv
