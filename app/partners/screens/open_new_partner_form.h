#pragma once
// Opens the partner terms form over a window: a new partner, or the name,
// share and activity of an existing one.

#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/states/partner_record_forms.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace nurv {

// The form over `form` (a new partner when `newPartner`); true after a save
// the server accepted.
QCoro::Task<bool> showNewPartnerForm(QPointer<QWidget> parent, std::shared_ptr<PartnerFormState> form, bool newPartner);

// openPartnerForm with this form as its view (unless the opening brings its
// own): the same ids for every save of the opening, the page reloaded after
// it while the same employee is signed in.
QCoro::Task<void> openNewPartnerForm(QPointer<QWidget> parent, PartnerFormOpening opening,
                                     std::optional<PartnerProfile> partner);

}  // namespace nurv
