#pragma once
// The partners page: a super-administrator's partner management (the staff
// view) or a signed-in partner's cabinet (the partner view). Its state loads
// the capabilities, the settings and partners (staff view), the selected
// partner's readiness, bikes, rentals and settlements, pages the lists, keeps
// the period and runs the page's actions; the dialogs are handed in by the
// view. Only the newest load changes the page; results of another actor or a
// closed page are dropped.

#include "cache/records/inventory_item_record.h"
#include "cache/records/user_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/model/partner_statistics_period.h"
#include "partners/states/partner_payout_form.h"
#include "partners/states/partner_settlements_journal_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPartnersPageLoadFailedText =
    "Не удалось загрузить данные партнёра. Требуется подключение и доступ к этому кабинету.";
inline constexpr const char* kPartnersNextPageFailedText = "Не удалось загрузить следующую страницу.";
inline constexpr const char* kPartnerSettingNotConfirmedText = "Настройка не подтверждена. Повтори сохранённый запрос.";
inline constexpr const char* kPartnerAccessNotConfirmedText =
    "Доступ не подтверждён. Обнови данные партнёра и список аккаунтов.";

// The dialogs the page opens, filled by its view; an empty one is not
// offered.
struct PartnersPageDialogs {
    PartnerRangeDialog pickRange;
    // The account dialog: "" for "Доступ пока не подключён", a user's
    // server id, none when closed.
    std::function<QCoro::Task<std::optional<std::string>>(std::vector<UserRecord> candidates)> chooseAccount;
    std::function<QCoro::Task<std::optional<InventoryItemRecord>>(std::vector<InventoryItemRecord> bikes)> pickBike;
    // The bike owner change dialog of the bike; completes once closed.
    std::function<QCoro::Task<void>(InventoryItemRecord bike)> changeBikeOwner;
    // The agreements dialog of the partner; completes once closed.
    std::function<QCoro::Task<void>(PartnerProfile partner)> showAgreements;
    // The requisites and contacts dialog; true when it saved a change.
    std::function<QCoro::Task<bool>(PartnerProfile partner)> editRequisites;
    // The payout form (its closing value).
    std::function<QCoro::Task<bool>(std::shared_ptr<PartnerPayoutFormState>)> showPayoutForm;
};

struct PartnersPageState {
    // Parameters.
    std::string key;
    const PartnerRentalsApiClient* client = nullptr;
    std::string actorId;
    bool staffView = false;
    std::vector<InventoryItemRecord> shellBikes;
    std::vector<PartnerPayoutPoint> shellPoints;
    std::vector<UserRecord> shellUsers;
    std::function<QCoro::Task<void>()> reloadWorkspace;
    // The shell's debug log: the payout form's failures with their own text.
    FailureLogLine log;
    // Given to each withdrawal requests card the page opens.
    std::function<void(const std::vector<Json>& requests)> withdrawalsRead;
    const Clock* clock = &Clock::system();
    std::function<std::string()> newId;
    PartnersPageDialogs dialogs;

    std::vector<PartnerProfile> partners;
    std::optional<PartnerProfile> selected;
    std::optional<PartnerSettlementPage> periodSettlements;
    std::optional<PartnerSettlementPage> allTimeSettlements;
    std::vector<Json> bikes;
    std::vector<Json> rentals;
    bool busy = true;
    PartnerCapabilities capabilities;
    std::optional<PayoutReadiness> readiness;
    std::optional<Json> settings;
    std::optional<Json> pendingSettingsChange;
    std::optional<std::string> error;
    std::int64_t loadCounter = 0;
    bool morePartners = false;
    bool moreBikes = false;
    bool moreRentals = false;
    // First moment and last moment of the cabinet period.
    Instant periodFrom;
    Instant periodTo;
    // False while the period is the default one, the month up to today,
    // which follows the day: each load reads it anew.
    bool periodChosen = false;
    bool mounted = true;
};

// The state of the partner workspace as the workspace names it.
using PartnerWorkspaceState = PartnersPageState;

std::shared_ptr<PartnersPageState> makePartnersPageState(std::string key, const PartnerRentalsApiClient* client,
                                                         std::string actorId, bool staffView, const Clock* clock);

// The partner id of the selected partner's queries: its id in the staff
// view, none in the partner view (the server answers for the signed-in
// partner).
std::optional<std::string> partnersPageQueryPartner(const PartnersPageState& state);
// 00:00 of the day after the period's last day.
Instant partnersPeriodEnd(const PartnersPageState& state);
// The cabinet's period as its chip and the settlements journal name it:
// "DD.MM.YYYY — DD.MM.YYYY", its first and last day.
std::string partnersPeriodChipText(const PartnersPageState& state);

QCoro::Task<void> loadPartnersPage(std::shared_ptr<PartnersPageState> state, bool append = false,
                                   std::optional<PartnerProfile> select = std::nullopt);
// "bikes" or "rentals": the next page appended.
QCoro::Task<void> loadMorePartnerFleet(std::shared_ptr<PartnersPageState> state, std::string kind);
// The period picker from 1 January 2020 to 1 January of the next year.
QCoro::Task<void> choosePartnersPeriod(std::shared_ptr<PartnersPageState> state);

// The settlements journal of the selected partner's period settlements, with
// the journal's own page loader (`partnerSettlementsJournalLoader`) over the
// page's partner, period and actor; none when it is not offered.
std::shared_ptr<PartnerSettlementsJournalState> openSettlementsJournal(const PartnersPageState& state);
// The default period loaded on another day than today (the page stayed open
// past midnight): the page loads again over the month up to today, so that
// the journal opened next holds today.
QCoro::Task<void> followPartnersDefaultPeriod(std::shared_ptr<PartnersPageState> state);

QCoro::Task<void> togglePartnerRentalsSettings(std::shared_ptr<PartnersPageState> state, bool enabled);

// A user account that may be linked to the selected partner.
bool partnerAccountCandidate(const UserRecord& user, const std::string& selectedPartnerId,
                             const std::vector<PartnerProfile>& partners);
std::vector<UserRecord> partnerAccountCandidates(const PartnersPageState& state);
QCoro::Task<void> linkPartnerAccount(std::shared_ptr<PartnersPageState> state);

// The bike picker's filter: a bike with a server id whose "<number> <name>"
// holds the query (case-insensitive; an empty query holds every such bike).
bool bikePickerMatches(const InventoryItemRecord& bike, const std::string& query);
QCoro::Task<void> assignBikeToPartner(std::shared_ptr<PartnersPageState> state);

QCoro::Task<void> openPartnerAgreements(std::shared_ptr<PartnersPageState> state);
QCoro::Task<void> openPartnerRequisites(std::shared_ptr<PartnersPageState> state);
// "Выплата партнёру / проверка заявки".
QCoro::Task<void> openPartnerPayout(std::shared_ptr<PartnersPageState> state);
// What a withdrawal requests card of the selected partner hands the page
// after a request was paid or refused: after a payout the workspace's cash,
// then the page keeping the partner, while the page and its actor stay.
std::function<QCoro::Task<void>(bool paid)> partnersPageAfterWithdrawalChange(std::shared_ptr<PartnersPageState> state);

}  // namespace nurv
