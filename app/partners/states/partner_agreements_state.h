#pragma once
// The partner agreements list of a partner's card: the server's pages while
// it answers, the verified saved copies while it cannot be reached, and no
// copies at all once the server refuses this user the partner's agreements.

#include "partners/stores/partner_agreement_copies.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

struct PartnerAgreementsState {
    const PartnerRentalsApiClient* client = nullptr;
    std::string partnerId;
    bool staffView = true;
    std::shared_ptr<PartnerAgreementCopyStore> copies;
    std::string loginScope;
    std::vector<PartnerAgreementRecord> agreements;
    bool loading = true;
    bool hasMore = false;
    bool savedCopiesShown = false;
    std::optional<std::string> message;
    bool mounted = true;
};

// The state with its copy store and the login scope of the opening.
std::shared_ptr<PartnerAgreementsState> makePartnerAgreementsState(const PartnerRentalsApiClient* client,
                                                                   std::string partnerId, bool staffView);

// The first page, or the next with `append`. 403 and 404 delete the saved
// copies ("Нет доступа к договорам."); 500 and above, time-outs and
// connection failures show the saved copies; a 401 and other statuses keep
// the list ("Не удалось загрузить договоры."); a malformed page or another
// partner's agreement "Не удалось проверить список договоров.".
QCoro::Task<void> loadPartnerAgreements(std::shared_ptr<PartnerAgreementsState> state, bool append = false);
// The saved copies, highest version first, with "Нет связи. Доступны ранее
// сохранённые подписанные договоры.".
void showSavedPartnerAgreements(PartnerAgreementsState& state);

}  // namespace nurv
