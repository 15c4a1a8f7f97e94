#pragma once
// The checks that follow the choice of a client in the new-rental form:
// the photo identity check ("Сверка клиента", when the workflow settings ask
// for it on choice) and then the club card profile check. Each step runs
// only while the form is open and the same client is still chosen; a result
// for a closed form or another client is dropped.

#include "rentals/screens/client_checks/check_club_card_profile_on_select.h"
#include "rentals/screens/client_checks/confirm_client_identity_by_photo.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace nurv {

class NewRentalForm;

// The form's side of both checks; it outlives the form (the checks hold it
// while they wait), and answers "closed" once the form is gone.
class NewRentalClientChecks final : public ClientIdentityCheckForm, public ClubCardProfileCheckForm {
public:
    explicit NewRentalClientChecks(NewRentalForm* form);

    bool formOpen() override;
    std::optional<ClientRecord> chosenClient() override;
    QCoro::Task<std::optional<QImage>> clientPhotoImage(ClientRecord client,
                                                        std::optional<std::string> photoFile) override;
    void setPhotoConfirmedClientKey(std::string key) override;
    QPointer<QWidget> dialogParent() override;
    std::set<std::int64_t>& cardProfileSeenClientIds() override;
    void setClubCardBusy(bool busy) override;
    QCoro::Task<ClientRecord> checkClubCardAccess(ClientRecord client) override;
    void replaceChosenClient(ClientRecord client) override;
    void showToast(std::string text, std::chrono::milliseconds duration) override;
    FailureLogLine failureLog() override;

private:
    QPointer<NewRentalForm> form_;
    // Stands in for the form's set once the form is gone.
    std::set<std::int64_t> closedFormSeen_;
};

// The chain after a client was chosen: the photo check when `photoCheck`,
// then, while the same client is chosen, the club card profile check when
// `clubCardCheck`. A photo that cannot be loaded ends the chain quietly
// (the check before issuing asks again).
QCoro::Task<void> afterRentalClientChosen(std::shared_ptr<NewRentalClientChecks> checks, ClientRecord client,
                                          bool photoCheck, bool clubCardCheck);

// Whether `client` is still the chosen client of an open form.
bool isStillChosenRentalClient(NewRentalClientChecks& checks, const ClientRecord& client);

}  // namespace nurv
