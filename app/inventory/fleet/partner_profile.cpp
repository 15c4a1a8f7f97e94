/*
 * Turns one partner object from the server into a PartnerProfile, or throws FormatError when it is
 * not an object or its terms are unusable. Id, name and the three numbers must be present, while
 * the contacts, requisites and active flag fall back to none or false. Range checks come last, on
 * the converted numbers.
 */
#include "inventory/fleet/partner_profile.h"

#include "core/base/errors.h"
#include "rentals/operations/contracts/require_json_text_field.h"

#include <cmath>

namespace nurv {

namespace {

std::int64_t partnerIntegerField(const Json& object, const char* key) {
    // A missing key reads as null, so it fails the number check just like a text such as "5".
    const Json value = object.value(key, Json());
    if (!value.is_number()) throw FormatError("Некорректные условия партнёра");
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // A real outside the integer range has no integer value to keep.
    const double real = value.get<double>();
    // The limits lie just inside the 64-bit range, which ends near 9.223e18; casting a real beyond
    // that range is undefined behaviour.
    if (!std::isfinite(real) || real <= -9.2e18 || real >= 9.2e18) throw FormatError("Некорректные условия партнёра");
    // The cast drops the fraction: 2500.7 becomes 2500, and a revision of 0.9 becomes 0 and is
    // refused later.
    return static_cast<std::int64_t>(real);
}

// A text field that may be absent: its text when it is one, else none.
std::optional<std::string> partnerOptionalText(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

PartnerProfile readPartnerProfile(const Json& object) {
    if (!object.is_object()) throw FormatError("Некорректный ответ сервера");
    PartnerProfile partner;
    partner.id = requireJsonTextField(object, "id");
    partner.name = requireJsonTextField(object, "name");
    partner.user_id = partnerOptionalText(object, "user_id");
    partner.phone = partnerOptionalText(object, "phone");
    partner.contact_details = partnerOptionalText(object, "contact_details");
    partner.admin_comment = partnerOptionalText(object, "admin_comment");
    partner.created_at = partnerOptionalText(object, "created_at");
    const Json requisites = object.value("requisites", Json());
    // Requisites of another type, such as a list or text, count as absent.
    if (requisites.is_object()) partner.requisites = requisites;
    partner.share_bps = partnerIntegerField(object, "share_bps");
    partner.revision = partnerIntegerField(object, "revision");
    partner.terms_version = partnerIntegerField(object, "terms_version");
    const Json active = object.value("is_active", Json());
    // Only a JSON true makes the partner active; a missing flag, null or 1 reads as inactive.
    partner.is_active = active.is_boolean() && active.get<bool>();
    if (partner.share_bps < 0 || partner.share_bps > 10000 || partner.revision <= 0 || partner.terms_version <= 0)
        throw FormatError("Некорректные условия партнёра");
    return partner;
}

}  // namespace nurv
