#pragma once
// The partner dialogs' names of the partner record forms' rules and steps,
// each forwarding to the one implementation of partner_record_forms.h.

#include "partners/states/partner_record_forms.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nurv {

// The message under one requisites field (the rules read the other fields
// too: any requisite filled makes four of them required), or none.
inline std::optional<std::string> validateRequisiteField(const PartnerRequisitesDialog& dialog,
                                                         const std::string& key) {
    for (const auto& [field, message] : validatePartnerRequisites(dialog))
        if (field == key) return message;
    return std::nullopt;
}
inline void loadPartnerRequisites(PartnerRequisitesDialog& dialog) { loadPartnerRequisitesForm(dialog); }
inline QCoro::Task<void> closeRejectedRequisitesAttempt(std::shared_ptr<PartnerRequisitesDialog> dialog) {
    return closeRefusedRequisitesAttempt(std::move(dialog));
}
inline std::optional<std::int64_t> parseSharePercentToBps(const std::string& text) { return parseSharePercent(text); }
inline QCoro::Task<void> savePartnerFromForm(std::shared_ptr<PartnerRecordSave> record, std::string name,
                                             std::int64_t shareBps, bool active) {
    return savePartnerRecord(std::move(record), std::move(name), shareBps, active);
}

}  // namespace nurv
