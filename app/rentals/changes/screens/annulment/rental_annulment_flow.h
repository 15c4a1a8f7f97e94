#pragma once
// "Аннулировать прокат" of the rentals list: a super-administrator's entry
// on the next backend, then as the exclusive busy action the server's
// preview, its check, the dialog with its execution, the refresh after the
// server's receipt and the quiet register refund of what was paid there.

#include "cache/records/rental_record.h"
#include "rentals/changes/register/rental_register_hooks.h"
#include "rentals/changes/screens/annulment/rental_annulment_dialog.h"
#include "rentals/changes/screens/deletion/operational_deletion_flow.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RentalAnnulmentShell : public OperationalDeletionShell {
public:
    virtual bool annulmentViewShown() = 0;
    // The receipt, or none when the dialog was closed.
    virtual QCoro::Task<std::optional<Json>> askRentalAnnulment(std::string label, Json preview,
                                                                RentalAnnulmentExecute execute) = 0;
    // The workspace's points, where the register refund finds the rental's.
    virtual std::vector<RentalPoint> annulmentPoints() = 0;
    // The register operations; without a refund operation the annulment
    // offers no refund.
    virtual const RentalRegisterHooks& annulmentRegister() = 0;
};

// POST "/api/operational-deletions/rental-annulment/preview" (20 s, one
// attempt) and ".../execute" (30 s, one attempt, the token fetched then).
QCoro::Task<Json> previewRentalAnnulment(RentalAnnulmentShell* shell, std::string rentalId,
                                         std::int64_t expectedRevision);
QCoro::Task<Json> executeRentalAnnulment(RentalAnnulmentShell* shell, Json request);

// Raises the refusals as StateErrors; runs inside the caller's busy action.
// After the annulment the register refund of the rental's point runs
// quietly; its failure is only logged and never undoes the annulment.
QCoro::Task<void> annulRentalWithPreview(RentalAnnulmentShell* shell, std::string rentalId, std::string label,
                                         ProtectedActionAppliedMarker* applied);

// Nothing for anyone but a super-administrator on the next backend.
QCoro::Task<void> annulSelectedRental(RentalAnnulmentShell* shell, std::vector<RentalRecord> rows,
                                      ProtectedActionAppliedMarker* applied);

}  // namespace nurv
