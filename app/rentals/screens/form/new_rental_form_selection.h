#pragma once
// The handlers of the new-rental form's client and items sections: the
// client search and its list, choosing and letting go of a client, and the
// changes of the item selection (picker result, removal, reset).

#include "core/search/search_query_matcher.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nurv {

// The form's state at opening from the initial values: fresh attempt ids,
// the item keys already offered extras.
NewRentalFormState initNewRentalForm(const NewRentalFormInitialState& initial);

// The search texts of the clients, in list order, prepared once per list.
std::vector<PreparedSearchText> prepareRentalClientSearch(const std::vector<ClientRecord>& clients);
// The clients the search matches, in list order, as positions in the list;
// every client for a blank search. With `prepared` (of the same list) the
// clients' texts are not prepared again.
std::vector<std::size_t> filterRentalClients(const NewRentalFormState& state,
                                             const std::vector<PreparedSearchText>* prepared = nullptr);
// Lets the chosen client go once the trimmed text differs from its label.
void onClientSearchChanged(NewRentalFormState& state, const std::string& text);
// The synchronous part of choosing a client: the promo code emptied, the
// client, card flags and label taken, and the automatic pick again when the
// selection is empty or only the automatic pick.
void chooseRentalClient(NewRentalFormState& state, const ClientRecord& client);
// A client made with «Добавить клиента»: first in the client list (an entry
// with its id removed), chosen with its card flags and label, its photo not
// yet confirmed; a non-empty promo code from the new client form replaces the
// form's. No automatic pick: the selection stays as it is.
void adoptCreatedRentalClient(NewRentalFormState& state, const ClientRecord& client, const std::string& promoCode);
void applyPickedRentalItems(NewRentalFormState& state, const std::vector<InventoryItemRecord>& chosen);
// The extras picker's answer: the chosen items that are not extras, then
// the returned entries still free for the period; the prompted keys keep
// only those of the new selection.
void applyEquipmentPickerResult(NewRentalFormState& state, const std::vector<InventoryItemRecord>& returned);
void removeRentalItem(NewRentalFormState& state, const InventoryItemRecord& item);
void clearRentalItems(NewRentalFormState& state);

// 150 for an empty list, else 72 per row and 8 between, within 84..320
// (84..104 once a client is chosen).
int rentalClientListHeight(std::size_t rows, bool clientChosen);

}  // namespace nurv
