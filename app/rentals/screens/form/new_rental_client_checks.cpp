/*
 * Answers the photo and club card checks on behalf of the new-rental form, holding it by a
 * QPointer because those checks wait while the form may be deleted. Once the pointer is null,
 * reads give empty values and writes do nothing. Changes go through the form's applyChange, so
 * they redraw it. afterRentalClientChosen runs the photo step, tests again that the client is
 * still chosen, and then runs the card step.
 */
#include "rentals/screens/form/new_rental_client_checks.h"

#include "core/base/text.h"
#include "rentals/screens/form/new_rental_form.h"

#include <exception>

namespace nurv {

NewRentalClientChecks::NewRentalClientChecks(NewRentalForm* form) : form_(form) {}

// A finished form lives on until its deferred deletion, so a non-null pointer alone does not mean
// open.
bool NewRentalClientChecks::formOpen() { return !form_.isNull() && !form_->closed_; }

std::optional<ClientRecord> NewRentalClientChecks::chosenClient() {
    if (form_.isNull()) return std::nullopt;
    return form_->state().client;
}

QCoro::Task<std::optional<QImage>> NewRentalClientChecks::clientPhotoImage(ClientRecord client,
                                                                           std::optional<std::string> photoFile) {
    if (form_.isNull() || !form_->callbacks_.clientPhotoImage) co_return std::nullopt;
    // The callback is copied: the form may go while the photo loads.
    const auto load = form_->callbacks_.clientPhotoImage;
    co_return co_await load(std::move(client), std::move(photoFile));
}

void NewRentalClientChecks::setPhotoConfirmedClientKey(std::string key) {
    if (form_.isNull()) return;
    form_->applyChange([&key](NewRentalFormState& s) { s.photoConfirmedClientKey = key; });
}

QPointer<QWidget> NewRentalClientChecks::dialogParent() { return QPointer<QWidget>(form_.data()); }

std::set<std::int64_t>& NewRentalClientChecks::cardProfileSeenClientIds() {
    if (form_.isNull()) return closedFormSeen_;
    return form_->state_.cardProfileSeenClientIds;
}

void NewRentalClientChecks::setClubCardBusy(bool busy) {
    if (form_.isNull()) return;
    form_->applyChange([busy](NewRentalFormState& s) { s.clubCardBusy = busy; });
}

QCoro::Task<ClientRecord> NewRentalClientChecks::checkClubCardAccess(ClientRecord client) {
    if (form_.isNull() || !form_->callbacks_.checkClubCardAccess) co_return client;
    const auto check = form_->callbacks_.checkClubCardAccess;
    co_return co_await check(std::move(client));
}

void NewRentalClientChecks::replaceChosenClient(ClientRecord client) {
    if (form_.isNull()) return;
    form_->applyChange([&client](NewRentalFormState& s) {
        s.client = client;
        s.clientHasClubCard = client.has_card;
        // The discount follows the new record's card, replacing what the discount button had set.
        s.clubCardDiscount = client.has_card;
        // The list copy is updated too, since a later click on the row chooses the client from
        // that list.
        for (ClientRecord& entry : s.clients)
            if (entry.id == client.id) entry = client;
    });
}

void NewRentalClientChecks::showToast(std::string text, std::chrono::milliseconds) {
    if (!form_.isNull()) form_->showToast(toQString(text));
}

FailureLogLine NewRentalClientChecks::failureLog() {
    if (form_.isNull()) return {};
    return form_->callbacks_.log;
}

bool isStillChosenRentalClient(NewRentalClientChecks& checks, const ClientRecord& client) {
    if (!checks.formOpen()) return false;
    const std::optional<ClientRecord> chosen = checks.chosenClient();
    return chosen && chosen->id == client.id;
}

QCoro::Task<void> afterRentalClientChosen(std::shared_ptr<NewRentalClientChecks> checks, ClientRecord client,
                                          bool photoCheck, bool clubCardCheck) {
    if (photoCheck) {
        try {
            // Neither the answer nor a std::exception from the photo step decides what comes next.
            // The test below does, because another client may have been chosen during the wait.
            static_cast<void>(co_await confirmClientIdentityByPhoto(checks.get(), client));
        } catch (const std::exception&) {
        }
    }
    if (!clubCardCheck || !isStillChosenRentalClient(*checks, client)) co_return;
    co_await checkClubCardProfileOnSelect(checks.get(), client);
}

}  // namespace nurv
