/*
 * Polls the server for partners' pending payout requests, alerts the operator to those not
 * announced before, and keeps the pending list that the quick actions count. One shared
 * ShellPartnerWithdrawals, built by installPartnerWithdrawalAlerts and held by the shell's
 * callbacks, carries the state through the coroutines. A timer tick enters
 * checkPartnerWithdrawalAlerts, which fetches through the announcement store, publishes the
 * pending list together with its login generation, and then shows the alert. Accepting the alert
 * opens the partner's requests, and closing those forces another check. The shell view can go away
 * during a co_await, so view is tested again before the shell is touched.
 */
#include "partners/screens/shell_partner_withdrawals.h"

#include "core/database/main_database.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/workspace/workspace_state.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_withdrawal_alert_dialog.h"
#include "partners/screens/partner_withdrawal_requests_view.h"
#include "partners/states/partner_withdrawals_card.h"
#include "session/records/role_words.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <utility>

namespace nurv {

namespace {

// Counted from the start of the previous check, even a failed one: after a check at 0 s, ticks at
// 45 s and 90 s are skipped and the one at 135 s runs.
constexpr Duration kAlertCheckSpacing = std::chrono::seconds(120);

// The keys must stay the same as in withdrawalAlertOf, which reads these objects back from the
// store's last alerts.
Json withdrawalAlertJson(const WithdrawalAlertItem& item) {
    return Json{{"id", item.id},
                {"partner_id", item.partner_id},
                {"partner_name", item.partner_name},
                {"amount", item.amount},
                {"occurred_at", item.occurred_at}};
}

// A missing key reads as an empty text; a present value that is no text makes value() throw.
WithdrawalAlertItem withdrawalAlertOf(const Json& json) {
    return WithdrawalAlertItem{json.value("id", ""), json.value("partner_id", ""), json.value("partner_name", ""),
                               json.value("amount", ""), json.value("occurred_at", "")};
}

// The client is a plain pointer used after suspension, so its owner must outlive the task;
// ShellPartnerWithdrawals::client is that owner.
QCoro::Task<std::vector<Json>> fetchWithdrawalAlertJson(const PartnerRentalsApiClient* client) {
    const std::vector<WithdrawalAlertItem> pending = co_await fetchPendingPartnerWithdrawals(client);
    std::vector<Json> items;
    for (const WithdrawalAlertItem& item : pending) items.push_back(withdrawalAlertJson(item));
    co_return items;
}

// Runs before lastCheck is written, so a refused tick does not use up the 120 s spacing. The view
// is tested first because the runtime behind it is dereferenced next.
bool alertCheckAllowed(const ShellPartnerWithdrawals& alerts) {
    if (alerts.view.isNull() || alerts.inFlight) return false;
    const AppShellState& shell = alerts.runtime->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    return login && isSuperAdminRoleWord(login->role) && shell.backend == BackendKind::next &&
           !alerts.client->actorId().empty() && shell.apiStatus != ApiConnectionStatus::offline;
}

std::string announcedKeyOf(const ShellPartnerWithdrawals& alerts) {
    return partnerWithdrawalAnnouncedKey(alerts.client->baseAddress(), alerts.client->actorId());
}

// The pending requests of the tracker's last fetch.
std::vector<WithdrawalAlertItem> currentPendingWithdrawals(const ShellPartnerWithdrawals& alerts) {
    std::vector<WithdrawalAlertItem> pending;
    for (const Json& item : alerts.announcedWithdrawalsStore->lastAlerts()) pending.push_back(withdrawalAlertOf(item));
    return pending;
}

// Stores the new ids before anything is shown, then shows the alert while
// the shell has no dialog over it; "Открыть заявки" opens the first
// request's partner.
QCoro::Task<void> announcePartnerWithdrawals(std::shared_ptr<ShellPartnerWithdrawals> alerts,
                                             std::vector<WithdrawalAlertItem> fresh) {
    // Leaving before the ids are stored matters: requests that meet an open modal dialog stay
    // unannounced, and a later check offers them again.
    if (alerts->view.isNull() || QApplication::activeModalWidget() != nullptr) co_return;
    markWithdrawalsAnnounced(*alerts, fresh);
    const bool open = co_await showWithdrawalAlertDialog(alerts->view, fresh);
    // front() needs a non-empty list; checkPartnerWithdrawalAlerts returns earlier when nothing is
    // fresh.
    if (open && !alerts->view.isNull()) co_await openPartnerWithdrawals(alerts, fresh.front().partner_id);
}

// Reads page after page until the id matches or the last page is passed; a failed request throws
// through to the caller. The id is taken by value so that it survives the suspensions.
QCoro::Task<std::optional<PartnerProfile>> findPartner(const PartnerRentalsApiClient* client, std::string partnerId) {
    std::int64_t offset = 0;
    for (;;) {
        const PagedItems<PartnerProfile> page = co_await client->fetchPartnersPage(offset);
        for (const PartnerProfile& partner : page.items)
            if (partner.id == partnerId) co_return partner;
        if (page.isLastPage()) co_return std::nullopt;
        // Advances by the items received, not by an assumed page size: pages of 50, 50 and 20 are
        // read at offsets 0, 50 and 100.
        offset += static_cast<std::int64_t>(page.items.size());
    }
}

}  // namespace

std::vector<PartnerPayoutPoint> shellPayoutPoints(const AppShellState& shell) {
    std::vector<PartnerPayoutPoint> points;
    for (const RentalPoint& point : shell.points) {
        // The external id identifies the payout point, so a point with none or an empty one cannot
        // be offered.
        if (point.external_id && !point.external_id->empty()) points.push_back({*point.external_id, point.name});
    }
    return points;
}

std::set<std::string> loadAnnouncedWithdrawalIds(const ShellPartnerWithdrawals& alerts) {
    return alerts.announcedWithdrawalsStore->announcedIds(announcedKeyOf(alerts));
}

// Writes back the union with what is stored: {a, b} and items b, c give {a, b, c}.
void markWithdrawalsAnnounced(const ShellPartnerWithdrawals& alerts, const std::vector<WithdrawalAlertItem>& items) {
    std::set<std::string> announced = loadAnnouncedWithdrawalIds(alerts);
    for (const WithdrawalAlertItem& item : items) announced.insert(item.id);
    alerts.announcedWithdrawalsStore->storeAnnouncedIds(announcedKeyOf(alerts), announced);
}

QCoro::Task<std::vector<WithdrawalAlertItem>> fetchNewPendingWithdrawals(
    std::shared_ptr<ShellPartnerWithdrawals> alerts) {
    // Must come first: currentPendingWithdrawals reads what this fetch left in the store.
    co_await alerts->announcedWithdrawalsStore->refresh(nullptr);
    const std::vector<WithdrawalAlertItem> pending = currentPendingWithdrawals(*alerts);
    const std::set<std::string> announced = loadAnnouncedWithdrawalIds(*alerts);
    WithdrawalAnnouncement announcement = announceNewWithdrawals(pending, announced);
    // The stored ids never grow beyond the requests still pending.
    std::set<std::string> stillPending = announcement.announced;
    // Fresh ids become stored only when their alert is about to show. With a and b stored and b
    // and c pending, {b} is stored here and c is returned.
    for (const WithdrawalAlertItem& item : announcement.fresh) stillPending.erase(item.id);
    if (stillPending != announced)
        alerts->announcedWithdrawalsStore->storeAnnouncedIds(announcedKeyOf(*alerts), stillPending);
    co_return announcement.fresh;
}

QCoro::Task<void> checkPartnerWithdrawalAlerts(std::shared_ptr<ShellPartnerWithdrawals> alerts, bool force) {
    if (!alertCheckAllowed(*alerts)) co_return;
    AppShellState& shell = alerts->runtime->state;
    const Instant now = shell.clock().now();
    // force lifts only the spacing; the conditions of alertCheckAllowed hold for forced checks
    // too.
    if (!force && alerts->lastCheck && now < *alerts->lastCheck + kAlertCheckSpacing) co_return;
    // Set before the first suspension, so a tick arriving during the fetch is turned away.
    alerts->inFlight = true;
    alerts->lastCheck = now;
    // Remembered to recognise a login change during the fetch; the result then belongs to the
    // earlier login and is dropped.
    const std::int64_t login = shell.loginGeneration();
    std::vector<WithdrawalAlertItem> fresh;
    try {
        fresh = co_await fetchNewPendingWithdrawals(alerts);
        if (alerts->view.isNull() || shell.loginGeneration() != login) {
            alerts->inFlight = false;
            co_return;
        }
        // The list and its login change in one step, because pendingPartnerWithdrawals trusts the
        // list only when the two generations agree.
        shell.applyChange([&alerts, login] {
            alerts->pending = currentPendingWithdrawals(*alerts);
            alerts->pendingLogin = login;
        });
    } catch (const std::exception& error) {
        // Nothing is announced from a failed check, even if the fetch itself had succeeded.
        fresh.clear();
        if (!alerts->view.isNull())
            shell.appendDebugLog(std::string("partner withdrawal alerts unavailable: ") + error.what());
    }
    // The check ends before its alert waits on the operator: the forced
    // check after a card opened from the alert must run, not find this one
    // in flight. The new ids are stored first, so no check announces them
    // again meanwhile.
    alerts->inFlight = false;
    if (fresh.empty() || alerts->view.isNull()) co_return;
    // Has its own handler because inFlight is already down here and may by now belong to another
    // check.
    try {
        co_await announcePartnerWithdrawals(alerts, std::move(fresh));
    } catch (const std::exception& error) {
        if (!alerts->view.isNull())
            shell.appendDebugLog(std::string("partner withdrawal alerts unavailable: ") + error.what());
    }
}

QCoro::Task<void> openPartnerWithdrawals(std::shared_ptr<ShellPartnerWithdrawals> alerts, std::string partnerId) {
    if (alerts->view.isNull()) co_return;
    AppShellState& shell = alerts->runtime->state;
    std::optional<PartnerProfile> partner;
    try {
        // A failed search leaves partner empty and so ends in the same status message as a partner
        // not found.
        partner = co_await findPartner(alerts->client.get(), partnerId);
    } catch (const std::exception& error) {
        if (!alerts->view.isNull())
            shell.appendDebugLog(std::string("partner withdrawals open failed: ") + error.what());
    }
    if (alerts->view.isNull()) co_return;
    if (!partner) {
        shell.applyChange(
            [&shell] { shell.postStatus("Не удалось открыть заявки партнёра: нужен доступ к серверу."); });
        co_return;
    }
    auto card = makePartnerWithdrawalsCard(alerts->client.get(), *partner, /*staffView=*/true, shellPayoutPoints(shell),
                                           /*payoutReadinessAvailable=*/false);
    card->clock = &shell.clock();
    card->log = shellDebugLog(shell);
    // The callback shares ownership of alerts, so a list read late by the card still has a valid
    // target.
    card->requestsRead = [alerts](const std::vector<Json>& requests) { forgetSettledWithdrawals(*alerts, requests); };
    co_await showPartnerWithdrawalRequests(alerts->view, card, currentPaymentMethodCatalog());
    // Forced because the previous check may be less than 120 s old, while the operator may just
    // have settled requests.
    if (!alerts->view.isNull()) co_await checkPartnerWithdrawalAlerts(alerts, true);
}

void forgetSettledWithdrawals(ShellPartnerWithdrawals& alerts, const std::vector<Json>& requests) {
    if (alerts.runtime == nullptr) return;
    std::set<std::string> settled;
    for (const Json& request : requests) {
        const Json state = request.value("state", Json());
        // A request whose state is missing or no text does not count as settled and stays pending.
        if (state.is_string() && state.get<std::string>() != "pending") settled.insert(request.value("id", ""));
    }
    const auto isSettled = [&settled](const WithdrawalAlertItem& item) { return settled.count(item.id) > 0; };
    // Without a match no shell change is applied, so merely reading a list does not trigger one.
    if (std::none_of(alerts.pending.begin(), alerts.pending.end(), isSettled)) return;
    alerts.runtime->state.applyChange([&] {
        alerts.pending.erase(std::remove_if(alerts.pending.begin(), alerts.pending.end(), isSettled),
                             alerts.pending.end());
    });
}

std::vector<WithdrawalAlertItem> pendingPartnerWithdrawals(const ShellPartnerWithdrawals& alerts) {
    // After another login the old list is hidden at once, before any new check has replaced it.
    if (alerts.runtime == nullptr || alerts.pendingLogin != alerts.runtime->state.loginGeneration()) return {};
    return alerts.pending;
}

std::shared_ptr<ShellPartnerWithdrawals> installPartnerWithdrawalAlerts(
    AppShell& shell, std::shared_ptr<PartnerRentalsApiClient> client) {
    auto alerts = std::make_shared<ShellPartnerWithdrawals>();
    alerts->runtime = &shell.runtime();
    alerts->view = &shell;
    alerts->client = std::move(client);
    // The store's callbacks hold plain pointers into the client. Both belong to alerts, and the
    // store is declared after the client, so it is destroyed first.
    const PartnerRentalsApiClient* reader = alerts->client.get();
    MainDatabase* database = &reader->storage();
    alerts->announcedWithdrawalsStore = std::make_unique<PartnerWithdrawalAnnouncementStore>(
        [reader] { return fetchWithdrawalAlertJson(reader); },
        [database](const std::string& key) { return readAppMetaValue(*database, key); },
        [database](const std::string& key, const std::string& value) { writeAppMetaValue(*database, key, value); });
    // The shell's runtime and views keep the check for the life of the shell.
    shell.runtime().partnerWithdrawalAlertsTick = [alerts] { static_cast<void>(checkPartnerWithdrawalAlerts(alerts)); };
    shell.runtime().partnerWithdrawalsRead = [alerts](const std::vector<Json>& requests) {
        forgetSettledWithdrawals(*alerts, requests);
    };
    shell.quickActionViews.pendingPartnerWithdrawals = [alerts] {
        return static_cast<int>(pendingPartnerWithdrawals(*alerts).size());
    };
    shell.quickActionViews.openFirstWithdrawal = [alerts] {
        // Works on a copy taken at the click; with nothing pending the click does nothing.
        const std::vector<WithdrawalAlertItem> pending = pendingPartnerWithdrawals(*alerts);
        if (!pending.empty()) static_cast<void>(openPartnerWithdrawals(alerts, pending.front().partner_id));
    };
    return alerts;
}

}  // namespace nurv
