/*
 * Runs the form's club card check for a chosen client under the busy mark. The form may close or
 * choose someone else during the await, so both are asked again before the answer is applied.
 */
#include "rentals/screens/client_checks/check_club_card_profile_on_select.h"

#include "core/base/exception_text.h"
#include "core/text/plain_error_text.h"

#include <exception>

namespace nurv {

QCoro::Task<void> checkClubCardProfileOnSelect(ClubCardProfileCheckForm* form, ClientRecord client) {
    if (!client.has_card || form->cardProfileSeenClientIds().contains(client.id)) co_return;
    form->setClubCardBusy(true);
    const FailureLogLine log = form->failureLog();
    std::exception_ptr failure;
    try {
        ClientRecord checked = co_await form->checkClubCardAccess(client);
        if (form->formOpen()) {
            // Noted only after an answer, so a failed check runs again at the next choice, and
            // noted even if another client has been chosen meanwhile.
            form->cardProfileSeenClientIds().insert(client.id);
            const std::optional<ClientRecord> chosen = form->chosenClient();
            if (chosen && chosen->id == client.id) form->replaceChosenClient(std::move(checked));
        }
    } catch (...) {
        // Kept instead of passed on, so that the toast and the clearing of the busy mark below
        // still run.
        failure = std::current_exception();
    }
    if (failure && form->formOpen()) {
        form->showToast(kClubCardProfileCheckErrorPrefix +
                            plainErrorText(personRefusalShown(failure, "club_card:profile_check_failed", log)),
                        kClubCardProfileToastDuration);
    }
    form->setClubCardBusy(false);
}

}  // namespace nurv
