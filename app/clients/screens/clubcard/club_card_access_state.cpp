/*
 * Turns a club card access state into plain values, then into the view and buttons the activation
 * panel offers. The functions keep nothing between calls: each result follows from the state, the
 * second given as `now` and the caller's flags. The status is read two ways: normalised for the
 * confirmed and service-unavailable tests, and exactly as stored for the panel's other
 * comparisons. Absent numbers read as 0, and the panel relies on that: a state without
 * `attempts_left` counts as having no usable code.
 */
#include "clients/screens/clubcard/club_card_access_state.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>

namespace nurv {

std::string clubCardAccessStatusOf(const ClubCardAccessState& state) {
    const Json* status = findMember(state, "status");
    return status == nullptr ? std::string() : toLowerText(trimText(jsonTextForm(*status)));
}

// "syncing" already counts as confirmed here, so the customer's page says so while the panel still
// shows its waiting view for that status.
bool isClubCardAccessConfirmed(const ClubCardAccessState& state) {
    const std::string status = clubCardAccessStatusOf(state);
    return status == "active" || status == "syncing";
}

bool isClubCardServiceUnavailable(const ClubCardAccessState& state) {
    return clubCardAccessStatusOf(state) == "service_unavailable";
}

std::int64_t clubCardWholeNumber(const ClubCardAccessState& state, const char* key) {
    const Json* value = findMember(state, key);
    return value == nullptr ? 0 : toIntLenient(*value, 0);
}

std::string clubCardText(const ClubCardAccessState& state, const char* key) {
    const Json* value = findMember(state, key);
    return value == nullptr ? std::string() : trimText(jsonTextForm(*value));
}

// Only the test trims: a canonical phone of nothing but spaces falls back to the stored one, and
// whichever is chosen is returned untouched.
std::string clubCardPhoneOf(const ClientRecord& client) {
    return trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
}

ClientRecord copyClientWithClubCard(ClientRecord client, bool hasCard) {
    client.has_card = hasCard;
    return client;
}

std::string clubCardPanelStatus(const ClubCardAccessState& state) {
    const Json* status = findMember(state, "status");
    return status == nullptr ? std::string("pending_activation") : jsonTextForm(*status);
}

bool isClubCardCodeExpired(const ClubCardAccessState& state, std::int64_t now) {
    // Only a boolean true settles the matter here. A false, or a value of another type, falls
    // through to the time check, so `expired: false` does not keep an outdated code alive.
    if (const Json* expired = findMember(state, "expired"); expired != nullptr && expired->is_boolean()) {
        if (expired->get<bool>()) return true;
    }
    const std::int64_t expiresAt = clubCardWholeNumber(state, "expires_at");
    // A missing or zero `expires_at` means no time limit. The boundary second belongs to the
    // expired side: with 1000 stored, 999 is still valid and 1000 is not.
    return expiresAt > 0 && now >= expiresAt;
}

std::string clubCardTimeLeftText(const ClubCardAccessState& state, std::int64_t now) {
    // With `expires_at` 1000 and `now` 875, 125 seconds are left and the text is "2:05". A past or
    // absent time gives "0:00", and anything beyond a day stops at "1440:00".
    const std::int64_t left =
        std::max<std::int64_t>(0, std::min<std::int64_t>(86400, clubCardWholeNumber(state, "expires_at") - now));
    const std::int64_t seconds = left % 60;
    return std::to_string(left / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

// The order of the tests matters: every status with a view of its own is answered before the code
// is judged. A loading or unavailable state may carry no attempts, and would otherwise be shown as
// a spent code.
ClubCardActivationView clubCardActivationView(const ClubCardAccessState& state, std::int64_t now) {
    const std::string status = clubCardPanelStatus(state);
    if (status == "active") return {ClubCardViewCase::active, {}, {}};
    if (status == "loading") {
        return {ClubCardViewCase::loading, "Получаем QR-код",
                "Запрашиваем код активации. Можно закрыть окно: сохранённые данные клиента не потеряются."};
    }
    if (isClubCardServiceUnavailable(state)) {
        return {ClubCardViewCase::unavailable, "QR пока недоступен",
                "Клубная карта сохранена локально, но код и соглашение ещё не выданы сервером. Окно повторит "
                "запрос автоматически; можно повторить вручную."};
    }
    if (status == "syncing") {
        return {ClubCardViewCase::syncing, "Подтверждаем клубную карту",
                "Профиль уже активирован. Дожидаемся подтверждения в клиентской базе."};
    }
    if (status == "blocked") {
        return {ClubCardViewCase::blocked, "Доступ заблокирован",
                "Выдайте новый код, чтобы клиент снова активировал профиль."};
    }
    const std::int64_t attempts = clubCardWholeNumber(state, "attempts_left");
    if (isClubCardCodeExpired(state, now) || attempts < 1) {
        // Exhausted attempts win over the clock: with 0 left the title says the code is blocked
        // even if its time has also run out, with 3 left it says the time is over.
        return {ClubCardViewCase::spent, attempts > 0 ? "Срок кода истёк" : "Код заблокирован",
                "Старый PIN и QR больше не работают."};
    }
    return {ClubCardViewCase::usableCode, {}, {}};
}

ClubCardPanelActions clubCardPanelActions(const ClubCardAccessState& state, std::int64_t now, bool resetPermitted) {
    ClubCardPanelActions actions;
    const std::string status = clubCardPanelStatus(state);
    // An active profile needs no code, so the early return leaves the code buttons off and
    // `continueLabel` empty.
    if (status == "active") {
        actions.openProfile = true;
        actions.resetPassword = resetPermitted;
        actions.blockAccess = true;
        return actions;
    }
    const bool expired = isClubCardCodeExpired(state, now);
    const std::int64_t attempts = clubCardWholeNumber(state, "attempts_left");
    actions.showOnCustomerDisplay =
        !clubCardText(state, "qr_svg").empty() && status != "blocked" && !expired && attempts > 0;
    const bool unavailable = isClubCardServiceUnavailable(state);
    actions.continueLabel = unavailable ? "Закрыть, получить QR позже" : "Продолжить без карты";
    actions.retryQr = unavailable;
    // While loading, `{"status": "loading"}` reads as 0 attempts and would offer a new code before
    // the first answer, hence the status test. While the service is unavailable, `retryQr` takes
    // this button's place.
    actions.newCode = !unavailable && status != "loading" && (expired || status == "blocked" || attempts < 1);
    return actions;
}

}  // namespace nurv
