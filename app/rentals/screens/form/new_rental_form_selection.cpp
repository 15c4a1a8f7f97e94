/*
 * Changes the client and the item selection of one NewRentalFormState in place and works out which
 * clients the search list shows. Typed search text can let the client go, choosing a client can
 * start the automatic pick, and picker results replace form.selectedItems before the prompted keys
 * are filtered by it. The handlers share autoPickedBike and bikesChosenByHand: a main pick, a
 * removal or a reset forgets the former and sets the latter. The test for an untouched automatic
 * pick has to run before the pick is forgotten.
 */
#include "rentals/screens/form/new_rental_form_selection.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/search/search_query_matcher.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/equipment_prompt_rules.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/form/new_rental_form_parameters.h"
#include "shell/search/client_search_filter.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace nurv {

namespace {

void forgetAutoPick(NewRentalFormState& state) {
    state.form.autoPickedBike.reset();
    state.form.autoPickNote.reset();
}

// Without a category tariff a SUP board turns the kind to its day preset.
void applySupFallback(NewRentalFormState& state) { applySupTariffFallback(state.form); }

// Rebuilds the set from form.selectedItems, so it must run after the new selection is stored. With
// prompted keys {A, B} and a selection of B and C, only B stays, and C still counts as not
// prompted.
void keepPromptedKeysOfSelection(NewRentalFormState& state) {
    std::set<std::string> kept;
    for (const InventoryItemRecord& item : state.form.selectedItems) {
        const std::string key = rentalStoredKey(item);
        if (state.promptedItemKeys.count(key) > 0) kept.insert(key);
    }
    state.promptedItemKeys = std::move(kept);
}

// The link is the main item's stored key held in the extra's selection_key; an extra without one
// is attached to nothing.
bool attachedTo(const InventoryItemRecord& extra, const InventoryItemRecord& main) {
    return extra.selection_key && *extra.selection_key == rentalStoredKey(main);
}

// The client's search texts with its stored normalised phone: the search
// field shows that phone as the chosen client's label, so the chosen client
// always matches its own label.
std::vector<std::optional<std::string>> rentalClientSearchFields(const ClientRecord& client) {
    std::vector<std::optional<std::string>> fields = clientSearchFields(client);
    if (!trimText(client.phone_normalized).empty()) fields.push_back(client.phone_normalized);
    return fields;
}

}  // namespace

NewRentalFormState initNewRentalForm(const NewRentalFormInitialState& initial) {
    NewRentalFormState state;
    state.form = initial.form;
    if (initial.startIsOpening) state.openingStart = initial.form.start;
    state.promptedItemKeys = initial.equipmentPromptedKeys;
    // Both ids are made once per opening and newRentalSubmission only copies them, so submitting
    // the same state again carries the same ids.
    state.attemptId = generateUuidV4();
    state.secondAttemptId = generateUuidV4();
    state.clientSearchText = initial.clientFieldText;
    state.clients = initial.clients;
    state.clientPhotos = initial.clientPhotos;
    state.client = initial.client;
    state.clientHasClubCard = initial.clientClubCard;
    state.clubCardDiscount = initial.clubCardApplied;
    state.paymentMethod = initial.paymentMethod;
    state.paymentStatus = initial.paymentStatus;
    state.employeeId = initial.responsibleEmployeeId;
    return state;
}

// Entry i belongs to clients[i]; filterRentalClients reads both by the same position.
std::vector<PreparedSearchText> prepareRentalClientSearch(const std::vector<ClientRecord>& clients) {
    std::vector<PreparedSearchText> prepared;
    prepared.reserve(clients.size());
    for (const ClientRecord& client : clients) prepared.push_back(prepareSearchText(rentalClientSearchFields(client)));
    return prepared;
}

std::vector<std::size_t> filterRentalClients(const NewRentalFormState& state,
                                             const std::vector<PreparedSearchText>* prepared) {
    const std::string query = trimText(state.clientSearchText);
    std::vector<std::size_t> shown;
    shown.reserve(state.clients.size());
    if (query.empty()) {
        for (std::size_t i = 0; i < state.clients.size(); ++i) shown.push_back(i);
        return shown;
    }
    // The matcher of matchesSearchQuery, built once for the whole list.
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(query);
    // Only the sizes are compared. The texts must be prepared again whenever the list changes,
    // even at equal length, as when adoptCreatedRentalClient replaces an entry; a list of another
    // size is ignored and each text is prepared on the spot.
    const bool ready = prepared != nullptr && prepared->size() == state.clients.size();
    for (std::size_t i = 0; i < state.clients.size(); ++i) {
        const bool match =
            ready
                ? scoreSearchMatch(matcher, (*prepared)[i]).has_value()
                : scoreSearchMatch(matcher, prepareSearchText(rentalClientSearchFields(state.clients[i]))).has_value();
        if (match) shown.push_back(i);
    }
    return shown;
}

void onClientSearchChanged(NewRentalFormState& state, const std::string& text) {
    state.clientSearchText = text;
    // Writing the client's own label into the field, or adding spaces around it, keeps the client.
    if (!state.client || trimText(text) == trimText(clientFieldText(state.client))) return;
    // Tested while the client and the pick are still in the state. Items chosen by hand outlive
    // the client, an automatic pick does not.
    if (isOnlyAutoPickedItem(state)) state.form.selectedItems.clear();
    state.client.reset();
    state.clientHasClubCard = false;
    state.clubCardDiscount = false;
    forgetAutoPick(state);
    state.form.bikesChosenByHand = false;
}

void chooseRentalClient(NewRentalFormState& state, const ClientRecord& client) {
    state.promoCodeText.clear();
    // Read before anything below changes the selection or the client. Otherwise the previous
    // client's automatic pick could no longer be told from a choice made by hand.
    const bool pickAgain = state.form.selectedItems.empty() || isOnlyAutoPickedItem(state);
    state.client = client;
    state.clientHasClubCard = client.has_card;
    state.clubCardDiscount = client.has_card;
    state.photoConfirmedClientKey.reset();
    state.clientSearchText = clientFieldText(client);
    if (pickAgain) {
        state.form.selectedItems.clear();
        state.form.bikesChosenByHand = false;
        applyAutoBikeFromLastRental(state.form, client);
    } else {
        // The kept items now count as chosen by hand, so the previous client's pick and its note
        // must not stay with them.
        forgetAutoPick(state);
        state.form.bikesChosenByHand = true;
    }
}

void adoptCreatedRentalClient(NewRentalFormState& state, const ClientRecord& client, const std::string& promoCode) {
    if (!promoCode.empty()) state.promoCodeText = promoCode;
    // The client must not be a reference into state.clients, because the removal and the insertion
    // move entries while it is still read.
    std::erase_if(state.clients, [&client](const ClientRecord& listed) { return listed.id == client.id; });
    state.clients.insert(state.clients.begin(), client);
    state.client = client;
    state.clientHasClubCard = client.has_card;
    state.clubCardDiscount = client.has_card;
    state.clientSearchText = clientFieldText(client);
    state.photoConfirmedClientKey.reset();
}

void applyPickedRentalItems(NewRentalFormState& state, const std::vector<InventoryItemRecord>& chosen) {
    NewRentalFormValues& form = state.form;
    // Categories come from the whole choice, before the test for availability, and decide which
    // extras of the old selection may stay.
    std::set<std::string> categories;
    for (const InventoryItemRecord& item : chosen) categories.insert(item.category);
    std::vector<InventoryItemRecord> selection;
    for (const InventoryItemRecord& item : chosen)
        if (bikeAvailableInForm(form, item)) selection.push_back(item);
    for (const InventoryItemRecord& extra : form.selectedItems) {
        // Main items of the old selection end here, since the picker's choice replaces them; only
        // extras that suit a chosen category go on.
        if (!isEquipmentItem(extra) || !isEquipmentCandidate(extra, categories)) continue;
        // An extra tied to a main item stays only if that item is chosen again. For example, a
        // helmet whose selection_key is bike A's key goes when the choice is bike B alone, while a
        // helmet without a key stays.
        const bool attachmentKept =
            !extra.selection_key || std::any_of(chosen.begin(), chosen.end(), [&extra](const InventoryItemRecord& m) {
                return attachedTo(extra, m);
            });
        if (attachmentKept) selection.push_back(extra);
    }
    form.selectedItems = std::move(selection);
    keepPromptedKeysOfSelection(state);
    // Needs the new selection in place, as does the SUP fallback below, which runs last.
    applyCategoryTariffToForm(form);
    forgetAutoPick(state);
    form.bikesChosenByHand = true;
    applySupFallback(state);
}

void applyEquipmentPickerResult(NewRentalFormState& state, const std::vector<InventoryItemRecord>& returned) {
    state.form.selectedItems = itemsAfterEquipmentPrompt(state.form, returned);
    keepPromptedKeysOfSelection(state);
}

// Works in a fixed order: the item goes first, then the categories of the remaining main items are
// gathered, then the extras are tested against them. With bikes A and B of one category, removing
// A takes the extras attached to A, while those of B stay because their category is still present.
// The item must not be a reference into form.selectedItems, as it is read again after entries have
// moved.
void removeRentalItem(NewRentalFormState& state, const InventoryItemRecord& item) {
    NewRentalFormValues& form = state.form;
    state.promptedItemKeys.erase(rentalStoredKey(item));
    std::erase_if(form.selectedItems, [&item](const InventoryItemRecord& entry) { return isSameBike(entry, item); });
    std::set<std::string> mainCategories;
    for (const InventoryItemRecord& entry : form.selectedItems)
        if (!isEquipmentItem(entry)) mainCategories.insert(entry.category);
    std::erase_if(form.selectedItems, [&](const InventoryItemRecord& entry) {
        if (!isEquipmentItem(entry)) return false;
        return !isEquipmentCandidate(entry, mainCategories) || attachedTo(entry, item);
    });
    // The extras of one main item and category are numbered 1, 2, … again.
    form.selectedItems = numberRepeatedInventoryItems(std::move(form.selectedItems));
    forgetAutoPick(state);
    form.bikesChosenByHand = true;
    applySupFallback(state);
}

// Kind, times and prompted keys stay as they are. A later chooseRentalClient still picks
// automatically, because it tests for an empty selection and not for the flag.
void clearRentalItems(NewRentalFormState& state) {
    state.form.selectedItems.clear();
    forgetAutoPick(state);
    state.form.bikesChosenByHand = true;
}

int rentalClientListHeight(std::size_t rows, bool clientChosen) {
    // Must come first: rows is unsigned, so rows - 1 would wrap around for 0.
    if (rows == 0) return 150;
    const std::size_t raw = rows * 72 + (rows - 1) * 8;
    // Capped before the cast so that a huge list cannot overflow int. One row gives 72, raised to
    // 84; three give 232; five give 392, lowered to 320, or to 104 with a client chosen.
    const int height = static_cast<int>(std::min<std::size_t>(raw, 10000));
    return clientChosen ? std::clamp(height, 84, 104) : std::clamp(height, 84, 320);
}

}  // namespace nurv
