/*
 * Lets a signed-in user with the view right see the group card, and passes the records on to the
 * shell's edit flow only if the edit right still holds once the card has closed.
 */
#include "rentals/screens/card/rental_edit_entry.h"

#include "rentals/screens/card/rental_group_card.h"
#include "session/access/section_permissions.h"

namespace nurv {

namespace {

bool mayEditRentalSection(const LoginRecord* login) {
    const SectionPermission right = sectionPermissionFor(login, "rental");
    return right.access && right.edit;
}

}  // namespace

QCoro::Task<void> previewRentalThenEdit(RentalEditShell* shell, std::vector<RentalRecord> records,
                                        RentalGroupCardPresenter presentCard) {
    if (records.empty() || !canViewSection(shell->signedInLogin(), "rental")) co_return;
    // Taken before the card opens: a modal card keeps the event loop running, so a sign-out or
    // another sign-in can happen while it is up.
    const std::int64_t generation = shell->loginGeneration();
    const bool canEdit = mayEditRentalSection(shell->signedInLogin());
    const bool chosen = presentCard ? presentCard(records, canEdit) : showRentalGroupCard(records, canEdit);
    if (!chosen || shell->loginGeneration() != generation || !mayEditRentalSection(shell->signedInLogin())) {
        co_return;
    }
    co_await shell->editRentalFromList(std::move(records));
}

}  // namespace nurv
