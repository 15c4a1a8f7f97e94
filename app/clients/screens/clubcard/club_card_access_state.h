#pragma once
// The club card access state as every club card view reads it: the status
// tests, the lenient whole numbers, the phone the service knows the client
// by, and what the activation dialog shows for a state at a given second.

#include "cache/records/client_record.h"
#include "core/base/json.h"
#include "core/enums/enums_business.h"

#include <cstdint>
#include <string>

namespace nurv {

// What the server tells of one client's club card access: a JSON object
// whose `status` decides what else it carries.
using ClubCardAccessState = Json;

// The status trimmed and lower-cased (empty when absent).
std::string clubCardAccessStatusOf(const ClubCardAccessState& state);
bool isClubCardAccessConfirmed(const ClubCardAccessState& state);     // active or syncing
bool isClubCardServiceUnavailable(const ClubCardAccessState& state);  // service_unavailable
// An integer as is, another number truncated, else its text read as a
// decimal integer; 0 when absent or unreadable.
std::int64_t clubCardWholeNumber(const ClubCardAccessState& state, const char* key);
// The member's text trimmed; empty when absent.
std::string clubCardText(const ClubCardAccessState& state, const char* key);

// The canonical phone, else the stored one.
std::string clubCardPhoneOf(const ClientRecord& client);
// The record with only its club card flag replaced.
ClientRecord copyClientWithClubCard(ClientRecord client, bool hasCard);

// The status exactly as stored, "pending_activation" when absent: the panel
// compares it without trimming or case change.
std::string clubCardPanelStatus(const ClubCardAccessState& state);
// `expired` is true, or `expires_at` lies at or before `now` (seconds).
bool isClubCardCodeExpired(const ClubCardAccessState& state, std::int64_t now);
// max(0, min(86400, expires_at - now)) as minutes and two-digit seconds.
std::string clubCardTimeLeftText(const ClubCardAccessState& state, std::int64_t now);

enum class ClubCardViewCase { loading, unavailable, syncing, blocked, spent, usableCode, active };

struct ClubCardActivationView {
    ClubCardViewCase kind = ClubCardViewCase::usableCode;
    std::string title;  // empty for a usable code and an active profile
    std::string text;
};
ClubCardActivationView clubCardActivationView(const ClubCardAccessState& state, std::int64_t now);

// The buttons the panel offers for a state; each label empty when absent.
struct ClubCardPanelActions {
    bool openProfile = false;
    bool resetPassword = false;
    bool blockAccess = false;
    bool showOnCustomerDisplay = false;
    std::string continueLabel;  // "Продолжить без карты" or "Закрыть, получить QR позже"
    bool retryQr = false;  // "Повторить получение QR"
    bool newCode = false;  // "Выдать новый код"
};
ClubCardPanelActions clubCardPanelActions(const ClubCardAccessState& state, std::int64_t now, bool resetPermitted);

}  // namespace nurv
