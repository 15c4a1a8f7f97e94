#pragma once
// The way into a rental edit: the group card first, then the edit flow,
// which runs under the group's edit lock so that a second edit of the same
// rental while the first runs is ignored. The shell plugs in through
// RentalEditShell; it owns the lock set for the life of the window.

#include "cache/records/rental_record.h"
#include "rentals/operations/rules/rental_edit_lock.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <vector>

namespace nurv {

class RentalEditShell {
public:
    virtual ~RentalEditShell() = default;
    // The signed-in user; null when nobody is signed in.
    virtual const LoginRecord* signedInLogin() const = 0;
    // Moves on every sign-in and sign-out.
    virtual std::int64_t loginGeneration() const = 0;
    // The rental edits in progress, one set for the life of the window.
    virtual RentalEditLocks& rentalEditLocks() = 0;
    // The rental edit flow for the records of one group; it takes the
    // group's edit lock as soon as the user's edit right is confirmed.
    virtual QCoro::Task<void> editRentalFromList(std::vector<RentalRecord> records) = 0;
};

// Shows the group card; true when the user chose to edit.
using RentalGroupCardPresenter = std::function<bool(const std::vector<RentalRecord>& records, bool canEdit)>;

// With the view right of the "rental" section and records given, shows the
// card with the section's edit right as the edit flag; when the user chose
// to edit, nobody signed in or out meanwhile and the user may still edit in
// the section, starts the shell's edit flow. A null presenter shows
// showRentalGroupCard without a parent.
QCoro::Task<void> previewRentalThenEdit(RentalEditShell* shell, std::vector<RentalRecord> records,
                                        RentalGroupCardPresenter presentCard = {});

}  // namespace nurv
