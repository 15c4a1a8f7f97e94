#pragma once
// The shell's side of partner payout (withdrawal) requests: the check that
// the 45 s workspace timer starts, which tells a super-administrator once
// per server and user about each new pending request, the opening of a
// partner's requests from the alert and from the quick actions, and the
// pending list that the quick actions count.

#include "core/base/instant.h"
#include "navigation/workspace/partner_withdrawal_announcements.h"
#include "partners/model/partner_withdrawal_alerts.h"
#include "partners/states/partner_payout_form.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class AppShell;
class AppShellRuntime;
class AppShellState;
class PartnerRentalsApiClient;

struct ShellPartnerWithdrawals {
    AppShellRuntime* runtime = nullptr;
    // The shell's view: the check and its dialogs run while it exists.
    QPointer<QWidget> view;
    std::shared_ptr<PartnerRentalsApiClient> client;
    // The ids already announced, per server and user, in app_meta.
    std::unique_ptr<PartnerWithdrawalAnnouncementStore> announcedWithdrawalsStore;
    bool inFlight = false;
    std::optional<Instant> lastCheck;
    // Every pending request of the last check, and the login it belongs to.
    std::vector<WithdrawalAlertItem> pending;
    std::int64_t pendingLogin = -1;
};

// The points whose cash can pay a partner: the shell's points known to the
// server.
std::vector<PartnerPayoutPoint> shellPayoutPoints(const AppShellState& shell);

// The ids announced to the signed-in user on this server (none for a
// stored value that is no list of texts).
std::set<std::string> loadAnnouncedWithdrawalIds(const ShellPartnerWithdrawals& alerts);
// Adds the requests' ids to them, stored as a sorted JSON list.
void markWithdrawalsAnnounced(const ShellPartnerWithdrawals& alerts, const std::vector<WithdrawalAlertItem>& items);
// Every pending request of the active partners, kept as the current list;
// the announced ids no longer pending are dropped; returns the requests not
// announced yet, in order.
QCoro::Task<std::vector<WithdrawalAlertItem>> fetchNewPendingWithdrawals(
    std::shared_ptr<ShellPartnerWithdrawals> alerts);

// The check: only for a signed-in super-administrator of the next backend
// while the server is not known to be offline, one at a time and, unless
// forced, not within 120 s of the previous one. New requests are announced
// (their ids stored first) while no other dialog is open; failures go to the
// debug log only.
QCoro::Task<void> checkPartnerWithdrawalAlerts(std::shared_ptr<ShellPartnerWithdrawals> alerts, bool force = false);

// The partner's requests in the operator's view, found among all partners;
// afterwards a forced check. A partner not found, or a failed search, shows
// "Не удалось открыть заявки партнёра: нужен доступ к серверу.".
QCoro::Task<void> openPartnerWithdrawals(std::shared_ptr<ShellPartnerWithdrawals> alerts, std::string partnerId);

// A card's list read: the requests it shows settled (any state but
// "pending") leave the pending ones at once, without waiting for the next
// check.
void forgetSettledWithdrawals(ShellPartnerWithdrawals& alerts, const std::vector<Json>& requests);

// The pending requests of the signed-in login (none after another login).
std::vector<WithdrawalAlertItem> pendingPartnerWithdrawals(const ShellPartnerWithdrawals& alerts);

// Binds the check to the shell's workspace timer and the quick actions'
// payout requests entry to the first pending request.
std::shared_ptr<ShellPartnerWithdrawals> installPartnerWithdrawalAlerts(
    AppShell& shell, std::shared_ptr<PartnerRentalsApiClient> client);

}  // namespace nurv
