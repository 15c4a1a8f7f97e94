#pragma once
// The club card profile check when the new-rental form chooses a client:
// once per client and opening, for a client with a club card, the opener's
// club card check runs and its answer replaces the chosen client.

#include "cache/records/client_record.h"
#include "core/errors/state_refusal_text.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace nurv {

inline constexpr const char* kClubCardProfileCheckErrorPrefix = "Не удалось проверить профиль карты: ";
inline constexpr auto kClubCardProfileToastDuration = std::chrono::seconds(4);

// The form's side of the check; it outlives the call (formOpen tells
// whether the form is still shown).
class ClubCardProfileCheckForm {
public:
    virtual ~ClubCardProfileCheckForm() = default;
    virtual bool formOpen() = 0;
    virtual std::optional<ClientRecord> chosenClient() = 0;
    // Ids of the clients already tested in this opening.
    virtual std::set<std::int64_t>& cardProfileSeenClientIds() = 0;
    virtual void setClubCardBusy(bool busy) = 0;
    // The opener's club card check (checkClubCardAccessForRental).
    virtual QCoro::Task<ClientRecord> checkClubCardAccess(ClientRecord client) = 0;
    // The chosen client and its entry in the client list become `client`.
    virtual void replaceChosenClient(ClientRecord client) = 0;
    virtual void showToast(std::string text, std::chrono::milliseconds duration) = 0;
    // Where a failure's own text goes while the toast tells a sentence.
    virtual FailureLogLine failureLog() = 0;
};

// Runs the check for `client` unless it was tested before or has no club
// card. The answer is applied only while the form is open and the same
// client (by id) is chosen; a failure shows the toast
// "Не удалось проверить профиль карты: " + the error for 4 s (its own text
// to the form's log). The busy mark
// is cleared at the end in every case.
QCoro::Task<void> checkClubCardProfileOnSelect(ClubCardProfileCheckForm* form, ClientRecord client);

}  // namespace nurv
