/*
 * Runs the partners page: it loads the partner list, picks the selected partner and fills in that
 * partner's bikes, rentals, settlements and payout readiness. The dialog actions below change
 * something on the server or in the page's period and then go back through loadPartnersPage, the
 * common way to refresh. Two guards protect the shared state across awaits: the load counter drops
 * results of a superseded load, and the actor check drops results once another user is signed in.
 * Work that may outlast the page holds it by a weak pointer and locks it again when needed.
 */
#include "partners/states/partners_page_state.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "partners/model/partner_fleet_rules.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// The page is there for the load `counter` started.
bool sameLoad(const PartnersPageState& state, std::int64_t counter) {
    return state.mounted && state.loadCounter == counter;
}

// The page is there for the actor that started an action.
bool sameActor(const PartnersPageState& state, const std::string& actor) {
    // The client is asked as well as the state, since the signed-in user can change while the page
    // still carries the id it was made with.
    return state.mounted && state.actorId == actor && state.client->actorId() == actor;
}

// Drops the time of day in local time, so two moments can be compared or turned into a range by
// calendar day.
CalendarFields localDay(const Instant& instant) {
    CalendarFields fields = instant.toLocal().fields();
    return CalendarFields{fields.year, fields.month, fields.day};
}

// Turns a failure into a default value and notes the first one in `failure`, so that awaiting
// several running reads in turn never stops at a throw. The caller's `failure` must outlive the
// task, which holds a reference to it.
template <typename T>
QCoro::Task<T> awaitKeeping(QCoro::Task<T> task, std::exception_ptr& failure) {
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    co_return T{};
}

// Does nothing if the page is already gone. The profile passed on has just its id set, because
// loadPartnersPage reads nothing else from `select`.
QCoro::Task<void> reloadSelecting(std::weak_ptr<PartnersPageState> weak, std::string partnerId) {
    const std::shared_ptr<PartnersPageState> page = weak.lock();
    if (!page) co_return;
    PartnerProfile keep;
    keep.id = std::move(partnerId);
    co_await loadPartnersPage(page, false, keep);
}

// Empties what belongs to the selected partner; the partner list, the selection and the settings
// stay.
void clearPartnerData(PartnersPageState& state) {
    state.periodSettlements.reset();
    state.allTimeSettlements.reset();
    state.readiness.reset();
    state.bikes.clear();
    state.rentals.clear();
    state.moreBikes = false;
    state.moreRentals = false;
}

}  // namespace

std::shared_ptr<PartnersPageState> makePartnersPageState(std::string key, const PartnerRentalsApiClient* client,
                                                         std::string actorId, bool staffView, const Clock* clock) {
    auto state = std::make_shared<PartnersPageState>();
    state->key = std::move(key);
    state->client = client;
    state->actorId = std::move(actorId);
    state->staffView = staffView;
    state->clock = clock;
    state->newId = [] { return generateUuidV4(); };
    const std::pair<Instant, Instant> period = currentMonthToNow(clock->now());
    state->periodFrom = period.first;
    state->periodTo = period.second;
    return state;
}

// In the partner's own view no id is sent, even though a partner is selected there.
std::optional<std::string> partnersPageQueryPartner(const PartnersPageState& state) {
    if (!state.staffView || !state.selected) return std::nullopt;
    return state.selected->id;
}

// The end is the start of the day after the last day: with periodTo at 15 March 14:30 it is 16
// March 00:00 local time. The dereference relies on a custom range always giving an end.
Instant partnersPeriodEnd(const PartnersPageState& state) {
    const PartnerCustomRange range{localDay(state.periodFrom), localDay(state.periodTo)};
    return *partnerStatisticsPeriodRange(PartnerStatisticsPeriod::custom, state.clock->now(), range).second;
}

// Raising the counter makes any load or fleet page still running stale. From then on the older one
// may finish its request but leaves the state alone, including `busy`, which now belongs to this
// load.
QCoro::Task<void> loadPartnersPage(std::shared_ptr<PartnersPageState> state, bool append,
                                   std::optional<PartnerProfile> select) {
    const std::int64_t counter = ++state->loadCounter;
    // Until a period is chosen by hand, each load takes the month up to the present moment again,
    // so a page left open moves on with the clock.
    if (!state->periodChosen) {
        const std::pair<Instant, Instant> period = currentMonthToNow(state->clock->now());
        state->periodFrom = period.first;
        state->periodTo = period.second;
    }
    state->busy = true;
    state->error.reset();
    const PartnerRentalsApiClient* client = state->client;
    try {
        // Capabilities come first because they decide whether readiness is asked for further down.
        const Json capabilities = co_await client->fetchPartnerCapabilities();
        if (!sameLoad(*state, counter)) co_return;
        state->capabilities = readPartnerCapabilities(capabilities);
        std::vector<PartnerProfile> partners;
        bool morePartners = false;
        if (!state->staffView) {
            partners.push_back(co_await client->fetchMyPartnerProfile());
        } else {
            Json settings = co_await client->fetchPartnerSettings();
            if (!sameLoad(*state, counter)) co_return;
            state->settings = std::move(settings);
            const auto offset = static_cast<std::int64_t>(append ? state->partners.size() : 0);
            PagedItems<PartnerProfile> page = co_await client->fetchPartnersPage(offset);
            // The longer list is built in a local copy, so the shown one does not change until the
            // counter has been checked. With 50 partners shown, the page is asked from offset 50
            // and added behind them.
            if (append) partners = state->partners;
            partners.insert(partners.end(), page.items.begin(), page.items.end());
            // A page filled up to its limit suggests more: 50 items at a limit of 50 set the flag,
            // 49 do not.
            morePartners = static_cast<std::int64_t>(page.items.size()) >= page.limit;
        }
        if (!sameLoad(*state, counter)) co_return;
        // An explicit `select` goes before the current selection. If the wanted partner is not
        // among the partners read, the first of the list is chosen; an empty list leaves none.
        const std::optional<std::string> wanted =
            select ? std::optional(select->id)
                   : (state->selected ? std::optional(state->selected->id) : std::optional<std::string>());
        std::optional<PartnerProfile> chosen;
        for (const PartnerProfile& partner : partners)
            if (wanted && partner.id == *wanted) chosen = partner;
        if (!chosen && !partners.empty()) chosen = partners.front();
        state->partners = std::move(partners);
        state->morePartners = morePartners;
        state->selected = chosen;
        // Cleared together with the change of selection, so the figures of the previous partner
        // are not shown under the new name while the reads run or after they fail.
        clearPartnerData(*state);
        if (chosen) {
            const std::optional<std::string> partnerId = partnersPageQueryPartner(*state);
            if (state->capabilities.payoutReadiness) {
                std::optional<PayoutReadiness> readiness;
                // Readiness is optional for the page: its failure leaves it empty and the other
                // reads go on.
                try {
                    readiness = co_await client->fetchPayoutReadiness(partnerId);
                } catch (...) {
                }
                if (!sameLoad(*state, counter)) co_return;
                state->readiness = std::move(readiness);
            }
            PartnerSettlementsQuery period;
            period.from = state->periodFrom;
            period.to = partnersPeriodEnd(*state);
            PartnerSettlementsQuery allTime;
            allTime.limit = 1;
            // Declared before the four tasks because each of them writes to it by reference.
            std::exception_ptr failure;
            // The four reads run at the same time.
            auto bikesRead = awaitKeeping(client->fetchPartnerFleetPage("bikes", partnerId, 0), failure);
            auto rentalsRead = awaitKeeping(client->fetchPartnerFleetPage("rentals", partnerId, 0), failure);
            auto periodRead = awaitKeeping(client->fetchPartnerSettlements(partnerId, period), failure);
            auto allTimeRead = awaitKeeping(client->fetchPartnerSettlements(partnerId, allTime), failure);
            // All four are awaited before `failure` is looked at. Leaving earlier would destroy
            // the variable while a running read could still write to it.
            PagedItems<Json> bikes = co_await std::move(bikesRead);
            PagedItems<Json> rentals = co_await std::move(rentalsRead);
            PartnerSettlementPage periodPage = co_await std::move(periodRead);
            PartnerSettlementPage allTimePage = co_await std::move(allTimeRead);
            if (!sameLoad(*state, counter)) co_return;
            if (failure) std::rethrow_exception(failure);
            state->bikes = std::move(bikes.items);
            // Counted on the state's list because bikes.items has just been moved from.
            state->moreBikes = static_cast<std::int64_t>(state->bikes.size()) >= bikes.limit;
            state->rentals = std::move(rentals.items);
            state->moreRentals = static_cast<std::int64_t>(state->rentals.size()) >= rentals.limit;
            state->periodSettlements = std::move(periodPage);
            state->allTimeSettlements = std::move(allTimePage);
        }
    } catch (...) {
        if (sameLoad(*state, counter)) state->error = kPartnersPageLoadFailedText;
    }
    if (sameLoad(*state, counter)) state->busy = false;
}

// Uses the current counter without raising it, so a full load started meanwhile makes this page
// stale and its items are not added to the list of another partner. The offset is the number of
// items shown: 20 bikes ask from 20.
QCoro::Task<void> loadMorePartnerFleet(std::shared_ptr<PartnersPageState> state, std::string kind) {
    if (state->busy || !state->selected || (kind != "bikes" && kind != "rentals")) co_return;
    const std::int64_t counter = state->loadCounter;
    state->busy = true;
    std::vector<Json>& list = kind == "bikes" ? state->bikes : state->rentals;
    try {
        PagedItems<Json> page = co_await state->client->fetchPartnerFleetPage(kind, partnersPageQueryPartner(*state),
                                                                              static_cast<std::int64_t>(list.size()));
        if (sameLoad(*state, counter)) {
            std::vector<Json>& shown = kind == "bikes" ? state->bikes : state->rentals;
            const bool more = static_cast<std::int64_t>(page.items.size()) >= page.limit;
            shown.insert(shown.end(), page.items.begin(), page.items.end());
            (kind == "bikes" ? state->moreBikes : state->moreRentals) = more;
        }
    } catch (...) {
        if (sameLoad(*state, counter)) state->error = kPartnersNextPageFailedText;
    }
    if (sameLoad(*state, counter)) state->busy = false;
}

// The picker reaches from 1 January 2020 to 1 January of next year, so on 15 March 2025 the last
// day offered is 1 January 2026. Cancelling changes nothing.
QCoro::Task<void> choosePartnersPeriod(std::shared_ptr<PartnersPageState> state) {
    if (!state->dialogs.pickRange) co_return;
    const CalendarFields today = localDay(state->clock->now());
    const CalendarFields first{2020, 1, 1};
    const CalendarFields last{today.year + 1, 1, 1};
    const PartnerCustomRange current{localDay(state->periodFrom), localDay(state->periodTo)};
    const std::optional<PartnerCustomRange> chosen =
        co_await state->dialogs.pickRange(first, last, current, std::string());
    if (!chosen || !state->mounted) co_return;
    const std::pair<std::optional<Instant>, std::optional<Instant>> bounds =
        partnerStatisticsPeriodRange(PartnerStatisticsPeriod::custom, state->clock->now(), *chosen);
    state->periodFrom = *bounds.first;
    // The last moment is the start of the last day: the end is then the day
    // after it.
    state->periodTo = *Instant::fromLocalFields(chosen->last);
    // Must be set before the load, which would otherwise put the current month back over the
    // chosen dates.
    state->periodChosen = true;
    co_await loadPartnersPage(state);
}

std::string partnersPeriodChipText(const PartnersPageState& state) {
    return formatIsoDate(Json(state.periodFrom.toUtc().toIso8601())) + " — " +
           formatIsoDate(Json(state.periodTo.toUtc().toIso8601()));
}

// Gives null while the page is busy or has no settlements of the period. The first page is a copy
// of what is already loaded, and the loader gets the same partner and period bounds, so further
// pages continue that list.
std::shared_ptr<PartnerSettlementsJournalState> openSettlementsJournal(const PartnersPageState& state) {
    if (!state.selected || !state.periodSettlements || state.busy) return nullptr;
    std::shared_ptr<PartnerSettlementsJournalState> journal = makePartnerSettlementsJournalState(
        state.selected->name, *state.periodSettlements,
        partnerSettlementsJournalLoader(state.client, state.actorId, partnersPageQueryPartner(state), state.periodFrom,
                                        partnersPeriodEnd(state)));
    journal->periodText = partnersPeriodChipText(state);
    return journal;
}

// While no period was chosen, periodTo holds the moment of the last load, so its day tells whether
// the page is from today. Loaded on the 14th and looked at on the 15th, it reloads; later on the
// 14th it does not.
QCoro::Task<void> followPartnersDefaultPeriod(std::shared_ptr<PartnersPageState> state) {
    if (state->periodChosen || state->busy) co_return;
    const CalendarFields loaded = localDay(state->periodTo);
    const CalendarFields today = localDay(state->clock->now());
    if (loaded.year == today.year && loaded.month == today.month && loaded.day == today.day) co_return;
    co_await loadPartnersPage(state, false, state->selected);
}

QCoro::Task<void> togglePartnerRentalsSettings(std::shared_ptr<PartnersPageState> state, bool enabled) {
    if (!state->staffView || state->busy || !state->settings) co_return;
    const std::string actor = state->actorId;
    // An unconfirmed change is sent again as it was, with the same operation id, revision and
    // value; `enabled` is then not read. Once the server has answered, the next change gets a new
    // id and the new revision.
    Json body = state->pendingSettingsChange ? *state->pendingSettingsChange
                                             : Json{{"operation_id", state->newId()},
                                                    {"expected_revision", state->settings->value("revision", Json())},
                                                    {"enabled", enabled}};
    state->pendingSettingsChange = body;
    state->busy = true;
    state->error.reset();
    try {
        Json answer = co_await state->client->send("PUT", "/api/partner-rentals/settings", body);
        if (sameActor(*state, actor)) {
            state->settings = std::move(answer);
            state->pendingSettingsChange.reset();
        }
    } catch (...) {
        // The pending change is kept here, since the server may have applied it although no answer
        // came.
        if (sameActor(*state, actor)) state->error = kPartnerSettingNotConfirmedText;
    }
    if (sameActor(*state, actor)) state->busy = false;
}

// Accepts a partner account without an employee that is free or already belongs to the selected
// partner. With p1 selected, a user whose partner_id is p2 fails, while one with p1 or no
// partner_id goes on to the check of the profiles.
bool partnerAccountCandidate(const UserRecord& user, const std::string& selectedPartnerId,
                             const std::vector<PartnerProfile>& partners) {
    if (user.role != "partner" || user.employee_id || !user.local_ref || user.local_ref->empty()) return false;
    if (user.partner_id && !user.partner_id->empty() && *user.partner_id != selectedPartnerId) return false;
    // The link is also looked up from the other side, in the user_id of the profiles; this covers
    // the partners loaded into the list so far.
    for (const PartnerProfile& partner : partners)
        if (partner.id != selectedPartnerId && partner.user_id == user.local_ref) return false;
    return true;
}

std::vector<UserRecord> partnerAccountCandidates(const PartnersPageState& state) {
    std::vector<UserRecord> candidates;
    if (!state.selected) return candidates;
    for (const UserRecord& user : state.shellUsers)
        if (partnerAccountCandidate(user, state.selected->id, state.partners)) candidates.push_back(user);
    return candidates;
}

QCoro::Task<void> linkPartnerAccount(std::shared_ptr<PartnersPageState> state) {
    if (!state->staffView || !state->selected || state->busy || !state->dialogs.chooseAccount) co_return;
    const std::string actor = state->actorId;
    // Copied before the dialog, so the update carries the id and revision of the partner the
    // dialog was opened for, even if the selection changes meanwhile.
    const PartnerProfile partner = *state->selected;
    const std::optional<std::string> chosen = co_await state->dialogs.chooseAccount(partnerAccountCandidates(*state));
    if (!chosen || !sameActor(*state, actor)) co_return;
    state->busy = true;
    try {
        // An empty choice differs from a cancelled one: it sends user_id as null, which removes
        // the account from the partner.
        const Json body{{"operation_id", state->newId()},
                        {"expected_revision", partner.revision},
                        {"user_id", chosen->empty() ? Json(nullptr) : Json(*chosen)}};
        co_await state->client->updatePartnerRecord(partner.id, body);
        if (sameActor(*state, actor)) {
            // The reload sets and clears `busy` itself. Returning right after it keeps the last
            // line from clearing a flag that a newer load may have set.
            state->busy = false;
            co_await loadPartnersPage(state);
            co_return;
        }
    } catch (...) {
        if (sameActor(*state, actor)) state->error = kPartnerAccessNotConfirmedText;
    }
    if (sameActor(*state, actor)) state->busy = false;
}

// The query is looked for anywhere in the number and name joined by a space, ignoring case: number
// 17 and name "Trek" match "7 tr". A blank query matches each bike that has a local_ref; one
// without it is never offered.
bool bikePickerMatches(const InventoryItemRecord& bike, const std::string& query) {
    if (!bike.local_ref || bike.local_ref->empty()) return false;
    const std::string number = bike.inventory_number ? std::to_string(*bike.inventory_number) : std::string();
    const std::string text = toLowerText(number + " " + bike.name);
    return text.find(toLowerText(trimText(query))) != std::string::npos;
}

// The actor is checked again after each wait. The owner dialog reports no result, so the workspace
// and the page reload after it even if the owner was left unchanged.
QCoro::Task<void> assignBikeToPartner(std::shared_ptr<PartnersPageState> state) {
    if (!state->staffView || !state->selected || !state->dialogs.pickBike || !state->dialogs.changeBikeOwner) co_return;
    const std::string actor = state->actorId;
    const std::optional<InventoryItemRecord> bike = co_await state->dialogs.pickBike(state->shellBikes);
    if (!bike || !sameActor(*state, actor)) co_return;
    co_await state->dialogs.changeBikeOwner(*bike);
    if (!sameActor(*state, actor)) co_return;
    if (state->reloadWorkspace) {
        try {
            co_await state->reloadWorkspace();
        } catch (...) {
            // The workspace's own reload shows its failure; the page still reloads.
        }
    }
    if (sameActor(*state, actor)) co_await loadPartnersPage(state);
}

QCoro::Task<void> openPartnerAgreements(std::shared_ptr<PartnersPageState> state) {
    if (!state->selected || state->busy || !state->dialogs.showAgreements) co_return;
    const std::string actor = state->actorId;
    co_await state->dialogs.showAgreements(*state->selected);
    // Without the readiness capability the page stays as loaded, whatever was done in the dialog.
    if (state->capabilities.payoutReadiness && sameActor(*state, actor)) co_await loadPartnersPage(state);
}

QCoro::Task<void> openPartnerRequisites(std::shared_ptr<PartnersPageState> state) {
    if (!state->selected || state->busy || !state->dialogs.editRequisites) co_return;
    const std::string actor = state->actorId;
    const bool saved = co_await state->dialogs.editRequisites(*state->selected);
    if (saved && sameActor(*state, actor)) co_await loadPartnersPage(state);
}

QCoro::Task<void> openPartnerPayout(std::shared_ptr<PartnersPageState> state) {
    if (!state->staffView || !state->selected || state->busy || !state->dialogs.showPayoutForm) co_return;
    PartnerPayoutOpening opening;
    opening.client = state->client;
    opening.pageActorId = state->actorId;
    // Partner and points are copied at opening, so a later change of the page's selection does not
    // redirect the payout.
    opening.partner = *state->selected;
    opening.points = state->shellPoints;
    opening.clock = state->clock;
    // The callbacks hold the page weakly, so a copy kept by the form does not prolong its life.
    // Once the page is gone they report it as not mounted, give -1 as the counter and reload
    // nothing.
    std::weak_ptr<PartnersPageState> weak = state;
    opening.pageMounted = [weak] {
        const auto page = weak.lock();
        return page && page->mounted;
    };
    opening.loadCounter = [weak] {
        const auto page = weak.lock();
        return page ? page->loadCounter : std::int64_t{-1};
    };
    opening.showForm = state->dialogs.showPayoutForm;
    opening.reloadWorkspace = state->reloadWorkspace;
    opening.log = state->log;
    opening.reloadKeepingPartner = [weak](std::string partnerId) {
        return reloadSelecting(weak, std::move(partnerId));
    };
    co_await openPartnerPayoutForm(std::move(opening));
}

// Binds the actor and partner of this moment, so the later reload returns to that partner even if
// another has been selected since; with none selected, the empty id leads to the first in the
// list. The returned lambda is a coroutine that reads its captures after suspending, so the
// function object must live until its task ends.
std::function<QCoro::Task<void>(bool paid)> partnersPageAfterWithdrawalChange(
    std::shared_ptr<PartnersPageState> state) {
    std::weak_ptr<PartnersPageState> weak = state;
    const std::string actor = state->actorId;
    const std::string partnerId = state->selected ? state->selected->id : std::string();
    return [weak, actor, partnerId](bool paid) -> QCoro::Task<void> {
        std::shared_ptr<PartnersPageState> page = weak.lock();
        if (!page || !page->mounted || !sameActor(*page, actor)) co_return;
        const std::function<QCoro::Task<void>()> reloadWorkspace = page->reloadWorkspace;
        // The page is let go during the workspace reload, so closing it meanwhile can free it;
        // that is why the callback was copied out first and the page is locked and checked anew
        // afterwards.
        page.reset();
        if (paid && reloadWorkspace) {
            try {
                co_await reloadWorkspace();
            } catch (...) {
                // The workspace's own reload shows its failure; the page still reloads.
            }
        }
        page = weak.lock();
        if (page && page->mounted && sameActor(*page, actor)) co_await reloadSelecting(weak, partnerId);
    };
}

}  // namespace nurv
