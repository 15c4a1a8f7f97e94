/*
 * Holds the small rules of client creation: the message for a failure, the pending state of a
 * legacy row and the local ids.
 */
#include "clients/creation/client_creation_rules.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/plain_error_text.h"

namespace nurv {

std::string describeClientCreationFailure(std::string_view error) {
    const std::string text = plainErrorText(error);
    const std::string lower = toLowerText(text);
    // Tested before the duplicate markers, so a short message that mentions the phone is shown in
    // its own words even if it also says "уже существует".
    if (lower.find("телефон") != std::string::npos && utf16Length(text) <= 180) return text;
    // The markers are in lower case because they are searched for in the lowered text.
    for (const char* marker : {"already uses phone", "duplicate", "уже существует"}) {
        if (lower.find(marker) != std::string::npos)
            return "Клиент с таким телефоном уже существует. Найдите и откройте его карточку.";
    }
    return "Не удалось завершить создание клиента. Нажмите «Обновить» и сначала проверьте список по номеру телефона: "
           "клиент мог уже сохраниться. Не нажимайте «Создать» повторно, пока не проверите список.";
}

// Zero counts as not yet created, like a negative id.
std::string legacyPendingStateFor(std::int64_t id) { return id > 0 ? "pending_patch" : "pending_create"; }

std::string newLegacyLocalClientId(const Clock& clock) {
    return "vantle_client_" + std::to_string(clock.now().microsSinceEpoch());
}

std::string newLocalPhotoId() { return randomHexString(32); }

}  // namespace nurv
