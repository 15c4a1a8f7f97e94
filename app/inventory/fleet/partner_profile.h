#pragma once
// A partner record as the partner endpoints return it, read strictly: the
// bike owner assignment, the partners section and the partner cabinet read
// it the same way.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// A partner as the partner endpoints return it.
struct PartnerProfile {
    std::string id;
    std::string name;
    std::int64_t share_bps = 0;
    std::int64_t revision = 0;
    std::int64_t terms_version = 0;
    bool is_active = false;
    // The linked user account (role partner), the contacts and the record's
    // creation time as sent; none when absent.
    std::optional<std::string> user_id;
    std::optional<std::string> phone;
    std::optional<std::string> contact_details;
    std::optional<std::string> admin_comment;
    std::optional<std::string> created_at;
    // The payment requisites; none when absent.
    std::optional<Json> requisites;

    bool operator==(const PartnerProfile&) const = default;
};

// Id and name through requireJsonTextField ("Отсутствует поле <key>");
// FormatError "Некорректные условия партнёра" for shares outside 0..10000,
// a revision or terms version below 1, or numbers that are not numbers.
PartnerProfile readPartnerProfile(const Json& object);

}  // namespace nurv
